/*
 * Exercises CSetupDocument end to end: naming and saving, opening, converting schema-9 files,
 * failed and cancelled saves, the recent-files list, merging saves from two copies, and saving
 * through a symbolic link. Each fixture builds a TestEnv whose scripted Ui answers save-file
 * questions and message boxes in queue order. An AppData and a document bound to both are built
 * with it. Assertions read the files on disk, the profile, the log and the recorded questions and
 * boxes, so they check effects rather than return values alone.
 */
#include "documents/SetupDocument.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "OnWindows.h"
#include "TestEnv.h"
#include "documents/AppData.h"
#include "documents/MirrorFile.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Profile.h"
#include "site/IndexData.h"
#include "store/Archive.h"
#include "store/Sha256.h"

namespace tx {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;

class SetupDocumentTest : public ::testing::Test {
 protected:
  // CMirrorFile faults are injected process-wide, so each test clears them on teardown and later
  // tests write normally.
  ~SetupDocumentTest() override { CMirrorFile::InjectFault(std::nullopt); }
  // Path of the application data file that SaveData and conversion also write; the error code is
  // ignored here.
  fs::path DataFile() {
    uint32_t error = 0;
    return GetAppDataPath(false, error);
  }
  // A schema-9 document with a website address.
  fs::path WriteSchema9(const std::string& name) {
    // Writes each field by hand in schema-9 order; a shifted or missing field would put the
    // website address elsewhere and the conversion tests would fail.
    CMemoryStream out;
    CArchive ar(out, CArchive::Mode::Store);
    ar.WriteU32(9);
    ar.WriteText("D:\\Scores");
    ar.WriteTime(0);
    ar.WriteText("");
    ar.WriteU32(0);
    ar.WriteText("");
    ar.WriteText("");
    ar.WriteText("http://club.example/");
    for (int i = 0; i < 2; ++i) ar.WriteText("");
    ar.WriteTime(0);
    ar.WriteU32(0);
    for (int i = 0; i < 5; ++i) ar.WriteText("");
    ar.WriteU32(0);
    ar.WriteU32(0);
    ar.WriteU32(0);
    ar.WriteCount(0);
    ar.WriteCount(0);
    ar.Close();
    return env_.WriteFile(name, std::string(out.Data().begin(), out.Data().end()));
  }

  // Declaration order matters: doc_ takes references to env_.Svc and data_, so both must be
  // constructed first.
  test::TestEnv env_;
  AppData data_;
  CSetupDocument doc_{env_.Svc, data_};
};

TEST_F(SetupDocumentTest, FirstSaveAsksForNameAndWritesCurrentLayout) {
  // Constructing the document registers it in the AppData it was given.
  EXPECT_EQ(data_.Document, &doc_);
  // The save question proposes this folder as its initial folder, checked below.
  fs::create_directories(GetDocumentsFolder());
  data_.Setup.FtpUser = "scorer";
  const fs::path target = env_.Dir("club") / "mine.tsu";
  env_.Ui.QueueSaveFileAnswer(target.string());
  ASSERT_TRUE(SaveData(env_.Svc, data_));

  const auto questions = env_.Ui.SaveFileQuestions();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].ProposedName, "Untitled.tsu");
  EXPECT_EQ(questions[0].InitialFolder, GetDocumentsFolder().string());
  EXPECT_EQ(questions[0].Filter, "Tabulonix Setup Data (*.tsu)|*.tsu||");
  EXPECT_EQ(questions[0].DefaultExtension, "tsu");
  EXPECT_THAT(env_.LogLines(), Contains("Saved setup [" + target.string() + "]"));
  // The folder of the saved document is remembered in the profile and proposed again for the next
  // new document.
  EXPECT_EQ(env_.Profile.GetString("Setup", "Directory"), target.parent_path().string());
  // The saved file starts with the same four bytes that WriteU32(10) writes, the current schema.
  EXPECT_EQ(test::TestEnv::ReadFile(target).substr(0, 4), std::string("\x0A\0\0\0", 4));
  EXPECT_EQ(doc_.GetPath(), target);
  EXPECT_EQ(doc_.GetTitle(), "mine.tsu");
  EXPECT_FALSE(doc_.IsModified());
  EXPECT_TRUE(fs::exists(DataFile()));

  // Next time: no question, and the last folder is proposed for a new document.
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  // The second save reuses the document's path, so no new question was recorded.
  EXPECT_EQ(env_.Ui.SaveFileQuestions().size(), 1u);
  ASSERT_TRUE(doc_.New());
  // A nullopt answer cancels the dialog: SaveAs fails but the question, with its initial folder,
  // is still recorded.
  env_.Ui.QueueSaveFileAnswer(std::nullopt);
  EXPECT_FALSE(doc_.SaveAs());
  EXPECT_EQ(env_.Ui.SaveFileQuestions().back().InitialFolder, target.parent_path().string());

  // Reopened, the values come back.
  ASSERT_TRUE(doc_.Open(target));
  EXPECT_EQ(data_.Setup.FtpUser, "scorer");
}

