#include "documents/AppData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <fmt/format.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "TestEnv.h"
#include "documents/MirrorFile.h"
#include "documents/SetupDocument.h"
#include "platform/CivilTime.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/LocalTime.h"
#include "store/Archive.h"
#include "store/Sha256.h"

namespace tx {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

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
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().filename().string());
  return names;
}

class AppDataTest : public ::testing::Test {
 protected:
  ~AppDataTest() override { CMirrorFile::InjectFault(std::nullopt); }
  fs::path DataFile() {
    uint32_t error = 0;
    return GetAppDataPath(false, error);
  }
  fs::path ProgramFolder() { return env_.Root() / "common" / "Kestrova" / "Tabulonix"; }

  test::TestEnv env_;
  AppData data_;
};

TEST_F(AppDataTest, FirstRunLogsMissingFileAndFirstSaveWritesEmptyHistory) {
  data_.History.Add(Posted("left over"));
  LoadAppData(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("No app data file found"));
  EXPECT_EQ(data_.History.GetCount(), 0u);
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);

  fs::remove_all(env_.Root() / "common" / "Kestrova");
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const fs::path file = ProgramFolder() / "ProgramData.bin";
  EXPECT_EQ(DataFile(), file);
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
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(test::TestEnv::ReadFile(tsu), oldTsu);
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
  EXPECT_THAT(Leftovers(tsu.parent_path()), ::testing::IsEmpty());

  data_.Document = nullptr;
  env_.Ui.Clear();
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
  EXPECT_THAT(Leftovers(ProgramFolder()), ::testing::IsEmpty());
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::SaveData: CArchive::Serialize]"));
  EXPECT_EQ(env_.Ui.BoxCount(), 1u);

  CMirrorFile::InjectFault(std::nullopt);
  EXPECT_TRUE(SaveData(env_.Svc, data_));
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 3u);
}

#ifndef _WIN32
// The disk itself refuses the rest of the content once part of it is written: a file size limit
// makes write() fail half-way through the temporary file.
TEST_F(AppDataTest, SaveFailingOnDiskHalfWayLeavesOldFileAndNoTemporary) {
  for (int i = 0; i < 50; ++i) data_.History.Add(Posted("old " + std::to_string(i)));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string oldBin = test::TestEnv::ReadFile(DataFile());
  for (int i = 0; i < 2000; ++i) data_.History.Add(Posted("new " + std::to_string(i)));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4 * oldBin.size();
  ASSERT_LT(small.rlim_cur, 2000u * 200u);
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
#endif

// Another copy of the program saving: a save waits for it (saying so on the status line) and
// then goes through; one that holds on past the bound makes the save fail with a report and
// leaves the file as that copy has it.
TEST_F(AppDataTest, SaveWaitsForAnotherCopyAndFailsOnlyPastTheBound) {
  data_.History.Add(Posted("first"));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string oldBin = test::TestEnv::ReadFile(DataFile());
  data_.History.Add(Posted("second"));

  const auto wait = DataLockWait();
  SetDataLockWait(std::chrono::milliseconds(300));
  {
    CFileLock other;
    ASSERT_EQ(other.Lock(ProgramFolder() / ".ProgramData.lock", CFileLock::Mode::Shared, false), 0u);
    EXPECT_FALSE(SaveData(env_.Svc, data_));
    EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
    EXPECT_THAT(env_.Ui.LastBox().Text, HasSubstr("still in use by another copy of Tabulonix"));
    EXPECT_THAT(env_.Sink.TextsFor(StatusCode::StatusLine), Contains(DataLockWaitText));
  }
  SetDataLockWait(std::chrono::seconds(10));
  {
    auto other = std::make_unique<CFileLock>();
    ASSERT_EQ(other->Lock(ProgramFolder() / ".ProgramData.lock", CFileLock::Mode::Exclusive, false), 0u);
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      other.reset();
    });
    EXPECT_TRUE(SaveData(env_.Svc, data_));
    release.join();
  }
  SetDataLockWait(wait);
  EXPECT_THAT(Leftovers(ProgramFolder()), ::testing::IsEmpty());
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 2u);
}

