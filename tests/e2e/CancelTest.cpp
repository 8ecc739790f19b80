// Ctrl-C during a posting run against a slow server: the run stops, says which files were and
// were not posted, does no index work, and only what was posted is on record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Cancel, InterruptDuringAThreeFileRun) {
  ClubSite site({.ftpDelayMs = 150});
  site.AddGames("2026-11-30", "2026-12-02");
  auto cli = site.Start({"post"}, {.Timeout = std::chrono::seconds(120)});
  // Interrupt once the first page is on its way up.
  bool uploading = false;
  for (int i = 0; i < 600 && !uploading; ++i) {
    for (const std::string& c : site.FtpCommands()) uploading = uploading || c.rfind("STOR ", 0) == 0;
    if (!uploading) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(uploading) << cli->ErrSoFar();
  cli->Signal(SIGINT);
  CliResult r = cli->Wait();
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games canceled: "));
  EXPECT_THAT(r.Err, HasSubstr("not posted ("));
  EXPECT_THAT(r.Err, Not(HasSubstr("Indexing")));
  EXPECT_THAT(site.LogText(), HasSubstr("User Canceled"));
  // The run stopped in the first file: neither of the others was sent or recorded, and what
  // is on record is on the server.
  EXPECT_LE(site.History().GetCount(), 1u);
  for (const std::string& page : site.HistoryPages())
    EXPECT_THAT(site.ResultFiles(), ::testing::Contains(page)) << "recorded but not on the server";
  for (const std::string& c : site.FtpCommands()) {
    EXPECT_THAT(c, Not(HasSubstr("20261201"))) << "second file sent";
    EXPECT_THAT(c, Not(HasSubstr("20261130"))) << "third file sent";
  }
  EXPECT_TRUE(site.Ftp().WaitIdle()) << "the connection was left open";
}

// Ctrl-C while the BridgeWebs service is slow to answer: the post is abandoned, not an error,
// and the file is not on record.
TEST(Cancel, InterruptWhileTheServiceAnswers) {
  ClubSite site({.bridgeWebs = true, .setup = {"AlertNoBws=0"}});
  site.Http().SetDelay(20000);
  site.Env().WriteFile("games/261201.ACA", "game");
  auto cli = site.Start({"post"}, {.Timeout = std::chrono::seconds(60)});
  for (int i = 0; i < 600 && site.Http().FormPosts().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(site.Http().FormPosts().size(), 1u) << cli->ErrSoFar();
  const auto start = std::chrono::steady_clock::now();
  cli->Signal(SIGINT);
  CliResult r = cli->Wait();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "the cancel waited for the answer";
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games canceled: 0 score files posted, 1 not posted (261201.ACA)."));
  EXPECT_THAT(r.Err, Not(HasSubstr("error:")));
  EXPECT_EQ(site.History().GetCount(), 0u);
}
