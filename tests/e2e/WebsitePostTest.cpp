// Post Games in website mode end to end: tabulonix-cli against a real FTP and web server,
// checked by what reached the server, the logfile and the upload history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

namespace {

// One session a day: Monday evening (no limits), Tuesday evening NLM, Wednesday afternoon.
constexpr const char* kFirst = "2026-11-30";
constexpr const char* kLast = "2026-12-02";
const std::vector<std::string> kPages{"20261130ena.htm", "20261201enlma.htm", "20261202a750a.htm"};

std::string Base(const std::string& page) { return page.substr(0, page.rfind('.')); }

// Position of the first command equal to text, or -1.
long IndexOf(const std::vector<std::string>& commands, const std::string& text) {
  auto it = std::find(commands.begin(), commands.end(), text);
  return it == commands.end() ? -1 : long(it - commands.begin());
}

}  // namespace

TEST(WebsitePost, ThreeFilesWithAndWithoutSubdirectories) {
  struct Case {
    const char* name;
    bool subdirectories;
    FtpKind ftp;
  } cases[] = {
      {"without subdirectories", false, FtpKind::Pyftpdlib},
      {"with subdirectories", true, FtpKind::Pyftpdlib},
      {"with subdirectories on vsftpd", true, FtpKind::Vsftpd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ftp == FtpKind::Vsftpd && !VsftpdServer::Unavailable().empty()) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << VsftpdServer::Unavailable() << "\n";
      continue;
    }
    ClubSite site({.ftp = c.ftp, .uploadToSubdirectories = c.subdirectories});
    // A layout with the style sheet beside the page gives each page a companion folder.
    site.SetSetup({"HtmlLayout=" + site.Env().WriteFile("html.layout", "[Stylesheet \"external\"]\r\n").string()});
    site.AddGames(kFirst, kLast);
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Post Games succeeded: 3 score files. Indexing succeeded."));

    const std::vector<std::string> folders{c.subdirectories ? "2026/11/" : "", c.subdirectories ? "2026/12/" : "",
                                           c.subdirectories ? "2026/12/" : ""};
    std::vector<std::string> expected;
    for (size_t i = 0; i < kPages.size(); ++i) {
      const std::string base = folders[i] + Base(kPages[i]);
      expected.insert(expected.end(), {base + ".htm", base + ".pdf", base + ".pbn"});
    }
    const std::vector<std::string> files = site.ResultFiles();
    EXPECT_THAT(files, IsSupersetOf(expected));
    // The converter's companion folder goes up beside each page.
    for (size_t i = 0; i < kPages.size(); ++i) {
      const std::string companion = folders[i] + Base(kPages[i]) + "_files/";
      EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& f) {
        return f.rfind(companion, 0) == 0;
      })) << companion;
    }

    const std::string index = site.ReadWebFile("index.htm");
    for (size_t i = 0; i < kPages.size(); ++i) EXPECT_THAT(index, HasSubstr(folders[i] + kPages[i]));

    std::vector<std::string> stored;
    for (std::string page : site.HistoryPages()) {
      std::replace(page.begin(), page.end(), '\\', '/');
      stored.push_back(page);
    }
    EXPECT_THAT(stored, UnorderedElementsAre(folders[0] + kPages[0], folders[1] + kPages[1], folders[2] + kPages[2]));
    const auto log = site.LogLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("Uploaded results web page=[") != l.npos; }),
              3);
  }
}

TEST(WebsitePost, SecondOfThreeRefusedByTheServer) {
  ClubSite site({.faults = {.refuse = {"STOR " + kPages[1] + "*"}}});
  site.AddGames(kFirst, kLast);
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games: 2 out of 3 score files succeeded (1 failed). Indexing succeeded."));
  EXPECT_THAT(site.LogLines(),
              IsSupersetOf({HasSubstr("Posting complete (1 of 3)"), HasSubstr("Posting complete (2 of 3)")}));
  EXPECT_THAT(site.LogLines(), Not(Contains(HasSubstr("Posting complete (3 of 3)"))));
  EXPECT_THAT(site.HistoryPages(), UnorderedElementsAre(kPages[0], kPages[2]));
  EXPECT_THAT(site.ResultFiles(), Not(Contains(kPages[1])));
  EXPECT_THAT(site.ReadWebFile("index.htm"), Not(HasSubstr(kPages[1])));
}

