#include "documents/AppData.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "documents/MirrorFile.h"
#include "documents/SetupDocument.h"
#include "log/Logfile.h"
#include "platform/AsciiText.h"
#include "platform/CivilTime.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/LocalTime.h"
#include "platform/Utf8Path.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "store/Archive.h"
#include "store/ArchiveStream.h"

namespace tx {

namespace fs = std::filesystem;

namespace {

// Highest layout of stored score file records this program knows.
constexpr uint32_t CurrentRecordVersion = 1;

// Readers share it and a writer holds it alone, so a second copy of the program never replaces
// the file while this one reads or writes it.
fs::path LockPath(const fs::path& dataFile) { return dataFile.parent_path() / ".ProgramData.lock"; }

// base / name, made when missing and create is set.
bool Step(fs::path& path, const char* name, bool create, uint32_t& error) {
  path /= name;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) return true;
  if (fs::exists(st)) {
    error = err::AlreadyExists;  // a file where the folder should be
    return false;
  }
  if (ec && ec != std::errc::no_such_file_or_directory) {
    error = ErrorFromErrno(ec.value());
    return false;
  }
  if (!create) {
    error = err::PathNotFound;
    return false;
  }
  if (!fs::create_directory(path, ec) && !fs::is_directory(path)) {
    error = ec ? ErrorFromErrno(ec.value()) : err::PathNotFound;
    return false;
  }
  return true;
}

std::chrono::milliseconds g_lockWait{30000};

// A stored time no program wrote: before 1970 or after the year 3000.
bool ImpossibleTime(int64_t t) { return t < 0 || t > 32503680000; }

// Why a history read whole is still not one the program wrote; empty when it is sound.
std::string CheckHistory(const CColScoreFile& history, uint64_t bytesLeft) {
  if (bytesLeft != 0 && bytesLeft != CArchive::UnknownSize)
    return fmt::format("{} bytes follow its last record", bytesLeft);
  for (const CScoreFile& r : history.RecordList()) {
    if (r.Path.empty() || r.Hash.IsZero()) return "a record has no file name or no content digest";
    if (ImpossibleTime(r.Modified) || ImpossibleTime(r.Posted)) return "a record has an impossible time";
    if (r.Size > (uint64_t(1) << 40)) return "a record has an impossible file size";
  }
  return {};
}

std::string DamageText(const CException& e) {
  if (const auto* a = dynamic_cast<const CArchiveException*>(&e)) {
    if (a->GetCause() == CArchiveException::EndOfFile) return "it ends in the middle of its records";
    if (a->GetCause() == CArchiveException::BadSchema) return "it has an unknown record version";
  }
  return e.Message();
}

enum class ReadResult { Read, Damaged };

// Reads a stored history into history. Damage (an archive error or a content no program
// writes) gives Damaged with the reason, history keeping the sound records read before it;
// the failure to open the file raises.
ReadResult ReadHistoryFile(Services& services, const fs::path& path, CColScoreFile& history, int& version,
                           std::string& damage, const char* operation) {
  history.RemoveAll();
  if (fs::is_directory(path)) throw CFileException(err::AccessDenied, Utf8FromPath(path));
  CFileStream file(path, CFileStream::Mode::Read);
  try {
    CArchive ar(file, CArchive::Mode::Load);
    const uint32_t stored = ar.ReadU32();
    if (stored > CurrentRecordVersion) ar.Fail(CArchiveException::BadSchema);
    version = int(stored);
    ar.SetRecordVersion(int(stored));
    history.Serialize(ar);
    damage = CheckHistory(history, ar.BytesLeft());
    ar.Close();
  } catch (const CException& e) {
    LogOperation(services, operation);
    services.Log.LogException(e);
    damage = DamageText(e);
  }
  if (damage.empty()) return ReadResult::Read;
  // Records after the first impossible one are not trusted either.
  std::vector<CScoreFile> sound;
  for (const CScoreFile& r : history.RecordList()) {
    if (r.Path.empty() || r.Hash.IsZero() || ImpossibleTime(r.Modified) || ImpossibleTime(r.Posted)) break;
    sound.push_back(r);
  }
  history.Assign(std::move(sound));
  return ReadResult::Damaged;
}

// Takes the data file's lock, saying on the status line when another copy holds it.
uint32_t LockData(Services& services, CFileLock& lock, const fs::path& dataFile, CFileLock::Mode mode) {
  return LockSayingWhy(services, lock, LockPath(dataFile), mode, g_lockWait, DataLockWaitText);
}

std::vector<uint64_t> Fingerprints(const CColScoreFile& history) {
  std::vector<uint64_t> prints;
  prints.reserve(history.GetCount());
  for (const CScoreFile& r : history.RecordList()) prints.push_back(RecordFingerprint(r));
  return prints;
}

// "ProgramData-Damaged-2026-12-13.bin", then "-2", "-3" when the day has one already.
fs::path DamagedCopyName(const fs::path& dataFile) {
  const std::string day = FormatLocalTime(CivilNow(), "%Y-%m-%d");
  std::error_code ec;
  for (int n = 1;; ++n) {
    fs::path name = dataFile.parent_path() /
                    fmt::format("ProgramData-Damaged-{}{}.bin", day, n == 1 ? std::string() : fmt::format("-{}", n));
    if (!fs::exists(fs::symlink_status(name, ec)) || n > 999) return name;
  }
}

// Moves the damaged file out of the way (only when nobody replaced it meanwhile), so that no
// copy of the program takes it for a history again. Returns where it went; empty when it stayed.
fs::path SetAsideDamaged(Services& services, const fs::path& path, const FileIdentity& seen) {
  CFileLock lock;
  LockData(services, lock, path, CFileLock::Mode::Exclusive);
  if (!(GetFileIdentity(path) == seen)) return {};
  const fs::path copy = DamagedCopyName(path);
  std::error_code ec;
  fs::rename(path, copy, ec);
  if (ec) return {};
  services.Log.Printf("Damaged app data file kept as %s\n", Utf8FromPath(copy));
  return copy;
}

// The last good copy, when there is one that reads whole.
bool ReadBackup(Services& services, const fs::path& dataFile, CColScoreFile& history, int& version) {
  const fs::path backup = dataFile.parent_path() / AppDataBackupName;
  std::error_code ec;
  if (!fs::is_regular_file(backup, ec)) return false;
  std::string damage;
  try {
    return ReadHistoryFile(services, backup, history, version, damage, "CTabulonixApp::LoadAppData: ProgramData.bak") ==
           ReadResult::Read;
  } catch (const CException&) {
    return false;
  }
}

// Makes the last good copy this copy's history and puts it back on disk at once, unless another
// copy has saved a history meanwhile.
void RestoreBackup(Services& services, AppData& data, const fs::path& path, const fs::path& backup, CColScoreFile& good,
                   int goodVersion) {
  data.History.Assign(good.TakeRecords());
  data.SetupState.ScoreFileRecordVersion = goodVersion;
  CFileLock restore;
  LockData(services, restore, path, CFileLock::Mode::Exclusive);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) fs::copy_file(backup, path, ec);
  if (ec)
    services.Log.Printf("Restoring %s failed: %s\n", Utf8FromPath(backup), ec.message());
  else
    services.Log.Printf("Upload history restored from %s\n", Utf8FromPath(backup));
  data.Stored = {GetFileIdentity(path), Fingerprints(data.History)};
  if (!data.Stored.File.Exists || ec) return;
  // The copy restored is what is on disk now; anything else there is merged at the next save.
  CColScoreFile onDisk;
  std::string why;
  int version = 0;
  try {
    if (ReadHistoryFile(services, path, onDisk, version, why, "CTabulonixApp::LoadAppData: CArchive::Serialize") ==
        ReadResult::Read) {
      data.Stored.Base = Fingerprints(onDisk);
      data.History.Assign(onDisk.TakeRecords());
    }
  } catch (const CException&) {}
}

}  // namespace

