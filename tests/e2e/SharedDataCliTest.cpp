// Several copies of the program on one computer, damaged data files and stop signals, end to
// end: no copy loses another's records, a damaged history is never taken for a good one, and a
// terminated run ends by the program's exit step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "ClubSite.h"
#include "documents/AppData.h"
#include "platform/CivilTime.h"
#include "platform/LocalTime.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

namespace {

fs::path DataFolder(ClubSite& site) { return site.Env().Root() / "common" / "Kestrova" / "Tabulonix"; }

// Files of the data folder and the temporary folder that a finished run must not leave.
std::vector<std::string> Leftovers(ClubSite& site) {
  std::vector<std::string> names;
  for (const fs::path& folder : {DataFolder(site), fs::path(std::getenv("TMPDIR"))}) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".tmp") || name.rfind("TB", 0) == 0) names.push_back(name);
    }
  }
  return names;
}

// A second score file folder with games of other days, and a setup document for it (the same
// website): a second scorer's copy of the program.
struct SecondClub {
  fs::path Games, Setup;
  std::vector<std::string> Pages;
};

SecondClub MakeSecondFolder(ClubSite& site, const std::string& first, const std::string& last) {
  SecondClub club{site.Env().Dir("games2"), site.Env().Root() / "club2.tsu", {}};
  for (const fs::path& f : site.AddGames(first, last)) {
    fs::rename(f, club.Games / f.filename());
    const fs::path pbn = fs::path(f).replace_extension(".pbn");
    if (fs::exists(pbn)) fs::rename(pbn, club.Games / pbn.filename());
  }
  fs::copy_file(site.SetupFile(), club.Setup);
  CliResult r = RunCli({"--setup", club.Setup.string(), "setup", "set", "ScoreFileDirectory=" + club.Games.string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  return club;
}

}  // namespace

// Two posting runs on two score folders that share one data folder, started together, again
// and again: every record of both runs is in the history every time.
TEST(SharedData, TwoPostsStartedTogetherKeepEveryRecord) {
  ClubSite site;
  site.AddGames("2026-11-30", "2026-12-01");
  SecondClub second = MakeSecondFolder(site, "2026-11-20", "2026-11-21");
  const int trials = 20;
  size_t expected = 0;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    fs::remove(DataFolder(site) / "ProgramData.bin");
    fs::remove(DataFolder(site) / "ProgramData.bak");
    auto one = site.Start({"post"});
    auto two = site.Start({"--setup", second.Setup.string(), "post"}, {.WorkDir = second.Games});
    CliResult a = one->Wait(), b = two->Wait();
    ASSERT_EQ(a.Status, 0) << a.Err;
    ASSERT_EQ(b.Status, 0) << b.Err;
    std::vector<std::string> pages = site.HistoryPages();
    if (trial == 0) expected = pages.size();
    ASSERT_EQ(pages.size(), 4u) << testing::PrintToString(pages);
    EXPECT_EQ(pages.size(), expected);
  }
  // The next plain post of either finds nothing new.
  CliResult again = site.Run({"post"});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_THAT(again.Err, HasSubstr("There are no new score files"));
  EXPECT_THAT(Leftovers(site), IsEmpty());
}