// A later posting of the same page takes the place of the earlier one's files on the server:
// the new PDF is renamed over the old one once it has arrived (never deleted first), and a page
// that moved (here into year and month folders) leaves no copy at its old place.
TEST(WebsitePost, RepostReplacesTheEarlierPostingsFiles) {
  ClubSite site;
  const auto games = site.AddGames("2026-12-01", "2026-12-01");
  ASSERT_EQ(games.size(), 1u);
  const std::string page = kPages[1], base = Base(page);
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  ASSERT_THAT(site.ResultFiles(), IsSupersetOf({page, base + ".pdf", base + ".pbn"}));

  // Same page again: the new PDF replaces the old by a rename, without a delete.
  site.Ftp().ClearLog();
  CliResult again = site.Run({"--post-anyway=yes", "post", games[0].string()});
  ASSERT_EQ(again.Status, 0) << again.Err;
  std::vector<std::string> commands = site.FtpCommands();
  const long stor = IndexOf(commands, "STOR " + base + ".pdf.tabulonix-part");
  const long rnto = IndexOf(commands, "RNTO " + base + ".pdf");
  EXPECT_GE(stor, 0);
  EXPECT_GT(rnto, stor);
  EXPECT_EQ(IndexOf(commands, "DELE " + base + ".pdf"), -1);
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf({page, base + ".pdf", base + ".pbn"}));
  EXPECT_EQ(site.History().GetCount(), 1u);

  // Without PDFs now, and into year and month folders: the old page, PDF and hand records go.
  site.SetSetup({"UploadToSubdirectories=1", "LinkPdfHandRecords=0"});
  CliResult moved = site.Run({"--post-anyway=yes", "post", games[0].string()});
  ASSERT_EQ(moved.Status, 0) << moved.Err;
  const std::vector<std::string> files = site.ResultFiles();
  EXPECT_THAT(files, IsSupersetOf({"2026/12/" + page, "2026/12/" + base + ".pbn"}));
  EXPECT_THAT(files, Not(Contains(page)));
  EXPECT_THAT(files, Not(Contains(base + ".pdf")));
  EXPECT_THAT(files, Not(Contains(base + ".pbn")));
  EXPECT_THAT(files, Not(Contains("2026/12/" + base + ".pdf")));
  // The history keeps one record per page, so the old page's record stays beside the new one.
  EXPECT_THAT(site.HistoryPages(), Contains("2026\\12\\" + page));
}

// The connection dropped in the middle of an upload: the file failed, is not on record, and
// the next run finds it again.
TEST(WebsitePost, ConnectionDroppedDuringAnUpload) {
  ClubSite site({.faults = {.dropStorAfter = 200}});
  site.AddGames("2026-12-01", "2026-12-01");
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games: No score files succeeded (1 failed). Indexing not attempted."));
  EXPECT_EQ(site.History().GetCount(), 0u);
  EXPECT_THAT(site.LogLines(), Not(Contains(HasSubstr("Posting complete"))));

  site.Ftp().SetFaults({});
  CliResult next = site.Run({"post"});
  EXPECT_EQ(next.Status, 0) << next.Err;
  EXPECT_THAT(next.Err, HasSubstr("Post Games succeeded: 1 score file. Indexing succeeded."));
  EXPECT_THAT(site.HistoryPages(), ElementsAre(kPages[1]));
  EXPECT_GT(site.ReadSiteFile("results/" + kPages[1]).size(), 200u);
}

// Failures before anything reaches the website say what went wrong, and nothing is on record.
TEST(WebsitePost, FailuresBeforeTheUploadSayWhatWentWrong) {
  struct Case {
    const char* name;
    std::function<void(ClubSite&)> breakIt;
    std::vector<std::string> said;
  } cases[] = {
      {"template missing on the website",
       [](ClubSite& site) { std::filesystem::remove(site.Site() / site.ResultsDir() / "template.htm"); },
       {"Cannot download the score file template http://", "template.htm: HTTP Status=404",
        "Check Score File Template Filename in Setup > Website.", "Template download was unsuccessful"}},
      {"wrong FTP password",
       [](ClubSite& site) {
         ASSERT_EQ(site.Run({"setup", "password"}, {.Stdin = "wrong\n"}).Status, 0);
       },
       {"FTP: Login was unsuccessful", "Post Games: No score files succeeded (1 failed). Indexing not attempted."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClubSite site;
    site.AddGames("2026-12-01", "2026-12-01");
    c.breakIt(site);
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    for (const std::string& text : c.said) EXPECT_THAT(r.Err, HasSubstr(text));
    EXPECT_THAT(site.FtpCommands(), Not(Contains(::testing::StartsWith("STOR"))));
    EXPECT_EQ(site.History().GetCount(), 0u);
    EXPECT_THAT(site.ResultFiles(), Not(Contains(kPages[1])));
  }
}

// Without the converter a website posting stops before anything is sent, and says where it
// looked.
TEST(WebsitePost, WithoutTheConverterNothingIsSent) {
  ClubSite site;
  site.AddGames(kFirst, kFirst);
  const std::string missing = (site.Env().Root() / "no-such-converter").string();
  CliResult r = site.Run({"post"}, {.Env = {{"TABULONIX_DEALWRIGHT", missing}}});
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("error: Dealwright cannot be run from " + missing));
  for (const std::string& c : site.FtpCommands()) EXPECT_NE(c.rfind("STOR ", 0), 0u) << c;
  EXPECT_EQ(site.History().GetCount(), 0u);
}