fs::path GetAppDataPath(bool create, uint32_t& error) {
  error = 0;
  fs::path path = GetCommonAppDataFolder(create, &error);
  if (path.empty()) {
    if (!error) error = err::PathNotFound;
    return {};
  }
  if (!Step(path, CompanyFolderName, create, error) || !Step(path, ProgramFolderName, create, error)) return {};
  path /= AppDataFileName;
  if (Utf8FromPath(path).size() >= 4096) {
    error = err::FilenameTooLong;
    return {};
  }
  return path;
}

fs::path GetDataPath() {
  fs::path base = GetCommonAppDataFolder(false);
  if (base.empty()) return {};
  return base / ProgramFolderName / LegacyDataFileName;
}

void MergeLegacyHistory(CSetup& setup, CColScoreFile& history) {
  for (const CScoreFile& record : setup.LegacyHistoryList)
    if (!history.Lookup(record)) history.Add(record);
  setup.LegacyHistoryList.clear();
}

uint32_t LockSayingWhy(Services& services, CFileLock& lock, const fs::path& file, CFileLock::Mode mode,
                       std::chrono::milliseconds wait, const std::string& waitText, bool ofFileItself) {
  bool told = false;
  const uint32_t code = lock.LockWithin(
      file, mode, wait,
      [&] {
        if (!told) services.Status.SendStatus(waitText);
        told = true;
      },
      ofFileItself);
  if (told) services.Status.SendStatus("");
  return code;
}