// No answer is queued, so the untitled document's save question is cancelled and SaveData returns
// false.
TEST_F(SetupDocumentTest, CancelledSaveAsTouchesNothing) {
  data_.History.Add(CScoreFile());
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  EXPECT_FALSE(fs::exists(DataFile()));
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_FALSE(env_.Profile.HasValue("Setup", "Directory"));
  // A cancelled save is silent: no message box.
  EXPECT_EQ(env_.Ui.BoxCount(), 0u);

  // Both files there already: a document whose file became read-only asks for a new name.
  const fs::path tsu = env_.Dir("docs") / "club.tsu";
  ASSERT_TRUE(doc_.SaveAs(tsu));
  ASSERT_TRUE(SaveData(env_.Svc, data_));
  const std::string oldTsu = test::TestEnv::ReadFile(tsu);
  const std::string oldBin = test::TestEnv::ReadFile(DataFile());
  // Only write permission on the document is removed; the app-data file stays writable, yet it
  // must not be written either.
  fs::permissions(tsu, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  data_.History.Add(CScoreFile());
  data_.Setup.FtpUser = "changed";
  EXPECT_FALSE(SaveData(env_.Svc, data_));
  EXPECT_EQ(test::TestEnv::ReadFile(tsu), oldTsu);
  EXPECT_EQ(test::TestEnv::ReadFile(DataFile()), oldBin);
  // (Windows keeps the lock of a file in <name>.lock beside it.)
  EXPECT_EQ(std::count_if(fs::directory_iterator(tsu.parent_path()), fs::directory_iterator(),
                          [](const fs::directory_entry& e) { return e.path().extension() != ".lock"; }),
            1);
  for (const auto& e : fs::directory_iterator(DataFile().parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_TRUE(doc_.IsModified());
}

TEST_F(SetupDocumentTest, FailedSaveAsRemovesOnlyWhatItMade) {
  const fs::path fresh = env_.Dir("d") / "fresh.tsu";
  const fs::path existing = env_.WriteFile("d/existing.tsu", "keep me");
  // Every mirrored write fails with disk-full while this fault is set.
  CMirrorFile::InjectFault(CMirrorFile::Fault{10, err::DiskFull});
  // A new name and an existing file are both tried. The failed save deletes the file it created
  // but leaves the other's old contents.
  for (const fs::path& p : {fresh, existing}) {
    env_.Ui.QueueSaveFileAnswer(p.string());
    EXPECT_FALSE(doc_.SaveAs());
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(test::TestEnv::ReadFile(existing), "keep me");
  EXPECT_EQ(doc_.GetTitle(), "Untitled");
  EXPECT_EQ(env_.Ui.BoxCount(), 2u);
  // Each failure shows one box and logs the operation that failed.
  EXPECT_THAT(env_.LogLines(), Contains("Operation=[CTabulonixDoc::OnSaveDocument]"));
}

TEST_F(SetupDocumentTest, ConvertedDocumentIsRewrittenAtOnce) {
  const fs::path path = WriteSchema9("docs/club.tsu");
  const std::string before = test::TestEnv::ReadFile(path);
  // Ok accepts the conversion prompt shown for the old schema.
  env_.Ui.QueueAnswer(MbAnswer::Ok);
  ASSERT_TRUE(doc_.Open(path));
  EXPECT_EQ(data_.Setup.WebsiteUrl, "http://club.example/");
  // The original bytes are kept beside the file, named from the stem plus "-Backup" plus the old
  // schema: club.tsu from schema 9 gives club-Backup9.tsu.
  EXPECT_EQ(test::TestEnv::ReadFile(path.parent_path() / "club-Backup9.tsu"), before);
  // The converted file is rewritten in the current layout during Open itself, not on a later save.
  EXPECT_EQ(test::TestEnv::ReadFile(path).substr(0, 4), std::string("\x0A\0\0\0", 4));
  EXPECT_TRUE(fs::exists(DataFile()));
  EXPECT_EQ(doc_.GetTitle(), "club.tsu");
  EXPECT_FALSE(doc_.IsModified());
}

TEST_F(SetupDocumentTest, DeclinedConversionLeavesFileAndNewDocument) {
  const fs::path path = WriteSchema9("docs/club.tsu");
  const std::string before = test::TestEnv::ReadFile(path);
  // Cancelling conversion fails the open with the format message, writes no backup and leaves an
  // untitled default document.
  env_.Ui.QueueAnswer(MbAnswer::Cancel);
  EXPECT_FALSE(doc_.Open(path));
  EXPECT_EQ(env_.Ui.LastBox().Text, "Unexpected file format.");
  EXPECT_EQ(test::TestEnv::ReadFile(path), before);
  EXPECT_FALSE(fs::exists(path.parent_path() / "club-Backup9.tsu"));
  EXPECT_EQ(doc_.GetTitle(), "Untitled");
  EXPECT_TRUE(doc_.GetPath().empty());
  EXPECT_EQ(data_.Setup.WebsiteUrl, "");
}

// Unreadable documents fail with the format message and leave the default setup.
TEST_F(SetupDocumentTest, BadDocumentsFailWithFormatMessage) {
  CMemoryStream good;
  {
    CArchive ar(good, CArchive::Mode::Store);
    // A valid current document is serialized first, and the bad cases below are derived from its
    // bytes.
    ar.WriteU32(10);
    CSetup s;
    s.WebsiteUrl = "http://club.example/";
    SerializeSetup(ar, s, 10, 10, data_.SetupState, env_.Svc);
    ar.Close();
  }
  const std::string whole(good.Data().begin(), good.Data().end());
  std::string schema11 = whole;
  // Raising the leading byte to 11 makes a schema newer than the reader accepts.
  schema11[0] = 11;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"schema 11", schema11},
      {"empty", ""},
      {"cut", whole.substr(0, whole.size() - 1)},
      {"garbage", std::string("\x0A\0\0\0\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 15)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    // FtpUser is set before each open, so expecting "" afterwards shows a failed open resets to
    // the default setup rather than keeping old or partly read values.
    data_.Setup.FtpUser = "before";
    // Clearing the Ui makes LastBox refer to this case's box only.
    env_.Ui.Clear();
    const fs::path p = env_.WriteFile("bad/" + name + ".tsu", bytes);
    EXPECT_FALSE(doc_.Open(p));
    EXPECT_EQ(env_.Ui.LastBox().Text, "Unexpected file format.");
    EXPECT_EQ(data_.Setup.FtpUser, "");
    EXPECT_EQ(data_.Setup.WebsiteUrl, "");
    EXPECT_EQ(doc_.GetTitle(), "Untitled");
    // A failed open never rewrites the file.
    EXPECT_EQ(test::TestEnv::ReadFile(p), bytes);
  }
  // A missing file gives the file error, not the format message.
  env_.Ui.Clear();
  // A missing file fails before any parsing, so its message is the file error.
  EXPECT_FALSE(doc_.Open(env_.Root() / "missing.tsu"));
  EXPECT_NE(env_.Ui.LastBox().Text, "Unexpected file format.");
}

TEST_F(SetupDocumentTest, NewAsksToSaveModifiedDocumentAndResets) {
  data_.Setup.FtpUser = "someone";
  data_.Setup.LastPublishTime = 99;
  doc_.SetModified(true);
  // Cancel on the save-changes prompt aborts New and keeps the data.
  env_.Ui.QueueAnswer(MbAnswer::Cancel);
  EXPECT_FALSE(doc_.New());
  EXPECT_EQ(env_.Ui.LastBox().Text, "Save changes to Untitled?");
  EXPECT_EQ(data_.Setup.FtpUser, "someone");

  env_.Ui.QueueAnswer(MbAnswer::No);
  ASSERT_TRUE(doc_.New());
  EXPECT_EQ(data_.Setup.FtpUser, "");
  EXPECT_EQ(data_.Setup.ScoreFileDirectory, kDefaultScoreFileDirectory);
  // New resets the setup fields but keeps LastPublishTime.
  EXPECT_EQ(data_.Setup.LastPublishTime, 99);
  EXPECT_FALSE(doc_.IsModified());
}

TEST_F(SetupDocumentTest, RecentFilesKeepFourNewestFirst) {
  std::vector<fs::path> paths;
  for (int i = 1; i <= 5; ++i) {
    paths.push_back(env_.Dir("r") / ("s" + std::to_string(i) + ".tsu"));
    ASSERT_TRUE(doc_.SaveAs(paths.back()));
  }
  // Five saves then reopening s3: s3 moves to the front, then s5, s4, s2, and s1 falls off the
  // four-entry list.
  ASSERT_TRUE(doc_.Open(paths[2]));
  EXPECT_THAT(doc_.RecentFiles(),
              ElementsAre(paths[2].string(), paths[4].string(), paths[3].string(), paths[1].string()));
}

TEST(SetupDocumentName, ProposedFileName) {
  // A name without the extension gets ".tsu", one with it is kept, and in "a:b/c" everything from
  // ':' on is dropped.
  EXPECT_EQ(CSetupDocument::ProposedFileName("Untitled"), "Untitled.tsu");
  EXPECT_EQ(CSetupDocument::ProposedFileName("club.tsu"), "club.tsu");
  EXPECT_EQ(CSetupDocument::ProposedFileName("a:b/c"), "a.tsu");
}

CScoreFile IndexEntry(const std::string& page, const std::string& event) {
  CScoreFile e;
  e.Path = page;
  e.Event = event;
  // The hash covers page and event, so replacing an entry's event on the same page changes its
  // hash.
  e.Hash = CSha256::Digest(page + event);
  e.SessionDate = 1765000000;
  return e;
}

std::vector<std::string> EntryTexts(const CSetup& setup) {
  std::vector<std::string> texts;
  // Sorted so the comparison ignores entry order.
  for (const CScoreFile& e : setup.IndexData) texts.push_back(e.Path + ":" + e.Event);
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Two copies of the program with the same setup document open (the desktop program while the
// terminal posts): each keeps its own changes, and the later save keeps the earlier one's.
TEST_F(SetupDocumentTest, SavesOfTwoCopiesKeepBothCopiesChanges) {
  data_.Setup.WebsiteUrl = "http://club.example/";
  data_.Setup.IndexData = {IndexEntry("a.htm", "Pairs"), IndexEntry("b.htm", "Pairs")};
  const fs::path path = env_.Root() / "club.tsu";
  ASSERT_TRUE(doc_.SaveAs(path));

  AppData otherData;
  // A second document over its own AppData plays the second copy of the program holding the same
  // file.
  CSetupDocument other(env_.Svc, otherData);
  ASSERT_TRUE(other.Open(path));

  // The terminal posts: an entry added, one replaced, the publication time set.
  data_.Setup.IndexData.push_back(IndexEntry("c.htm", "Teams"));
  data_.Setup.IndexData[0] = IndexEntry("a.htm", "Pairs again");
  data_.Setup.LastPublishTime = 1765100000;
  ASSERT_TRUE(doc_.Save());
  // Meanwhile the desktop program's Setup changed a field and a flag, and Index Website found
  // a page the other had not.
  otherData.Setup.FtpUser = "scorer";
  otherData.Setup.SetFlag(setupflag::MultiPageIndex, true);
  otherData.Setup.IndexData.push_back(IndexEntry("d.htm", "Swiss"));
  std::erase_if(otherData.Setup.IndexData, [](const CScoreFile& e) { return e.Path == "b.htm"; });
  // This save starts from data read before doc_ saved, so it must merge rather than overwrite.
  ASSERT_TRUE(other.Save());

  AppData readData;
  CSetupDocument read(env_.Svc, readData);
  ASSERT_TRUE(read.Open(path));
  const CSetup& s = readData.Setup;
  EXPECT_EQ(s.WebsiteUrl, "http://club.example/");
  EXPECT_EQ(s.FtpUser, "scorer");
  EXPECT_TRUE(s.MultiPageIndex());
  EXPECT_EQ(s.LastPublishTime, 1765100000);
  // a is doc_'s replacement, c doc_'s addition, d the other copy's addition, and b is gone because
  // the other copy removed it.
  EXPECT_THAT(EntryTexts(s), ElementsAre("a.htm:Pairs again", "c.htm:Teams", "d.htm:Swiss"));
  // After saving, the saving copy's in-memory setup equals the merged file.
  EXPECT_EQ(EntryTexts(otherData.Setup), EntryTexts(s));  // the saving copy holds what it wrote
}

// A setup document reached through a symbolic link: the document it names is written, the link
// stays a link.
TEST_F(SetupDocumentTest, SavingThroughALinkWritesItsTarget) {
  TX_LINUX_ONLY("symbolic links (Wine does not make them)");
  const fs::path real = env_.Dir("documents") / "club.tsu";
  data_.Setup.FtpUser = "first";
  ASSERT_TRUE(doc_.SaveAs(real));
  const fs::path link = env_.Root() / "shortcut.tsu";
  // The link is relative to the root, so the link text itself does not name the real folder.
  fs::create_symlink(fs::relative(real, env_.Root()), link);

  AppData linkedData;
  CSetupDocument linked(env_.Svc, linkedData);
  ASSERT_TRUE(linked.Open(link));
  linkedData.Setup.FtpUser = "second";
  ASSERT_TRUE(linked.Save());
  EXPECT_TRUE(fs::is_symlink(link));
  AppData readData;
  CSetupDocument read(env_.Svc, readData);
  ASSERT_TRUE(read.Open(real));
  EXPECT_EQ(readData.Setup.FtpUser, "second");
  EXPECT_TRUE(fs::is_empty(env_.Root() / "documents") == false);
  // Only club.tsu remains, so the save left no temporary file beside the target.
  for (auto& e : fs::directory_iterator(env_.Root() / "documents"))
    EXPECT_EQ(e.path().filename(), "club.tsu") << "left over";
}

// A copy before conversion whose name a folder holds: said so, and the file is left alone.
TEST_F(SetupDocumentTest, BackupNameTakenByAFolderIsNamed) {
  const fs::path old = WriteSchema9("old.tsu");
  fs::create_directories(env_.Root() / "old-Backup9.tsu");
  const std::string before = test::TestEnv::ReadFile(old);
  // Every prompt, including the conversion question, is answered Ok, so the failure comes from the
  // backup step.
  env_.Ui.SetDefaultAnswer(MbAnswer::Ok);
  EXPECT_FALSE(doc_.Open(old));
  EXPECT_THAT(env_.Ui.LastBox().Text, ::testing::HasSubstr("a folder has that name"));
  EXPECT_EQ(test::TestEnv::ReadFile(old), before);
}

}  // namespace
}  // namespace tx