std::vector<std::string> Names(const CColScoreFile& history) {
  std::vector<std::string> names;
  for (const CScoreFile& r : history.RecordList())
    names.push_back(r.WebPageName + (r.IsAddedByHand() ? "(hand)" : "") + (r.Event.empty() ? "" : "/" + r.Event));
  std::sort(names.begin(), names.end());
  return names;
}

// Two copies of the program load the same history, each changes it its own way, and they save
// one after the other: the second save keeps what the first one saved.
TEST_F(AppDataTest, SavesOfTwoCopiesKeepBothCopiesChanges) {
  using Change = std::function<void(CColScoreFile&)>;
  auto add = [](const std::string& name) { return Change([name](CColScoreFile& h) { h.AddOrReplace(Posted(name)); }); };
  auto byHand = [](const std::string& name) {
    return Change([name](CColScoreFile& h) { h.GetAt(h.Add(Posted(name))).SetAddedByHand(true); });
  };
  auto repost = [](const std::string& name, const std::string& event) {
    return Change([name, event](CColScoreFile& h) {
      CScoreFile r = Posted(name);
      r.Hash = CSha256::Digest(name + event);  // new content for the same page
      r.Event = event;
      h.AddOrReplace(r);
    });
  };
  auto remove = [](const std::string& name) {
    return Change([name](CColScoreFile& h) {
      for (size_t i = 0; i < h.GetCount(); ++i)
        if (h.GetAt(i).WebPageName == name + ".htm") return h.RemoveAt(i);
    });
  };
  Change erase = [](CColScoreFile& h) { h.RemoveAll(); };
  struct Case {
    const char* Name;
    Change First, Second;
    std::vector<std::string> Expected;
  };
  const std::vector<Case> cases = {
      {"both post", add("x"), add("y"), {"a.htm", "b.htm", "x.htm", "y.htm"}},
      {"post and add by hand", add("x"), byHand("h"), {"a.htm", "b.htm", "h.htm(hand)", "x.htm"}},
      {"post and remove", add("x"), remove("a"), {"b.htm", "x.htm"}},
      {"remove and post", remove("b"), add("y"), {"a.htm", "y.htm"}},
      {"both remove the same", remove("a"), remove("a"), {"b.htm"}},
      {"both post the same file", add("x"), add("x"), {"a.htm", "b.htm", "x.htm"}},
      {"repost a page and post another", repost("a", "Again"), add("y"), {"a.htm/Again", "b.htm", "y.htm"}},
      {"post, then the other reposts that page", add("x"), repost("x", "Later"), {"a.htm", "b.htm", "x.htm/Later"}},
      // An erase empties what that copy knew of; what the other copy saved unseen stays.
      {"post and erase", add("x"), erase, {"x.htm"}},
      {"erase and post", erase, add("y"), {"y.htm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(DataFile());
    AppData start;
    start.History.Add(Posted("a"));
    start.History.Add(Posted("b"));
    ASSERT_TRUE(SaveData(env_.Svc, start));
    AppData one, two;
    LoadAppData(env_.Svc, one);
    LoadAppData(env_.Svc, two);
    c.First(one.History);
    c.Second(two.History);
    ASSERT_TRUE(SaveData(env_.Svc, one));
    ASSERT_TRUE(SaveData(env_.Svc, two));
    AppData after;
    LoadAppData(env_.Svc, after);
    EXPECT_EQ(Names(after.History), c.Expected);
    // The copy that saved last holds what is on disk, so its next posting skips the other's files.
    EXPECT_EQ(Names(two.History), c.Expected);
    // A save with no change of its own keeps the file as it is.
    ASSERT_TRUE(SaveData(env_.Svc, one));
    LoadAppData(env_.Svc, after);
    EXPECT_EQ(Names(after.History), c.Expected);
  }
}

// A history that holds two records of one page (added before pages were unique): a repost of
// the page by one copy replaces the record it replaced in that copy, not the other one.
TEST_F(AppDataTest, MergeOfARepostKeepsTheOtherRecordOfThatPage) {
  AppData start;
  start.History.Add(Posted("a"));
  CScoreFile twin = Posted("a");
  twin.Hash = CSha256::Digest("twin");
  start.History.Add(twin);
  ASSERT_TRUE(SaveData(env_.Svc, start));
  AppData one, two;
  LoadAppData(env_.Svc, one);
  LoadAppData(env_.Svc, two);
  two.History.AddOrReplace(Posted("y"));
  ASSERT_TRUE(SaveData(env_.Svc, two));
  CScoreFile again = Posted("a");
  again.Hash = CSha256::Digest("again");
  again.Event = "Again";
  one.History.AddOrReplace(again);
  ASSERT_TRUE(SaveData(env_.Svc, one));
  AppData after;
  LoadAppData(env_.Svc, after);
  EXPECT_EQ(Names(after.History), (std::vector<std::string>{"a.htm", "a.htm/Again", "y.htm"}));
}

// Copies saving at the same moment, many times over: no record is lost.
TEST_F(AppDataTest, ConcurrentSavesLoseNoRecord) {
  AppData start;
  ASSERT_TRUE(SaveData(env_.Svc, start));
  constexpr int Copies = 4, Rounds = 10;
  std::vector<std::thread> threads;
  std::atomic<int> failed = 0;
  for (int c = 0; c < Copies; ++c)
    threads.emplace_back([&, c] {
      AppData copy;
      LoadAppData(env_.Svc, copy);
      for (int r = 0; r < Rounds; ++r) {
        copy.History.AddOrReplace(Posted(fmt::format("c{}r{}", c, r)));
        if (!SaveData(env_.Svc, copy)) ++failed;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0) << env_.LogText();
  AppData after;
  LoadAppData(env_.Svc, after);
  EXPECT_EQ(after.History.GetCount(), size_t(Copies * Rounds));
}

TEST_F(AppDataTest, FileInPlaceOfFolderFailsGetAppDataPathAndSave) {
  // Another common folder, so that the logfile keeps its own.
  test::ScopedEnv common("TABULONIX_COMMON_DATA", (env_.Root() / "other").string());
  env_.WriteFile("other/Kestrova", "not a folder");
  uint32_t error = 0;
  EXPECT_TRUE(GetAppDataPath(true, error).empty());
  EXPECT_EQ(error, err::AlreadyExists);
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::SaveData: GetAppDataPath]"));
  EXPECT_EQ(env_.Ui.LastBox().Icon, MbIcon::Error);

  LoadAppData(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("No app data file found"));
}

// Damaged files: set aside under the day's name, reported, the last good copy offered; never
// taken for a good history and never a crash.
TEST_F(AppDataTest, DamagedHistoryIsSetAsideAndTheLastGoodCopyOffered) {
  for (const char* n : {"a", "b"}) data_.History.Add(Posted(n));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  EXPECT_FALSE(fs::exists(ProgramFolder() / "ProgramData.bak"));  // nothing replaced yet
  data_.History.Add(Posted("c"));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string good = test::TestEnv::ReadFile(ProgramFolder() / "ProgramData.bak");
  const std::string whole = test::TestEnv::ReadFile(DataFile());

  struct Case {
    const char* Name;
    std::string Bytes;
    MbAnswer Answer;
    size_t Kept;  // records in memory afterwards
  };
  std::string hugeCount = std::string("\x01\0\0\0\xFF\xFF\xFF\xFF\xFF\x7F", 10) + "xyz";
  std::string newerVersion = whole;
  newerVersion[0] = 2;
  std::string badTime = whole;
  // The Posted time of the last record, far beyond any real date.
  const size_t posted = badTime.rfind(std::string("\x00\xF1\x53\x65", 4));
  ASSERT_NE(posted, std::string::npos);
  badTime[posted + 7] = '\x7F';
  const std::vector<Case> cases = {
      {"zero-filled", std::string(whole.size(), '\0'), MbAnswer::Yes, 2},
      {"junk appended", whole + "junk", MbAnswer::Yes, 2},
      {"cut in the third record", whole.substr(0, whole.size() - 3), MbAnswer::Yes, 2},
      {"cut in the count", whole.substr(0, 5), MbAnswer::Yes, 2},
      {"huge count", hugeCount, MbAnswer::Yes, 2},
      {"newer record version", newerVersion, MbAnswer::Yes, 2},
      {"impossible time", badTime, MbAnswer::Yes, 2},
      {"cut, No keeps what was read", whole.substr(0, whole.size() - 3), MbAnswer::No, 2},
      {"junk appended, No keeps what was read", whole + "junk", MbAnswer::No, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (auto& e : fs::directory_iterator(ProgramFolder()))
      if (e.path().filename().string().rfind("ProgramData-Damaged", 0) == 0) fs::remove(e.path());
    env_.WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", c.Bytes);
    env_.Ui.Clear();
    env_.Ui.QueueAnswer(c.Answer);
    AppData loaded;
    LoadAppData(env_.Svc, loaded);
    EXPECT_EQ(loaded.History.GetCount(), c.Kept);
    for (size_t i = 0; i < loaded.History.GetCount(); ++i) EXPECT_FALSE(loaded.History.GetAt(i).Hash.IsZero());
    ASSERT_EQ(env_.Ui.BoxCount(), 1u);
    EXPECT_THAT(env_.Ui.LastBox().Text, HasSubstr("is damaged"));
    EXPECT_THAT(env_.Ui.LastBox().Text, HasSubstr("Restore the last good copy"));
    EXPECT_EQ(env_.Ui.LastBox().Buttons, MbButtons::YesNo);
    // The damaged file is set aside, so that no copy of the program reads it as a history.
    const fs::path aside =
        ProgramFolder() / fmt::format("ProgramData-Damaged-{}.bin", FormatLocalTime(CivilNow(), "%Y-%m-%d"));
    EXPECT_EQ(test::TestEnv::ReadFile(aside), c.Bytes);
    EXPECT_THAT(env_.Ui.LastBox().Text, HasSubstr(aside.string()));
    if (c.Answer == MbAnswer::Yes)
      EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), good);  // restored on disk at once
    else
      EXPECT_FALSE(fs::exists(DataFile()));
    // The next save writes what this copy holds, and leaves the good copy alone.
    ASSERT_TRUE(SaveData(env_.Svc, loaded));
    AppData again;
    LoadAppData(env_.Svc, again);
    EXPECT_EQ(again.History.GetCount(), c.Kept);
    EXPECT_EQ(test::TestEnv::ReadFile(ProgramFolder() / "ProgramData.bak"), c.Answer == MbAnswer::Yes ? good : good);
  }

  // Without a good copy: told, and the records read are kept.
  fs::remove(ProgramFolder() / "ProgramData.bak");
  env_.WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", whole + "junk");
  env_.Ui.Clear();
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 3u);
  EXPECT_THAT(env_.Ui.LastBox().Text, HasSubstr("There is no earlier good copy"));

  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    std::string junk(rng() % 300, '\0');
    for (char& ch : junk) ch = char(rng());
    env_.WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", junk);
    AppData any;
    LoadAppData(env_.Svc, any);
  }
}

