/*
 * Links new, open, save and save-as for the shared setup record in AppData to a .tsu archive on
 * disk, and keeps a recent-file list in the profile. Every successful read or write snapshots the
 * record into base_ (TakeBase) and the file's identity into baseFile_. When a save targets the
 * document's own file and that file's identity no longer matches baseFile_, Write reads the stored
 * copy under an exclusive lock and merges it with MergeSetup, so another copy's changes survive.
 * SaveModified is called first by each operation that replaces the record, and TakePath records
 * path, title and recent entry only after success.
 */
#include "documents/SetupDocument.h"

#include <fmt/printf.h>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

#include "documents/AppData.h"
#include "documents/MirrorFile.h"
#include "log/Logfile.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "platform/Utf8Path.h"
#include "site/IndexData.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "store/Archive.h"
#include "store/ArchiveStream.h"

namespace tx {

namespace fs = std::filesystem;

// Registers itself as the document of data_, which later code reaches through data_.Document.
CSetupDocument::CSetupDocument(Services& services, AppData& data) : services_(services), data_(data) {
  data_.Document = this;
}

CSetupDocument::~CSetupDocument() {
  // Only unhooks when still registered, so a document that registered later is left in place.
  if (data_.Document == this) data_.Document = nullptr;
}

void CSetupDocument::ResetContents() { data_.Setup.ResetSetup(data_.SetupState.MachinePasswordScheme); }

// The snapshot drops LegacyHistoryList, which MergeSetup never compares, so base_ holds only what
// a merge looks at.
void CSetupDocument::TakeBase() {
  base_ = data_.Setup;
  base_.LegacyHistoryList.clear();
}

namespace {

// Three-way rule for one field: a value this copy never changed takes the stored value. Example:
// base "a", stored "b": ours "a" becomes "b", ours "c" stays "c".
template <class T>
void Keep(T& ours, const T& base, const T& stored) {
  if (ours == base) ours = stored;
}

// How long a save waits for another copy saving the same document.
constexpr std::chrono::seconds DocumentLockWait{30};

}  // namespace

void MergeSetup(CSetup& ours, const CSetup& base, const CSetup& stored) {
  Keep(ours.ScoreFileDirectory, base.ScoreFileDirectory, stored.ScoreFileDirectory);
  Keep(ours.PostFilesModifiedAfter, base.PostFilesModifiedAfter, stored.PostFilesModifiedAfter);
  Keep(ours.LastHandRecordDirectory, base.LastHandRecordDirectory, stored.LastHandRecordDirectory);
  Keep(ours.LastHandRecordFilterIndex, base.LastHandRecordFilterIndex, stored.LastHandRecordFilterIndex);
  Keep(ours.HtmlLayout, base.HtmlLayout, stored.HtmlLayout);
  Keep(ours.PdfLayout, base.PdfLayout, stored.PdfLayout);
  Keep(ours.LastPublishTime, base.LastPublishTime, stored.LastPublishTime);
  Keep(ours.StagingDirectoryName, base.StagingDirectoryName, stored.StagingDirectoryName);
  Keep(ours.WebsiteUrl, base.WebsiteUrl, stored.WebsiteUrl);
  Keep(ours.IndexTemplateFilename, base.IndexTemplateFilename, stored.IndexTemplateFilename);
  Keep(ours.IndexFilename, base.IndexFilename, stored.IndexFilename);
  Keep(ours.OldestToIndex, base.OldestToIndex, stored.OldestToIndex);
  Keep(ours.DaysToIndex, base.DaysToIndex, stored.DaysToIndex);
  Keep(ours.WebsiteScoreFileDirectory, base.WebsiteScoreFileDirectory, stored.WebsiteScoreFileDirectory);
  Keep(ours.ScoreFileTemplateFilename, base.ScoreFileTemplateFilename, stored.ScoreFileTemplateFilename);
  Keep(ours.FtpServer, base.FtpServer, stored.FtpServer);
  Keep(ours.FtpUser, base.FtpUser, stored.FtpUser);
  Keep(ours.FtpDirectory, base.FtpDirectory, stored.FtpDirectory);
  // Bits this copy flipped come from ours, all others from stored. Example: base 0101, ours 0110,
  // stored 1100: changed 0011, result 1100 | 0010 = 1110.
  const uint32_t changedFlags = ours.SetupFlags ^ base.SetupFlags;
  ours.SetupFlags = (stored.SetupFlags & ~changedFlags) | (ours.SetupFlags & changedFlags);
  // Password and scheme move as a pair, so a password is never read under the other copy's scheme.
  if (ours.FtpPassword == base.FtpPassword && ours.FtpPasswordScheme == base.FtpPasswordScheme) {
    ours.FtpPassword = stored.FtpPassword;
    ours.FtpPasswordScheme = stored.FtpPasswordScheme;
  }
  // Index entries: the other copy's stay; this copy's additions and removals apply to them.
  std::unordered_map<uint64_t, int> gone;
  // Counts, not a set, so duplicate fingerprints in base are each matched once.
  for (const CScoreFile& e : base.IndexData) ++gone[RecordFingerprint(e)];
  std::vector<const CScoreFile*> added;
  // Each entry of ours consumes one matching base count; entries with no count left are new or
  // changed. Counts still above zero afterwards are base entries this copy dropped.
  for (const CScoreFile& e : ours.IndexData) {
    auto it = gone.find(RecordFingerprint(e));
    if (it != gone.end() && it->second > 0)
      --it->second;
    else
      added.push_back(&e);
  }
  std::vector<CScoreFile> result;
  // Stored entries matching a dropped base entry are removed, one per count. Example: base {A,B},
  // ours {A,C}, stored {A,B,D}: counts A1 B1, ours A uses A, C is added; stored keeps A and D,
  // drops B; result {A,D,C}.
  for (const CScoreFile& e : stored.IndexData) {
    auto it = gone.find(RecordFingerprint(e));
    if (it != gone.end() && it->second > 0) {
      --it->second;
      continue;
    }
    result.push_back(e);
  }
  for (const CScoreFile* e : added) {
    // One entry per page, as when it was registered.
    if (CScoreFile* same = FindIndexEntry(result, FileNamePart(e->Path)))
      *same = *e;
    else
      result.push_back(*e);
  }
  ours.IndexData = std::move(result);
}

bool CSetupDocument::SaveModified() {
  if (!modified_) return true;
  // An unsaved document is named by its title, a saved one by its full path.
  const std::string name = path_.empty() ? title_ : Utf8FromPath(path_);
  switch (
      ShowMessage(services_, fmt::sprintf("Save changes to %s?", name), MbIcon::Warning, MbButtons::YesNoCancel, 0)) {
    case MbAnswer::Yes: return Save();
    case MbAnswer::No: return true;
    // Cancel, or any other answer, stops the calling operation.
    default: return false;
  }
}

// SaveModified runs first, so a cancel leaves the current record and path untouched.
bool CSetupDocument::New() {
  if (!SaveModified()) return false;
  ResetContents();
  path_.clear();
  firstSaveToPath_ = false;
  title_ = UntitledTitle;
  modified_ = false;
  // The new defaults become the base, and baseFile_ is emptied, so no earlier file is taken as the
  // last one read.
  TakeBase();
  baseFile_ = {};
  services_.Status.SendStatus("");
  return true;
}

bool CSetupDocument::NewAt(const fs::path& path) {
  if (!New()) return false;
  // Set after New, which clears path_; firstSaveToPath_ lets Save write here without asking.
  path_ = path;
  title_ = Utf8FromPath(path.filename());
  firstSaveToPath_ = true;
  return true;
}

bool CSetupDocument::Open(const fs::path& path) {
  if (!SaveModified()) return false;
  if (!OpenDocument(path)) {
    ResetContents();
    path_.clear();
    firstSaveToPath_ = false;
    title_ = UntitledTitle;
    modified_ = false;
    return false;
  }
  // TakePath and the legacy-history merge run only after a read that succeeded.
  TakePath(path);
  modified_ = false;
  MergeLegacyHistory(data_.Setup, data_.History);
  // A record converted from an older schema is written back at once via SaveData.
  if (data_.SetupState.SetupConverted) SaveData(services_, data_);
  return true;
}

bool CSetupDocument::OpenDocument(const fs::path& path) {
  ResetContents();
  // Identity is taken before reading, so it describes the file as read, which Write later compares
  // with.
  baseFile_ = GetFileIdentity(path);
  try {
    CFileStream file(path, CFileStream::Mode::Read);
    CArchive ar(file, CArchive::Mode::Load);
    const uint32_t schema = ar.ReadU32();
    // Newer schemas are refused; older ones go to SerializeSetup with their own number for
    // conversion.
    if (schema > kCurrentSetupSchema) ar.Fail(CArchiveException::BadSchema);
    SerializeSetup(ar, data_.Setup, schema, kCurrentSetupSchema, data_.SetupState, services_);
    ar.Close();
    TakeBase();
    return true;
  } catch (const QuietAbort&) {
    // Reported where it happened.
  } catch (const CArchiveException& e) {
    LogOperation(services_, "CTabulonixDoc::OnOpenDocument");
    services_.Log.LogException(e);
    ShowMessage(services_, UnexpectedFormatText, MbIcon::Warning);
  } catch (const CException& e) {
    ReportException(services_, e, "CTabulonixDoc::OnOpenDocument");
  }
  // A failed read leaves no partly loaded legacy history in the record.
  data_.Setup.LegacyHistoryList.clear();
  return false;
}

bool CSetupDocument::Save() {
  std::error_code ec;
  const fs::file_status st = fs::status(path_, ec);
  // Writable means an existing regular file with the owner-write bit; a missing path or a status
  // error yields false.
  const bool writable =
      !path_.empty() && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_write) != fs::perms::none;
  // A path from NewAt is written while nothing exists there; symlink_status makes even a dangling
  // link count as existing, which falls through to the checks below.
  if (firstSaveToPath_ && !path_.empty() && !fs::exists(fs::symlink_status(path_, ec))) return SaveAs(path_);
  return writable ? SaveAs(path_) : SaveAs();
}

