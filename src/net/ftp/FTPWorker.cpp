#include "net/ftp/FTPWorker.h"

#include <chrono>
#include <random>

#include <fmt/format.h>

#include "log/Logfile.h"
#include "net/InternetSession.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "store/Password.h"

namespace tx {

namespace {
size_t DiscardBody(char*, size_t size, size_t n, void*) { return size * n; }

// Login failures that every later login of the run would meet too.
FtpStop LoginStop(CURLcode rc) {
  switch (rc) {
    case CURLE_LOGIN_DENIED: return FtpStop::LoginRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT: return FtpStop::Unreachable;
    default: return FtpStop::None;
  }
}

std::string Escape(CURL* h, const std::string& part) {
  char* e = curl_easy_escape(h, part.c_str(), int(part.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}
}  // namespace

CFTPWorker::CFTPWorker(Services& services, FtpSettings settings, CTBSession* session)
    : services_(services), settings_(std::move(settings)), session_(session) {
  endpoint_ = ParseFtpServer(settings_.FtpServer);
  std::random_device random;
  runMark_ = fmt::format("{:08x}", uint32_t(random()));
}

CFTPWorker::~CFTPWorker() {
  DiscardStaged();
  CloseHandle();
}

void CFTPWorker::Status(const std::string& text) { services_.Status.SendStatus(text); }

void CFTPWorker::CloseHandle() {
  if (inPerform_) {
    // Asked while the window was served during a call: done when the call returns.
    closePending_ = true;
    return;
  }
  if (handle_) curl_easy_cleanup(handle_);
  handle_ = nullptr;
  // The connection lives in the multi handle: QUIT when it is sound, closed at once after a
  // stall, a drop or a cancel.
  if (multi_) curl_multi_cleanup(multi_);
  multi_ = nullptr;
  curl_slist_free_all(quoteList_);
  curl_slist_free_all(prequoteList_);
  curl_slist_free_all(postquoteList_);
  quoteList_ = prequoteList_ = postquoteList_ = nullptr;
  cwd_ = {};
  entryPath_ = "/";
}

void CFTPWorker::ReportLoginStop(const CInternetException& e, int tries) {
  LogOperation(services_, "CFTPWorker::Login");
  services_.Log.LogException(e);
  std::string why = TrimErrorText(e.Message());
  std::string text;
  if (runStop_ == FtpStop::LoginRefused) {
    text = fmt::format(
        "The FTP server {} refused the login of user {}: {}\r\n\r\nCheck FTP User and FTP Password in Setup > FTP.",
        settings_.FtpServer, settings_.FtpUser, why);
  } else {
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    text = fmt::format(
        "Cannot connect to the FTP server {}: {}{}.\r\n\r\nCheck FTP Server in Setup > FTP and this "
        "computer's network connection.",
        settings_.FtpServer, why, tries > 1 ? fmt::format(" ({} tries)", tries) : std::string());
  }
  ShowMessage(services_, text, MbIcon::Error);
}

void CFTPWorker::Disconnect() {
  DiscardStaged();
  CloseHandle();
}

std::string CFTPWorker::CurrentDirectory() const { return ServerPath(cwd_); }

int CFTPWorker::Login() {
  if (handle_) CloseHandle();
  if (settings_.FtpServer.empty() || settings_.FtpUser.empty()) {
    Status("Setup required: FTP");
    return 0;
  }
  if (!session_) {
    Status("Creating Internet session");
    ownSession_ = std::make_unique<CTBSession>(&services_.Status);
    session_ = ownSession_.get();
  }
  runStop_ = FtpStop::None;
  std::string password;
  if (!GetFtpPassword(services_, settings_.FtpPasswordScheme, settings_.FtpPassword, password)) {
    WipeString(password);
    if (services_.Status.IsNotCanceled(false)) runStop_ = FtpStop::NoPassword;
    return 0;
  }
  // Active data connections under TLS stall with the servers tried, so FTPS always goes passive.
  const bool passive = settings_.PassiveFtp || endpoint_.Secure || endpoint_.Sftp;
  services_.Status.StatusPrintf("Opening FTP connection: host=%s user=%s mode=%s", settings_.FtpServer,
                                settings_.FtpUser,
                                endpoint_.Sftp ? "sftp"
                                : passive      ? "passive"
                                               : "non-passive");
  if (passive != settings_.PassiveFtp && !endpoint_.Sftp)
    Status("FTP over TLS uses passive mode; the non-passive setting is not used");
  bool untrusted = false;
  auto fail = [&](const CInternetException& e, CURLcode rc = CURLE_OK) {
    WipeString(password);
    // A refused login or a server out of reach would fail every later file the same way: one
    // box that names the setting to fix, and the run stops.
    const bool gaveUp = runStop_ == FtpStop::Unreachable;
    runStop_ = gaveUp ? FtpStop::Unreachable : LoginStop(rc);
    if (rc == CURLE_ABORTED_BY_CALLBACK && !services_.Status.IsNotCanceled(false)) {
      // The user's own cancel: no box.
      runStop_ = FtpStop::None;
      CloseHandle();
      return 0;
    }
    if (runStop_ == FtpStop::None)
      ReportException(services_, e, "CFTPWorker::Login");
    else
      ReportLoginStop(e, gaveUp ? kMaxTries : 1);
    CloseHandle();
    // No login was tried: the scorer (or the options) refused the server before it.
    if (untrusted)
      services_.Status.StatusPrintf("FTP: Connection closed: the server's identity was not trusted: host=%s",
                                    settings_.FtpServer);
    else if (runStop_ == FtpStop::Unreachable)
      services_.Status.StatusPrintf("FTP: Connection was unsuccessful: host=%s", settings_.FtpServer);
    else
      services_.Status.StatusPrintf("FTP: Login was unsuccessful: host=%s user=%s", settings_.FtpServer,
                                    settings_.FtpUser);
    return 0;
  };
  if (!endpoint_.Valid) return fail(CInternetException(err::InternetInvalidUrl));
  handle_ = session_->CreateHandle();
  if (!handle_) return fail(CInternetException(err::InternetOutOfHandles));
  verified_ = 0;
  trace_ = CCurlTrace(session_);
  trace_.Install(handle_);
  curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_USERNAME, settings_.FtpUser.c_str());
  // libcurl keeps its own copy for the life of the handle, so the connection can be reused.
  curl_easy_setopt(handle_, CURLOPT_PASSWORD, password.c_str());
  WipeString(password);
  // The connect time covers the greeting and the login too. A stalled step ends, to be tried
  // again, instead of hanging the posting.
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, kStallSeconds);
  curl_easy_setopt(handle_, CURLOPT_SERVER_RESPONSE_TIMEOUT, kStallSeconds);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(handle_, CURLOPT_ACCEPTTIMEOUT_MS, kStallSeconds * 1000L);
  curl_easy_setopt(handle_, CURLOPT_TCP_KEEPALIVE, 1L);
  if (!passive) curl_easy_setopt(handle_, CURLOPT_FTPPORT, "-");
  if (endpoint_.Secure && !ConfigureTls()) return fail(CInternetException(err::InternetSecureFailure));
  if (endpoint_.Sftp) ConfigureSsh();
  hostKeyRejected_ = false;

