#pragma once
// Everything the desktop program is made of, in the order it is built: profile, logfile,
// status channel with the window's sink, message boxes, services, the application object and
// the main window; and the start-up steps that bring them up.
#include <filesystem>
#include <memory>
#include <optional>

#include "apps/desktop/StatusWindow.h"
#include "apps/desktop/WxUi.h"
#include "log/Logfile.h"
#include "platform/Profile.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace tx {
class CTabulonixApp;
}

class wxTimer;

namespace tx::wxui {

class CMainFrame;
class CAppCommands;

class CShell {
 public:
  // Where the settings and the logfile live (defaults when empty).
  struct Places {
    std::optional<std::filesystem::path> ProfileFile;
    std::optional<std::filesystem::path> LogFolder;
  };
  explicit CShell(const Places& places = {});
  ~CShell();
  CShell(const CShell&) = delete;
  CShell& operator=(const CShell&) = delete;

  // The start-up steps: upload history and the setup document (the named one, or a new one),
  // the main window shown, the Dealwright check, the data-protection test and the import
  // offer. False when the program must end (the window is gone then).
  // A named file that does not exist is an error naming it, unless create is set.
  bool Start(const std::optional<std::filesystem::path>& setupFile, bool create = false);
  // Creates and shows the main window; false when it could not be made.
  bool CreateMainWindow();
  // The exit step (temporary files, logfile trim); runs once.
  void Exit();
  // A stop request (termination, hang-up, Ctrl-C on the terminal that started the program):
  // cancels a running operation, and once none runs closes the main window. True when it
  // acted on a request.
  bool OnStopRequest();

  CMainFrame* Frame() const { return frame_; }
  Services& Svc() { return services_; }
  CWxStatusSink& Sink() { return sink_; }
  CWxUi& Ui() { return ui_; }
  CTabulonixApp& App() { return *app_; }
  CAppCommands& Commands() { return *commands_; }

 private:
  void Navigate(const std::string& url);

  CProfile profile_;
  std::unique_ptr<CLogfile> log_;
  CWxStatusSink sink_;
  CStatusChannel status_;
  CWxUi ui_;
  Services services_;
  std::unique_ptr<CTabulonixApp> app_;
  std::unique_ptr<CAppCommands> commands_;
  CMainFrame* frame_ = nullptr;
  // Looks for termination requests and hang-ups: they cancel a run and then close the window,
  // as Exit does.
  std::unique_ptr<wxTimer> stopWatch_;
};

}  // namespace tx::wxui
