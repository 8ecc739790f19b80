/*
 * Tests loading and saving of the program's data file. The cases cover the first run with no file,
 * round trips, reading an older record version, and saves that fail part-way (an injected fault, a
 * file size limit, a lock held by another copy, a file in place of a folder). Each failed save
 * must leave the previous file whole and no temporaries behind. Further cases cover damaged files
 * and the merging and importing of older data. Each test runs in a TestEnv whose log lines the
 * tests search and whose Ui records message boxes. The fixture's destructor clears any injected
 * CMirrorFile fault so it cannot reach the next test.
 */
#include "app/AppData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>

#include "TestEnv.h"
#include "app/MirrorFile.h"
#include "app/SetupDocument.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "store/Archive.h"
#include "store/Sha256.h"

namespace tx {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

// The hash is the digest of the name, so two calls with the same name give records that Lookup and
// the legacy merge treat as one.
CScoreFile Posted(const std::string& name) {
  CScoreFile r;
  r.Hash = CSha256::Digest(name);
  r.Path = "C:\\ACBLSCOR\\GAMEFILE\\" + name + ".txt";
  r.HandRecordPath = "C:\\Hands\\" + name + ".pbn";
  r.WebPageName = name + ".htm";
  r.Posted = 1700000000;
  return r;
}

// Temporary files a failed save left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  // Any name containing .tmp counts, so a temporary left by either the document save or the data
  // file save shows up.
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().filename().string());
  return names;
}

class AppDataTest : public ::testing::Test {
 protected:
  ~AppDataTest() override { CMirrorFile::InjectFault(std::nullopt); }
  fs::path DataFile() {
    uint32_t error = 0;
    // error receives a failure code; these tests compare only the returned path.
    return GetAppDataPath(false, error);
  }
  fs::path ProgramFolder() { return env_.Root() / "common" / "Kestrova" / "Tabulonix"; }

  test::TestEnv env_;
  AppData data_;
};

TEST_F(AppDataTest, FirstRunLogsMissingFileAndFirstSaveWritesEmptyHistory) {
  // A record added before the load must be gone afterwards: with no file, the load leaves an empty
  // history.
  data_.History.Add(Posted("left over"));
  LoadAppData(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("No app data file found"));
  EXPECT_EQ(data_.History.GetCount(), 0u);
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);

  // Removing the program's folders shows that the save creates the whole path to ProgramData.bin.
  fs::remove_all(env_.Root() / "common" / "Kestrova");
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const fs::path file = ProgramFolder() / "ProgramData.bin";
  EXPECT_EQ(DataFile(), file);
  // The expected six bytes are the entire file for an empty history.
  EXPECT_EQ(test::TestEnv::ReadFile(file), std::string("\x01\0\0\0\0\0", 6));
}

TEST_F(AppDataTest, HistoryRoundTripsAndVersion0IsWrittenBackAsVersion1) {
  for (const char* n : {"a", "b", "c"}) data_.History.Add(Posted(n));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  ASSERT_EQ(loaded.History.GetCount(), 3u);
  EXPECT_EQ(loaded.History.GetAt(2).HandRecordPath, "C:\\Hands\\c.pbn");
  EXPECT_NE(loaded.History.Lookup(Posted("b")), nullptr);

  // A version-0 file: no Flags and HandRecordPath in its records.
  CMemoryStream out;
  {
    CArchive ar(out, CArchive::Mode::Store);
    // The leading U32 is the record version that the load stores in
    // SetupState.ScoreFileRecordVersion; one record follows it.
    ar.WriteU32(0);
    ar.WriteCount(1);
    CScoreFile r = Posted("old");
    ar.WriteText(r.Path);
    ar.WriteU64(10);
    ar.WriteTime(5);
    ar.WriteText(r.WebPageName);
    ar.WriteU32(0);
    ar.WriteTime(6);
    r.Hash.Serialize(ar);
    for (int i = 0; i < 5; ++i) ar.WriteText("");
    ar.Close();
  }
  env_.WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", std::string(out.Data().begin(), out.Data().end()));
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.SetupState.ScoreFileRecordVersion, 0);
  ASSERT_EQ(loaded.History.GetCount(), 1u);
  EXPECT_EQ(loaded.History.GetAt(0).Path, Posted("old").Path);
  // Saving what was loaded writes the current version, and the reload then shows that the hash
  // survived the conversion.
  ASSERT_TRUE(SaveData(env_.Svc, loaded));
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()).substr(0, 4), std::string("\x01\0\0\0", 4));
  LoadAppData(env_.Svc, data_);
  EXPECT_EQ(data_.History.GetAt(0).Hash, Posted("old").Hash);
}