// Declaring files posted by hand and changing the setup document while a post runs: the post's
// records and index entries, the files added by hand and the setup change are all kept.
TEST(SharedData, HistoryAddAndSetupChangeDuringAPost) {
  ClubSite site({.ftpDelayMs = 40});
  site.AddGames("2026-11-30", "2026-12-02");
  SecondClub second = MakeSecondFolder(site, "2026-11-20", "2026-11-21");
  auto post = site.Start({"post"}, {.Timeout = std::chrono::seconds(120)});
  // Once the post is under way.
  for (int i = 0; i < 600 && site.FtpCommands().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CliResult added = RunCli({"--setup", second.Setup.string(), "history", "add", "--all"}, {.WorkDir = second.Games});
  EXPECT_EQ(added.Status, 0) << added.Err;
  CliResult set = site.Run({"setup", "set", "FtpDirectory=/", "DaysToIndex=3000"});
  EXPECT_EQ(set.Status, 0) << set.Err;
  CliResult r = post->Wait();
  ASSERT_EQ(r.Status, 0) << r.Err;

  const tx::CColScoreFile history = site.History();
  int byHand = 0;
  for (const tx::CScoreFile& rec : history.RecordList()) byHand += rec.IsAddedByHand() ? 1 : 0;
  EXPECT_EQ(history.GetCount(), 5u);
  EXPECT_EQ(byHand, 2);
  CliResult show = site.Run({"setup", "show"});
  EXPECT_THAT(show.Out, HasSubstr("3000"));
  // The index the post published lists its three pages, so its entries were not dropped.
  CliResult index = site.Run({"create-index"});
  EXPECT_EQ(index.Status, 0) << index.Err;
  for (const std::string& page : site.HistoryPages()) {
    if (page.empty()) continue;
    EXPECT_THAT(site.ReadWebFile("index.htm") + site.LogText(), HasSubstr(page.substr(0, 8)));
  }
}

// A zero-filled, a cut and a junk-extended history: reported, set aside, the last good copy
// restored (the answer without a terminal is Yes), and nothing posted again.
TEST(SharedData, DamagedHistoryIsNeverTakenForAGoodOne) {
  ClubSite site;
  site.AddGames("2026-11-30", "2026-12-01");
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  site.AddGames("2026-12-02", "2026-12-02");
  ASSERT_EQ(site.Run({"post"}).Status, 0);  // the second save keeps the first as the good copy
  const fs::path bin = DataFolder(site) / "ProgramData.bin";
  const std::string whole = TestEnv::ReadFile(bin);
  ASSERT_TRUE(fs::exists(DataFolder(site) / "ProgramData.bak"));
  const std::string day = tx::FormatLocalTime(tx::CivilNow(), "%Y-%m-%d");
  struct Case {
    const char* Name;
    std::string Bytes;
  };
  for (const Case& c : {Case{"zero-filled", std::string(whole.size(), '\0')},
                        Case{"cut", whole.substr(0, whole.size() / 2)}, Case{"junk appended", whole + "garbage"}}) {
    SCOPED_TRACE(c.Name);
    for (auto& e : fs::directory_iterator(DataFolder(site)))
      if (e.path().filename().string().rfind("ProgramData-Damaged", 0) == 0) fs::remove(e.path());
    site.Env().WriteFile("common/Kestrova/Tabulonix/ProgramData.bin", c.Bytes);
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("is damaged"));
    EXPECT_THAT(r.Err, HasSubstr("(answered Yes)"));
    // The restored copy knows every file: nothing is posted again.
    EXPECT_THAT(r.Err, HasSubstr("There are no new score files"));
    EXPECT_EQ(TestEnv::ReadFile(DataFolder(site) / ("ProgramData-Damaged-" + day + ".bin")), c.Bytes);
    EXPECT_EQ(site.History().GetCount(), 3u);
    EXPECT_EQ(TestEnv::ReadFile(bin).size(), whole.size());
  }
}

// A termination request or a hang-up in the middle of a posting run: the run stops as after
// Ctrl-C, the file finished before is on record, no temporary file is left and the logfile is
// cut to its size.
TEST(SharedData, TerminationAndHangUpEndThroughTheExitStep) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGHUP");
    ClubSite site({.ftpDelayMs = 60});
    site.Env().Profile.WriteInt("Settings", "MaxLogSize", 2);
    // A logfile above the limit, so that the trim at exit shows.
    site.Env().WriteFile("common/Kestrova/Tabulonix/TabulonixLogfile.txt", std::string(4000, 'x') + "\n");
    site.AddGames("2026-11-29", "2026-12-02");
    auto cli = site.Start({"post"}, {.Timeout = std::chrono::seconds(120)});
    // Signal once the first file is on record.
    for (int i = 0; i < 1200 && site.History().GetCount() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(site.History().GetCount(), 1u) << cli->ErrSoFar();
    cli->Signal(sig);
    CliResult r = cli->Wait();
    EXPECT_EQ(r.Status, 128 + sig) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Post Games canceled: "));
    EXPECT_GE(site.History().GetCount(), 1u);
    EXPECT_LT(site.History().GetCount(), 4u);
    for (const std::string& page : site.HistoryPages())
      EXPECT_THAT(site.ResultFiles(), Contains(page)) << "recorded but not on the server";
    EXPECT_THAT(Leftovers(site), IsEmpty());
    EXPECT_LT(site.LogText().size(), 2048u);
    EXPECT_THAT(site.LogText(), HasSubstr("User Canceled"));
  }
}