void SetDataLockWait(std::chrono::milliseconds wait) { g_lockWait = wait; }
std::chrono::milliseconds DataLockWait() { return g_lockWait; }

uint64_t RecordFingerprint(const CScoreFile& r) {
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull + (h >> 29); };
  auto text = [&mix](const std::string& s) { mix(std::hash<std::string_view>{}(s) + s.size()); };
  for (size_t i = 0; i < CHash256::Size; i += 8) {
    uint64_t part = 0;
    for (size_t k = 0; k < 8; ++k) part |= uint64_t(r.Hash.Bytes()[i + k]) << (8 * k);
    mix(part);
  }
  text(r.Path);
  mix(r.Flags & ~uint32_t(CScoreFile::DataLoaded));
  text(r.HandRecordPath);
  mix(r.Size);
  mix(uint64_t(r.Modified));
  text(r.WebPageName);
  mix(r.InsertNumber);
  mix(uint64_t(r.Posted));
  text(r.Event);
  text(r.Session);
  text(r.Section);
  text(r.DateText);
  text(r.Limits);
  return h;
}

std::vector<uint64_t> MergeOwnChanges(CColScoreFile& ours, const std::vector<uint64_t>& base, CColScoreFile& stored,
                                      const std::vector<uint64_t>& storedPrints) {
  // Own changes: records in ours that the base did not have (added, or the new side of a
  // replacement), and base records ours no longer has (removed, replaced, erased).
  std::unordered_map<uint64_t, int> kept;  // base records: how many of each this copy still has
  kept.reserve(base.size());
  for (uint64_t fp : base) ++kept[fp];
  std::unordered_map<uint64_t, int> gone = kept;
  std::vector<size_t> added;
  std::vector<uint64_t> addedPrints;
  const std::vector<CScoreFile>& mine = ours.RecordList();
  for (size_t i = 0; i < mine.size(); ++i) {
    const uint64_t fp = RecordFingerprint(mine[i]);
    auto it = gone.find(fp);
    if (it != gone.end() && it->second > 0) {
      --it->second;
    } else {
      added.push_back(i);
      addedPrints.push_back(fp);
    }
  }
  for (auto& [fp, n] : kept) n -= gone[fp];  // kept = base records ours still holds
  std::vector<CScoreFile> records = stored.TakeRecords();
  std::vector<CScoreFile> result;
  std::vector<uint64_t> prints;
  result.reserve(records.size() + added.size());
  prints.reserve(records.size() + added.size());
  std::unordered_set<uint64_t> present;
  present.reserve(records.size() + added.size());
  // A posted record replaces a record of the same page and insert that another copy saved
  // (as AddOrReplace did in that copy); records this copy saw and kept stay.
  auto pageKey = [](const CScoreFile& r) { return AsciiLower(r.WebPageName) + '\0' + std::to_string(r.InsertNumber); };
  std::unordered_map<std::string, size_t> othersByPage;
  for (size_t i = 0; i < records.size(); ++i) {
    const uint64_t fp = storedPrints[i];
    auto it = gone.find(fp);
    if (it != gone.end() && it->second > 0) {
      --it->second;
      continue;
    }
    auto seen = kept.find(fp);
    if (seen != kept.end() && seen->second > 0)
      --seen->second;
    else
      othersByPage.emplace(pageKey(records[i]), result.size());
    present.insert(fp);
    prints.push_back(fp);
    result.push_back(std::move(records[i]));
  }
  for (size_t k = 0; k < added.size(); ++k) {
    const CScoreFile& r = mine[added[k]];
    const uint64_t fp = addedPrints[k];
    if (!present.insert(fp).second) continue;  // both copies made the same record
    if (!r.IsAddedByHand()) {
      auto it = othersByPage.find(pageKey(r));
      if (it != othersByPage.end()) {
        result[it->second] = r;
        prints[it->second] = fp;
        othersByPage.erase(it);
        continue;
      }
    }
    result.push_back(r);
    prints.push_back(fp);
  }
  ours.Assign(std::move(result));
  return prints;
}

