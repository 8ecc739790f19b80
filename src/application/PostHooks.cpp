/*
 * Builds the posting run's hook table from the program's real services. Every hook is a lambda
 * that captures services, the app data, the posting state or the temp paths by reference, so those
 * objects must outlive the returned CPostHooks. FTP calls go through a CFtpUploader that turns the
 * worker's nonzero results into true. Converter output reaches the merged page through a staging
 * writer. Form posts are encoded, handed to a CHTPost worker and waited on, with the reply left in
 * a temporary file. One SaveData lambda serves both the hook table and the wireless database
 * dialog.
 */
#include "application/PostHooks.h"

#include "dialogs/ConfirmModel.h"
#include "net/FormPost.h"
#include "net/UrlFetch.h"
#include "net/ftp/FTPWorker.h"
#include "net/ftp/FtpSettings.h"
#include "platform/Errors.h"
#include "posting/Discovery.h"
#include "scorefile/HandRecords.h"
#include "scorefile/Naming.h"
#include "scorefile/WebFiles.h"
#include "scorefile/WirelessDialog.h"
#include "site/StagingFile.h"
#include "status/Services.h"
#include "status/Ui.h"
#include "store/Password.h"
#include "store/TempFiles.h"

namespace tx {

namespace {

// Each call goes straight to the worker, and any nonzero result from the worker is reported as
// true.
class CFtpUploader : public IFtpUploader {
 public:
  CFtpUploader(Services& services, const CSetup& setup) : worker_(services, FtpSettingsFromSetup(setup)) {}
  bool Login() override { return worker_.Login() != 0; }
  bool SetCurrentDirectory(const std::string& directory) override {
    return worker_.SetCurrentDirectory(directory) != 0;
  }
  bool UploadFile(const std::string& localPath, const std::string& remoteName) override {
    return worker_.UploadFile(localPath, remoteName) != 0;
  }
  bool RemoveFile(const std::string& remoteName) override { return worker_.RemoveFile(remoteName) != 0; }
  void Disconnect() override { worker_.Disconnect(); }
  bool StageFile(const std::string& localPath, const std::string& remoteName) override {
    return worker_.StageFile(localPath, remoteName) != 0;
  }
  bool CommitStaged() override { return worker_.CommitStaged() != 0; }
  bool RemoveFolder(const std::string& remoteName) override { return worker_.RemoveFolder(remoteName) != 0; }

 private:
  // Owned by the uploader, so the FTP session lasts as long as the uploader does.
  CFTPWorker worker_;
};

// The converter's results go into the page being merged.
class CStagingResultsWriter : public IResultsWriter {
 public:
  explicit CStagingResultsWriter(CStagingFile& page) : page_(page) {}
  void WriteText(std::string_view text) override { page_.Write(text); }
  void WriteBytes(std::string_view bytes) override { page_.WriteRaw(bytes); }

