#pragma once
// The program's own commands as the main window runs them: the posting, index, history, setup
// and setup-file commands of the application object, with the desktop dialogs they need.
#include <functional>
#include <string>
#include <vector>

#include "apps/desktop/MainFrame.h"

namespace tx {
class CTabulonixApp;
}

namespace tx::wxui {

class CAppCommands : public IAppCommands {
 public:
  explicit CAppCommands(CTabulonixApp& app) : app_(app) {}

  // The Setup and History dialogs (the commands stay disabled while a dialog is not given).
  std::function<void()> ShowSetup;
  std::function<void()> ShowHistory;
  // After New: what the window shows of the previous document goes.
  std::function<void()> DocumentCleared;

  bool IsCommandEnabled(int id) override;
  void RunCommand(int id, bool shiftDown) override;
  std::string PostGamesLabel(bool shiftDown) override;
  std::vector<std::string> RecentFiles() override;
  void OpenRecent(size_t index) override;
  std::string DocumentTitle() override;
  bool CanClose() override;

 private:
  void Dispatch(int id, bool shiftDown);
  void OpenDocument();
  CTabulonixApp& app_;
};

}  // namespace tx::wxui
