#pragma once
// The program's way of writing to the club's website: one FTP connection per login over one
// libcurl handle, so every operation of a login reuses the same control connection. Calls are
// synchronous and made on the user-interface thread, which keeps serving the window while a
// call waits; a cancel ends the call within a poll. A step that fails for a reason that may
// clear up (a lost or stalled connection, "try later") is tried again after a pause.
#include <curl/curl.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/CurlSupport.h"
#include "net/ftp/FtpListing.h"
#include "net/ftp/FtpSettings.h"
#include "net/ftp/TlsCertificate.h"
#include "status/OperationResult.h"

namespace tx {

struct Services;
class CTBSession;

class CFTPWorker {
 public:
  // Receives each file of the walk with the directory (relative to the walk's start, "/"
  // separated, empty for the start) it lies in; false stops the walk.
  using WalkCallback = std::function<bool(CFTPWorker& worker, const FtpFileInfo& file, const std::string& directory)>;

  // The settings are copied. The session, when given, is shared and must outlive the worker;
  // otherwise the worker makes its own on the first login.
  CFTPWorker(Services& services, FtpSettings settings, CTBSession* session = nullptr);
  ~CFTPWorker();
  CFTPWorker(const CFTPWorker&) = delete;
  CFTPWorker& operator=(const CFTPWorker&) = delete;

  // 1 connected and in FtpDirectory, 0 failed (reported; no connection left open).
  int Login();
  // 1 or 0; remote separators may be "\" or "/", relative paths start at the current directory.
  int SetCurrentDirectory(std::string_view directory);
  // The names in the current directory (NLST); 1 or 0 (reported). Makes nothing.
  int ListCurrentDirectory(std::vector<std::string>& names);
  // Suffix of the name a file is stored under until it has arrived whole. The name also holds
  // a mark of this worker, so two copies posting at once never write the same file; such files
  // that a killed run left behind are removed by a later upload into their folder.
  static constexpr std::string_view kPartSuffix = ".tabulonix-part";
  // A temporary file unchanged this long before the file just stored belongs to no live run.
  static constexpr int64_t kLeftoverAgeSeconds = 3600;
  // No reply for this long is a stall: the step fails (and is tried again).
  static constexpr long kStallSeconds = 30;
  // Tries of one step, and the pause before each further try.
  static constexpr int kMaxTries = 3;
  static constexpr int kRetryPauseSeconds[] = {1, 3, 9};

  // Puts the local file (binary) under a temporary name in the remote file's folder, making
  // missing folders, then renames it over the remote file: the old file stays whole until the
  // new one has arrived. On failure the old file is untouched and the temporary one removed.
  int UploadFile(const std::string& localPath, std::string_view remotePath);
  // The same without the rename: the file waits under its temporary name for CommitStaged,
  // so a set of files replaces the old set only once every one of them has arrived.
  int StageFile(const std::string& localPath, std::string_view remotePath);
  // Renames every staged file over its remote name, in the order staged; 1 when all were
  // renamed. What could not be renamed is removed (reported).
  int CommitStaged();
  // Removes the staged files' temporary copies (also done by Disconnect and the destructor).
  void DiscardStaged();
  bool HasStaged() const { return !staged_.empty(); }
  // Removes the files of a remote folder (not its subfolders) and then the folder; 1 when the
  // folder is gone or was never there. Failures are only logged.
  int RemoveFolder(std::string_view remotePath);
  // 1 or 0; writes "Remove=[%s] status=[0x%08X]" to the logfile.
  int RemoveFile(std::string_view remotePath);
  void Disconnect();
  // Breadth-first walk below the current directory; 1 walked to the end, 0 stopped by the
  // callback or a listing failed (reported). Only plain names inside each listed folder are
  // followed or passed on; the others are skipped with a logfile line (WalkListedTree).
  int WalkTree(const WalkCallback& callback);
  // Reads a remote file into bytes (ASCII: line ends as the server's text mode gives them).
  // Throws CInternetException on failure.
  void DownloadFile(std::string_view remotePath, bool ascii, std::string& bytes);

  bool IsConnected() const { return handle_ != nullptr; }
  // Set by the last login (or a step that used up its tries) when no later file can succeed.
  FtpStop RunStop() const { return runStop_; }
  // Uploads whose size on the server was checked against the local file, since the login.
  int VerifiedUploads() const { return verified_; }
  const FtpSettings& Settings() const { return settings_; }
  // The remote current directory, as an absolute server path.
  std::string CurrentDirectory() const;
  // The FTP dialogue of the current login (for tests and diagnostics).
  const std::vector<FtpExchange>& Transcript() const { return trace_.Exchanges(); }

  // What the worker needs from its services; replaced in tests.
  Services& GetServices() { return services_; }

 private:
  struct Path {
    bool Absolute = false;  // from the server's root, else from the login directory
    std::vector<std::string> Parts;
  };

