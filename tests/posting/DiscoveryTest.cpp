/*
 * Checks how score files are found and confirmed for posting. FindNewScoreFiles lists the setup's
 * score folder after a modification cut-off, skips files whose content hash is in the upload
 * history unless reposting, and reports a missing setting or folder. OpenScoreFilesForPosting
 * takes files from the open-files dialog. AskPostAnyway asks about files over four hours old.
 * Digest prints a hash line per file. The fixture points the setup at its own scores folder and
 * starts with an empty history and list.
 */
#include "posting/Discovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/LocalTime.h"
#include "posting/Digest.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "store/Sha256.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using tx::CScoreFile;
using tx::PostAnyway;
using tx::PostAnywayAnswer;
using tx::test::TestEnv;

namespace {

struct Discovery : ::testing::Test {
  TestEnv env;
  tx::CSetup setup;
  tx::CColScoreFile history;
  tx::CSFPtrArray list;
  Discovery() { setup.ScoreFileDirectory = env.Dir("scores").string(); }
  // Score writes the file, then sets its modification time from Unix seconds through the system
  // clock.
  fs::path Score(const std::string& name, const std::string& text, int64_t modified) {
    fs::path p = env.WriteFile("scores/" + name, text);
    fs::last_write_time(p,
                        fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(modified))));
    return p;
  }
  // The names are sorted so the checks do not depend on listing order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto& r : list) names.push_back(r->GetFileName());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Discovery, OnlyFilesNewerThanTheCutOff) {
  // The cut-off is strict: a file modified at exactly the cut-off is left out. The extension match
  // ignores case, and .htm is not a score file.
  setup.PostFilesModifiedAfter = 1400000000;
  Score("old.txt", "EVENT>a\n", 1400000000);
  Score("new.TXT", "EVENT>b\n", 1400000001);
  Score("other.htm", "EVENT>c\n", 1500000000);
  EXPECT_EQ(tx::FindNewScoreFiles(env.Svc, setup, list, tx::PostMode::PostNew, history),
            tx::OperationResult::ResultSucceeded);
  ASSERT_EQ(Names(), std::vector<std::string>{"new.TXT"});
  // The entry has its data loaded and Event parsed from the EVENT> line, while File is empty.
  EXPECT_FALSE(list[0]->File);
  EXPECT_TRUE(list[0]->IsDataLoaded());
  EXPECT_EQ(list[0]->Event, "b");
}

TEST_F(Discovery, HistoryDropsPostedFilesButRepostListsThemUnchecked) {
  Score("a.txt", "EVENT>a\n", 1500000000);
  Score("b.txt", "EVENT>b\n", 1500000000);
  CScoreFile posted;
  // a.txt holds "EVENT>a\n", yet matches the digest of "EVENT>a", so a text file's trailing line
  // break is not part of its hash.
  posted.Hash = tx::CSha256::Digest("EVENT>a");
  history.Add(posted);
  tx::FindNewScoreFiles(env.Svc, setup, list, tx::PostMode::PostNew, history);
  EXPECT_EQ(Names(), std::vector<std::string>{"b.txt"});
  list.clear();
  tx::FindNewScoreFiles(env.Svc, setup, list, tx::PostMode::Repost, history);
  // Repost keeps already posted files but lists every entry unselected.
  ASSERT_EQ(list.size(), 2u);
  for (auto& r : list) EXPECT_FALSE(r->IsSelected());
}

TEST_F(Discovery, BridgeWebsFindsGameFilesInAnyCase) {
  // With the BridgeWebs flag, only .aca and .acm game files are listed, in any case; .txt files
  // are left out.
  setup.SetFlag(tx::setupflag::IsBridgeWebs, true);
  Score("140105.ACA", std::string("\0\1", 2), 1500000000);
  Score("140106.acm", "x", 1500000000);
  Score("140107.txt", "x", 1500000000);
  tx::FindNewScoreFiles(env.Svc, setup, list, tx::PostMode::PostNew, history);
  EXPECT_EQ(Names(), (std::vector<std::string>{"140105.ACA", "140106.acm"}));
  for (auto& r : list) EXPECT_TRUE(r->IsGameFile());
}

TEST_F(Discovery, MissingDirectorySetting) {
  setup.ScoreFileDirectory.clear();
  // An empty folder setting gives ResultNone and a setup prompt on the status line, without an
  // error box.
  EXPECT_EQ(tx::FindNewScoreFiles(env.Svc, setup, list, tx::PostMode::PostNew, history),
            tx::OperationResult::ResultNone);
  EXPECT_EQ(env.Sink.LastText(tx::StatusCode::StatusLine), "Setup required: Computer: Score File Directory");
}

TEST_F(Discovery, MissingDirectoryIsAnErrorNotAnEmptyList) {
  setup.ScoreFileDirectory = (env.Root() / "no-such-folder").string();
  // A missing folder gives ResultFailed, one error box naming the folder, and a log line naming
  // the failed operation.
  EXPECT_EQ(tx::FindNewScoreFiles(env.Svc, setup, list, tx::PostMode::PostNew, history),
            tx::OperationResult::ResultFailed);
  ASSERT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_EQ(env.Ui.LastBox().Icon, tx::MbIcon::Error);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("no-such-folder"));
  EXPECT_THAT(env.LogLines(), testing::Contains("Operation=[FindNewScoreFiles: FindFirstFile]"));
}

