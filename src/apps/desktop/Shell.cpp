#include "apps/desktop/Shell.h"

#include <wx/timer.h>
#include <wx/utils.h>

#include "application/TabulonixApp.h"
#include "apps/desktop/AppCommands.h"
#include "apps/desktop/BrowserView.h"
#include "apps/desktop/HistoryDlg.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/SetupSheet.h"
#include "dialogs/IdentifyModel.h"
#include "net/UrlFetch.h"
#include "platform/Encoding.h"
#include "platform/Signals.h"

namespace tx::wxui {

namespace {

std::unique_ptr<CLogfile> MakeLog(const CShell::Places& places, const CProfile& profile) {
  if (places.LogFolder) return std::make_unique<CLogfile>(*places.LogFolder, &profile);
  return CLogfile::CreateDefault(&profile);
}

class CStopWatch : public wxTimer {
 public:
  explicit CStopWatch(CShell& shell) : shell_(shell) {}
  void Notify() override { shell_.OnStopRequest(); }

 private:
  CShell& shell_;
};

}  // namespace

CShell::CShell(const Places& places)
    : profile_(places.ProfileFile.value_or(CProfile::DefaultPath())),
      log_(MakeLog(places, profile_)),
      services_{*log_, status_, ui_, profile_} {
  status_.SetUiThread();
  status_.SetSink(&sink_);
  ConnectLastStatus(*log_, status_);
  CFrontEnd frontEnd;
  frontEnd.Navigate = [this](const std::string& url) { Navigate(url); };
  frontEnd.ClearPage = [this] { Navigate("about:blank"); };
  frontEnd.Beep = [] { wxBell(); };
  app_ = std::make_unique<CTabulonixApp>(services_, std::move(frontEnd));
  commands_ = std::make_unique<CAppCommands>(*app_);
  // Shift is read as the command starts: it frees the cut-off pickers.
  commands_->ShowSetup = [this] { RunSetupCommand(frame_, *app_, wxGetKeyState(WXK_SHIFT)); };
  commands_->ShowHistory = [this] { RunViewHistory(*app_, frame_, &profile_); };
  commands_->DocumentCleared = [this] {
    // A blank setup: the start page again, with its way to Setup and the recent files.
    // Back must not lead to the pages of the setup that was closed.
    if (frame_) {
      frame_->View()->WebView()->ClearHistory();
      frame_->ShowStartPage();
    }
    status_.SendStatus("", StatusCode::Main);
    status_.SendStatus("", StatusCode::Network);
    status_.SendStatus("", StatusCode::Address);
  };
  ui_.SetProfile(&profile_);
  ui_.FetchIdentifyText = [this](const CIdentifyModel& model) -> std::optional<std::string> {
    const CSetup& setup = app_->Setup();
    std::string body;
    if (!Succeeded(GetURL(services_, model.FetchAddress(setup.WebsiteUrl, setup.WebsiteScoreFileDirectory), body)))
      return std::nullopt;
    return SanitizeUtf8(std::string_view(body).substr(0, body.find('\0')));
  };
}

CShell::~CShell() {
  if (stopWatch_) stopWatch_->Stop();
  stopWatch_.reset();
  RestoreStopSignals();
  if (frame_) frame_->Destroy();
  Exit();
  app_.reset();
  status_.SetSink(nullptr);
  log_->SetViewer({});
}

bool CShell::OnStopRequest() {
  if (FirstStopSignal() == StopSignal::None) return false;
  if (services_.Status.GetOperationState(false) != OperationState::Idle) {
    app_->OnCancel();  // the run winds down; the window closes at a later look
    return true;
  }
  if (frame_) frame_->Close(true);
  return true;
}

bool CShell::Start(const std::optional<std::filesystem::path>& setupFile, bool create) {
  // A second request ends the program at once; the first one runs the exit step.
  WatchStopSignals(true);
  stopWatch_ = std::make_unique<CStopWatch>(*this);
  stopWatch_->Start(200);
  if (!app_->InitData(setupFile, create)) return false;
  if (!CreateMainWindow()) return false;
  // The window is on screen before the check, so its message has a parent.
  if (!app_->CheckDealwright()) {
    frame_->Close(true);
    return false;
  }
  app_->TestDataProtection();
  app_->OfferImport();
  return true;
}

bool CShell::CreateMainWindow() {
  frame_ = new CMainFrame(services_, sink_, commands_.get());
  frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == frame_) {
      frame_ = nullptr;
      ui_.SetParent(nullptr);
    }
    e.Skip();
  });
  ui_.SetParent(frame_);
  frame_->Show();
  frame_->Update();
  frame_->ShowStartPage();
  return true;
}

void CShell::Exit() {
  if (app_) app_->ExitInstance();
}

void CShell::Navigate(const std::string& url) {
  if (frame_) frame_->View()->Navigate(url);
}

}  // namespace tx::wxui