  // Per-operation options back to neutral; keeps the login's connection options.
  void ResetOperation();
  // Runs the operation set up on the handle; between polls of the connection the window is
  // served and a cancel ends the operation (CURLE_ABORTED_BY_CALLBACK).
  CURLcode Perform();
  // Drives the handle through the multi handle to its end or a cancel (on any thread).
  CURLcode RunToEnd();
  // Runs attempt (which sets up and performs one try of step) until it succeeds, fails for
  // good or has had kMaxTries tries; each further try is logged and shown.
  CURLcode Retrying(std::string_view step, const std::function<CURLcode()>& attempt);
  // The status text of a further try after rc.
  std::string RetryText(CURLcode rc, int nextTry) const;
  // The size the server gives for a just stored file of dir (SIZE, or a listing where SIZE is
  // refused); false when it gave none.
  bool ServerSize(const Path& dir, const std::string& name, size_t mark, uint64_t& size);
  Path Resolve(std::string_view remote) const;
  std::string DirUrl(const Path& dir) const;
  std::string FileUrl(const Path& file) const;
  std::string ServerPath(const Path& path) const;
  CInternetException LastError(CURLcode rc) const;
  // The box of a folder that cannot be opened: which folder, and the setting that names it.
  void ReportDirectoryFailure(const std::string& shown, bool loginFolder, const CInternetException& e);
  // The box of a login that stops the run (runStop_ set): what failed and the setting to fix.
  // tries: how often the connection was tried.
  void ReportLoginStop(const CInternetException& e, int tries = 1);
  void CloseHandle();
  bool ConfigureTls();
  // After a handshake the certificate check stopped: asks the user, remembers a trusted
  // fingerprint for the host and connects again. The verification failure when not trusted.
  CURLcode RetryWithTrust();
  // Why the login stopped at the certificate, for the user.
  std::string CertificateRefusal() const;
  // SFTP: the host key check runs after the key exchange, before the user name is sent. A key
  // that is not the one trusted for host:port stops the connection; the user is then asked and
  // a trusted key is remembered and connected with again.
  void ConfigureSsh();
  static int OnHostKey(void* self, int type, const char* key, size_t length);
  CURLcode RetryWithHostKeyTrust();
  std::string HostKeyRefusal() const;
  std::string hostKeyType_, hostKeyFingerprint_;  // the key of the last handshake
  std::string pinnedHostKey_;
  std::atomic<bool> hostKeyRejected_ = false;
  // SFTP counterparts of the FTP steps (no reply codes: outcomes are read from listings).
  bool SftpList(const Path& dir, std::vector<std::string>& names, CURLcode* result = nullptr);
  CURLcode SftpQuote(const std::vector<std::string>& commands);
  std::string SftpArg(const Path& path) const;
  std::string renameFailure_;
  void SftpRenameOver(const Path& dir, std::vector<std::pair<std::string, std::string>>& pairs);
  // Index of the next transcript entry, to look at one operation's commands afterwards.
  size_t Mark() const { return trace_.Exchanges().size(); }
  int VerifyDirectory(const Path& dir);
  bool DeleteQuietly(const Path& file);
  // Removes a temporary copy; after a cancel or when the server stopped answering, with one
  // short try only. False when it could not be removed.
  bool RemoveTemporary(const Path& file);
  // Stores the file under its temporary name; with rename, renames it over the target in the
  // same transfer. 1 or 0 (reported, temporary copy removed).
  int PutFile(const std::string& localPath, std::string_view remotePath, bool rename);
  // Names in dir (NLST); false when it could not be listed.
  bool ListNames(const Path& dir, std::vector<std::string>& names);
  // Renames in dir each (temporary, final) pair; a server that will not rename over an
  // existing file gets the old one deleted right before (at once with deleteFirst). The pairs
  // that failed remain.
  void RenameOver(const Path& dir, std::vector<std::pair<std::string, std::string>>& pairs, bool deleteFirst = false);
  std::string PartName(const std::string& name) const { return name + "." + runMark_ + std::string(kPartSuffix); }
  // Removes those of others (temporary files in dir that are not this worker's) that are old
  // enough, measured against the just stored file fresh by the server's clock.
  void SweepLeftovers(const Path& dir, const std::string& fresh, const std::vector<std::string>& others);
  std::string runMark_;

  struct Staged {
    Path Dir;
    std::string Temp, Final;
  };
  std::vector<Staged> staged_;
  // Folders whose leftover temporary files this worker has already removed (server paths).
  std::vector<std::string> swept_;
  void Status(const std::string& text);

  Services& services_;
  FtpSettings settings_;
  FtpEndpoint endpoint_;
  CTBSession* session_;
  std::unique_ptr<CTBSession> ownSession_;
  CURL* handle_ = nullptr;
  // Unreachable also once the retries have given up: cleanup after that is one quick try.
  FtpStop runStop_ = FtpStop::None;
  CURLM* multi_ = nullptr;  // holds the connection between operations
  bool inPerform_ = false;
  bool closePending_ = false;               // a close asked for while the window was served during a call
  std::atomic<bool> ignoreCancel_ = false;  // cleaning up after a cancel
  bool sizeRefused_ = false;                // the server does not know SIZE: check by listing
  int verified_ = 0;
  // A stored file's size on the server differed from the local one (for the retry text).
  bool sizeMismatch_ = false;
  // Byte progress of the running transfer, shown when showProgress_.
  bool showProgress_ = false;
  std::atomic<curl_off_t> progressNow_ = 0, progressTotal_ = 0;
  static int OnTransferTick(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
  CCurlTrace trace_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  std::string entryPath_ = "/";
  Path cwd_;
  CCertificateCheck tls_;  // FTPS: trust store, host name and the fingerprint the user trusted
  std::vector<std::string> quote_, prequote_, postquote_;
  struct curl_slist* quoteList_ = nullptr;
  struct curl_slist* prequoteList_ = nullptr;
  struct curl_slist* postquoteList_ = nullptr;
};

}  // namespace tx