 private:
  // Not owned; the page must outlive the writer.
  CStagingFile& page_;
};

}  // namespace

std::unique_ptr<IFtpUploader> MakeFtpUploader(Services& services, const CSetup& setup) {
  return std::make_unique<CFtpUploader>(services, setup);
}

CFormPostOutcome PostFormToService(Services& services, CTempPaths& temp, const std::string& url,
                                   const std::vector<CFormField>& form, const std::string& pageName) {
  CFormPostOutcome outcome;
  CFormBody body;
  // Fields marked as file data go into the body as bytes; all other fields go in as text.
  for (const CFormField& field : form) {
    if (field.IsFileData)
      body.AddBytes(field.Name, field.Value);
    else
      body.AddText(field.Name, field.Value);
  }
  // The encoded body is wiped on every path once it is no longer needed.
  std::string encoded = body.Body();
  std::filesystem::path replyPath;
  // Without a reply file no post is started, and the outcome carries the CannotMake error text.
  if (!GetTempFile(services, temp, {}, "TBr", ".htm", replyPath)) {
    WipeString(encoded);
    outcome.ErrorText = GetErrorText(err::CannotMake);
    return outcome;
  }
  CHTPost post(services);
  // If InitPost throws, the exception's text becomes the outcome's error, and no wait follows.
  try {
    post.InitPost(pageName, url, "", encoded, replyPath);
  } catch (const CException& e) {
    WipeString(encoded);
    outcome.ErrorText = e.what();
    return outcome;
  }
  WipeString(encoded);  // the worker has its own copy
  // Wait blocks until the worker ends. The reply path is then taken whether the post succeeded,
  // was canceled or failed.
  post.Wait();
  outcome.ReplyPath = post.ReplyPath().string();
  switch (post.GetOutcome()) {
    case CHTPost::Outcome::Succeeded: break;
    case CHTPost::Outcome::Canceled: outcome.Canceled = true; break;
    // Any other outcome uses the worker's error text, or a fixed message when the worker gives
    // none.
    default: outcome.ErrorText = post.ErrorText().value_or("The form post failed."); break;
  }
  return outcome;
}

// setup is a reference into data, so hooks that capture it see later changes to data.Setup.
CPostHooks MakeRealPostHooks(Services& services, AppData& data, CPostingState& posting, CTempPaths& temp) {
  CSetup& setup = data.Setup;
  // This one lambda is shared by hooks.SaveData and the wireless dialog's save callback.
  auto saveData = [&services, &data] { return SaveData(services, data); };
  CPostHooks hooks;

  hooks.FindNewScoreFiles = [&services, &data](CSFPtrArray& list, PostMode mode) {
    return FindNewScoreFiles(services, data.Setup, list, mode, data.History);
  };
  hooks.OpenScoreFilesForPosting = [&services, &setup](CSFPtrArray& list) {
    return OpenScoreFilesForPosting(services, setup, list);
  };
  hooks.ConfirmPosting = [&services, &setup](CSFPtrArray& list) {
    // A new model is built for each call. Its hand record callback runs SelectHandRecords, passing
    // on the automatic flag it is given.
    CConfirmModel model(
        list, ConfirmMode::ConfirmPosting,
        [&services, &setup](CScoreFile& record, bool automatic) {
          return SelectHandRecords(record, services, setup, automatic);
        },
        setup.AutoFillHandRecords());
    return RunConfirmDialog(services.Ui, model);
  };
  hooks.AskPostAnyway = [&services, &posting](CScoreFile& record, const std::string& message) {
    return AskPostAnyway(services, record, message, posting.AskBeforePosting);
  };

  CTemplateHooks& templ = hooks.Template;
  templ.Fetch = [&services](const std::string& url, std::string& body) {
    return GetURL(services, url, body) == OperationResult::ResultSucceeded;
  };
  templ.GetTempFile = [&services, &temp](const std::string& prefix, const std::string& extension,
                                         std::string& path) -> uint32_t {
    std::filesystem::path made;
    if (!GetTempFile(services, temp, {}, prefix, extension, made)) return err::CannotMake;
    path = made.string();
    return 0;
  };
  templ.Identify = [&services](CScoreFile& record, std::string& pageName) {
    return Identify(record, services, true, &pageName);
  };
  templ.AskReplacePage = [&services](CScoreFile&, const std::string& message) {
    // No is the default: a page that holds another file's results is not lost by a keypress.
    MbAnswer answer = services.Ui.MessageBox(message, MbIcon::Warning, MbButtons::YesNoCancel, 1);
    // Yes maps to Replace and Cancel to Cancel; No, or any other answer, maps to Skip.
    return answer == MbAnswer::Yes      ? ReplacePage::Replace
           : answer == MbAnswer::Cancel ? ReplacePage::Cancel
                                        : ReplacePage::Skip;
  };
  templ.WriteResults = [](CScoreFile& record, CStagingFile& page) {
    CStagingResultsWriter writer(page);
    WriteResults(record, writer);
  };

  // Each call makes a fresh uploader, with its own worker, from the setup as it stands at that
  // moment.
  hooks.MakeUploader = [&services, &setup] { return MakeFtpUploader(services, setup); };
  hooks.CreateWebFiles = [&services, &setup, &temp](CScoreFile& record) {
    return CreateWebFiles(record, services, setup, temp);
  };
  hooks.GetBwsPath = [](const CScoreFile& record) { return record.GetBwsPath(); };
  hooks.GetFtpPassword = [&services, &setup](std::string& password) {
    return GetFtpPassword(services, setup.FtpPasswordScheme, setup.FtpPassword, password);
  };
  hooks.PostForm = [&services, &temp](const std::string& url, const std::vector<CFormField>& form,
                                      const std::string& pageName) {
    return PostFormToService(services, temp, url, form, pageName);
  };
  hooks.AskWirelessDatabase = [&services, &setup, saveData](uint32_t code, const std::string& text, std::string& path) {
    // The dialog's save callback runs SaveData and drops its result.
    CWirelessDialogModel model(setup, [saveData] { saveData(); });
    // Zero stays zero. Otherwise only the low 16 bits of code are kept under the fixed high half:
    // code 5 gives 0x80070005, and 0x12345 gives 0x80072345.
    model.ErrorCode = int32_t(code == 0 ? 0u : 0x80070000u | (code & 0xFFFFu));
    model.Message = text;
    model.Path = path;
    // Any answer but TryAgain returns false and leaves path as it was; TryAgain copies the
    // dialog's path back.
    if (services.Ui.WirelessDatabase(model) != WirelessAnswer::TryAgain) return false;
    path = model.Path;
    return true;
  };
  hooks.SaveData = saveData;
  return hooks;
}

}  // namespace tx