TEST_F(AppDataTest, SaveFailingHalfWayLeavesOldFilesWhole) {
  for (const char* n : {"a", "b"}) data_.History.Add(Posted(n));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  CSetupDocument doc(env_.Svc, data_);
  const fs::path tsu = env_.Dir("docs") / "club.tsu";
  ASSERT_TRUE(doc.SaveAs(tsu));
  const std::string oldBin = test::TestEnv::ReadFile(DataFile());
  const std::string oldTsu = test::TestEnv::ReadFile(tsu);

  data_.History.Add(Posted("c"));
  data_.Setup.FtpUser = "changed";
  // First the document's write fails, then (document gone) the history's.
  CMirrorFile::InjectFault(CMirrorFile::Fault{20, err::DiskFull});
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  // A failed document save leaves the document modified, so the change is not taken as saved.
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(test::TestEnv::ReadFile(tsu), oldTsu);
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
  EXPECT_THAT(Leftovers(tsu.parent_path()), ::testing::IsEmpty());

  data_.Document = nullptr;
  // Clearing the Ui isolates the single box that this second failure must show.
  env_.Ui.Clear();
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
  EXPECT_THAT(Leftovers(ProgramFolder()), ::testing::IsEmpty());
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::SaveData: CArchive::Serialize]"));
  EXPECT_EQ(env_.Ui.BoxCount(), 1u);

  CMirrorFile::InjectFault(std::nullopt);
  // With the fault lifted, the same data saves, and the reload finds all three records, so the
  // failures lost nothing in memory.
  EXPECT_TRUE(SaveData(env_.Svc, data_));
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 3u);
}

// The disk itself refuses the rest of the content once part of it is written: a file size limit
// makes write() fail half-way through the temporary file.
TEST_F(AppDataTest, SaveFailingOnDiskHalfWayLeavesOldFileAndNoTemporary) {
  // Fifty records make the old file large enough to measure, while four times its size still stays
  // under what 2000 more records need.
  for (int i = 0; i < 50; ++i) data_.History.Add(Posted("old " + std::to_string(i)));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string oldBin = test::TestEnv::ReadFile(DataFile());
  for (int i = 0; i < 2000; ++i) data_.History.Add(Posted("new " + std::to_string(i)));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4 * oldBin.size();
  // Keeps the limit below 400000 bytes (2000 × 200), so the larger history is expected to cross it
  // part-way.
  ASSERT_LT(small.rlim_cur, 2000u * 200u);
  // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which by default ends the process. Ignoring it
  // makes write() fail instead. The limit and handler are restored right after the save, before
  // any assertion could return early.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = SaveData(env_.Svc, data_);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
  EXPECT_THAT(Leftovers(ProgramFolder()), ::testing::IsEmpty());
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::SaveData: CArchive::Serialize]"));
  EXPECT_EQ(env_.Ui.BoxCount(), 1u);
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 50u);
}