// A save killed half-way leaves its temporary file; the next start removes it, but never one
// that a running copy is still writing.
TEST_F(AppDataTest, LeftoversOfAKilledSaveAreRemovedAtStart) {
  data_.History.Add(Posted("a"));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  env_.WriteFile("common/Kestrova/Tabulonix/.ProgramData.bin.k1ll3d00.tmp", std::string(1000, 'x'));
  env_.WriteFile("common/Kestrova/Tabulonix/.ProgramData.bak.k1ll3d00.tmp", "x");
  env_.WriteFile("common/Kestrova/Tabulonix/.unrelated.tmp", "x");
  CReplacementFile running;
  ASSERT_EQ(running.Open(DataFile()), 0u);
  AppData loaded;
  LoadAppData(env_.Svc, loaded);
  EXPECT_EQ(loaded.History.GetCount(), 1u);
  std::vector<std::string> left = Leftovers(ProgramFolder());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[1], ".unrelated.tmp");
  EXPECT_THAT(left[0], HasSubstr(".ProgramData.bin."));  // the running writer's
  EXPECT_THAT(env_.LogLines(), Contains("Removed 2 unfinished temporary file(s) of an earlier run"));
  running.Abandon();
}

// A save closes its temporary file a moment before renaming it over the history. A copy that
// starts in that moment must not take the file for a leftover: it removes leftovers only when no
// save holds the lock.
TEST_F(AppDataTest, ASavesTemporaryFileIsNoLeftoverWhileTheSaveHoldsTheLock) {
  data_.History.Add(Posted("a"));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const auto wait = DataLockWait();
  SetDataLockWait(std::chrono::milliseconds(300));
  env_.WriteFile("common/Kestrova/Tabulonix/.ProgramData.bin.s4v1ng00.tmp", "closed, about to be renamed");
  {
    CFileLock saving;
    ASSERT_EQ(saving.Lock(ProgramFolder() / ".ProgramData.lock", CFileLock::Mode::Exclusive, false), 0u);
    AppData starting;
    LoadAppData(env_.Svc, starting);
    EXPECT_THAT(Leftovers(ProgramFolder()), Contains(".ProgramData.bin.s4v1ng00.tmp"));
  }
  // Once nobody saves, the same file is a leftover.
  AppData later;
  LoadAppData(env_.Svc, later);
  SetDataLockWait(wait);
  EXPECT_THAT(Leftovers(ProgramFolder()), ::testing::IsEmpty());
  EXPECT_EQ(later.History.GetCount(), 1u);
}

