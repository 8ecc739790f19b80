// The index commands end to end against a club site on local servers: Index Website over a
// real tree, Create Index and Publish Index, and the publication at the end of a posting run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// A results page as the converter writes it: the identification as header keys.
std::string ResultsPage(const std::string& event, const std::string& session, const std::string& date) {
  return "<html>\r\n<body>\r\n<pre>\r\nEVENT&gt;" + event + "|SESSION&gt;" + session + "|SECTION&gt;A|DATE&gt;" + date +
         "|MP LIMITS&gt;none\r\n</pre>\r\n</body>\r\n</html>\r\n";
}

void Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The STOR commands received, in order, by the file name they were stored for (files go up
// under a temporary name and are renamed).
std::vector<std::string> Stored(const std::vector<std::string>& commands) {
  const std::string part = ".tabulonix-part";
  std::vector<std::string> names;
  for (const std::string& c : commands) {
    if (c.rfind("STOR ", 0) != 0) continue;
    std::string name = fs::path(c.substr(5)).filename().string();
    if (name.size() > part.size() && name.compare(name.size() - part.size(), part.size(), part) == 0)
      name.resize(name.size() - part.size());
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> IndexPagesStored(const std::vector<std::string>& commands) {
  std::vector<std::string> names;
  for (const std::string& n : Stored(commands))
    if (n.rfind("index", 0) == 0) names.push_back(n);
  return names;
}

// A value of "setup show".
std::string SetupValue(const ClubSite& site, const std::string& name) {
  CliResult r = site.Run({"setup", "show"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::smatch m;
  if (std::regex_search(r.Out, m, std::regex("(^|\n)" + name + " +([^\n]*)"))) return m[2];
  ADD_FAILURE() << name << " not in: " << r.Out;
  return {};
}

// A site tree as a club's website grows it: subfolders, PDFs and hand record files in several
// letter cases, the template, and a page without a header.
void PlantSite(const fs::path& results) {
  Put(results / "20261005anlma.htm", ResultsPage("Monday Pairs", "Monday Aft", "October 5, 2026"));
  Put(results / "20261005ANLMA.PDF", "%PDF-1.4\n");  // linked: PDFs match in any case
  Put(results / "20261005anlma.pbn", "[Board \"1\"]\n");
  Put(results / "2026/11/20261120EA.HTM", ResultsPage("Friday Pairs", "Friday Eve", "November 20, 2026"));
  Put(results / "2026/11/20261120ea.pdf", "%PDF-1.4\n");
  Put(results / "hands/20261120EA.dlm", "x\n");  // another folder, same base name
  Put(results / "2026/11/20261121ma.html", ResultsPage("Saturday Pairs", "Saturday Morn", "November 21, 2026"));
  Put(results / "2026/11/20261121MA.pbn", "x\n");  // not linked: hand record names match exactly
  Put(results / "2026/11/notes.html", "<html><body>Notes from the committee</body></html>\r\n");
}

class IndexWebsiteCli : public ::testing::TestWithParam<FtpKind> {};

TEST_P(IndexWebsiteCli, IndexesTheTreeThenCreatesAndPublishesEveryPage) {
  if (GetParam() == FtpKind::Vsftpd && !VsftpdServer::Unavailable().empty())
    GTEST_SKIP() << VsftpdServer::Unavailable();
  ClubSite site({.ftp = GetParam(), .setup = {"MultiPageIndex=1", "RebuildIndexAfterPosting=0"}});
  PlantSite(site.Site() / site.ResultsDir());
  if (GetParam() == FtpKind::Vsftpd) site.Vsftpd().AllowWrites();

  // Without a terminal the page without a header is skipped.
  CliResult indexed = site.Run({"index-website"});
  ASSERT_EQ(indexed.Status, 0) << indexed.Err;
  EXPECT_THAT(indexed.Err, HasSubstr("Identify Score File: 2026/11/notes.html"));
  EXPECT_THAT(indexed.Err, HasSubstr("(answered Skip)"));
  EXPECT_THAT(indexed.Err, HasSubstr("Index Website complete: 3 file(s)"));
  EXPECT_THAT(site.LogLines(), Contains("Index Website complete: 3 file(s)"));

  CliResult created = site.Run({"create-index"});
  ASSERT_EQ(created.Status, 0) << created.Err;
  EXPECT_THAT(created.Err, HasSubstr("Create Index complete"));

  ASSERT_EQ(SetupValue(site, "LastPublishTime"), "0");
  CliResult published = site.Run({"publish-index"});
  ASSERT_EQ(published.Status, 0) << published.Err;
  EXPECT_THAT(published.Err, HasSubstr("Publish Index complete"));
  EXPECT_NE(SetupValue(site, "LastPublishTime"), "0");
  EXPECT_THAT(IndexPagesStored(site.FtpCommands()),
              ElementsAre("index.htm", "index202611.htm", "index202610.htm", "indexByMonth.htm"));

  // The pages on the website: the month pages link each result with its PDF and hand records.
  const std::string web = GetParam() == FtpKind::Vsftpd ? "pub/" : "";
  const std::string november = site.ReadSiteFile(web + "index202611.htm");
  EXPECT_THAT(november, HasSubstr("results/2026/11/20261120EA.HTM"));
  EXPECT_THAT(november, HasSubstr("results/2026/11/20261121ma.html"));
  EXPECT_THAT(november, Not(HasSubstr("notes.html")));
  EXPECT_THAT(november, HasSubstr("20261120EA.dlm"));
  EXPECT_THAT(november, Not(HasSubstr("20261121MA.pbn")));
  EXPECT_LT(november.find("20261121ma"), november.find("20261120EA")) << "newest first";
  const std::string october = site.ReadSiteFile(web + "index202610.htm");
  EXPECT_THAT(october, HasSubstr("results/20261005anlma.htm"));
  EXPECT_THAT(october, HasSubstr("20261005anlma.pbn"));
  EXPECT_THAT(october, Not(HasSubstr("template.htm")));
  EXPECT_THAT(site.ReadSiteFile(web + "indexByMonth.htm"), HasSubstr("index202610.htm"));
  EXPECT_THAT(site.ReadSiteFile(web + "index.htm"), HasSubstr("Older results..."));
}

INSTANTIATE_TEST_SUITE_P(Servers, IndexWebsiteCli, ::testing::Values(FtpKind::Pyftpdlib, FtpKind::Vsftpd),
                         [](const auto& test) {
                           return std::string(test.param == FtpKind::Vsftpd ? "Vsftpd" : "Pyftpdlib");
                         });

TEST(IndexCli, IdentifyQuestionOnTheTerminal) {
  ClubSite site({.setup = {"MultiPageIndex=1"}});
  PlantSite(site.Site() / site.ResultsDir());
  ASSERT_EQ(site.Run({"index-website"}).Status, 0);
  const std::string before = ReadFile(site.SetupFile());

  // Cancel, then Yes to abandoning: nothing changes.
  const std::string cancel = "\n\n\n\n\ncancel\ny\n";
  CliResult abandoned = site.Run({"--interactive", "index-website"}, {.Stdin = cancel});
  EXPECT_EQ(abandoned.Status, 1) << abandoned.Err;
  EXPECT_THAT(abandoned.Err, HasSubstr("Are you sure you want to abandon the entire indexing operation?"));
  EXPECT_THAT(abandoned.Err, Not(HasSubstr("Index Website complete")));
  EXPECT_EQ(ReadFile(site.SetupFile()), before);

  // Cancel, No, and then the input ends: the question is not asked forever; the page is skipped.
  CliResult ended = site.Run({"--interactive", "index-website"},
                             {.Stdin = "\n\n\n\n\ncancel\nn\n", .Timeout = std::chrono::seconds(60)});
  EXPECT_FALSE(ended.TimedOut);
  EXPECT_EQ(ended.Status, 0) << ended.Err;
  EXPECT_THAT(ended.Err, HasSubstr("Index Website complete: 3 file(s)"));

  // Identified on the terminal, the page counts.
  const std::string identify = "Committee Pairs\n2026-11-22\nEvening\nn\nA\nok\n";
  CliResult named = site.Run({"--interactive", "index-website"}, {.Stdin = identify});
  ASSERT_EQ(named.Status, 0) << named.Err;
  EXPECT_THAT(named.Err, HasSubstr("Index Website complete: 4 file(s)"));
}

TEST(IndexCli, CtrlCDuringTheWalkLeavesTheIndexDataAlone) {
  ClubSite site({.setup = {"MultiPageIndex=1"}});
  PlantSite(site.Site() / site.ResultsDir());
  ASSERT_EQ(site.Run({"index-website"}).Status, 0);
  const std::string before = ReadFile(site.SetupFile());
  for (int i = 0; i < 20; ++i)
    Put(site.Site() / site.ResultsDir() / "2026/12" /
            ("2026120" + std::to_string(i % 9 + 1) + "e" + std::to_string(i) + ".htm"),
        ResultsPage("Extra Pairs", "Tuesday Eve", "December 1, 2026"));

  site.Ftp().SetFaults({.delayMs = 100});
  auto cli = site.Start({"index-website"}, {.Timeout = std::chrono::seconds(120)});
  bool walking = false;
  for (int i = 0; i < 600 && !walking; ++i) {
    walking = cli->ErrSoFar().find("Indexing") != std::string::npos;
    if (!walking) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(walking) << cli->ErrSoFar();
  cli->Signal(SIGINT);
  CliResult r = cli->Wait();
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Canceled"));
  EXPECT_THAT(r.Err, Not(HasSubstr("Index Website complete")));
  EXPECT_EQ(ReadFile(site.SetupFile()), before);
}

TEST(IndexCli, PostingPublishesOnlyTheChangedMonth) {
  ClubSite site({.setup = {"MultiPageIndex=1", "RebuildIndexAfterPosting=0"}});
  site.AddGames("2026-10-05", "2026-10-06");
  CliResult first = site.Run({"post"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_THAT(IndexPagesStored(site.FtpCommands()), ElementsAre("index.htm", "index202610.htm", "indexByMonth.htm"));
  const std::string published = SetupValue(site, "LastPublishTime");
  ASSERT_NE(published, "0");

  site.Ftp().ClearLog();
  site.AddGames("2026-11-02", "2026-11-02");
  CliResult second = site.Run({"post"});
  ASSERT_EQ(second.Status, 0) << second.Err;
  EXPECT_THAT(IndexPagesStored(site.FtpCommands()), ElementsAre("index.htm", "index202611.htm", "indexByMonth.htm"));
  EXPECT_THAT(site.ReadSiteFile("index202610.htm"), HasSubstr("261005"));

  // The second page refused: the first is up, the rest is not, and the publication is not on
  // record as done.
  site.Ftp().ClearLog();
  site.Ftp().SetFaults({.refuse = {"STOR index202612.htm*"}});
  site.AddGames("2026-12-01", "2026-12-01");
  const std::string before = SetupValue(site, "LastPublishTime");
  CliResult failed = site.Run({"post"});
  EXPECT_EQ(failed.Status, 1) << failed.Err;
  EXPECT_THAT(failed.Err, HasSubstr("Publish Index failed"));
  EXPECT_THAT(IndexPagesStored(site.FtpCommands()), ElementsAre("index.htm", "index202612.htm"));
  EXPECT_THAT(site.ReadSiteFile("index.htm"), HasSubstr("261201"));
  EXPECT_FALSE(fs::exists(site.Site() / "index202612.htm"));
  EXPECT_EQ(SetupValue(site, "LastPublishTime"), before);
}

TEST(IndexCli, PostRemoveAndPostFindsTheFileAgain) {
  ClubSite site;
  const auto files = site.AddGames("2026-11-02", "2026-11-03");
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  CliResult none = site.Run({"post"});
  EXPECT_EQ(none.Status, 0) << none.Err;
  EXPECT_THAT(none.Err, HasSubstr("There are no new score files"));

  // The history lists the newest posting first; remove the row of the first file.
  CliResult listed = site.Run({"history", "--csv"});
  ASSERT_EQ(listed.Status, 0) << listed.Err;
  std::istringstream lines(listed.Out);
  std::string line;
  int row = 0, wanted = 0;
  while (std::getline(lines, line)) {
    if (line.find(files[0].string()) != std::string::npos) wanted = row;
    ++row;
  }
  ASSERT_GT(wanted, 0) << listed.Out;
  CliResult removed = site.Run({"history", "remove", std::to_string(wanted)});
  ASSERT_EQ(removed.Status, 0) << removed.Err;
  EXPECT_THAT(removed.Out, HasSubstr(files[0].string()));

  ASSERT_EQ(site.History().GetCount(), 1u);

  // Found again; posted again once the scorer agrees to post a page that is on the site.
  site.Ftp().ClearLog();
  CliResult again = site.Run({"--post-anyway=yes", "post"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_THAT(again.Err, Not(HasSubstr("There are no new score files")));
  EXPECT_THAT(again.Err, HasSubstr(files[0].filename().string()));
  EXPECT_FALSE(Stored(site.FtpCommands()).empty());
  EXPECT_EQ(site.History().GetCount(), 2u);

  // A score folder that has gone is an error, not "no new files".
  site.SetSetup({"ScoreFileDirectory=" + (site.Games() / "gone").string()});
  CliResult gone = site.Run({"post"}, {.WorkDir = site.SetupFile().parent_path()});
  EXPECT_EQ(gone.Status, 1) << gone.Err;
  EXPECT_THAT(gone.Err, HasSubstr("The score file directory cannot be read"));
  EXPECT_THAT(gone.Err, Not(HasSubstr("There are no new score files")));
}

}  // namespace
