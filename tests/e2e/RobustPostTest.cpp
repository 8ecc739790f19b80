// A posting over a bad line: a dropped connection or a "try later" is tried again and the run
// succeeds; a stalled server gives up within a stated bound; Ctrl-C ends the run within a
// second in every step; an upload whose size on the server is wrong is not put live.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "ClubSite.h"

using namespace tx::test;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::IsSupersetOf;
using ::testing::Not;

namespace {

const std::string kPage = "20261201enlma.htm";
const std::string kBase = "20261201enlma";

size_t LinesWith(const std::vector<std::string>& lines, const std::string& part) {
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

size_t TimesIn(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Waits until the server's command log has a line starting with prefix, or the program's
// output has the text; false after 30 s.
bool WaitFor(ClubSite& site, const CliProcess& cli, const std::string& prefix) {
  for (int i = 0; i < 600; ++i) {
    if (cli.ErrSoFar().find(prefix) != std::string::npos) return true;
    for (const std::string& c : site.FtpCommands())
      if (c.rfind(prefix, 0) == 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

}  // namespace

// The page, the PDF and the hand records each lose their connection once: each is tried again
// on a new connection and the run succeeds with every file whole on the server.
TEST(RobustPost, ADropDuringEachFileIsTriedAgain) {
  ClubSite site({.faults = {.dropOnce = {{"STOR *.htm.*", 2000}, {"STOR *.pdf.*", 0}, {"STOR *.pbn.*", 100}}}});
  auto games = site.AddGames("2026-12-01", "2026-12-01");
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(LinesWith(site.LogLines(), "Retry=["), 3u) << site.LogText();
  EXPECT_EQ(TimesIn(r.Err, "Connection lost; retrying (2 of 3)..."), 3u) << r.Err;
  EXPECT_THAT(site.ResultFiles(), IsSupersetOf({kPage, kBase + ".pdf", kBase + ".pbn"}));
  // Whole files: the program checked each size, and the ends are there.
  EXPECT_GE(LinesWith(site.LogLines(), "Verified upload=["), 3u);
  const std::string page = site.ReadSiteFile(site.ResultsDir() + "/" + kPage);
  EXPECT_THAT(page.substr(page.size() - 9), HasSubstr("</html>"));
  const std::string pdf = site.ReadSiteFile(site.ResultsDir() + "/" + kBase + ".pdf");
  EXPECT_THAT(pdf.substr(pdf.size() - 8), HasSubstr("%%EOF"));
  EXPECT_THAT(site.PartFiles(), IsEmpty());
  EXPECT_EQ(site.History().GetCount(), 1u);
}

// "Try later" (421) is tried again; a refusal (550) is not.
TEST(RobustPost, TryLaterIsTriedAgainARefusalIsNot) {
  {
    ClubSite site({.faults = {.replyOnce = {{"STOR *.pdf.*", "421 Too busy, try again later."}}}});
    site.AddGames("2026-12-01", "2026-12-01");
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(LinesWith(site.LogLines(), "Retry=["), 1u) << site.LogText();
    EXPECT_THAT(site.ResultFiles(), Contains(kBase + ".pdf"));
  }
  {
    ClubSite site({.faults = {.refuse = {"STOR *.pdf.*"}}});
    site.AddGames("2026-12-01", "2026-12-01");
    CliResult r = site.Run({"post"});
    EXPECT_NE(r.Status, 0) << r.Err;
    EXPECT_EQ(LinesWith(site.LogLines(), "Retry=["), 0u) << site.LogText();
    EXPECT_EQ(LinesWith(site.FtpCommands(), "STOR " + kBase + ".pdf"), 1u);
    EXPECT_THAT(site.ResultFiles(), Not(Contains(kPage)));
    EXPECT_THAT(site.PartFiles(), IsEmpty());
  }
}

// A server whose SIZE disagrees with what was sent: the upload is tried again, then failed,
// and the live page stays as it was. Where SIZE is unknown a listing checks the size.
TEST(RobustPost, AWrongSizeOnTheServerFailsTheUpload) {
  ClubSite site;
  auto games = site.AddGames("2026-12-01", "2026-12-01");
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  const std::string live = site.ReadSiteFile(site.ResultsDir() + "/" + kPage);

  site.Ftp().SetFaults({.sizeOffset = 1});
  site.Ftp().ClearLog();
  ClubSite::Touch(games[0]);
  CliResult r = site.Run({"--post-anyway=yes", "post", games[0].string()});
  EXPECT_NE(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Upload size check failed; retrying (2 of 3)..."));
  EXPECT_THAT(r.Err, HasSubstr("bytes were sent"));
  EXPECT_EQ(LinesWith(site.FtpCommands(), "STOR " + kBase), 3u);
  EXPECT_EQ(site.ReadSiteFile(site.ResultsDir() + "/" + kPage), live);
  EXPECT_THAT(site.PartFiles(), IsEmpty());

  site.Ftp().SetFaults({.refuse = {"SIZE"}});
  site.Ftp().ClearLog();
  r = site.Run({"--post-anyway=yes", "post", games[0].string()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_GE(LinesWith(site.FtpCommands(), "LIST"), 1u);
  EXPECT_GE(LinesWith(site.LogLines(), "Verified upload=["), 3u);
}

// Ctrl-C ends the run within a second wherever it waits: a server that sends no greeting,
// one that does not answer a command, and the pause before a further try.
TEST(RobustPost, InterruptEndsTheRunWithinASecondInEveryWait) {
  struct Case {
    const char* Name;
    FtpFaults Faults;
    const char* WaitFor;  // the command (or output) after which to interrupt
  };
  for (const Case& c : {Case{"no greeting", {.stallGreeting = true}, "Opening FTP connection"},
                        Case{"no answer to a folder change", {.stall = {"CWD *"}}, "STALL CWD"},
                        Case{"no answer to an upload", {.stall = {"STOR *"}}, "STALL STOR"},
                        Case{"pause before a further try", {.dropStorAfter = 10}, "STOR "}}) {
    SCOPED_TRACE(c.Name);
    ClubSite site;
    site.AddGames("2026-12-01", "2026-12-01");
    site.Ftp().SetFaults(c.Faults);
    auto cli = site.Start({"post"}, {.Timeout = 120s});
    ASSERT_TRUE(WaitFor(site, *cli, c.WaitFor)) << cli->ErrSoFar();
    std::this_thread::sleep_for(300ms);
    const auto start = std::chrono::steady_clock::now();
    cli->Signal(SIGINT);
    CliResult r = cli->Wait();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << c.Name << ": Ctrl-C to exit took " << took.count() << " ms\n";
    EXPECT_LT(took, 1000ms);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Post Games canceled: "));
    EXPECT_EQ(site.History().GetCount(), 0u);
  }
}

// A server that stops answering uploads: the file fails after its three tries of 30 s each
// and the pauses between them (1 s and 3 s), and the run says why once.
TEST(RobustPost, AStalledServerGivesUpWithinTheStatedBound) {
  ClubSite site({.faults = {.stall = {"STOR *"}}});
  site.AddGames("2026-12-01", "2026-12-01");
  const auto start = std::chrono::steady_clock::now();
  CliResult r = site.Run({"post"}, {.Timeout = 200s});
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  std::cout << "stalled upload: the run ended after " << took.count() << " s\n";
  EXPECT_NE(r.Status, 0) << r.Err;
  EXPECT_GE(took, 90s);
  EXPECT_LE(took, 110s);
  EXPECT_EQ(TimesIn(r.Err, "No reply for 30 s; retrying (2 of 3)..."), 1u) << r.Err;
  EXPECT_EQ(TimesIn(r.Err, "No reply for 30 s; retrying (3 of 3)..."), 1u) << r.Err;
  EXPECT_EQ(LinesWith(site.FtpCommands(), "STALL STOR"), 3u);
  EXPECT_EQ(site.History().GetCount(), 0u);
}
