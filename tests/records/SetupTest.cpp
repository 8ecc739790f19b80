/*
 * Checks two behaviours of CSetup. ResetSetup returns the publishing settings to their defaults
 * but keeps the last publish time and the staging folder name. ServerIsBridgeWebs compares the FTP
 * server name without regard to case, but leading or trailing blanks make it fail, and an
 * environment variable can name another host to accept.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Environment.h"
#include "records/Setup.h"

namespace tx {

TEST(Setup, ResetKeepsPublishTimeAndStagingName) {
  CSetup s;
  s.ScoreFileDirectory = "/games";
  s.FtpUser = "club";
  s.SetupFlags = setupflag::MultiPageIndex | setupflag::ActiveFtp;
  s.FtpPassword = {1, 2, 3};
  s.LastPublishTime = 1234;
  s.StagingDirectoryName = "Staging3";
  s.IndexData.emplace_back();
  s.ResetSetup(1);
  EXPECT_EQ(s.ScoreFileDirectory, "C:\\ACBLSCOR\\GAMEFILE");
  EXPECT_TRUE(s.FtpUser.empty());
  EXPECT_EQ(s.SetupFlags, 0u);
  // With every flag cleared, PassiveFtp is expected to report true.
  EXPECT_TRUE(s.PassiveFtp());
  EXPECT_TRUE(s.FtpPassword.empty());
  EXPECT_TRUE(s.IndexData.empty());
  // The argument to ResetSetup becomes the password scheme, so a reset with 1 leaves
  // FtpPasswordScheme at 1.
  EXPECT_EQ(s.FtpPasswordScheme, 1u);
  EXPECT_EQ(s.LastPublishTime, 1234);
  EXPECT_EQ(s.StagingDirectoryName, "Staging3");
}

TEST(Setup, BridgeWebsHostIgnoresCaseButNotBlanks) {
  // The variable is unset first so that a value left in the process environment cannot change
  // which host counts.
  UnsetEnvironmentVariable("TABULONIX_BRIDGEWEBS_HOST");
  CSetup s;
  struct Row {
    const char* server;
    bool bw;
  };
  for (Row r : {Row{"www.bridgewebs.com", true}, Row{"WWW.BridgeWebs.COM", true}, Row{" www.bridgewebs.com", false},
                Row{"www.bridgewebs.com ", false}, Row{"ftp.club.org", false}}) {
    s.FtpServer = r.server;
    EXPECT_EQ(s.ServerIsBridgeWebs(), r.bw) << r.server;
  }
  // With the variable set, a local host and port is accepted. It is unset again afterwards so that
  // later tests compare against the default host.
  SetEnvironmentVariable("TABULONIX_BRIDGEWEBS_HOST", "127.0.0.1:8080");
  s.FtpServer = "127.0.0.1:8080";
  EXPECT_TRUE(s.ServerIsBridgeWebs());
  UnsetEnvironmentVariable("TABULONIX_BRIDGEWEBS_HOST");
}

}  // namespace tx
