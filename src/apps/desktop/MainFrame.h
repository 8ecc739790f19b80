#pragma once
// The main window: dialog bar above the browser view, status bar with the network pane, the
// menus and keys, and the window side of the status channel. The program's own commands go
// to an IAppCommands; the frame keeps the browser, viewer and window commands.
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/desktop/StatusWindow.h"
#include "status/Services.h"

class wxMenu;

namespace tx::wxui {

class CTBDialogBar;
class CTabulonixView;
class CLogViewer;

// The application's commands as the frame sees them (user-interface thread).
class IAppCommands {
 public:
  virtual ~IAppCommands() = default;
  virtual bool IsCommandEnabled(int id) = 0;
  // Runs a command of the program (Post Games, Cancel, Setup, the index and file commands).
  virtual void RunCommand(int id, bool shiftDown) = 0;
  virtual std::string PostGamesLabel(bool shiftDown) = 0;
  virtual std::vector<std::string> RecentFiles() = 0;
  virtual void OpenRecent(size_t index) = 0;
  // "Untitled" or the setup document's name.
  virtual std::string DocumentTitle() = 0;
  // Before the window closes: false keeps it open (the user cancelled saving the document).
  virtual bool CanClose() = 0;
};

class CMainFrame : public wxFrame, public IStatusWindow {
 public:
  // commands may be null (nothing of the program's own is enabled then). The sink is
  // attached to this window for its lifetime.
  CMainFrame(Services& services, CWxStatusSink& sink, IAppCommands* commands);
  ~CMainFrame() override;

  void SetCommands(IAppCommands* commands);
  CTabulonixView* View() const { return view_; }
  CTBDialogBar* DialogBar() const { return bar_; }
  CLogViewer& LogViewer() { return *logViewer_; }
  // Whether a command of any kind is enabled now.
  bool IsCommandEnabled(int id);
  // Runs a command as the menu, keys and buttons do.
  void RunCommand(int id, bool shiftDown = false);
  // Shows the About box (modal).
  void ShowAbout();
  // The page a new window shows: open the club's setup file, run Setup, the recent files.
  void ShowStartPage();
  static std::string StartPageHtml(const std::string& documentTitle, const std::vector<std::string>& recent);

  // IStatusWindow
  void ShowStatusText(StatusCode code, const std::string& text) override;
  void ShowProgress(bool show, uint32_t upper, uint32_t pos) override;
  void UpdateCommands() override;
  bool TakeQuitRequest() override;

  // True after a close was asked for while an operation ran (the window closes when it ends).
  bool QuitPending() const { return quitPending_; }

 private:
  void CreateMenus();
  void CreateKeys();
  void UpdateRecentMenu();
  void OnCommand(wxCommandEvent& e);
  void OnUpdateUi(wxUpdateUIEvent& e);
  void OnIdle(wxIdleEvent& e);
  void OnClose(wxCloseEvent& e);
  void EditCommand(int id);
  void NextPane(bool forward);
  bool Busy() const;
  // A busy operation that the Cancel command would stop (not one already canceling).
  bool CancelOffered();

  Services& services_;
  CWxStatusSink& sink_;
  IAppCommands* commands_;
  CTBDialogBar* bar_ = nullptr;
  CTabulonixView* view_ = nullptr;
  wxMenu* recentMenu_ = nullptr;
  std::unique_ptr<CLogViewer> logViewer_;
  std::vector<std::string> recentShown_;
  std::string titleShown_;
  bool quitPending_ = false;
  bool quitToReport_ = false;
  bool closing_ = false;
};

}  // namespace tx::wxui
