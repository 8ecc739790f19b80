// A posting never leaves the website worse than it found it: files go up under a temporary
// name and replace the live ones only once everything has arrived. A repost that fails half-way
// (a dropped connection, a refused upload, the program killed) leaves the page, its PDF, hand
// records and companion folder byte for byte, and the next run clears what was left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

namespace {

const std::string kRepostPage = "20261201enlma.htm";
const std::string kRepostBase = "20261201enlma";
constexpr const char* kPart = ".tabulonix-part";

// Every file of the results folder with its bytes.
std::map<std::string, std::string> Snapshot(const ClubSite& site) {
  std::map<std::string, std::string> files;
  for (const std::string& f : site.ResultFiles()) files[f] = site.ReadSiteFile(site.ResultsDir() + "/" + f);
  return files;
}

// Starts a repost of file with uploads taken at bytesPerSecond, and returns once the server has
// seen its first STOR; null (the run stopped) when none came within 30 s.
std::unique_ptr<CliProcess> StartRepostOnASlowLine(ClubSite& site, const std::filesystem::path& file,
                                                   long long bytesPerSecond) {
  site.Ftp().SetFaults({.storRate = bytesPerSecond});
  site.Ftp().ClearLog();
  auto cli = site.Start({"--post-anyway=yes", "post", file.string()}, {.Timeout = std::chrono::seconds(120)});
  for (int i = 0; i < 600; ++i) {
    for (const std::string& c : site.FtpCommands())
      if (c.rfind("STOR ", 0) == 0) return cli;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::cerr << cli->ErrSoFar();
  cli->Signal(SIGKILL);
  cli->Wait();
  return nullptr;
}

// A site with one session posted: page, PDF, hand records and companion folder on the server.
std::vector<std::filesystem::path> PostOnce(ClubSite& site) {
  site.SetSetup({"HtmlLayout=" + site.Env().WriteFile("html.layout", "[Stylesheet \"external\"]\r\n").string()});
  auto games = site.AddGames("2026-12-01", "2026-12-01");
  CliResult first = site.Run({"post"});
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf({kRepostPage, kRepostBase + ".pdf", kRepostBase + ".pbn"}));
  return games;
}

// No live file is deleted while its replacement is not stored: every DELE of one of the
// posting's names follows the STOR of its temporary copy and comes right before its rename.
void ExpectNoDeleteBeforeReplacement(const std::vector<std::string>& commands) {
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::string& c = commands[i];
    if (c.rfind("DELE ", 0) != 0 || c.find(kPart) != std::string::npos) continue;
    const std::string name = c.substr(5);
    bool stored = false;
    for (size_t j = 0; j < i; ++j) stored = stored || commands[j] == "STOR " + name + kPart;
    EXPECT_TRUE(stored) << c << " before its replacement was stored";
    EXPECT_TRUE(i + 2 < commands.size() && commands[i + 1] == "RNFR " + name + kPart) << c;
  }
}

}  // namespace

TEST(SafeRepost, FailedRepostLeavesTheLiveFilesByteForByte) {
  struct Case {
    const char* name;
    FtpFaults faults;
  } cases[] = {
      {"connection dropped half-way through the page", {.dropStorAfter = 300}},
      // The page goes last: the PDF, hand records and companion files were already stored.
      {"the page refused after its files arrived", {.refuse = {"STOR " + kRepostPage + ".*" + kPart}}},
      {"the PDF refused", {.refuse = {"STOR " + kRepostBase + ".pdf.*" + kPart}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClubSite site;
    auto games = PostOnce(site);
    const auto before = Snapshot(site);
    const auto history = site.History();
    ASSERT_EQ(history.GetCount(), 1u);
    const int64_t posted = history.GetAt(0).Posted;

    site.Ftp().SetFaults(c.faults);
    site.Ftp().ClearLog();
    CliResult r = site.Run({"--post-anyway=yes", "post", games[0].string()});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("No score files succeeded"));
    EXPECT_EQ(Snapshot(site), before);
    EXPECT_THAT(site.PartFiles(), ::testing::IsEmpty());
    ExpectNoDeleteBeforeReplacement(site.FtpCommands());
    ASSERT_EQ(site.History().GetCount(), 1u);
    EXPECT_EQ(site.History().GetAt(0).Posted, posted) << "the failed posting was recorded";

    // The next run replaces the files; only the posting's files remain.
    site.Ftp().SetFaults({});
    site.Ftp().ClearLog();
    CliResult next = site.Run({"--post-anyway=yes", "post", games[0].string()});
    EXPECT_EQ(next.Status, 0) << next.Err;
    EXPECT_THAT(site.PartFiles(), ::testing::IsEmpty());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Snapshot(site)) names.push_back(name);
    std::vector<std::string> was;
    for (const auto& [name, bytes] : before) was.push_back(name);
    EXPECT_EQ(names, was);
    ExpectNoDeleteBeforeReplacement(site.FtpCommands());
  }
}

