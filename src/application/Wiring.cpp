/*
 * Builds the objects behind the posting and index roles and hands them out as raw pointers through
 * CRoles, CPostHooks and CIndexHooks. The adapters forward to module functions or to a CFTPWorker,
 * holding references to the Services, setup and temp paths they were made with, so CAppWiring must
 * outlive the hooks it returns. When a CPreviewReport is given, the site, store, front end and
 * questions become recording versions: uploads and removals are listed in the report, with copies
 * kept in the preview folder where the path allows. The preview still logs in and lists the server
 * to learn which files exist, and the user's answers are recorded.
 */
#include "application/Wiring.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "application/Preview.h"
#include "dialogs/ConfirmModel.h"
#include "log/Logfile.h"
#include "net/FormPost.h"
#include "net/UrlFetch.h"
#include "net/ftp/FTPWorker.h"
#include "net/ftp/FtpListing.h"
#include "net/ftp/FtpSettings.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "posting/Discovery.h"
#include "posting/IndexOperations.h"
#include "posting/Staging.h"
#include "scorefile/HandRecords.h"
#include "scorefile/Naming.h"
#include "scorefile/WebFiles.h"
#include "scorefile/WirelessDialog.h"
#include "site/IndexSiteFtp.h"
#include "site/StagingFile.h"
#include "status/Services.h"
#include "status/Ui.h"
#include "store/Password.h"
#include "store/TempFiles.h"

namespace tx {

namespace {

// Every worker call goes through Use, which stamps the last-use time, so the idle check knows how
// long the control connection has sat unused between calls.
class CFtpUploader : public IFtpUploader {
 public:
  CFtpUploader(Services& services, const CSetup& setup) : worker_(services, FtpSettingsFromSetup(setup)) {}
  bool Login() override {
    if (!Use([&] { return worker_.Login(); })) return false;
    // The folder the server puts the login in is remembered, so ReturnToLoginDirectory can go back
    // to it after the run has moved into subfolders.
    loginDirectory_ = worker_.CurrentDirectory();
    return true;
  }
  bool SetCurrentDirectory(const std::string& directory) override {
    return Use([&] { return worker_.SetCurrentDirectory(directory); });
  }
  bool UploadFile(const std::string& localPath, const std::string& remoteName) override {
    return Use([&] { return worker_.UploadFile(localPath, remoteName); });
  }
  bool RemoveFile(const std::string& remoteName) override {
    return Use([&] { return worker_.RemoveFile(remoteName); });
  }
  void Disconnect() override { worker_.Disconnect(); }
  bool StageFile(const std::string& localPath, const std::string& remoteName) override {
    return Use([&] { return worker_.StageFile(localPath, remoteName); });
  }
  bool CommitStaged() override {
    return Use([&] { return worker_.CommitStaged(); });
  }
  bool RemoveFolder(const std::string& remoteName) override {
    return Use([&] { return worker_.RemoveFolder(remoteName); });
  }
  // An idle connection counts as not connected, so callers see that a fresh login is needed even
  // while the worker still reports itself connected.
  bool IsConnected() const override { return worker_.IsConnected() && !Idle(); }
  bool ReturnToLoginDirectory() override {
    if (!worker_.IsConnected()) return true;
    // A stale connection is not worth a round trip: the next upload logs in afresh.
    if (Idle()) {
      worker_.Disconnect();
      return true;
    }
    // Nothing is sent when no login folder was recorded or the worker already sits there;
    // otherwise one change of directory, which also restarts the idle clock.
    if (loginDirectory_.empty() || worker_.CurrentDirectory() == loginDirectory_) return true;
    return Use([&] { return worker_.SetCurrentDirectory(loginDirectory_); });
  }
  FtpStop RunStop() const override { return worker_.RunStop(); }

 private:
  // Servers drop an idle control connection after a while (often 300 s); a run that waited on
  // a question longer than this logs in again rather than meet a dead connection.
  static constexpr auto kIdleLimit = std::chrono::seconds(60);
  template <typename Call>
  bool Use(Call call) {
    // The stamp is taken both before and after the call because of long transfers: with only the
    // first stamp, a 90 s upload would leave 90 > 60 s since last use, and the connection would
    // look idle the moment the upload ended.
    lastUse_ = std::chrono::steady_clock::now();
    // The worker's calls return a number, and any nonzero value counts as success.
    const bool ok = call() != 0;
    lastUse_ = std::chrono::steady_clock::now();
    return ok;
  }
  // Example: a last use at t = 0 and a question answered at t = 75 s give 75 > 60, so the
  // connection is idle; at exactly 60 s it is not.
  bool Idle() const { return std::chrono::steady_clock::now() - lastUse_ > kIdleLimit; }