TEST_F(AppDataTest, UnreadableFileIsReportedAsOpenFailure) {
  fs::create_directories(ProgramFolder() / "ProgramData.bin");  // a folder cannot be opened to read
  LoadAppData(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixApp::LoadAppData: CFile::Open]"));
  EXPECT_EQ(env_.Ui.BoxCount(), 1u);
}

TEST_F(AppDataTest, LegacyHistoryMergeSkipsKnownDigests) {
  data_.History.Add(Posted("a"));
  data_.Setup.LegacyHistoryList = {Posted("a"), Posted("b"), Posted("b")};
  MergeLegacyHistory(data_.Setup, data_.History);
  EXPECT_EQ(data_.History.GetCount(), 2u);
  EXPECT_TRUE(data_.Setup.LegacyHistoryList.empty());
}

TEST_F(AppDataTest, ImportOfPreviousSetup) {
  // Nothing to import: no question.
  ImportPreviousSetup(env_.Svc, data_);
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);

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
  EXPECT_EQ(GetDataPath(), old);
  const std::string before = test::TestEnv::ReadFile(old);

  env_.Ui.QueueAnswer(MbAnswer::No);
  ImportPreviousSetup(env_.Svc, data_);
  EXPECT_EQ(env_.Ui.LastBox().Text, "Import setup data from previous version?");
  EXPECT_EQ(env_.Ui.LastBox().Icon, MbIcon::Question);
  EXPECT_EQ(data_.Setup.FtpServer, "");

  CSetupDocument doc(env_.Svc, data_);
  const fs::path tsu = env_.Dir("docs") / "imported.tsu";
  env_.Ui.QueueAnswer(MbAnswer::Yes);
  env_.Ui.QueueSaveFileAnswer(tsu.string());
  data_.SetupState.MachinePasswordScheme = 1;
  ImportPreviousSetup(env_.Svc, data_);
  EXPECT_THAT(env_.LogLines(), Contains("Importing " + fs::path(old).make_preferred().string()));
  EXPECT_EQ(data_.Setup.FtpServer, "ftp.old.example");
  EXPECT_EQ(data_.Setup.FtpUser, "olduser");
  EXPECT_EQ(data_.Setup.FtpPasswordScheme, 1u);
  EXPECT_TRUE(fs::exists(tsu));
  EXPECT_TRUE(fs::exists(DataFile()));
  EXPECT_EQ(test::TestEnv::ReadFile(old), before);  // never written or deleted
}

}  // namespace
}  // namespace tx