// Killed in the middle of an upload: the live page is whole, and the partial temporary file the
// run left is removed by the next posting to that folder.
TEST(SafeRepost, KilledMidUploadLeavesTheOldPage) {
  ClubSite site;
  auto games = PostOnce(site);
  const auto before = Snapshot(site);
  auto cli = StartRepostOnASlowLine(site, games[0], 2000);
  ASSERT_TRUE(cli) << "no upload started";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  cli->Signal(SIGKILL);
  cli->Wait();
  site.Ftp().SetFaults({});
  EXPECT_EQ(Snapshot(site).count(kRepostPage), 1u);
  for (const auto& [name, bytes] : before) {
    if (name.find(kPart) == std::string::npos) {
      EXPECT_EQ(site.ReadSiteFile(site.ResultsDir() + "/" + name), bytes) << name;
    }
  }
  EXPECT_THAT(site.PartFiles(), Not(::testing::IsEmpty()));
  ASSERT_EQ(site.History().GetCount(), 1u);

  // A posting right after leaves it: it might be another copy's upload under way. One an hour
  // later removes it.
  CliResult next = site.Run({"--post-anyway=yes", "post", games[0].string()});
  EXPECT_EQ(next.Status, 0) << next.Err;
  const std::vector<std::string> left = site.PartFiles();
  EXPECT_THAT(left, Not(::testing::IsEmpty()));
  for (const std::string& f : left)
    std::filesystem::last_write_time(site.Site() / f,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  CliResult later = site.Run({"--post-anyway=yes", "post", games[0].string()});
  EXPECT_EQ(later.Status, 0) << later.Err;
  EXPECT_THAT(site.PartFiles(), ::testing::IsEmpty());
  EXPECT_THAT(site.LogText(), HasSubstr("Removed unfinished upload=["));
}

// A server that will not rename over an existing file: the old one goes right before the rename.
TEST(SafeRepost, ServerThatRefusesRenameOver) {
  ClubSite site;
  auto games = PostOnce(site);
  site.Ftp().SetFaults({.noRenameOver = true});
  site.Ftp().ClearLog();
  CliResult r = site.Run({"--post-anyway=yes", "post", games[0].string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  const auto commands = site.FtpCommands();
  EXPECT_THAT(commands, Contains("DELE " + kRepostPage));
  ExpectNoDeleteBeforeReplacement(commands);
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf({kRepostPage, kRepostBase + ".pdf", kRepostBase + ".pbn"}));
  EXPECT_THAT(site.PartFiles(), ::testing::IsEmpty());
}

// Ctrl-C while a page creeps up a slow line: the upload stops at once, the live page stays, the
// new content is not on record, and the summary says what was and was not posted.
TEST(SafeRepost, CancelDuringASlowUpload) {
  ClubSite site;
  auto games = PostOnce(site);
  const auto before = Snapshot(site);
  const int64_t posted = site.History().GetAt(0).Posted;
  auto cli = StartRepostOnASlowLine(site, games[0], 1000);
  ASSERT_TRUE(cli) << "no upload started";
  const auto start = std::chrono::steady_clock::now();
  cli->Signal(SIGINT);
  CliResult r = cli->Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.Err;
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games canceled: 0 score files posted, 1 not posted (261201E.txt)."));
  site.Ftp().SetFaults({});
  EXPECT_EQ(Snapshot(site), before);
  ASSERT_EQ(site.History().GetCount(), 1u);
  EXPECT_EQ(site.History().GetAt(0).Posted, posted);
}

// vsftpd: a repost renames over the live files (no delete first), and a temporary file that a
// killed run left in the folder an hour ago is removed by the next posting there, while one that
// another copy may be writing right now stays.
TEST(SafeRepost, VsftpdRenamesOverAndSweepsLeftovers) {
  if (!VsftpdServer::Unavailable().empty()) GTEST_SKIP() << VsftpdServer::Unavailable();
  ClubSite site({.ftp = FtpKind::Vsftpd});
  auto games = PostOnce(site);
  const std::filesystem::path results = site.Site() / site.ResultsDir();
  const std::filesystem::path dead = results / ("20261130ena.htm.0badf00d" + std::string(kPart));
  const std::filesystem::path live = results / ("20261130ena.pdf.0badf00d" + std::string(kPart));
  std::ofstream(dead) << "partial";
  std::ofstream(live) << "arriving";
  std::filesystem::last_write_time(dead, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  site.Vsftpd().AllowWrites();
  CliResult r = site.Run({"--post-anyway=yes", "post", games[0].string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(live));
  std::filesystem::remove(live);
  EXPECT_THAT(site.LogText(), HasSubstr("Removed unfinished upload=["));
  ExpectNoDeleteBeforeReplacement(site.FtpCommands());
  EXPECT_THAT(site.FtpCommands(), Contains("RNTO " + kRepostPage));
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf({kRepostPage, kRepostBase + ".pdf", kRepostBase + ".pbn"}));
}