  CFTPWorker worker_;
  std::string loginDirectory_;  // absolute server path
  // The clock starts at construction, so a fresh uploader is not idle before its first call.
  std::chrono::steady_clock::time_point lastUse_ = std::chrono::steady_clock::now();
};

// The converter's results go into the page being merged.
class CStagingResultsWriter : public IResultsWriter {
 public:
  // Holds the page by reference; the writer is made for one WriteResults call and must not outlive
  // the page.
  explicit CStagingResultsWriter(CStagingFile& page) : page_(page) {}
  void WriteText(std::string_view text) override { page_.Write(text); }
  void WriteBytes(std::string_view bytes) override { page_.WriteRaw(bytes); }

 private:
  CStagingFile& page_;
};

class CDiscovery : public IScoreFileSource {
 public:
  CDiscovery(Services& services, AppData& data) : services_(services), data_(data) {}
  OperationResult FindNewScoreFiles(CSFPtrArray& list, PostMode mode) override {
    // The setup and upload history are read from AppData at each call, so changes made between
    // calls are seen.
    return tx::FindNewScoreFiles(services_, data_.Setup, list, mode, data_.History);
  }
  OperationResult OpenScoreFilesForPosting(CSFPtrArray& list) override {
    return tx::OpenScoreFilesForPosting(services_, data_.Setup, list);
  }

 private:
  Services& services_;
  AppData& data_;
};

class CSiteTransfer : public ISiteTransfer {
 public:
  CSiteTransfer(Services& services, const CSetup& setup, CTempPaths& temp)
      : services_(services), setup_(setup), temp_(temp) {}
  bool Fetch(const std::string& url, std::string& data) override {
    return GetURL(services_, url, data) == OperationResult::ResultSucceeded;
  }
  bool FetchQuietly(const std::string& url, std::string& data, std::string& error) override {
    // Cleared first, so a successful fetch leaves no message from an earlier call.
    error.clear();
    return GetURL(services_, url, data, &error) == OperationResult::ResultSucceeded;
  }
  // Each call makes a new uploader with its own worker, so each has its own login and connection.
  std::unique_ptr<IFtpUploader> MakeUploader() override { return std::make_unique<CFtpUploader>(services_, setup_); }
  std::unique_ptr<IIndexSite> MakeIndexSite() override { return MakeFtpIndexSite(services_, setup_); }
  CFormPostOutcome PostForm(const std::string& url, const std::vector<CFormField>& form,
                            const std::string& pageName) override {
    return PostFormToService(services_, temp_, url, form, pageName);
  }

 private:
  Services& services_;
  const CSetup& setup_;
  CTempPaths& temp_;
};

class CConverter : public IConverter {
 public:
  CConverter(Services& services, const CSetup& setup, CTempPaths& temp)
      : services_(services), setup_(setup), temp_(temp) {}
  WebFilesResult CreateWebFiles(CScoreFile& record) override {
    return tx::CreateWebFiles(record, services_, setup_, temp_);
  }
  std::string GetBwsPath(const CScoreFile& record) override { return record.GetBwsPath(); }
  void WriteResults(CScoreFile& record, CStagingFile& page) override {
    // A writer wraps the page for this one call, and the converter writes its results through it.
    CStagingResultsWriter writer(page);
    tx::WriteResults(record, writer);
  }

 private:
  Services& services_;
  const CSetup& setup_;
  CTempPaths& temp_;
};

// A temporary file in the program's temporary folder, shared by the real and preview runs.
uint32_t MakeTempFile(Services& services, CTempPaths& temp, const std::string& prefix, const std::string& extension,
                      std::string& path) {
  std::filesystem::path made;
  // On failure err::CannotMake is returned and path is left as it was; on success path gets the
  // UTF-8 form and 0 is returned.
  if (!tx::GetTempFile(services, temp, {}, prefix, extension, made)) return err::CannotMake;
  path = Utf8FromPath(made);
  return 0;
}

class CPersistence : public IPersistence {
 public:
  CPersistence(Services& services, AppData& data, CTempPaths& temp) : services_(services), data_(data), temp_(temp) {}
  bool SaveData() override { return tx::SaveData(services_, data_); }
  std::string GetStagingDirectory() override { return Utf8FromPath(tx::GetStagingDirectory(services_, data_)); }
  uint32_t GetTempFile(const std::string& prefix, const std::string& extension, std::string& path) override {
    return MakeTempFile(services_, temp_, prefix, extension, path);
  }

