// Failures that every file of a run would meet (a password this computer cannot decrypt, a
// refused login, a server out of reach) stop the run once, with one message that names the
// setting to fix; the rest of the files are counted as not attempted. And one login serves a
// whole run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

long LinesEqual(const std::vector<std::string>& lines, const std::string& line) {
  return long(std::count(lines.begin(), lines.end(), line));
}

long Occurrences(const std::string& text, const std::string& part) {
  long n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

// Five files and a password the server refuses: one login, one message, the other four not
// attempted (a login tried for each file can lock the club out of its host).
TEST(RunStop, RefusedLoginIsTriedOnce) {
  ClubSite site;
  site.AddGames("2026-11-27", "2026-12-01");
  ASSERT_EQ(site.Run({"setup", "password"}, {.Stdin = "wrong\n"}).Status, 0);
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 1) << r.Err;
  const std::vector<std::string> commands = site.FtpCommands();
  EXPECT_EQ(LinesEqual(commands, "USER club"), 1) << ::testing::PrintToString(commands);
  EXPECT_EQ(LinesEqual(commands, "PASS ****"), 1);
  EXPECT_EQ(Occurrences(r.Err, "refused the login of user club"), 1) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Check FTP User and FTP Password in Setup > FTP."));
  EXPECT_EQ(Occurrences(r.Err, "FTP: Login was unsuccessful"), 1);
  EXPECT_THAT(r.Err,
              HasSubstr("Post Games: No score files succeeded (1 failed, 4 not attempted). Indexing not attempted."));
  EXPECT_THAT(site.LogText(), HasSubstr("Posting stopped: the FTP server refused the login; 4 not attempted"));
  EXPECT_EQ(site.History().GetCount(), 0u);
}

// Nothing listens on the server's port: the step that failed is named, once.
TEST(RunStop, UnreachableServerIsNamedOnce) {
  ClubSite site;
  site.AddGames("2026-11-30", "2026-12-01");
  site.SetSetup({"FtpServer=127.0.0.1:1"});
  CliResult r = site.Run({"post"});
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_EQ(Occurrences(r.Err, "Cannot connect to the FTP server 127.0.0.1:1"), 1) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Check FTP Server in Setup > FTP and this computer's network connection."));
  EXPECT_THAT(r.Err, HasSubstr("FTP: Connection was unsuccessful: host=127.0.0.1:1"));
  EXPECT_THAT(r.Err, Not(HasSubstr("Login was unsuccessful")));
  EXPECT_THAT(r.Err,
              HasSubstr("Post Games: No score files succeeded (1 failed, 1 not attempted). Indexing not attempted."));
}

// A setup copied from another computer: its password cannot be decrypted here. One message, no
// question about any file, nothing sent, in both site modes.
TEST(RunStop, UndecryptablePasswordStopsBeforeAnyQuestionOrConnection) {
  for (bool bridgeWebs : {false, true}) {
    SCOPED_TRACE(bridgeWebs ? "BridgeWebs" : "website");
    ClubSite site({.bridgeWebs = bridgeWebs, .setup = {"AlertNoBws=0"}});
    std::vector<std::filesystem::path> games;
    if (bridgeWebs) {
      games.push_back(site.Env().WriteFile("games/261130.ACA", "game one"));
      games.push_back(site.Env().WriteFile("games/261201.ACA", "game two"));
      ClubSite::Touch(games[1], 60);
    } else {
      games = site.AddGames("2026-11-30", "2026-12-01");
    }
    // Old enough to be questioned, had the run got that far.
    ClubSite::Touch(games[0], 5 * 3600);
    const auto otherMachine = site.Env().WriteFile("other-machine-id", "0123456789abcdef0123456789abcdef\n");
    CliResult r = site.Run({"post"}, {.Env = {{"TABULONIX_MACHINE_ID_FILE", otherMachine.string()}}});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(Occurrences(r.Err, "Cannot decrypt the FTP Password"), 1) << r.Err;
    EXPECT_THAT(r.Err, Not(HasSubstr("(answered No")));
    EXPECT_THAT(r.Err, Not(HasSubstr("(answered Yes")));
    EXPECT_THAT(r.Err, HasSubstr("Post Games: No score files succeeded (0 failed, 2 not attempted)"));
    if (bridgeWebs)
      EXPECT_TRUE(site.Http().FormPosts().empty());
    else
      EXPECT_TRUE(site.Ftp().CommandLog().empty()) << ::testing::PrintToString(site.Ftp().CommandLog());
    EXPECT_EQ(site.History().GetCount(), 0u);
  }
}

// Two files into one folder and the index: one login for the whole run, the index pages still
// land in the login folder, and the connection is closed at the end.
TEST(RunStop, OneLoginServesTheRun) {
  for (FtpKind kind : {FtpKind::Pyftpdlib, FtpKind::Vsftpd}) {
    if (kind == FtpKind::Vsftpd && !VsftpdServer::Unavailable().empty()) continue;
    SCOPED_TRACE(kind == FtpKind::Vsftpd ? "vsftpd" : "pyftpdlib");
    ClubSite site({.ftp = kind});
    site.AddGames("2026-11-30", "2026-12-01");
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Post Games succeeded: 2 score files. Indexing succeeded."));
    EXPECT_EQ(Occurrences(r.Err, "Opening FTP connection"), 1) << r.Err;
    EXPECT_THAT(site.ResultFiles(), Contains("20261130ena.htm"));
    EXPECT_THAT(site.ResultFiles(), Contains("20261201enlma.htm"));
    EXPECT_THAT(site.ReadWebFile("index.htm"), HasSubstr("20261201enlma.htm"));
    EXPECT_THAT(site.ResultFiles(), Not(Contains("index.htm")));
    if (kind == FtpKind::Pyftpdlib) {
      const std::vector<std::string> log = site.Ftp().CommandLog();
      EXPECT_EQ(LinesEqual(log, "CONNECT"), 1) << ::testing::PrintToString(log);
      EXPECT_EQ(LinesEqual(site.FtpCommands(), "USER club"), 1);
      EXPECT_THAT(log, Contains("QUIT"));
      EXPECT_THAT(site.FtpCommands(), Not(Contains(StartsWith("MKD"))));
    }
  }
}
