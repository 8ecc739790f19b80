#include "application/Wiring.h"

#include <chrono>

#include "dialogs/ConfirmModel.h"
#include "net/FormPost.h"
#include "net/UrlFetch.h"
#include "net/ftp/FTPWorker.h"
#include "net/ftp/FtpSettings.h"
#include "platform/Errors.h"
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

class CFtpUploader : public IFtpUploader {
 public:
  CFtpUploader(Services& services, const CSetup& setup) : worker_(services, FtpSettingsFromSetup(setup)) {}
  bool Login() override {
    if (!Use([&] { return worker_.Login(); })) return false;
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
  bool IsConnected() const override { return worker_.IsConnected() && !Idle(); }
  bool ReturnToLoginDirectory() override {
    if (!worker_.IsConnected()) return true;
    // A stale connection is not worth a round trip: the next upload logs in afresh.
    if (Idle()) {
      worker_.Disconnect();
      return true;
    }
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
    lastUse_ = std::chrono::steady_clock::now();
    const bool ok = call() != 0;
    lastUse_ = std::chrono::steady_clock::now();
    return ok;
  }
  bool Idle() const { return std::chrono::steady_clock::now() - lastUse_ > kIdleLimit; }

  CFTPWorker worker_;
  std::string loginDirectory_;  // absolute server path
  std::chrono::steady_clock::time_point lastUse_ = std::chrono::steady_clock::now();
};

// The converter's results go into the page being merged.
class CStagingResultsWriter : public IResultsWriter {
 public:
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
    error.clear();
    return GetURL(services_, url, data, &error) == OperationResult::ResultSucceeded;
  }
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
    CStagingResultsWriter writer(page);
    tx::WriteResults(record, writer);
  }

 private:
  Services& services_;
  const CSetup& setup_;
  CTempPaths& temp_;
};

class CPersistence : public IPersistence {
 public:
  CPersistence(Services& services, AppData& data, CTempPaths& temp) : services_(services), data_(data), temp_(temp) {}
  bool SaveData() override { return tx::SaveData(services_, data_); }
  std::string GetStagingDirectory() override { return tx::GetStagingDirectory(services_, data_).string(); }
  uint32_t GetTempFile(const std::string& prefix, const std::string& extension, std::string& path) override {
    std::filesystem::path made;
    if (!tx::GetTempFile(services_, temp_, {}, prefix, extension, made)) return err::CannotMake;
    path = made.string();
    return 0;
  }

 private:
  Services& services_;
  AppData& data_;
  CTempPaths& temp_;
};

class CQuestions : public IPostingQuestions {
 public:
  CQuestions(Services& services, CSetup& setup, CPostingState& posting, IPersistence& store)
      : services_(services), setup_(setup), posting_(posting), store_(store) {}
  bool ConfirmPosting(CSFPtrArray& list) override {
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
    return answer == MbAnswer::Yes      ? ReplacePage::Replace
           : answer == MbAnswer::Cancel ? ReplacePage::Cancel
                                        : ReplacePage::Skip;
  }
  IdentifyResult Identify(CScoreFile& record, std::string* pageName) override {
    return tx::Identify(record, services_, true, pageName);
  }
  bool AskWirelessDatabase(uint32_t code, const std::string& text, std::string& path) override {
    CWirelessDialogModel model(setup_, [this] { store_.SaveData(); });
    model.ErrorCode = int32_t(code == 0 ? 0u : 0x80070000u | (code & 0xFFFFu));
    model.Message = text;
    model.Path = path;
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
    if (frontEnd_.Navigate) frontEnd_.Navigate(url);
  }
  void Beep() override {
    if (frontEnd_.Beep) frontEnd_.Beep();
  }

 private:
  CFrontEnd frontEnd_;
};

}  // namespace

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
  if (!GetTempFile(services, temp, {}, "TBr", ".htm", replyPath)) {
    WipeString(encoded);
    outcome.ErrorText = GetErrorText(err::CannotMake);
    return outcome;
  }
  CHTPost post(services);
  try {
    post.InitPost(pageName, url, "", encoded, replyPath);
  } catch (const CException& e) {
    WipeString(encoded);
    outcome.ErrorText = e.what();
    return outcome;
  }
  WipeString(encoded);  // the worker has its own copy
  post.Wait();
  outcome.ReplyPath = post.ReplyPath().string();
  switch (post.GetOutcome()) {
    case CHTPost::Outcome::Succeeded: break;
    case CHTPost::Outcome::Canceled: outcome.Canceled = true; break;
    default: outcome.ErrorText = post.ErrorText().value_or("The form post failed."); break;
  }
  return outcome;
}

CAppWiring::CAppWiring(Services& services, AppData& data, CPostingState& posting, CIndexState& index, CTempPaths& temp,
                       CFrontEnd frontEnd)
    : discovery_(std::make_unique<CDiscovery>(services, data)),
      site_(std::make_unique<CSiteTransfer>(services, data.Setup, temp)),
      converter_(std::make_unique<CConverter>(services, data.Setup, temp)),
      store_(std::make_unique<CPersistence>(services, data, temp)),
      frontEnd_(std::make_unique<CFrontEndRole>(std::move(frontEnd))) {
  questions_ = std::make_unique<CQuestions>(services, data.Setup, posting, *store_);
  index_ = std::make_unique<CIndexOperations>(services, data.Setup, index, IndexHooks(), MakeIndexPageReader(services));
}

CAppWiring::~CAppWiring() = default;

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
  static_cast<CRoles&>(hooks) = Roles();
  return hooks;
}

CPostHooks CAppWiring::PostHooks() {
  CPostHooks hooks;
  static_cast<CRoles&>(hooks) = Roles();
  hooks.Discovery = discovery_.get();
  hooks.Index = index_.get();
  return hooks;
}

}  // namespace tx