 private:
  Services& services_;
  AppData& data_;
  CTempPaths& temp_;
};

class CQuestions : public IPostingQuestions {
 public:
  // The setup is held non-const because SelectHandRecords and the wireless dialog model are given
  // it.
  CQuestions(Services& services, CSetup& setup, CPostingState& posting, IPersistence& store)
      : services_(services), setup_(setup), posting_(posting), store_(store) {}
  bool ConfirmPosting(CSFPtrArray& list) override {
    // The dialog picks hand records for a record through this callback; the setup's
    // AutoFillHandRecords choice goes in as the last argument.
    CConfirmModel model(
        list, ConfirmMode::ConfirmPosting,
        [this](CScoreFile& record, bool automatic) { return SelectHandRecords(record, services_, setup_, automatic); },
        setup_.AutoFillHandRecords());
    return RunConfirmDialog(services_.Ui, model);
  }
  PostAnyway AskPostAnyway(CScoreFile& record, const std::string& message) override {
    return tx::AskPostAnyway(services_, record, message, posting_.AskBeforePosting);
  }
  ReplacePage AskReplacePage(CScoreFile&, const std::string& message) override {
    // No is the default: a page that holds another file's results is not lost by a keypress.
    MbAnswer answer = services_.Ui.MessageBox(message, MbIcon::Warning, MbButtons::YesNoCancel, 1);
    // Only Yes replaces and only Cancel stops the run; No, or any other answer such as a closed
    // box, skips the page.
    return answer == MbAnswer::Yes      ? ReplacePage::Replace
           : answer == MbAnswer::Cancel ? ReplacePage::Cancel
                                        : ReplacePage::Skip;
  }
  IdentifyResult Identify(CScoreFile& record, std::string* pageName) override {
    return tx::Identify(record, services_, true, pageName);
  }
  bool AskWirelessDatabase(uint32_t code, const std::string& text, std::string& path) override {
    // The model saves through the store, so in a preview the preview persistence's SaveData, which
    // writes nothing, is the one called.
    CWirelessDialogModel model(setup_, [this] { store_.SaveData(); });
    // Zero stays zero; any other code keeps its low 16 bits under 0x80070000, e.g. 3 gives
    // 0x80070003 and 0x12345 gives 0x80072345.
    model.ErrorCode = int32_t(code == 0 ? 0u : 0x80070000u | (code & 0xFFFFu));
    model.Message = text;
    model.Path = path;
    // Any answer other than TryAgain means going on without the database, and the caller's path is
    // left unchanged.
    if (services_.Ui.WirelessDatabase(model) != WirelessAnswer::TryAgain) return false;
    path = model.Path;
    return true;
  }
  bool GetFtpPassword(std::string& password) override {
    return tx::GetFtpPassword(services_, setup_.FtpPasswordScheme, setup_.FtpPassword, password);
  }

 private:
  Services& services_;
  CSetup& setup_;
  CPostingState& posting_;
  IPersistence& store_;
};

// The front end's browser view and bell; either may be missing.
class CFrontEndRole : public IFrontEnd {
 public:
  explicit CFrontEndRole(CFrontEnd frontEnd) : frontEnd_(std::move(frontEnd)) {}
  void Navigate(const std::string& url) override {
    // Each call first checks that its function is set, so a front end without a browser view or
    // bell just ignores the call.
    if (frontEnd_.Navigate) frontEnd_.Navigate(url);
  }
  void ClearPage() override {
    if (frontEnd_.ClearPage) frontEnd_.ClearPage();
  }
  void Beep() override {
    if (frontEnd_.Beep) frontEnd_.Beep();
  }

