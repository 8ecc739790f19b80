/*
 * Builds what one terminal command needs: the profile, log file, status sink, terminal UI and the
 * services handed to the app object, then loads the setup document. A command constructs a
 * session, calls Start before using App, and passes its exit status through Finish, which gives
 * the stopped status instead when an interrupt was seen. The destructor calls the app's
 * ExitInstance.
 */
#include "apps/cli/TermSession.h"

#include <system_error>

#include "documents/SetupDocument.h"
#include "platform/Utf8Path.h"

namespace tx::term {

CTermSession::CTermSession(const SessionOptions& options)
    : options_(options),
      log_(CLogfile::CreateDefault(&profile_)),
      status_(&sink_),
      ui_(options.Term),
      svc_{*log_, status_, ui_, profile_} {
  status_.SetUiThread();
  ConnectLastStatus(*log_, status_);
  CFrontEnd frontEnd;
  frontEnd.Navigate = [this](const std::string& url) { lastPage_ = url; };
  app_ = std::make_unique<CTabulonixApp>(svc_, std::move(frontEnd));
  sink_.SetCancelHandler([this] { app_->OnCancel(); });
}

CTermSession::~CTermSession() {
  if (app_) app_->ExitInstance();
  app_.reset();
}

bool CTermSession::Start(bool needDealwright) {
  std::optional<std::filesystem::path> file = options_.SetupFile;
  if (!file) {
    // Without --setup the scorer's last setup document is the one meant.
    std::vector<std::string> recent = app_->Document().RecentFiles();
    std::error_code ec;
    // The most recent setup file is used only if it is still a regular file; otherwise no file is
    // passed to InitData.
    if (!recent.empty() && std::filesystem::is_regular_file(PathFromUtf8(recent.front()), ec)) file = recent.front();
  }
  if (!app_->InitData(file, options_.CreateSetupFile)) return false;
  if (needDealwright && !app_->CheckDealwright()) return false;
  app_->TestDataProtection();
  app_->OfferImport();
  return true;
}

int CTermSession::Finish(int status) { return CTermSink::Interrupted() ? CTermSink::StoppedStatus() : status; }

}  // namespace tx::term