void LoadAppData(Services& services, AppData& data) {
  data.History.RemoveAll();
  data.Stored = {};
  uint32_t error = 0;
  const fs::path path = GetAppDataPath(false, error);
  std::error_code ec;
  // A save by another copy takes a fraction of a second: wait for it rather than read the file
  // it is replacing. Saves replace the file whole, so a read without the lock is still sound.
  CFileLock lock;
  if (!path.empty() && LockData(services, lock, path, CFileLock::Mode::Shared) == 0) {
    // What a copy of the program killed during a save left behind. Saves hold the lock
    // exclusively, so none is under way now: a save's temporary file, closed for a moment
    // before its rename, is not taken for a leftover.
    int removed = CReplacementFile::RemoveAbandoned(path.parent_path(), AppDataFileName) +
                  CReplacementFile::RemoveAbandoned(path.parent_path(), AppDataBackupName);
    if (removed > 0) services.Log.Printf("Removed %d unfinished temporary file(s) of an earlier run\n", removed);
  }
  if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) {
    services.Log.Write("No app data file found\n");
    return;
  }
  const FileIdentity seen = GetFileIdentity(path);
  std::string damage;
  int version = 0;
  ReadResult read;
  try {
    read = ReadHistoryFile(services, path, data.History, version, damage,
                           "CTabulonixApp::LoadAppData: CArchive::Serialize");
  } catch (const CException& e) {
    ReportException(services, e, "CTabulonixApp::LoadAppData: CFile::Open");
    data.History.RemoveAll();
    return;
  }
  lock.Unlock();
  if (read == ReadResult::Read) {
    data.SetupState.ScoreFileRecordVersion = version;
    data.Stored = {seen, Fingerprints(data.History)};
    return;
  }
  const fs::path aside = SetAsideDamaged(services, path, seen);
  const std::string where = aside.empty() ? Utf8FromPath(path) : Utf8FromPath(aside);
  CColScoreFile good;
  int goodVersion = 0;
  const fs::path backup = path.parent_path() / AppDataBackupName;
  const bool haveBackup = ReadBackup(services, path, good, goodVersion);
  std::string text = fmt::sprintf("The upload history %s is damaged: %s.\r\n\r\n", Utf8FromPath(path), damage);
  text += aside.empty() ? std::string("It was left where it is.") : fmt::sprintf("It was set aside as %s.", where);
  if (haveBackup) {
    text += fmt::sprintf(
        "\r\n\r\nRestore the last good copy %s (%d records, saved %s)?\r\n\r\n"
        "No keeps the %d records that could be read; files posted before may then be offered again.",
        Utf8FromPath(backup), int(good.GetCount()),
        FormatLocalTime(GetFileIdentity(backup).ModifiedNs / 1000000000, "%c"), int(data.History.GetCount()));
    if (ShowMessage(services, text, MbIcon::Warning, MbButtons::YesNo, 0) == MbAnswer::Yes) {
      RestoreBackup(services, data, path, backup, good, goodVersion);
      return;
    }
  } else {
    text += fmt::sprintf(
        "\r\n\r\nThere is no earlier good copy. The %d records that could be read are kept; "
        "files posted before may be offered again.",
        int(data.History.GetCount()));
    ShowMessage(services, text, MbIcon::Error);
  }
  // The records read are this copy's history; the file set aside is no base to merge with.
  data.Stored = {aside.empty() ? seen : FileIdentity{}, {}};
}