 private:
  CFrontEnd frontEnd_;
};

// ---- preview: the run's own code decides what would happen; these roles record it.

// "/" separated, without empty or "." parts; a leading "/" kept.
std::string RemotePath(const std::string& base, const std::string& name) {
  // Backslashes become slashes, a leading "/" keeps the name as it is, and otherwise it is joined
  // to the base. Example: base "results", name "club\\week.htm" gives "results/club/week.htm";
  // name "/pub/a.htm" stays as given; an empty base returns the converted name alone.
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  if (!path.empty() && path.front() == '/') return path;
  if (base.empty()) return path;
  return base + "/" + path;
}

// Logs in and lists the server once, to know which files exist; every write is recorded and
// the file kept under its remote path in the preview folder instead.
class CPreviewUploader : public IFtpUploader {
 public:
  // The preview has its own worker built from the real setup, so it logs in with the real account
  // in order to read the server.
  CPreviewUploader(Services& services, const CSetup& setup, CPreviewReport& report)
      : services_(services), worker_(services, FtpSettingsFromSetup(setup)), report_(report) {}
  bool Login() override {
    // A new login starts in the login folder, so the recorded relative folder starts empty again.
    cwd_.clear();
    if (!worker_.Login()) return false;
    loginDirectory_ = worker_.CurrentDirectory();
    // The server is listed once per uploader, at its first successful login; later logins reuse
    // the sets.
    if (!listed_) ListServer();
    return true;
  }
  bool SetCurrentDirectory(const std::string& directory) override {
    if (!worker_.SetCurrentDirectory(directory)) return false;
    // The folder is tracked only after the server accepted the change. Example: "" then "club/"
    // gives "club" once the trailing slash is trimmed, then "week" gives "club/week"; "/pub"
    // replaces it with "/pub".
    cwd_ = RemotePath(cwd_, directory);
    while (!cwd_.empty() && cwd_.back() == '/') cwd_.pop_back();
    return true;
  }
  bool StageFile(const std::string& localPath, const std::string& remoteName) override {
    // Nothing goes to the server; staged and direct uploads differ only in the IndexPage flag
    // passed to Record.
    Record(localPath, remoteName, false);
    return true;
  }
  // Only the index pages go up unstaged.
  bool UploadFile(const std::string& localPath, const std::string& remoteName) override {
    Record(localPath, remoteName, true);
    return true;
  }
  // Nothing was staged on the server, so there is nothing to commit.
  bool CommitStaged() override { return true; }
  bool RemoveFile(const std::string& remoteName) override {
    const std::string path = RemotePath(cwd_, remoteName);
    // A file removal is recorded whether or not the listing shows the file, together with what the
    // listing says about it.
    report_.Removals.push_back({path, false, Known(files_, path)});
    services_.Log.Printf("Preview: would remove=[%s]\n", PrintableName(path));
    return true;
  }
  bool RemoveFolder(const std::string& remoteName) override {
    const std::string path = RemotePath(cwd_, remoteName);
    // A folder that is not there is no removal, as for the real one.
    if (Known(folders_, path) == CPreviewReport::OnServer::No) return true;
    report_.Removals.push_back({path, true, Known(folders_, path)});
    services_.Log.Printf("Preview: would remove folder=[%s]\n", PrintableName(path));
    return true;
  }
  void Disconnect() override { worker_.Disconnect(); }
  bool IsConnected() const override { return worker_.IsConnected(); }
  bool ReturnToLoginDirectory() override {
    if (!worker_.IsConnected()) return true;
    // Paths recorded after this are again relative to the login folder.
    cwd_.clear();
    return loginDirectory_.empty() || worker_.SetCurrentDirectory(loginDirectory_) != 0;
  }
  FtpStop RunStop() const override { return worker_.RunStop(); }