// With a path given there is no dialog, no remembered folder and no log entry.
bool CSetupDocument::SaveAs(const std::optional<fs::path>& given) {
  fs::path target;
  if (given) {
    target = *given;
  } else {
    IUi::SaveFileQuestion question{Filter, DefaultExtension, InitialSaveFolder(), ProposedFileName(title_)};
    std::optional<std::string> answer = services_.Ui.AskSaveFileName(question);
    if (!answer || answer->empty()) return false;
    target = *answer;
    services_.Profile.WriteString("Setup", "Directory", Utf8FromPath(target.parent_path()));
    services_.Log.Printf("Saved setup [%s]\n", Utf8FromPath(target));
  }
  std::error_code ec;
  // Checked before Write, so the cleanup below knows whether this save created the file.
  const bool existed = fs::exists(fs::symlink_status(target, ec));
  try {
    Write(target);
  } catch (const CException& e) {
    ReportException(services_, e, "CTabulonixDoc::OnSaveDocument");
    // Only a file this save made is removed; a file the user chose to replace is still whole.
    if (!given && !existed) fs::remove(target, ec);
    return false;
  }
  // Path, title and recent list change only after a complete write.
  TakePath(target);
  modified_ = false;
  firstSaveToPath_ = false;
  return true;
}

bool CSetupDocument::ReadStored(const fs::path& path, CSetup& stored) {
  try {
    CFileStream file(path, CFileStream::Mode::Read);
    CArchive ar(file, CArchive::Mode::Load);
    // Only the current layout is read, so no conversion or question can arise during a save.
    if (ar.ReadU32() != kCurrentSetupSchema) return false;  // never a question in the middle of a save
    // A copy of the load state, so reading the stored file leaves data_.SetupState unchanged.
    SetupLoadState state = data_.SetupState;
    SerializeSetup(ar, stored, kCurrentSetupSchema, kCurrentSetupSchema, state, services_);
    ar.Close();
    return true;
  } catch (const CException& e) {
    LogOperation(services_, "CTabulonixDoc::OnSaveDocument: merge");
    services_.Log.LogException(e);
    // A failure only skips the merge; the save continues with this copy's record.
    return false;
  }
}