// Every command's failures exit non-zero and its successes zero.
TEST(SharedData, ExitStatusTellsTheTruth) {
  ClubSite site;
  site.AddGames("2026-12-01", "2026-12-01");
  const std::string setup = site.SetupFile().string();
  const fs::path other = site.Env().Root() / "other.tsu";
  fs::copy_file(site.SetupFile(), other);
  site.Env().WriteFile("notasetup.tsu", "this is not a setup document");
  site.Env().WriteFile("readonly-tmp/.keep", "");
  struct Row {
    const char* What;
    std::vector<std::string> Args;
    std::vector<std::pair<std::string, std::string>> Env;
    int Status;
    const char* Says;
  };
  auto with = [&](const std::string& field) {
    CliResult r = RunCli({"--setup", other.string(), "setup", "set", field});
    EXPECT_EQ(r.Status, 0) << r.Err;
    return std::vector<std::string>{"--setup", other.string()};
  };
  auto args = [](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::string missingTsu = (site.Env().Root() / "mistyped.tsu").string();
  const std::vector<Row> rows = {
      {"post with nothing new to post... first a real post", {"--setup", setup, "post"}, {}, 0, "Post Games succeeded"},
      {"post with nothing new", {"--setup", setup, "post"}, {}, 0, "There are no new score files"},
      {"post FILE that does not exist", {"--setup", setup, "post", "nosuch.txt"}, {}, 1, "nosuch.txt"},
      {"a setup document that does not exist", {"--setup", missingTsu, "post"}, {}, 1, "mistyped.tsu does not exist"},
      {"a file that is no setup document",
       {"--setup", (site.Env().Root() / "notasetup.tsu").string(), "post"},
       {},
       1,
       "Unexpected file format"},
      {"history add --all with nothing new",
       {"--setup", setup, "history", "add", "--all"},
       {},
       1,
       "There are no new score files"},
      {"history", {"--setup", setup, "history"}, {}, 0, "1 record"},
      {"digest of a missing file", {"--setup", setup, "digest", "nosuch.txt"}, {}, 1, "nosuch.txt"},
      {"no Dealwright anywhere",
       {"--setup", setup, "post"},
       {{"TABULONIX_DEALWRIGHT", ""}, {"PATH", "/nonexistent"}},
       1,
       "looked for the program \"dealwright\" in the folders of PATH (/nonexistent)"},
      {"Dealwright named by TABULONIX_DEALWRIGHT is not there",
       {"--setup", setup, "post"},
       {{"TABULONIX_DEALWRIGHT", "/nonexistent/dealwright"}},
       1,
       "where TABULONIX_DEALWRIGHT points"},
      {"a temporary folder that cannot be written",
       {"--setup", setup, "post"},
       {{"TMPDIR", "/nonexistent/tmp"}},
       1,
       "The temporary folder /nonexistent/tmp cannot be written"},
      {"unknown command", {"--setup", setup, "frobnicate"}, {}, 64, "unknown command"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    CliResult r = RunCli(row.Args, {.WorkDir = site.Games(), .Env = row.Env});
    EXPECT_EQ(r.Status, row.Status) << r.Err;
    EXPECT_THAT(r.Err + r.Out, HasSubstr(row.Says));
  }
  // Setup required, in each of its forms, is a failure.
  struct SetupRow {
    const char* Field;
    std::vector<std::string> Command;
    const char* Says;
  };
  for (const SetupRow& row : std::vector<SetupRow>{
           {"ScoreFileDirectory=", {"post"}, "Setup required: Computer: Score File Directory"},
           {"WebsiteUrl=", {"post"}, "Setup required: Website URL"},
           {"FtpUser=", {"post"}, "Setup required: FTP"},
           {"IndexFilename=", {"publish-index"}, "Setup required: Website: Index Filename"},
           {"IndexFilename=", {"create-index"}, "Setup required: Website: Index Filename"},
       }) {
    SCOPED_TRACE(row.Field);
    fs::remove(other);
    fs::copy_file(site.SetupFile(), other);
    CliResult r = RunCli(args(with(row.Field), row.Command), {.WorkDir = site.Games()});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr(row.Says));
    EXPECT_THAT(r.Err, Not(HasSubstr("Access is denied")));
  }
}