 private:
  void ListServer() {
    // Set before the walk, so a listing that fails is not tried again at the next login.
    listed_ = true;
    report_.ServerRead = worker_.WalkTree([this](CFTPWorker&, const FtpFileInfo& file, const std::string& folder) {
      // Paths are relative to where the walk started, e.g. "a.htm" in folder "club" becomes
      // "club/a.htm", the same form RemotePath gives for a cwd relative to the login folder.
      const std::string path = folder.empty() ? file.Name : folder + "/" + file.Name;
      (file.IsDirectory ? folders_ : files_).insert(path);
      return true;
    }) != 0;
  }
  CPreviewReport::OnServer Known(const std::set<std::string>& names, const std::string& path) const {
    // Without a complete listing the answer is Unknown rather than No.
    if (!report_.ServerRead) return CPreviewReport::OnServer::Unknown;
    return names.count(path) ? CPreviewReport::OnServer::Yes : CPreviewReport::OnServer::No;
  }
  void Record(const std::string& localPath, const std::string& remoteName, bool indexPage) {
    namespace fs = std::filesystem;
    CPreviewReport::Upload upload;
    upload.Local = localPath;
    upload.Remote = RemotePath(cwd_, remoteName);
    upload.Replaces = Known(files_, upload.Remote);
    upload.IndexPage = indexPage;
    // The copy goes only where the remote path stays inside the preview folder.
    if (!report_.Folder.empty() && IsPlainRelativePath(upload.Remote)) {
      const fs::path copy = PathFromUtf8(report_.Folder) / PathFromUtf8(upload.Remote);
      std::error_code ec;
      // A failure to make the folder or to copy the file is logged, and the upload is still
      // recorded without a Copy.
      fs::create_directories(copy.parent_path(), ec);
      if (!ec) fs::copy_file(PathFromUtf8(localPath), copy, fs::copy_options::overwrite_existing, ec);
      if (!ec)
        upload.Copy = Utf8FromPath(copy);
      else
        services_.Log.Printf("Preview: no copy of [%s]: %s\n", localPath, ec.message());
    }
    services_.Log.Printf("Preview: would upload=[%s]->[%s]\n", localPath, PrintableName(upload.Remote));
    // A file staged twice (a repeated name) goes up once, the last copy.
    for (CPreviewReport::Upload& u : report_.Uploads)
      if (u.Remote == upload.Remote) {
        u = upload;
        return;
      }
    report_.Uploads.push_back(std::move(upload));
  }

  Services& services_;
  CFTPWorker worker_;
  CPreviewReport& report_;
  std::string loginDirectory_;
  std::string cwd_;  // relative to the login's folder
  bool listed_ = false;
  std::set<std::string> files_, folders_;
};

// Reads such as fetches and the index site go to the real site; the uploader and the form post are
// replaced by recording versions.
class CPreviewSite : public ISiteTransfer {
 public:
  CPreviewSite(std::unique_ptr<ISiteTransfer> real, Services& services, const CSetup& setup, CPreviewReport& report)
      : real_(std::move(real)), services_(services), setup_(setup), report_(report) {}
  bool Fetch(const std::string& url, std::string& data) override { return real_->Fetch(url, data); }
  bool FetchQuietly(const std::string& url, std::string& data, std::string& error) override {
    return real_->FetchQuietly(url, data, error);
  }
  std::unique_ptr<IFtpUploader> MakeUploader() override {
    return std::make_unique<CPreviewUploader>(services_, setup_, report_);
  }
  std::unique_ptr<IIndexSite> MakeIndexSite() override { return real_->MakeIndexSite(); }
  // The form would carry the files named in it; nothing is sent.
  CFormPostOutcome PostForm(const std::string& url, const std::vector<CFormField>& form, const std::string&) override {
    // Holds the value of the latest field whose name is longer than four characters and ends in
    // "name", e.g. "filename"; a field called just "name" does not count. A file field is listed
    // under that value, or under an empty name if none has come before it.
    std::string lastName;
    for (const CFormField& field : form) {
      if (field.IsFileData) {
        CPreviewReport::Upload upload;
        upload.Local = lastName;
        upload.Remote = url;
        report_.Uploads.push_back(upload);
      } else if (field.Name.size() > 4 && field.Name.ends_with("name")) {
        lastName = field.Value;
      }
    }
    // Nothing is sent, and a default-constructed outcome goes back to the caller.
    return {};
  }

 private:
  std::unique_ptr<ISiteTransfer> real_;
  Services& services_;
  const CSetup& setup_;
  CPreviewReport& report_;
};

// Nothing is saved; the staging folder is the preview's own, so index pages the run makes
// never replace those of the real staging folder.
class CPreviewPersistence : public IPersistence {
 public:
  CPreviewPersistence(Services& services, CTempPaths& temp, std::string staging)
      : services_(services), temp_(temp), staging_(std::move(staging)) {}
  // Reports success so the run carries on as it would after a real save.
  bool SaveData() override { return true; }
  std::string GetStagingDirectory() override { return staging_; }
  uint32_t GetTempFile(const std::string& prefix, const std::string& extension, std::string& path) override {
    return MakeTempFile(services_, temp_, prefix, extension, path);
  }