void CSetupDocument::Write(const fs::path& path) {
  // Another copy may save the same document: wait for it, and keep what it saved.
  CFileLock lock;
  std::error_code ec;
  // Lock and merge apply only when writing over the document's own existing file; Save As to
  // another file skips both.
  const bool sameDocument = !path_.empty() && fs::exists(path, ec) && fs::equivalent(path, path_, ec);
  if (sameDocument) {
    const uint32_t code = LockSayingWhy(
        services_, lock, path, CFileLock::Mode::Exclusive, DocumentLockWait,
        fmt::sprintf("Waiting for another copy of Tabulonix to finish saving %s...", Utf8FromPath(path.filename())),
        true);
    // A lock still held after the wait becomes a sharing-violation exception, which SaveAs
    // reports.
    if (code == err::LockViolation) throw CFileException(err::SharingViolation, Utf8FromPath(path));
    const FileIdentity now = GetFileIdentity(path);
    // An unchanged identity means no other copy wrote since base_, so nothing is read.
    if (now.Exists && !(now == baseFile_)) {
      CSetup stored;
      if (ReadStored(path, stored)) {
        MergeSetup(data_.Setup, base_, stored);
        services_.Log.Printf("Setup [%s] changed by another copy of Tabulonix: its changes are kept\n",
                             Utf8FromPath(path));
      }
    }
  }
  // The lock, a local, stays held until this function returns, covering the whole write.
  CMirrorFile file(path);
  CArchive ar(file, CArchive::Mode::Store);
  ar.WriteU32(kCurrentSetupSchema);
  SerializeSetup(ar, data_.Setup, kCurrentSetupSchema, kCurrentSetupSchema, data_.SetupState, services_);
  ar.Close();
  file.Close();
  // Taken after the file is closed so the next save compares against what this write left on disk.
  baseFile_ = GetFileIdentity(path);
  TakeBase();
}

