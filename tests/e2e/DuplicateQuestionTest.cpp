// The upload history end to end: what was posted is not found again, and posting it again is
// a question, whose "Yes to All" holds for the rest of the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

long CountLines(const std::vector<std::string>& lines, const std::string& part) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
}

}  // namespace

TEST(DuplicateQuestion, PostedFilesAreNotFoundAgain) {
  ClubSite site;
  site.AddGames("2026-11-30", "2026-12-02");
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  site.Ftp().ClearLog();
  CliResult again = site.Run({"post"});
  EXPECT_EQ(again.Status, 0) << again.Err;
  EXPECT_THAT(again.Err, HasSubstr("There are no new score files"));
  EXPECT_TRUE(site.FtpCommands().empty());
  // A new session after them is the only one found.
  site.AddGames("2026-12-03", "2026-12-03");
  CliResult next = site.Run({"post"});
  EXPECT_EQ(next.Status, 0) << next.Err;
  EXPECT_THAT(next.Err, HasSubstr("Post Games succeeded: 1 score file."));
  EXPECT_EQ(site.History().GetCount(), 4u);
}

// Repost lists the posted files unchecked; checked by hand, each one posted before is a
// question. The answers come from the terminal here (--interactive), as a scorer gives them.
TEST(DuplicateQuestion, RepostAsksAndYesToAllHoldsForTheRun) {
  struct Case {
    const char* name;
    std::string answers;  // after "all" and "ok" in the confirm list
    int status;
    long questions;
    long posted;
  } cases[] = {
      // A file the scorer said No to is skipped, not failed.
      {"no to each", "no\nno\nno\n", 0, 3, 0},
      {"yes to the first, no to the rest", "yes\nno\nno\n", 0, 3, 1},
      {"yes to all at the first", "a\n", 0, 1, 3},
      {"cancel at the second", "yes\ncancel\n", 2, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClubSite site;
    site.AddGames("2026-11-30", "2026-12-02");
    ASSERT_EQ(site.Run({"post"}).Status, 0);
    site.Ftp().ClearLog();

    CliResult r = site.Run({"--interactive", "repost"}, {.Stdin = "all\nok\n" + c.answers});
    EXPECT_EQ(r.Status, c.status) << r.Err;
    const std::vector<std::string> log = site.LogLines();
    EXPECT_EQ(CountLines(log, "posted previously to a web page"), c.questions) << r.Err;
    const std::vector<std::string> commands = site.FtpCommands();
    const long pages = std::count_if(commands.begin(), commands.end(), [](const std::string& s) {
      return s == "STOR 20261130ena.htm.tabulonix-part" || s == "STOR 20261201enlma.htm.tabulonix-part" ||
             s == "STOR 20261202a750a.htm.tabulonix-part";
    });
    EXPECT_EQ(pages, c.posted) << r.Err;
    EXPECT_EQ(site.History().GetCount(), 3u);
    if (c.status == 2) {
      // A cancel ends the run with what was and was not posted, and no index work.
      EXPECT_THAT(r.Err, HasSubstr("Post Games canceled: "));
      EXPECT_THAT(r.Err, Not(HasSubstr("Indexing")));
    }
  }
}