  CURLcode rc = Retrying("Login", [this] {
    ResetOperation();
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    // libcurl 7.88 never frees the entries of a wildcard listing (WalkTree) on a handle whose
    // first transfer was not a wildcard one. On a directory URL the flag changes nothing else.
    if (!endpoint_.Sftp) curl_easy_setopt(handle_, CURLOPT_WILDCARDMATCH, 1L);
    return Perform();
  });
  if (endpoint_.Sftp && rc == CURLE_PEER_FAILED_VERIFICATION && hostKeyRejected_) rc = RetryWithHostKeyTrust();
  if (rc != CURLE_OK && endpoint_.Sftp && hostKeyRejected_) {
    untrusted = true;
    fail(CInternetException(err::InternetExtendedError, HostKeyRefusal()));
    // Every later login would meet the same key.
    runStop_ = FtpStop::Untrusted;
    return 0;
  }
  if (endpoint_.Secure && rc == CURLE_PEER_FAILED_VERIFICATION && tls_.Rejected()) rc = RetryWithTrust();
  if (rc != CURLE_OK && endpoint_.Secure && tls_.Rejected()) {
    untrusted = true;
    return fail(CInternetException(err::InternetExtendedError, CertificateRefusal()));
  }
  if (rc == CURLE_USE_SSL_FAILED)
    return fail(CInternetException(
        err::InternetExtendedError,
        fmt::format("The FTP server {} does not offer secure connections (TLS), so nothing was sent to it. "
                    "Its answer was: {}",
                    settings_.FtpServer, trace_.LastReply().empty() ? "none" : trace_.LastReply())));
  if (rc != CURLE_OK) return fail(LastError(rc), rc);
  char* entry = nullptr;
  if (curl_easy_getinfo(handle_, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry == '/')
    entryPath_ = entry;
  cwd_ = {};
  if (!settings_.FtpDirectory.empty() && !SetCurrentDirectory(settings_.FtpDirectory)) {
    CloseHandle();
    return 0;
  }
  return 1;
}

int CFTPWorker::SetCurrentDirectory(std::string_view directory) {
  std::string shown(directory);
  for (char& c : shown)
    if (c == '\\') c = '/';
  services_.Status.StatusPrintf("Changing to directory: %s", shown);
  if (!handle_) {
    ReportSystemError(services_, err::InternetIncorrectHandleState, "CFTPWorker::SetCurrentDirectory");
    services_.Status.StatusPrintf("FTP: Change to directory was unsuccessful: directory=%s", shown);
    return 0;
  }
  Path target = Resolve(directory);
  CURLcode rc = Retrying("Change directory", [&] {
    if (endpoint_.Sftp) {
      // An SFTP request for a folder's attributes succeeds for a missing folder: list it.
      std::vector<std::string> names;
      CURLcode listed = CURLE_OK;
      SftpList(target, names, &listed);
      return listed;
    }
    ResetOperation();
    curl_easy_setopt(handle_, CURLOPT_URL, DirUrl(target).c_str());
    curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
    return Perform();
  });
  if (rc != CURLE_OK) {
    CInternetException e = LastError(rc);
    SetLastInternetResponse(e.Message());
    if (rc == CURLE_ABORTED_BY_CALLBACK && !services_.Status.IsNotCanceled(false)) {
      services_.Status.StatusPrintf("FTP: Change to directory was unsuccessful: directory=%s", shown);
      return 0;  // the scorer's own cancel: no box
    }
    ReportDirectoryFailure(shown, directory == settings_.FtpDirectory, e);
    services_.Status.StatusPrintf("FTP: Change to directory was unsuccessful: directory=%s", shown);
    return 0;
  }
  cwd_ = std::move(target);
  return 1;
}

void CFTPWorker::ReportDirectoryFailure(const std::string& shown, bool loginFolder, const CInternetException& e) {
  LogOperation(services_, "CFTPWorker::SetCurrentDirectory");
  services_.Log.LogException(e);
  // "550 Failed to change directory." alone does not say which folder, nor where it is set.
  const std::string reply = trace_.LastReply().empty() ? TrimErrorText(e.Message()) : trace_.LastReply();
  const char* setting = loginFolder ? "FTP Directory in Setup > FTP"
                                    : "Score File Directory in Setup > Website (a folder under the FTP Directory)";
  services_.Ui.MessageBox(fmt::format("Cannot open the folder \"{}\" on the FTP server {}.\r\n\r\nCheck that the "
                                      "folder exists on the server, and {}.\r\n\r\n(The server answered: {})",
                                      shown, settings_.FtpServer, setting, reply),
                          MbIcon::Error, MbButtons::Ok, 0);
}

void CFTPWorker::ResetOperation() {
  CURL* h = handle_;
  curl_easy_setopt(h, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(h, CURLOPT_UPLOAD, 0L);
  curl_easy_setopt(h, CURLOPT_QUOTE, nullptr);
  curl_easy_setopt(h, CURLOPT_PREQUOTE, nullptr);
  curl_easy_setopt(h, CURLOPT_POSTQUOTE, nullptr);
  curl_easy_setopt(h, CURLOPT_WILDCARDMATCH, 0L);
  curl_easy_setopt(h, CURLOPT_CHUNK_BGN_FUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_CHUNK_END_FUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_CHUNK_DATA, nullptr);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, nullptr);
  curl_easy_setopt(h, CURLOPT_READDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DiscardBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
  // Every transfer counts its bytes; uploads and downloads show them.
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CFTPWorker::OnTransferTick);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  showProgress_ = false;
  sizeMismatch_ = false;
  curl_easy_setopt(h, CURLOPT_DIRLISTONLY, 0L);
  curl_easy_setopt(h, CURLOPT_URL, DirUrl(Path{}).c_str());
  curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
  quote_.clear();
  prequote_.clear();
  postquote_.clear();
}

CURLcode CFTPWorker::Perform() {
  curl_slist_free_all(quoteList_);
  curl_slist_free_all(prequoteList_);
  curl_slist_free_all(postquoteList_);
  quoteList_ = prequoteList_ = postquoteList_ = nullptr;
  for (const auto& q : quote_) quoteList_ = curl_slist_append(quoteList_, q.c_str());
  for (const auto& q : prequote_) prequoteList_ = curl_slist_append(prequoteList_, q.c_str());
  for (const auto& q : postquote_) postquoteList_ = curl_slist_append(postquoteList_, q.c_str());
  curl_easy_setopt(handle_, CURLOPT_QUOTE, quoteList_);
  curl_easy_setopt(handle_, CURLOPT_PREQUOTE, prequoteList_);
  curl_easy_setopt(handle_, CURLOPT_POSTQUOTE, postquoteList_);
  errorBuffer_[0] = 0;
  progressNow_ = progressTotal_ = 0;
  if (!multi_) multi_ = curl_multi_init();
  if (!multi_) return CURLE_OUT_OF_MEMORY;
  CStatusChannel& status = services_.Status;
  if (!status.OnUiThread()) return RunToEnd();
  // The call stays synchronous for the caller, but the connection is served on a thread of
  // its own while this one keeps serving the window (repaints, the Cancel command, the
  // progress bar). Some waits inside libcurl block: the transfer callback ends them too.
  inPerform_ = true;
  CURLcode rc = CURLE_OK;
  CWorkerThread call([this, &rc] {
    rc = RunToEnd();
    return 0u;
  });
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastProgress{};
  status.WaitUntil(
      [&] {
        const Clock::time_point now = Clock::now();
        const curl_off_t total = progressTotal_.load();
        if (showProgress_ && total > 0 && now - lastProgress >= std::chrono::milliseconds(100)) {
          lastProgress = now;
          // The bar takes 32 bits; larger files are shown in coarser steps.
          int shift = 0;
          while ((total >> shift) > 0xFFFFFFFF) ++shift;
          status.SendProgress(uint32_t(total >> shift), uint32_t(progressNow_.load() >> shift));
        }
        return call.Finished();
      },
      2);
  call.Join();
  inPerform_ = false;
  if (showProgress_ && progressTotal_.load() > 0 && rc == CURLE_OK) status.SendProgress(1, 1);
  if (closePending_) {
    closePending_ = false;
    staged_.clear();
    CloseHandle();
    if (rc == CURLE_OK) rc = CURLE_ABORTED_BY_CALLBACK;
  }
  return rc;
}

CURLcode CFTPWorker::RunToEnd() {
  CStatusChannel& status = services_.Status;
  if (curl_multi_add_handle(multi_, handle_) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode rc = CURLE_OK;
  for (bool done = false; !done;) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == handle_) {
        rc = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    // The poll returns as soon as the connection has something: it only bounds the wait.
    curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    if (!ignoreCancel_ && !status.IsNotCanceled(false)) {
      // Taken out mid-operation, the connection is closed without waiting for the server.
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
  }
  curl_multi_remove_handle(multi_, handle_);
  return rc;
}

int CFTPWorker::OnTransferTick(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* worker = static_cast<CFTPWorker*>(self);
  worker->progressTotal_ = ulTotal > 0 ? ulTotal : dlTotal;
  worker->progressNow_ = ulTotal > 0 ? ulNow : dlNow;
  // Also called about once a second while libcurl blocks for a reply (after an upload).
  return worker->ignoreCancel_ || worker->services_.Status.IsNotCanceled(false) ? 0 : 1;
}

CURLcode CFTPWorker::Retrying(std::string_view step, const std::function<CURLcode()>& attempt) {
  for (int tries = 1;; ++tries) {
    CURLcode rc = attempt();
    if (FaultKind kind = ClassifyFtpFault(rc, ReplyCode(trace_.LastReply()));
        kind != FaultKind::Transient && !sizeMismatch_)
      return rc;
    if (tries == kMaxTries) {
      // The server cannot be reached now: further files would fail the same way.
      if (!sizeMismatch_) runStop_ = FtpStop::Unreachable;
      return rc;
    }
    const std::string why = sizeMismatch_ ? std::string("size check failed") : LastError(rc).Message();
    services_.Log.Printf("Retry=[%s] try %d of %d: %s\n", std::string(step), tries + 1, kMaxTries, why);
    services_.Status.SendStatus(RetryText(rc, tries + 1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kRetryPauseSeconds[tries - 1]);
    CStatusChannel& status = services_.Status;
    status.WaitUntil([&] { return std::chrono::steady_clock::now() >= until || !status.IsNotCanceled(false); });
    if (!status.IsNotCanceled(false)) return CURLE_ABORTED_BY_CALLBACK;
  }
}

std::string CFTPWorker::RetryText(CURLcode rc, int nextTry) const {
  const char* what = "Connection lost";
  if (sizeMismatch_)
    what = "Upload size check failed";
  else if (rc == CURLE_OPERATION_TIMEDOUT)
    return fmt::format("No reply for {} s; retrying ({} of {})...", kStallSeconds, nextTry, kMaxTries);
  else if (int reply = ReplyCode(trace_.LastReply()); reply / 100 == 4 && reply != 421 && reply != 426)
    what = "Server busy";
  return fmt::format("{}; retrying ({} of {})...", what, nextTry, kMaxTries);
}

CInternetException CFTPWorker::LastError(CURLcode rc) const {
  return InternetExceptionFromCurl(rc, trace_.LastReply(), errorBuffer_);
}

CFTPWorker::Path CFTPWorker::Resolve(std::string_view remote) const {
  std::string s(remote);
  for (char& c : s)
    if (c == '\\') c = '/';
  Path p;
  if (!s.empty() && s.front() == '/') {
    p.Absolute = true;
  } else {
    p = cwd_;
  }
  size_t start = 0;
  while (start <= s.size()) {
    size_t slash = s.find('/', start);
    std::string part = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (!p.Parts.empty()) p.Parts.pop_back();
    } else if (!part.empty() && part != ".") {
      p.Parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return p;
}

std::string CFTPWorker::DirUrl(const Path& dir) const {
  if (endpoint_.Sftp) {
    // SFTP paths in URLs are absolute: relative ones start at the login folder.
    std::string url = "sftp://" + endpoint_.Host + ":" + std::to_string(endpoint_.Port);
    const Path full = Resolve(ServerPath(dir));
    for (const auto& part : full.Parts) url += "/" + Escape(handle_, part);
    return url + "/";
  }
  // TLS is asked for with AUTH TLS on the plain port (explicit FTPS), so the scheme stays ftp.
  std::string url = "ftp://" + endpoint_.Host + ":" + std::to_string(endpoint_.Port) + "/";
  if (dir.Absolute) url += "%2F";
  for (const auto& part : dir.Parts) url += Escape(handle_, part) + "/";
  return url;
}

std::string CFTPWorker::FileUrl(const Path& file) const {
  Path dir = file;
  std::string name;
  if (!dir.Parts.empty()) {
    name = dir.Parts.back();
    dir.Parts.pop_back();
  }
  return DirUrl(dir) + Escape(handle_, name);
}

std::string CFTPWorker::ServerPath(const Path& path) const {
  std::string out;
  if (!path.Absolute) {
    out = entryPath_;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
  }
  for (const auto& part : path.Parts) {
    if (out.empty() || out.back() != '/') out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

}  // namespace tx