void CSetupDocument::TakePath(const fs::path& path) {
  path_ = path;
  title_ = Utf8FromPath(path.filename());
  AddToRecentFiles(path);
}

std::vector<std::string> CSetupDocument::RecentFiles() const {
  std::vector<std::string> files;
  // Keys File1 to File4; empty values are skipped, so gaps close up.
  for (size_t i = 1; i <= RecentCount; ++i) {
    std::string f = services_.Profile.GetString(RecentSection, fmt::format("File{}", i));
    if (!f.empty()) files.push_back(std::move(f));
  }
  return files;
}

void CSetupDocument::AddToRecentFiles(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  // Stored absolute and normalised so one file has one spelling; if absolute fails the given path
  // is used.
  const std::string entry = Utf8FromPath((ec ? path : full).lexically_normal());
  std::vector<std::string> files{entry};
  // The new entry goes first and its older copy is dropped. Example: [a,b,c,d] plus c gives
  // [c,a,b,d].
  for (std::string& f : RecentFiles())
    if (f != entry && files.size() < RecentCount) files.push_back(std::move(f));
  WriteRecentFiles(files);
}

void CSetupDocument::RemoveRecentFile(const std::string& entry) {
  std::vector<std::string> files = RecentFiles();
  std::erase(files, entry);
  WriteRecentFiles(files);
}

void CSetupDocument::WriteRecentFiles(const std::vector<std::string>& files) {
  // Keys beyond the list are deleted, so a shorter list leaves no stale entries.
  for (size_t i = 0; i < RecentCount; ++i) {
    const std::string name = fmt::format("File{}", i + 1);
    if (i < files.size())
      services_.Profile.WriteString(RecentSection, name, files[i]);
    else
      services_.Profile.DeleteValue(RecentSection, name);
  }
}

std::string CSetupDocument::ProposedFileName(const std::string& title) {
  // With no separator find_first_of gives npos and the whole title is kept. Example: "Untitled"
  // becomes "Untitled.tsu", "club:x" becomes "club.tsu", "a.b" stays.
  std::string name = title.substr(0, title.find_first_of(":/\\"));
  if (name.find('.') == std::string::npos) name += ".tsu";
  return name;
}

std::string CSetupDocument::InitialSaveFolder() const {
  // The folder of the last Save As, else the user's documents folder.
  std::string folder = services_.Profile.GetString("Setup", "Directory");
  if (!folder.empty()) return folder;
  return Utf8FromPath(GetDocumentsFolder());
}

}  // namespace tx