bool SaveData(Services& services, AppData& data) {
  if (data.Document) {
    data.Document->SetModified(true);
    if (!data.Document->Save()) return false;
  }
  uint32_t error = 0;
  const fs::path path = GetAppDataPath(true, error);
  if (path.empty()) {
    ReportSystemError(services, error, "CTabulonixApp::SaveData: GetAppDataPath");
    return false;
  }
  CFileLock lock;
  if (const uint32_t code = LockData(services, lock, path, CFileLock::Mode::Exclusive)) {
    LogOperation(services, "CTabulonixApp::SaveData: CFileLock");
    if (code == err::LockViolation)
      ShowMessage(services,
                  fmt::sprintf("The upload history %s is still in use by another copy of Tabulonix after %d "
                               "seconds. Nothing was saved.",
                               Utf8FromPath(path), int(g_lockWait.count() / 1000)),
                  MbIcon::Error);
    else
      ReportException(services, CFileException(code, Utf8FromPath(LockPath(path))),
                      "CTabulonixApp::SaveData: CFileLock");
    return false;
  }
  // Another copy may have saved since this one read the file: its records stay, and this
  // copy's own changes are applied to them.
  const FileIdentity now = GetFileIdentity(path);
  bool previousSound = now.Exists && now == data.Stored.File;
  bool merged = false;
  std::vector<uint64_t> mergedPrints;
  if (now.Exists && !(now == data.Stored.File)) {
    CColScoreFile stored;
    std::string damage;
    int version = 0;
    try {
      if (ReadHistoryFile(services, path, stored, version, damage, "CTabulonixApp::SaveData: CArchive::Serialize") ==
          ReadResult::Read) {
        std::vector<uint64_t> storedPrints = Fingerprints(stored);
        mergedPrints = MergeOwnChanges(data.History, data.Stored.Base, stored, storedPrints);
        merged = true;
        // Should the write fail, the next save starts from what is on disk now.
        data.Stored = {now, std::move(storedPrints)};
        previousSound = true;
      } else {
        const fs::path aside = DamagedCopyName(path);
        std::error_code ec;
        fs::copy_file(path, aside, ec);
        services.Log.Printf("Damaged app data file %s replaced by this copy's history%s\n", Utf8FromPath(path),
                            ec ? std::string() : " (kept as " + Utf8FromPath(aside) + ")");
      }
    } catch (const CException& e) {
      LogOperation(services, "CTabulonixApp::SaveData: CFile::Open");
      services.Log.LogException(e);
    }
  }
  std::unique_ptr<CMirrorFile> file;
  try {
    file = std::make_unique<CMirrorFile>(path);
  } catch (const CException& e) {
    ReportException(services, e, "CTabulonixApp::SaveData: CMirrorFile::Open");
    return false;
  }
  // The file replaced is the last good copy, offered should this one be found damaged.
  if (previousSound) file->KeepPreviousAs(path.parent_path() / AppDataBackupName);
  try {
    CArchive ar(*file, CArchive::Mode::Store);
    ar.WriteU32(CurrentRecordVersion);
    data.History.Serialize(ar);
    ar.Close();
    file->Close();
  } catch (const CException& e) {
    ReportException(services, e, "CTabulonixApp::SaveData: CArchive::Serialize");
    return false;
  }
  if (const uint32_t backupError = file->BackupError())
    services.Log.Printf("%s not kept: %s\n", AppDataBackupName,
                        backupError == err::AlreadyExists ? "a folder has that name" : GetErrorText(backupError));
  data.Stored = {GetFileIdentity(path), merged ? std::move(mergedPrints) : Fingerprints(data.History)};
  return true;
}

void LoadData(Services& services, AppData& data) {
  const fs::path path = GetDataPath();
  if (path.empty()) return;
  std::unique_ptr<CFileStream> file;
  try {
    file = std::make_unique<CFileStream>(path, CFileStream::Mode::Read);
  } catch (const CFileException& e) {
    if (e.OsError() == err::FileNotFound || e.OsError() == err::PathNotFound) return;
    ReportException(services, e, "CTabulonixApp::LoadData: CFile::Open");
    return;
  } catch (const CException& e) {
    ReportException(services, e, "CTabulonixApp::LoadData: CFile::Open");
    return;
  }
  try {
    CArchive ar(*file, CArchive::Mode::Load);
    SerializeSetup(ar, data.Setup, 0, 0, data.SetupState, services);
    ar.Close();
  } catch (const CException& e) {
    ReportException(services, e, "CTabulonixApp::LoadData: SerializeSetup");
  }
  MergeLegacyHistory(data.Setup, data.History);
}

void ImportPreviousSetup(Services& services, AppData& data) {
  const fs::path path = GetDataPath();
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return;
  if (ShowMessage(services, "Import setup data from previous version?", MbIcon::Question, MbButtons::YesNo, 0) !=
      MbAnswer::Yes)
    return;
  services.Log.Printf("Importing %s\n", Utf8FromPath(path));
  LoadData(services, data);
  SaveData(services, data);
}

}  // namespace tx