TEST_F(Discovery, FilesChosenByTheUserAreKeptEvenWhenUnreadable) {
  fs::path a = Score("a.txt", "EVENT>a\n", 1);
  tx::FileDialogRequest seen;
  env.Ui.OnAskOpenFiles = [&](const tx::FileDialogRequest& r) {
    seen = r;
    return tx::FileDialogResult{true, {a.string(), (env.Root() / "gone.txt").string()}, 1};
  };
  EXPECT_EQ(tx::OpenScoreFilesForPosting(env.Svc, setup, list), tx::OperationResult::ResultSucceeded);
  EXPECT_EQ(seen.Title, "Open Score Files For Posting");
  EXPECT_EQ(seen.Filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
  EXPECT_TRUE(seen.MultiSelect);
  // Both chosen files are kept, even the one that does not exist; the readable one is loaded and
  // selected.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Event, "a");
  EXPECT_TRUE(list[0]->IsSelected());
  env.Ui.OnAskOpenFiles = nullptr;
  // With no handler, the dialog counts as canceled.
  EXPECT_EQ(tx::OpenScoreFilesForPosting(env.Svc, setup, list), tx::OperationResult::ResultCanceled);
}

TEST_F(Discovery, FourHourRuleAndAnswers) {
  CScoreFile r;
  r.Path = "/scores/a.txt";
  const int64_t now = 1500000000;
  r.Modified = now - tx::FourHours;
  bool ask = true;
  int asked = 0;
  env.Ui.OnAskPostAnyway = [&](const std::string& m) {
    ++asked;
    EXPECT_THAT(m, HasSubstr("A score file is more than four hours old.\r\n\r\n/scores/a.txt: Last modified: "));
    EXPECT_THAT(m, HasSubstr("\r\n\r\nPost this file anyway?"));
    return PostAnywayAnswer::No;
  };
  // A file exactly four hours old is not asked about; one second more triggers the question.
  EXPECT_EQ(tx::AskPostAnyway(env.Svc, r, "", ask, now), PostAnyway::Post);  // 4 h 0 s: not old
  EXPECT_EQ(asked, 0);
  r.Modified = now - tx::FourHours - 1;
  EXPECT_EQ(tx::AskPostAnyway(env.Svc, r, "", ask, now), PostAnyway::Skip);
  EXPECT_EQ(asked, 1);
  EXPECT_THAT(env.LogLines(), Contains("Press=[No]"));
}

TEST_F(Discovery, YesToAllStopsTheQuestionsForTheRun) {
  CScoreFile r;
  bool ask = true;
  // Yes posts, Cancel cancels, and an unknown answer skips and is logged by its number. Yes to All
  // posts and clears ask.
  struct {
    PostAnywayAnswer answer;
    PostAnyway result;
    const char* logged;
  } cases[] = {{PostAnywayAnswer::Yes, PostAnyway::Post, "Press=[Yes]"},
               {PostAnywayAnswer::Cancel, PostAnyway::Cancel, "Press=[Cancel]"},
               {PostAnywayAnswer(99), PostAnyway::Skip, "Press=[99]"},
               {PostAnywayAnswer::YesToAll, PostAnyway::Post, "Press=[Yes to All]"}};
  for (auto& c : cases) {
    env.Ui.OnAskPostAnyway = [&](const std::string&) { return c.answer; };
    EXPECT_EQ(tx::AskPostAnyway(env.Svc, r, "Posted before.", ask, 1), c.result);
    EXPECT_THAT(env.LogLines(), Contains(c.logged));
  }
  EXPECT_FALSE(ask);
  env.Ui.OnAskPostAnyway = [](const std::string&) -> PostAnywayAnswer {
    ADD_FAILURE();
    return PostAnywayAnswer::No;
  };
  // With ask false, the file is posted without calling the handler.
  EXPECT_EQ(tx::AskPostAnyway(env.Svc, r, "Posted before.", ask, 1), PostAnyway::Post);
}

TEST_F(Discovery, DigestLines) {
  fs::path t = Score("a.txt", "EVENT>a\r\n", 1);
  fs::path g = Score("140105.aca", "EVENT>a\r\n", 1);
  CScoreFile posted;
  posted.Hash = tx::CSha256::Digest("EVENT>a");
  posted.WebPageName = "2014\\01\\x.htm";
  posted.Posted = 1;
  history.Add(posted);
  bool ok = true;
  // ok ends false because one of the three paths does not exist.
  auto lines = tx::Digest(env.Svc, {t.string(), g.string(), (env.Root() / "none.txt").string()}, history, &ok);
  ASSERT_EQ(lines.size(), 3u);
  // The format is the hex digest, two blanks and the path; a posted file adds when it was posted
  // and the page name.
  EXPECT_THAT(lines[0],
              ::testing::StartsWith(tx::CSha256::Digest("EVENT>a").ToHex() + "  " + t.string() + "  posted "));
  EXPECT_THAT(lines[0], HasSubstr("as 2014\\01\\x.htm"));
  // A game file is hashed over its raw bytes, CR LF included, so it misses the history and gets no
  // posted suffix.
  EXPECT_EQ(lines[1], tx::CSha256::Digest("EVENT>a\r\n").ToHex() + "  " + g.string());
  EXPECT_THAT(lines[2], HasSubstr("none.txt: "));
  EXPECT_FALSE(ok);
}

}  // namespace
