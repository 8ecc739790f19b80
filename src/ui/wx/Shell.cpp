/*
 * Builds the wx shell: the profile, the log file, the status channel and the Services value made
 * from them, then the main frame, which receives status through sink_.
 */
#include "ui/wx/Shell.h"

#include "ui/wx/MainFrame.h"

namespace tx::wxui {

namespace {

std::unique_ptr<CLogfile> MakeLog(const CShell::Places& places, const CProfile& profile) {
  if (places.LogFolder) return std::make_unique<CLogfile>(*places.LogFolder, &profile);
  return CLogfile::CreateDefault(&profile);
}

}  // namespace

CShell::CShell(const Places& places)
    : profile_(places.ProfileFile.value_or(CProfile::DefaultPath())),
      log_(MakeLog(places, profile_)),
      services_{*log_, status_, ui_, profile_} {
  status_.SetUiThread();
  status_.SetSink(&sink_);
  ConnectLastStatus(*log_, status_);
}

CShell::~CShell() {
  if (frame_) frame_->Destroy();
  status_.SetSink(nullptr);
  log_->SetViewer({});
}

bool CShell::CreateMainWindow() {
  frame_ = new CMainFrame(services_, sink_, nullptr);
  frame_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    // Clears frame_ when the frame is destroyed by other means, so the destructor does not destroy
    // it again; Skip lets other handlers see the event.
    if (e.GetEventObject() == frame_) frame_ = nullptr;
    e.Skip();
  });
  ui_.SetParent(frame_);
  frame_->Show();
  frame_->Update();
  return true;
}

}  // namespace tx::wxui