// Another copy of the program holding the data file (reading or saving it) makes a save fail
// with a report, leaving the file as that copy has it; once it lets go the save goes through.
TEST_F(AppDataTest, SaveWhileAnotherCopyHoldsTheFileFailsAndLeavesItAlone) {
  data_.History.Add(Posted("first"));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string oldBin = test::TestEnv::ReadFile(DataFile());
  data_.History.Add(Posted("second"));

  // Both a shared hold (another copy reading) and an exclusive hold (another copy saving) must
  // block the save.
  for (auto mode : {CFileLock::Mode::Shared, CFileLock::Mode::Exclusive}) {
    CFileLock other;
    // Lock returns 0 on success, and the lock is released when other goes out of scope at the end
    // of each round.
    ASSERT_EQ(other.Lock(ProgramFolder() / ".ProgramData.lock", mode, false), 0u);
    // The box count is taken per round, so each lock mode must add exactly one report.
    const size_t boxes = env_.Ui.BoxCount();
    EXPECT_FALSE(SaveData(env_.Svc, data_));
    EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
    EXPECT_EQ(env_.Ui.BoxCount(), boxes + 1);
    EXPECT_THAT(env_.Ui.LastBox().Text, HasSubstr("being used by another process"));
  }
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::SaveData: CMirrorFile::Open]"));
  EXPECT_THAT(Leftovers(ProgramFolder()), ::testing::IsEmpty());

  // Both locks have been released by now, so this save goes through and keeps both records.
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 2u);
}

TEST_F(AppDataTest, FileInPlaceOfFolderFailsGetAppDataPathAndSave) {
  // Another common folder, so that the logfile keeps its own.
  test::ScopedEnv common("TABULONIX_COMMON_DATA", (env_.Root() / "other").string());
  // A plain file where a folder of the path must be created blocks GetAppDataPath, which reports
  // AlreadyExists.
  env_.WriteFile("other/Kestrova", "not a folder");
  uint32_t error = 0;
  EXPECT_TRUE(GetAppDataPath(true, error).empty());
  EXPECT_EQ(error, err::AlreadyExists);
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::SaveData: GetAppDataPath]"));
  EXPECT_EQ(env_.Ui.LastBox().Icon, MbIcon::Error);

  // Loading through the same blocked path only logs that no file was found.
  LoadAppData(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("No app data file found"));
}

// Damaged files: reported once, the records read before the damage kept, never a crash.
TEST_F(AppDataTest, DamagedHistoryIsReportedAndKeepsCompleteRecords) {
  for (const char* n : {"a", "b", "c"}) data_.History.Add(Posted(n));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string whole = test::TestEnv::ReadFile(DataFile());

  struct Case {
    const char* Name;
    std::string Bytes;
    size_t Kept;
  };
  // Per its case name, bytes with a huge record count and almost no data after it; the load must
  // stop without reading records.
  std::string hugeCount = std::string("\x01\0\0\0\xFF\xFF\xFF\xFF\xFF\x7F", 10) + "xyz";
  std::string newerVersion = whole;
  newerVersion[0] = 2;
  // Kept is the number of complete records expected. Cutting three bytes off the end leaves
  // records a and b whole, while a file cut in the count, a huge count or a newer version keeps
  // none.
  const std::vector<Case> cases = {
      {"cut in the third record", whole.substr(0, whole.size() - 3), 2},
      {"cut in the count", whole.substr(0, 5), 0},
      {"huge count", hugeCount, 0},
      {"newer record version", newerVersion, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    env_.WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", c.Bytes);
    env_.Ui.Clear();
    AppData loaded;
    LoadAppData(env_.Svc, loaded);
    EXPECT_EQ(loaded.History.GetCount(), c.Kept);
    // No kept record may be half-read, so each must carry a non-zero hash.
    for (size_t i = 0; i < loaded.History.GetCount(); ++i) EXPECT_FALSE(loaded.History.GetAt(i).Hash.IsZero());
    // The Ui is cleared each round, so every damaged file must give exactly one box.
    EXPECT_EQ(env_.Ui.BoxCount(), 1u);
    EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::LoadAppData: CArchive::Serialize]"));
    // The damaged file is kept aside before a save replaces it.
    EXPECT_EQ(test::TestEnv::ReadFile(ProgramFolder() / "ProgramData-Damaged.bin"), c.Bytes);
  }

  // A fixed seed makes the junk repeatable. These loads only have to return without crashing, so
  // nothing is checked.
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    // Junk lengths run from 0 to 299 bytes.
    std::string junk(rng() % 300, '\0');
    for (char& ch : junk) ch = char(rng());
    env_.WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", junk);
    AppData loaded;
    LoadAppData(env_.Svc, loaded);
  }
}

