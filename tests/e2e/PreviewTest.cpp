// post --dry-run: the run does everything a posting does on this computer, then lists what it
// would upload, replace and remove. Checked against the server it read: no write reached it,
// the program's data files are byte for byte as they were, and a real posting afterwards
// writes exactly the files the preview listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// The program's own data: the setup document (which holds the index data) and the upload
// history with its backup, by path.
std::map<std::string, std::string> DataFiles(ClubSite& site) {
  std::map<std::string, std::string> files;
  files[site.SetupFile().string()] = TestEnv::ReadFile(site.SetupFile());
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(site.Env().Root(), ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ProgramData.", 0) == 0) files[e.path().string()] = TestEnv::ReadFile(e.path());
  }
  return files;
}

std::map<std::string, std::string> SiteBytes(const ClubSite& site) {
  std::map<std::string, std::string> files;
  for (const std::string& f : site.SiteFiles()) files[f] = site.ReadSiteFile(f);
  return files;
}

// What the listing says, by section: "new"/"replace" uploads, removals, index pages, questions.
struct Listing {
  std::string folder;
  std::map<std::string, std::string> uploads;  // remote path -> "new" or "replace"
  std::set<std::string> removals, indexPages;
  std::vector<std::string> questions;
};

Listing Parse(const std::string& out) {
  Listing l;
  std::istringstream in(out);
  std::string line;
  auto after = [&line](size_t n) { return line.substr(n); };
  while (std::getline(in, line)) {
    if (line.rfind("Merged pages kept in: ", 0) == 0) l.folder = after(22);
    if (line.rfind("  new      ", 0) == 0) l.uploads[after(11)] = "new";
    if (line.rfind("  replace  ", 0) == 0) l.uploads[after(11)] = "replace";
    if (line.rfind("  remove   ", 0) == 0) l.removals.insert(after(11));
    if (line.rfind("  index    ", 0) == 0) l.indexPages.insert(after(11));
    if (line.rfind("  ask      ", 0) == 0) l.questions.push_back(after(11));
  }
  return l;
}

void ExpectNoWrite(const std::vector<std::string>& commands) {
  for (const std::string& c : commands)
    for (const char* verb : {"STOR", "APPE", "STOU", "RNFR", "RNTO", "DELE", "MKD", "RMD", "SITE"})
      EXPECT_NE(c.rfind(std::string(verb) + " ", 0), 0u) << "a preview sent " << c;
}

