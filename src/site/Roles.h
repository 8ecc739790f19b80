#pragma once
// What the posting run, the template and the index operations need from the rest of the
// program, one interface per role. Each method has a harmless default (nothing done, the
// question declined), so a test fake overrides only what it drives; the application's real
// implementations are wired in application/Wiring.cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scorefile/Naming.h"
#include "scorefile/WebFiles.h"
#include "status/OperationResult.h"

namespace tx {

class CFtpConnection;
class CScoreFile;
class CSFPtrArray;
class CStagingFile;

// The answer when the page a file would get holds another score file's results.
enum class ReplacePage { Replace, Skip, Cancel };

// The FTP operations a posting needs; each failing call has reported itself.
class IFtpUploader {
 public:
  virtual ~IFtpUploader() = default;
  virtual bool Login() = 0;
  virtual bool SetCurrentDirectory(const std::string& directory) = 0;
  virtual bool UploadFile(const std::string& localPath, const std::string& remoteName) = 0;
  virtual bool RemoveFile(const std::string& remoteName) = 0;
  // Discards what is staged and closes the connection.
  virtual void Disconnect() = 0;
  // Stores a file under a temporary name until CommitStaged renames every staged file over
  // its remote name; until then the old files stay as they are.
  virtual bool StageFile(const std::string& localPath, const std::string& remoteName) {
    return UploadFile(localPath, remoteName);
  }
  virtual bool CommitStaged() { return true; }
  // Removes a remote folder with its files; true when it is gone.
  virtual bool RemoveFolder(const std::string& remoteName) {
    (void)remoteName;
    return false;
  }
  // Logged in and fit for the next file: one login serves a whole run. False also for a
  // connection left idle so long that the server may have dropped it (Login starts afresh).
  virtual bool IsConnected() const { return false; }
  // Back in the folder the login ended in (the index pages' folder); true when not connected.
  virtual bool ReturnToLoginDirectory() { return true; }
  // Set once a failure means no later file can succeed either.
  virtual FtpStop RunStop() const { return FtpStop::None; }
};

// The website as Index Website sees it: a login, a walk below the score file directory and
// remote files opened for reading. Every failing call has reported itself.
class IIndexSite {
 public:
  // name: the file's name; folder: its folder relative to the walk's start, "/" separated,
  // empty for the start. False stops the walk.
  using WalkCallback = std::function<bool(const std::string& name, const std::string& folder)>;

  virtual ~IIndexSite() = default;
  virtual bool Login() = 0;
  virtual bool SetCurrentDirectory(const std::string& directory) = 0;
  // Breadth-first: a folder's own files before those of its subfolders. False when stopped by
  // the callback or a listing failed.
  virtual bool WalkTree(const WalkCallback& callback) = 0;
  // The connection remote pages are read through, while logged in.
  virtual CFtpConnection* Connection() = 0;
  virtual void Disconnect() = 0;
};

// One form field: its name and the value's bytes; files also carry their name. Text values
// are sent in the service's character set, file contents as they are.
struct CFormField {
  std::string Name;
  std::string Value;
  bool IsFileData = false;
};

struct CFormPostOutcome {
  bool Canceled = false;
  std::string ErrorText;  // empty on success
  std::string ReplyPath;  // the service's reply on disk, when any
};

// Moving pages between this computer and the website.
class ISiteTransfer {
 public:
  virtual ~ISiteTransfer() = default;
  // Fetches url into data; false after the fetch has reported its failure.
  virtual bool Fetch(const std::string& url, std::string& data);
  // The same, but a failure is only logged and its text left in error, for the caller's own
  // message (empty when the fetch reported itself or was canceled).
  virtual bool FetchQuietly(const std::string& url, std::string& data, std::string& error) {
    error.clear();
    return Fetch(url, data);
  }
  // A worker on the setup's FTP account, not yet logged in; null when there is none.
  virtual std::unique_ptr<IFtpUploader> MakeUploader();
  // The same account as Index Website walks it.
  virtual std::unique_ptr<IIndexSite> MakeIndexSite();
  // Posts a form to the results service, the reply kept on disk.
  virtual CFormPostOutcome PostForm(const std::string& url, const std::vector<CFormField>& form,
                                    const std::string& pageName);
};

// The score file converter and the files that go with a score file.
class IConverter {
 public:
  virtual ~IConverter() = default;
  // The default has nothing to convert: the page gets what WriteResults writes.
  virtual WebFilesResult CreateWebFiles(CScoreFile& record);
  // The wireless scoring database of the record; empty when none is known.
  virtual std::string GetBwsPath(const CScoreFile& record);
  // Writes the results body of the record into the page.
  virtual void WriteResults(CScoreFile& record, CStagingFile& page);
};

// The questions a run puts to the user. The defaults decline what would cost something (no
// confirmation, no identification, no new wireless database) and let the rest go ahead.
class IPostingQuestions {
 public:
  virtual ~IPostingQuestions() = default;
  // The Confirm Posting dialog: true for OK (Selected flags set by the user).
  virtual bool ConfirmPosting(CSFPtrArray& list);
  // message: why the file is questioned, or empty to ask only about an old file.
  virtual PostAnyway AskPostAnyway(CScoreFile& record, const std::string& message);
  // The page the file would get holds another score file's results.
  virtual ReplacePage AskReplacePage(CScoreFile& record, const std::string& message);
  // Identify with ask on; names the page into pageName (when given) on Identified.
  virtual IdentifyResult Identify(CScoreFile& record, std::string* pageName);
  // Asks for the wireless database again: true with a new path for "Try Again".
  virtual bool AskWirelessDatabase(uint32_t code, const std::string& text, std::string& path);
  // The decrypted FTP password; false after it has shown its own message.
  virtual bool GetFtpPassword(std::string& password);
};

// The program's own files: its saved data, the staging folder and temporary files.
class IPersistence {
 public:
  virtual ~IPersistence() = default;
  // Makes setup and history changes permanent.
  virtual bool SaveData();
  // The setup's staging directory; raises QuietAbort after it has shown its own message.
  virtual std::string GetStagingDirectory();
  // A new temporary file with prefix and extension (".htm"); 0 or the system error code.
  virtual uint32_t GetTempFile(const std::string& prefix, const std::string& extension, std::string& path);
};

// What the window around the run shows.
class IFrontEnd {
 public:
  virtual ~IFrontEnd() = default;
  // Shows an address or a "file://" path in the browser view (never from its cache).
  virtual void Navigate(const std::string& url);
  // Empties the browser view: what it shows belongs to the file before.
  virtual void ClearPage();
  virtual void Beep();
};

// Instances with the default behaviour, for a context that is given no role.
ISiteTransfer& NoSiteTransfer();
IConverter& NoConverter();
IPostingQuestions& NoQuestions();
IPersistence& NoPersistence();
IFrontEnd& NoFrontEnd();

// The roles an operation is given; each starts as the default.
struct CRoles {
  ISiteTransfer* Site = &NoSiteTransfer();
  IConverter* Converter = &NoConverter();
  IPostingQuestions* Questions = &NoQuestions();
  IPersistence* Store = &NoPersistence();
  IFrontEnd* FrontEnd = &NoFrontEnd();
};

}  // namespace tx