 private:
  Services& services_;
  CTempPaths& temp_;
  std::string staging_;
};

// The questions are put as in a posting; each is listed with its answer.
class CRecordingQuestions : public IPostingQuestions {
 public:
  CRecordingQuestions(std::unique_ptr<IPostingQuestions> real, CPreviewReport& report)
      : real_(std::move(real)), report_(report) {}
  // The real dialog still runs; only its result is recorded, counting the non-null records left
  // selected.
  bool ConfirmPosting(CSFPtrArray& list) override {
    const bool ok = real_->ConfirmPosting(list);
    int selected = 0;
    for (const auto& r : list) selected += r && r->IsSelected() ? 1 : 0;
    report_.Questions.push_back(
        ok ? fmt::format("Confirm Posting: {} of {} score files selected", selected, list.size())
           : fmt::format("Confirm Posting: {} score files offered; canceled", list.size()));
    return ok;
  }
  PostAnyway AskPostAnyway(CScoreFile& record, const std::string& message) override {
    const PostAnyway answer = real_->AskPostAnyway(record, message);
    // Produces lines such as "Post anyway? game.pbn (reason): skip"; any answer other than Post or
    // Skip is written as "cancel".
    report_.Questions.push_back(fmt::format("Post anyway? {}{}: {}", record.GetFileName(), Reason(message),
                                            answer == PostAnyway::Post   ? "post"
                                            : answer == PostAnyway::Skip ? "skip"
                                                                         : "cancel"));
    return answer;
  }
  ReplacePage AskReplacePage(CScoreFile& record, const std::string& message) override {
    const ReplacePage answer = real_->AskReplacePage(record, message);
    report_.Questions.push_back(fmt::format("Replace page? {}{}: {}", record.GetFileName(), Reason(message),
                                            answer == ReplacePage::Replace ? "replace"
                                            : answer == ReplacePage::Skip  ? "skip"
                                                                           : "cancel"));
    return answer;
  }
  IdentifyResult Identify(CScoreFile& record, std::string* pageName) override {
    const IdentifyResult result = real_->Identify(record, pageName);
    // When the record is identified with a non-empty page name, the line names the page instead of
    // saying "identified".
    report_.Questions.push_back(fmt::format("Identify {}: {}", record.GetFileName(),
                                            result == IdentifyResult::Identified
                                                ? (pageName && !pageName->empty() ? "page " + *pageName : "identified")
                                            : result == IdentifyResult::Canceled ? "canceled"
                                                                                 : "not identified"));
    return result;
  }
  bool AskWirelessDatabase(uint32_t code, const std::string& text, std::string& path) override {
    const bool again = real_->AskWirelessDatabase(code, text, path);
    report_.Questions.push_back(fmt::format("{}: {}", text, again ? "try again with " + path : "go on without it"));
    return again;
  }
  // The password is passed through and never written to the report.
  bool GetFtpPassword(std::string& password) override { return real_->GetFtpPassword(password); }

 private:
  // Line breaks become spaces so each answer stays on one report line, e.g. "Late\r\nentry" gives
  // " (Late  entry)" with two spaces; an empty message adds nothing.
  static std::string Reason(const std::string& message) {
    if (message.empty()) return {};
    std::string one = message;
    for (char& c : one)
      if (c == '\r' || c == '\n') c = ' ';
    return " (" + one + ")";
  }
  std::unique_ptr<IPostingQuestions> real_;
  CPreviewReport& report_;
};

// The browser view stays as it is: the live pages would show what is there now.
class CPreviewFrontEnd : public IFrontEnd {
 public:
  explicit CPreviewFrontEnd(CFrontEnd frontEnd) : frontEnd_(std::move(frontEnd)) {}
  // Beep is the only front-end call this class forwards.
  void Beep() override {
    if (frontEnd_.Beep) frontEnd_.Beep();
  }

