#pragma once
// The program's data files: the upload history in "ProgramData.bin" below the common data
// folder, and the previous version's "Setup.bin", which is only read to import it. SaveData
// is the one call that makes setup and history changes permanent.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileUtil.h"
#include "records/Setup.h"
#include "records/SetupSerialize.h"
#include "records/UploadHistory.h"

namespace tx {

struct Services;
class CSetupDocument;

// The upload history as this copy of the program last read or wrote it: what a save compares
// with to find this copy's own changes, and the file it came from.
struct StoredHistory {
  FileIdentity File;           // the file as it was then; Exists false when there was none
  std::vector<uint64_t> Base;  // fingerprints of its records
};

// What the application object keeps of its persistent data.
struct AppData {
  CSetup Setup;
  SetupLoadState SetupState;
  CColScoreFile History;
  StoredHistory Stored;
  CSetupDocument* Document = nullptr;  // the open setup document; it registers itself
};

inline constexpr const char* AppDataFileName = "ProgramData.bin";
inline constexpr const char* AppDataBackupName = "ProgramData.bak";
inline constexpr const char* DataLockWaitText =
    "Waiting for another copy of Tabulonix to finish with the upload history...";

// How long a load or save waits for another copy's save (tests shorten it).
void SetDataLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds DataLockWait();

// Takes a lock of file, waiting at most wait; while another copy holds it the status line says
// waitText. The result is CFileLock::LockWithin's.
uint32_t LockSayingWhy(Services& services, CFileLock& lock, const std::filesystem::path& file, CFileLock::Mode mode,
                       std::chrono::milliseconds wait, const std::string& waitText, bool ofFileItself = false);

// A number that differs for records that store differently (collisions aside).
uint64_t RecordFingerprint(const CScoreFile& record);
// This copy's changes since base (records added, replaced, removed; an erase) applied to what
// the file holds now (stored, with the fingerprints of its records): the result becomes ours,
// stored is emptied. Returns the fingerprints of the result's records.
std::vector<uint64_t> MergeOwnChanges(CColScoreFile& ours, const std::vector<uint64_t>& base, CColScoreFile& stored,
                                      const std::vector<uint64_t>& storedPrints);
inline constexpr const char* LegacyDataFileName = "Setup.bin";

// common data folder / "Kestrova" / "Tabulonix" / "ProgramData.bin". With create the folders
// are made when missing. Empty on failure, with error set (3 for a missing folder without
// create, 183 when a name in the chain is a file).
std::filesystem::path GetAppDataPath(bool create, uint32_t& error);
// common data folder / "Tabulonix" / "Setup.bin"; empty when there is no common data folder.
std::filesystem::path GetDataPath();

// Reads the upload history at start-up; reports failures and goes on with what was read. A
// damaged file is set aside under the day's name and the last good copy offered in its place.
void LoadAppData(Services& services, AppData& data);
// Saves the open setup document, then the upload history by safe replacement, under the data
// file's lock: what other copies saved meanwhile is read and this copy's changes applied to it,
// and the file replaced is kept as ProgramData.bak. False when either failed or the user
// cancelled the Save As question (the history is then not written).
bool SaveData(Services& services, AppData& data);
// Reads the previous version's setup into data.Setup.
void LoadData(Services& services, AppData& data);
// Offers the previous version's setup for import, and imports and saves it on Yes.
void ImportPreviousSetup(Services& services, AppData& data);

// Appends each record of setup.LegacyHistoryList whose digest is not in the history, then
// empties the list.
void MergeLegacyHistory(CSetup& setup, CColScoreFile& history);

}  // namespace tx
