// Text and names that someone else controls, end to end: score file headers with markup,
// score file names with quotes and backslashes, and a server whose listing names files outside
// the results folder. Nothing of it may become markup, arguments or paths of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "ClubSite.h"
#include "PageElements.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::set<std::string> Elements(const std::vector<std::string>& parsed) {
  std::set<std::string> out;
  for (const std::string& l : parsed)
    if (l.rfind("T ", 0) != 0) out.insert(l);
  return out;
}

std::string Text(const std::vector<std::string>& parsed) { return parsed.empty() ? "" : parsed.back(); }

// Every file below a folder, relative, sorted.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    out.insert(fs::relative(it->path(), root).string());
  return out;
}

// A results page as the converter writes it: the identification as header keys.
std::string ResultsPage(const std::string& event, const std::string& date) {
  return "<html>\r\n<body>\r\n<pre>\r\nEVENT&gt;" + event + "|SESSION&gt;Monday Evening|SECTION&gt;A|DATE&gt;" + date +
         "|MP LIMITS&gt;none\r\n</pre>\r\n</body>\r\n</html>\r\n";
}

}  // namespace

TEST(HostileInput, HeaderTextIsShownLiterallyOnEveryPage) {
  ClubSite site({.setup = {"MultiPageIndex=1", "RebuildIndexAfterPosting=0"}});
  // Two sessions more than a week ago: the main page lists the newest, the month page both.
  auto games = site.AddGames("2026-12-01", "2026-12-02");
  ASSERT_EQ(games.size(), 2u);
  const std::string event = "<script>alert(1)</script> \"Pairs\" & 'Co'";
  const std::string session = "Tuesday Evening \"<b onclick=x>\" & '";
  for (const fs::path& game : games) {
    std::string text = TestEnv::ReadFile(game);
    // The header keys up to the date: event, session and section.
    ASSERT_EQ(text.rfind("EVENT>", 0), 0u);
    size_t date = text.find("|DATE>");
    ASSERT_NE(date, std::string::npos);
    WriteFile(game, "EVENT>" + event + "|SESSION>" + session + "|SECTION>A<i>'\"&" + text.substr(date));
  }
  ClubSite::Touch(games[0], 120);
  ClubSite::Touch(games[1], 60);

  CliResult r = site.Run({"post"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::vector<fs::path> indexPages;
  for (const std::string& f : site.SiteFiles())
    if (f.rfind("index", 0) == 0 && f != "index-template.htm") indexPages.push_back(site.Site() / f);
  ASSERT_EQ(indexPages.size(), 3u) << "main, month and by-month pages";

  const std::set<std::string> templ = Elements(PageElements({site.Site() / "index-template.htm"}));
  // The table the program writes: rows, cells, links (with a type for hand records), small, em.
  std::set<std::string> allowed = templ;
  allowed.insert({"E tbody", "E tr", "E td", "E a", "A a href", "A a type", "E small", "E em"});
  for (const fs::path& page : indexPages) {
    std::vector<std::string> parsed = PageElements({page});
    for (const std::string& e : Elements(parsed)) EXPECT_TRUE(allowed.count(e)) << page << ": " << e;
  }
  // The main page and the month page show the texts as they stand.
  for (const fs::path& page : {indexPages[0], indexPages[1]}) {
    const std::string shown = Text(PageElements({page}));
    if (shown.find("alert") == std::string::npos) continue;  // the by-month page lists no results
    // The session shows as the day read from it.
    EXPECT_THAT(shown, HasSubstr("WednesdayA" + event)) << page;
  }
  // The results pages: the converter's body inside the club's template.
  std::vector<std::string> results;
  for (const std::string& f : site.ResultFiles())
    if (f.size() > 4 && f.substr(f.size() - 4) == ".htm") results.push_back(f);
  ASSERT_EQ(results.size(), 2u);
  for (const std::string& name : results) {
    const fs::path page = site.Site() / site.ResultsDir() / name;
    for (const std::string& e : Elements(PageElements({page}))) {
      EXPECT_NE(e, "E script") << page;
      EXPECT_THAT(e, Not(HasSubstr("onclick"))) << page;
    }
  }
}

TEST(HostileInput, ScoreFileNamesReachTheConverterExactly) {
  ClubSite site({.setup = {"RebuildIndexAfterPosting=0", "LinkPdfHandRecords=0", "AutoFillHandRecords=0"}});
  auto games = site.AddGames("2026-11-30", "2026-12-03", {"--two-sections", "0", "--no-hand-records"});
  ASSERT_EQ(games.size(), 4u);
  const std::vector<std::string> names = {"say \"hi\".txt", "back\\\"slash.txt", "-dash and  blanks.txt",
                                          "x\" -html \"evil.htm\" \"y.txt"};
  std::vector<fs::path> renamed;
  for (size_t i = 0; i < games.size(); ++i) {
    fs::path to = games[i].parent_path() / names[i];
    fs::rename(games[i], to);
    ClubSite::Touch(to, int(60 * (games.size() - i)));
    renamed.push_back(to);
  }
  const std::set<std::string> gamesBefore = FilesBelow(site.Games());

  CliResult r = site.Run({"post"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games succeeded: 4 score files"));
  // Each converted page went up (not the plain text fallback), and nothing else appeared.
  std::vector<std::string> pages = site.ResultFiles();
  EXPECT_EQ(pages.size(), 4u) << ::testing::PrintToString(pages);
  for (const std::string& p : pages)
    EXPECT_THAT(site.ReadSiteFile(site.ResultsDir() + "/" + p), Not(HasSubstr("<pre>\r\nEVENT>")));
  EXPECT_EQ(FilesBelow(site.Games()), gamesBefore);
  EXPECT_FALSE(fs::exists(site.Games() / "evil.htm"));
  EXPECT_FALSE(fs::exists(site.Env().Root() / "evil.htm"));
  // The logfile shows each name quoted so the splitting rules give it back.
  const std::string log = site.LogText();
  EXPECT_THAT(log, HasSubstr("say \\\"hi\\\".txt\" /html"));
  EXPECT_THAT(log, HasSubstr("back\\\\\\\"slash.txt\" /html"));
  EXPECT_THAT(log, HasSubstr("x\\\" -html \\\"evil.htm\\\" \\\"y.txt\" /html"));
}

TEST(HostileInput, ListingNamesOutsideTheFolderAreNeitherReadNorLinkedNorDeleted) {
  ClubSite site(
      {.faults = {.extraListing = {"../x.htm", "/etc/passwd", "a/b.htm", "..", "../", "../../",
                                   "it's \"q\".htm\"><script>", "bell\a.htm", "tab\tname.htm", "a\\..\\..\\x.htm"}},
       .setup = {"MultiPageIndex=0", "RebuildIndexAfterPosting=1"}});
  // A real page above the results folder, which "../x.htm" would reach, and real pages with a
  // quote and a leading blank in their names inside it.
  WriteFile(site.Site() / "x.htm", ResultsPage("Outside Pairs", "Nov 2, 2026"));
  const fs::path results = site.Site() / site.ResultsDir();
  WriteFile(results / "it's \"q\".htm", ResultsPage("Quoted Pairs", "Nov 3, 2026"));
  WriteFile(results / " lead.htm", ResultsPage("Leading Blank Pairs", "Nov 4, 2026"));
  const std::set<std::string> siteBefore = FilesBelow(site.Site());

  CliResult indexed = site.Run({"index-website"});
  ASSERT_EQ(indexed.Status, 0) << indexed.Err;
  EXPECT_THAT(indexed.Err, HasSubstr("Index Website complete: 2 file(s)"));
  for (const std::string& c : site.FtpCommands()) {
    EXPECT_THAT(c, Not(HasSubstr(".."))) << c;
    EXPECT_THAT(c, Not(HasSubstr("passwd"))) << c;
    EXPECT_THAT(c, Not(HasSubstr("a/b"))) << c;
  }
  EXPECT_THAT(site.FtpCommands(), IsSupersetOf({"RETR it's \"q\".htm", "RETR  lead.htm"}));
  EXPECT_THAT(site.LogLines(),
              IsSupersetOf({"Listing entry skipped=[../x.htm] in []: not a single name (holds a slash)",
                            "Listing entry skipped=[/etc/passwd] in []: not a single name (holds a slash)",
                            "Listing entry skipped=[bell\\x07.htm] in []: holds a control character"}));

  // A posting rebuilds the index from the listing again and publishes it; the old pages it
  // replaces are inside the folder only.
  auto games = site.AddGames("2026-12-01", "2026-12-01");
  CliResult posted = site.Run({"post"});
  ASSERT_EQ(posted.Status, 0) << posted.Err;
  CliResult again = site.Run({"--post-anyway=yes", "post", games[0].string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  for (const std::string& c : site.FtpCommands()) {
    if (c.rfind("DELE ", 0) == 0) {
      EXPECT_THAT(c, Not(HasSubstr(".."))) << c;
    }
    EXPECT_THAT(c, Not(HasSubstr("passwd"))) << c;
  }
  const std::set<std::string> siteAfter = FilesBelow(site.Site());
  for (const std::string& f : siteBefore) EXPECT_TRUE(siteAfter.count(f)) << f << " went";
  const std::string index = site.ReadSiteFile("index.htm");
  EXPECT_THAT(index, HasSubstr("results/it%27s%20%22q%22.htm\">Quoted Pairs</a>"));
  EXPECT_THAT(index, HasSubstr("results/%20lead.htm\">Leading Blank Pairs</a>"));
  EXPECT_THAT(index, Not(HasSubstr("Outside Pairs")));
  EXPECT_THAT(index, Not(HasSubstr("<script>")));
}