 private:
  CFrontEnd frontEnd_;
};

}  // namespace

// Builds the multipart body, sending file fields as bytes and the rest as text, posts it through
// CHTPost, and waits for the reply to be written to a temporary file. The encoded body, which may
// carry a password, is wiped on every return path.
CFormPostOutcome PostFormToService(Services& services, CTempPaths& temp, const std::string& url,
                                   const std::vector<CFormField>& form, const std::string& pageName) {
  CFormPostOutcome outcome;
  CFormBody body;
  for (const CFormField& field : form) {
    if (field.IsFileData)
      body.AddBytes(field.Name, field.Value);
    else
      body.AddText(field.Name, field.Value);
  }
  std::string encoded = body.Body();
  std::filesystem::path replyPath;
  // Without a reply file the post fails with the CannotMake text before anything is sent.
  if (!GetTempFile(services, temp, {}, "TBr", ".htm", replyPath)) {
    WipeString(encoded);
    outcome.ErrorText = GetErrorText(err::CannotMake);
    return outcome;
  }
  CHTPost post(services);
  // A CException from InitPost becomes the outcome's error text instead of escaping to the caller.
  try {
    post.InitPost(pageName, url, "", encoded, replyPath);
  } catch (const CException& e) {
    WipeString(encoded);
    outcome.ErrorText = e.what();
    return outcome;
  }
  WipeString(encoded);  // the worker has its own copy
  // Blocks until the post's worker has finished.
  post.Wait();
  // The reply path is filled for every outcome once the post has started, including a cancel or a
  // failure.
  outcome.ReplyPath = Utf8FromPath(post.ReplyPath());
  switch (post.GetOutcome()) {
    case CHTPost::Outcome::Succeeded: break;
    case CHTPost::Outcome::Canceled: outcome.Canceled = true; break;
    // Any outcome other than success or cancel takes the worker's error text, or a fixed message
    // when the worker has none.
    default: outcome.ErrorText = post.ErrorText().value_or("The form post failed."); break;
  }
  return outcome;
}

CAppWiring::CAppWiring(Services& services, AppData& data, CPostingState& posting, CIndexState& index, CTempPaths& temp,
                       CFrontEnd frontEnd, CPreviewReport* preview, const std::string& previewStaging)
    : discovery_(std::make_unique<CDiscovery>(services, data)),
      converter_(std::make_unique<CConverter>(services, data.Setup, temp)) {
  // The real site is built in both cases; a preview wraps it so that reads still reach the server.
  std::unique_ptr<ISiteTransfer> site = std::make_unique<CSiteTransfer>(services, data.Setup, temp);
  if (preview) {
    site_ = std::make_unique<CPreviewSite>(std::move(site), services, data.Setup, *preview);
    store_ = std::make_unique<CPreviewPersistence>(services, temp, previewStaging);
    frontEnd_ = std::make_unique<CPreviewFrontEnd>(std::move(frontEnd));
  } else {
    site_ = std::move(site);
    store_ = std::make_unique<CPersistence>(services, data, temp);
    frontEnd_ = std::make_unique<CFrontEndRole>(std::move(frontEnd));
  }
  // The store must already be set, since the questions keep a reference to it for the wireless
  // dialog's save.
  questions_ = std::make_unique<CQuestions>(services, data.Setup, posting, *store_);
  // In a preview the real questions are wrapped: the user still answers them, and each answer is
  // added to the report.
  if (preview) questions_ = std::make_unique<CRecordingQuestions>(std::move(questions_), *preview);
  // Built last because IndexHooks reads every role pointer; a role made after this line would
  // reach the index operations as null.
  index_ = std::make_unique<CIndexOperations>(services, data.Setup, index, IndexHooks(), MakeIndexPageReader(services));
}

CAppWiring::~CAppWiring() = default;

// The pointers stay owned by this object and are valid only while it lives.
CRoles CAppWiring::Roles() {
  CRoles roles;
  roles.Site = site_.get();
  roles.Converter = converter_.get();
  roles.Questions = questions_.get();
  roles.Store = store_.get();
  roles.FrontEnd = frontEnd_.get();
  return roles;
}

CIndexHooks CAppWiring::IndexHooks() {
  CIndexHooks hooks;
  // Copies the role pointers into the CRoles base of the hooks; the other hook fields keep their
  // defaults.
  static_cast<CRoles&>(hooks) = Roles();
  return hooks;
}

CPostHooks CAppWiring::PostHooks() {
  CPostHooks hooks;
  static_cast<CRoles&>(hooks) = Roles();
  // Post hooks add discovery and the index operations to the shared roles.
  hooks.Discovery = discovery_.get();
  hooks.Index = index_.get();
  return hooks;
}

}  // namespace tx