TEST_F(AppDataTest, UnreadableFileIsReportedAsOpenFailure) {
  fs::create_directories(ProgramFolder() / "ProgramData.bin");  // a folder cannot be opened to read
  LoadAppData(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::LoadAppData: CFile::Open]"));
  // The open failure is reported with exactly one box.
  EXPECT_EQ(env_.Ui.BoxCount(), 1u);
}

TEST_F(AppDataTest, LegacyHistoryMergeSkipsKnownDigests) {
  data_.History.Add(Posted("a"));
  // a is already in the history and b appears twice, so only one b is added (1 + 1 = 2), and the
  // legacy list is emptied once merged.
  data_.Setup.LegacyHistoryList = {Posted("a"), Posted("b"), Posted("b")};
  MergeLegacyHistory(data_.Setup, data_.History);
  EXPECT_EQ(data_.History.GetCount(), 2u);
  EXPECT_TRUE(data_.Setup.LegacyHistoryList.empty());
}

TEST_F(AppDataTest, ImportOfPreviousSetup) {
  // Nothing to import: no question.
  ImportPreviousSetup(env_.Svc, data_);
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);

  // Builds a previous-version setup file: two empty counts, the server, the user, an empty text,
  // then a length of 2 followed by two bytes.
  CMemoryStream out;
  {
    CArchive ar(out, CArchive::Mode::Store);
    ar.WriteCount(0);
    ar.WriteCount(0);
    ar.WriteText("ftp.old.example");
    ar.WriteText("olduser");
    ar.WriteText("");
    ar.WriteU32(2);
    ar.Write("pw", 2);
    ar.Close();
  }
  const fs::path old = env_.WriteFile("common/Tabulonix/Setup.bin", std::string(out.Data().begin(), out.Data().end()));
  // GetDataPath finds the previous-version file at this place.
  EXPECT_EQ(GetDataPath(), old);
  const std::string before = test::TestEnv::ReadFile(old);

  // Answering No leaves the setup untouched.
  env_.Ui.QueueAnswer(MbAnswer::No);
  ImportPreviousSetup(env_.Svc, data_);
  EXPECT_EQ(env_.Ui.LastBox().Text, "Import setup data from previous version?");
  EXPECT_EQ(env_.Ui.LastBox().Icon, MbIcon::Question);
  EXPECT_EQ(data_.Setup.FtpServer, "");

  CSetupDocument doc(env_.Svc, data_);
  const fs::path tsu = env_.Dir("docs") / "imported.tsu";
  env_.Ui.QueueAnswer(MbAnswer::Yes);
  // After Yes, the imported setup is saved as a document at this path. The import writes that
  // document and the data file but only reads the old file.
  env_.Ui.QueueSaveFileAnswer(tsu.string());
  // The scheme set here is expected to show up as the imported FtpPasswordScheme.
  data_.SetupState.MachinePasswordScheme = 1;
  ImportPreviousSetup(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("Importing " + old.string()));
  EXPECT_EQ(data_.Setup.FtpServer, "ftp.old.example");
  EXPECT_EQ(data_.Setup.FtpUser, "olduser");
  EXPECT_EQ(data_.Setup.FtpPasswordScheme, 1u);
  EXPECT_TRUE(fs::exists(tsu));
  EXPECT_TRUE(fs::exists(DataFile()));
  EXPECT_EQ(test::TestEnv::ReadFile(old), before);  // never written or deleted
}

}  // namespace
}  // namespace tx