// Every site file's time set an hour back, so the files a run writes stand out.
void AgeSite(const ClubSite& site) {
  for (const std::string& f : site.SiteFiles())
    fs::last_write_time(site.Site() / f, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

std::set<std::string> WrittenSince(const ClubSite& site) {
  std::set<std::string> written;
  const auto mark = fs::file_time_type::clock::now() - std::chrono::minutes(30);
  for (const std::string& f : site.SiteFiles())
    if (fs::last_write_time(site.Site() / f) > mark) written.insert(f);
  return written;
}

}  // namespace

// One session posted; two more scored. A preview of Repost offers all three: the posted page
// would be replaced, two pages are new, and the index pages would go up. Nothing is written;
// the real Repost that follows writes exactly the listed files.
TEST(Preview, ListsWhatTheRealPostingThenDoes) {
  ClubSite site;
  site.SetSetup({"HtmlLayout=" + site.Env().WriteFile("html.layout", "[Stylesheet \"external\"]\r\n").string()});
  site.AddGames("2026-12-01", "2026-12-01");
  CliResult first = site.Run({"post"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  site.AddGames("2026-12-02", "2026-12-03");

  const auto siteBefore = SiteBytes(site);
  const auto dataBefore = DataFiles(site);
  const auto historyBefore = site.HistoryPages();
  site.Ftp().ClearLog();
  CliResult preview = site.Run({"--interactive", "--post-anyway=yes", "repost", "--dry-run"}, {.Stdin = "all\nok\n"});
  ASSERT_EQ(preview.Status, 0) << preview.Err << preview.Out;
  EXPECT_THAT(preview.Err, HasSubstr("Preview, nothing posted: Post Games succeeded: 3 score files."));

  ExpectNoWrite(site.FtpCommands());
  EXPECT_THAT(site.FtpCommands(), Contains(::testing::StartsWith("LIST"))) << "the server was not read";
  EXPECT_EQ(SiteBytes(site), siteBefore);
  EXPECT_EQ(DataFiles(site), dataBefore);
  EXPECT_EQ(site.HistoryPages(), historyBefore);

  const Listing l = Parse(preview.Out);
  const std::string results = site.ResultsDir() + "/";
  EXPECT_EQ(l.uploads.at(results + "20261201enlma.htm"), "replace") << preview.Out;
  EXPECT_EQ(l.uploads.at(results + "20261202a750a.htm"), "new") << preview.Out;
  EXPECT_THAT(l.indexPages, Contains(site.WebDir() + "index.htm")) << preview.Out;
  EXPECT_EQ(l.uploads.at(site.WebDir() + "index.htm"), "replace");
  EXPECT_THAT(l.removals, IsEmpty()) << preview.Out;
  EXPECT_THAT(l.questions, Contains(HasSubstr("Confirm Posting: 3 of 3 score files selected")));
  EXPECT_THAT(l.questions, Contains(HasSubstr("Post anyway? 261201")));
  // The merged pages are kept under their remote paths, ready to open.
  ASSERT_FALSE(l.folder.empty());
  for (const auto& [remote, state] : l.uploads) EXPECT_TRUE(fs::is_regular_file(fs::path(l.folder) / remote)) << remote;
  EXPECT_THAT(TestEnv::ReadFile(fs::path(l.folder) / results / "20261202a750a.htm"), HasSubstr("<html"));

  AgeSite(site);
  CliResult real = site.Run({"--interactive", "--post-anyway=yes", "repost"}, {.Stdin = "all\nok\n"});
  ASSERT_EQ(real.Status, 0) << real.Err;
  std::set<std::string> listed;
  for (const auto& [remote, state] : l.uploads) listed.insert(remote);
  EXPECT_EQ(WrittenSince(site), listed);
}

// A superseded file is listed for removal and stays; the later posting removes just that.
// Post FILE previews the named file only.
TEST(Preview, ListsRemovalsAndTouchesNothing) {
  ClubSite site;
  auto games = site.AddGames("2026-12-01", "2026-12-01");
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  const std::string pdf = site.ResultsDir() + "/20261201enlma.pdf";
  ASSERT_THAT(site.SiteFiles(), Contains(pdf)) << "the PDF was not posted";
  site.SetSetup({"LinkPdfHandRecords=0"});

  const auto siteBefore = SiteBytes(site);
  const auto dataBefore = DataFiles(site);
  site.Ftp().ClearLog();
  CliResult preview = site.Run({"--post-anyway=yes", "post", games[0].string(), "--dry-run"});
  ASSERT_EQ(preview.Status, 0) << preview.Err << preview.Out;
  ExpectNoWrite(site.FtpCommands());
  EXPECT_EQ(SiteBytes(site), siteBefore);
  EXPECT_EQ(DataFiles(site), dataBefore);
  const Listing l = Parse(preview.Out);
  EXPECT_THAT(l.removals, Contains(pdf)) << preview.Out;
  EXPECT_EQ(l.uploads.count(pdf), 0u);

  CliResult real = site.Run({"--post-anyway=yes", "post", games[0].string()});
  ASSERT_EQ(real.Status, 0) << real.Err;
  std::set<std::string> gone;
  for (const auto& [f, bytes] : siteBefore)
    if (!fs::exists(site.Site() / f)) gone.insert(f);
  EXPECT_EQ(gone, l.removals);
}

// A preview that cannot reach the server says so and fails like the posting would; the setup
// checks stop it as they stop a posting; --dry-run belongs to post and repost only.
TEST(Preview, FailuresAndUsage) {
  ClubSite site;
  site.AddGames("2026-12-01", "2026-12-01");
  const auto dataBefore = DataFiles(site);
  site.Ftp().SetFaults({.refuse = {"PASS"}});
  CliResult refused = site.Run({"post", "--dry-run"});
  EXPECT_EQ(refused.Status, 1) << refused.Err;
  EXPECT_THAT(refused.Err, HasSubstr("Preview, nothing posted: Post Games: No score files succeeded"));
  EXPECT_EQ(DataFiles(site), dataBefore);

  CliResult usage = site.Run({"--dry-run", "history"});
  EXPECT_EQ(usage.Status, 64);
  EXPECT_THAT(usage.Err, HasSubstr("--dry-run is for post and repost"));
}
