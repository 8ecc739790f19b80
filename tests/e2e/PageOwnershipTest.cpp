// A page holds one score file's results: another file that would get the same page name is
// asked about (No without a terminal, --replace-pages says Yes). What the scorer types at the
// Identify question stays with the record. Any text, in any script, can go on a page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

// Two sections of one session whose files name no section: both would be one page.
TEST(PageOwnership, TwoFilesForOnePageAskBeforeReplacing) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "--replace-pages" : "no terminal: No");
    ClubSite site;
    auto games = site.AddGames("2026-12-01", "2026-12-01", {"--two-sections", "1"});
    std::vector<std::filesystem::path> scores;
    for (const auto& g : games)
      if (g.extension() == ".txt") scores.push_back(g);
    ASSERT_EQ(scores.size(), 2u);
    for (const auto& f : scores) {
      std::string text = std::regex_replace(Read(f), std::regex("\\|SECTION>[A-Z]"), "");
      Write(f, text);
    }
    ClubSite::Touch(scores[0], 120);
    ClubSite::Touch(scores[1], 60);  // newest: posted first
    std::vector<std::string> args{"post"};
    if (replace) args.insert(args.begin(), "--replace-pages");
    CliResult r = site.Run(args);
    EXPECT_THAT(r.Err, HasSubstr("already holds the results of another score file."));
    EXPECT_THAT(r.Err, HasSubstr("Other score file: " + scores[1].string()));
    EXPECT_THAT(r.Err, HasSubstr("This score file: " + scores[0].string()));
    // No section code: the name ends at the limits.
    const std::string page = site.ReadSiteFile(site.ResultsDir() + "/20261201enlm.htm");
    if (replace) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_THAT(r.Err, HasSubstr("(answered Yes)"));
      // One record per page: the page is now the second file's.
      ASSERT_EQ(site.History().GetCount(), 1u);
      EXPECT_EQ(site.History().GetAt(0).Path, scores[0].string());
    } else {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_THAT(r.Err, HasSubstr("(answered No)"));
      EXPECT_THAT(r.Err, HasSubstr("Post Games: 1 out of 2 score files succeeded (0 failed, 1 skipped)"));
      ASSERT_EQ(site.History().GetCount(), 1u);
      EXPECT_EQ(site.History().GetAt(0).Path, scores[1].string());
    }
    EXPECT_FALSE(page.empty()) << ::testing::PrintToString(site.ResultFiles());
  }
}

// A file identified by hand keeps what was typed: after a restart the index lists it with the
// typed date, and a repost goes to the typed year and month.
TEST(PageOwnership, IdentifiedByHandKeepsTheTypedDate) {
  ClubSite site({.uploadToSubdirectories = true});
  auto games = site.AddGames("2026-12-01", "2026-12-01", {"--header", "session"});
  std::filesystem::path score;
  for (const auto& g : games)
    if (g.extension() == ".txt") score = g;
  // Event, date, session time, limit, section; then OK.
  CliResult r = site.Run({"--interactive", "post"}, {.Stdin = "ok\n\n2026-11-15\n\nnlm\n\nok\n"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Session date (YYYY-MM-DD) [2026-12-01]"));
  const std::string page = "2026/11/20261115enlma.htm";
  EXPECT_THAT(site.ResultFiles(), Contains(page));
  ASSERT_EQ(site.History().GetCount(), 1u);
  EXPECT_EQ(site.History().GetAt(0).DateText, "November 15, 2026");

  // A later run (a restart) makes the index with the typed date and reposts to its month.
  CliResult index = site.Run({"create-index"});
  ASSERT_EQ(index.Status, 0) << index.Err;
  CliResult again = site.Run({"--post-anyway=yes", "post", score.string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_THAT(site.ResultFiles(), Contains(page));
  EXPECT_THAT(site.ResultFiles(), Not(Contains(HasSubstr("1970"))));
  EXPECT_THAT(site.ReadWebFile("index.htm"), HasSubstr("20261115enlma.htm"));
}

// A file without any header: the question's date starts at the date its name gives.
TEST(PageOwnership, HeaderlessFileStartsAtTheDateOfItsName) {
  ClubSite site;
  auto games = site.AddGames("2026-12-01", "2026-12-01", {"--header", "session"});
  for (const auto& g : games) {
    if (g.extension() != ".txt") continue;
    std::string text = Read(g);
    Write(g, text.substr(text.find('\n') + 1));
    ClubSite::Touch(g, 60);
  }
  CliResult r = site.Run({"--interactive", "post"}, {.Stdin = "ok\nPairs\n\nEvening\n750\n\nok\n"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Session date (YYYY-MM-DD) [2026-12-01]"));
  EXPECT_THAT(site.ResultFiles(), Contains("20261201e750.htm"));
}

// Characters beyond one byte (Polish, the euro, Chinese) in an event title: the page and the
// index are written, with the characters as references a browser shows as typed.
TEST(PageOwnership, TitlesBeyondLatin1) {
  ClubSite site;
  auto games = site.AddGames("2026-12-01", "2026-12-01");
  for (const auto& g : games) {
    if (g.extension() != ".txt") continue;
    std::string text = Read(g);
    text = std::regex_replace(text, std::regex("EVENT>[^|]*"), "EVENT>\xC5\x81ukasz Cup \xE2\x82\xAC 5 \xE4\xB8\xAD");
    Write(g, text);
    ClubSite::Touch(g, 60);
  }
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Indexing succeeded."));
  EXPECT_THAT(site.ReadWebFile("index.htm"), HasSubstr("&#321;ukasz Cup &#8364; 5 &#20013;"));
  CliResult again = site.Run({"create-index"});
  EXPECT_EQ(again.Status, 0) << again.Err;
}
