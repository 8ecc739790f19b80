// The terminal front end and a server whose certificate does not verify: refused without a
// terminal, trusted with --trust-certificate (for one fingerprint) and remembered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>

#include "Cli.h"
#include "Servers.h"
#include "TestEnv.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// This counts log entries that are exactly "USER ftp", the login of the user set below.
long Logins(const std::vector<std::string>& log) { return std::count(log.begin(), log.end(), std::string("USER ftp")); }

TEST(CliFtps, UnverifiedCertificateIsRefusedUnlessTrustedByFingerprint) {
  if (auto why = VsftpdServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TestEnv env;
  // The certificate is self-signed, so it fails verification and the trust question is asked.
  VsftpdServer srv({.tls = Tls::SelfSigned});
  const std::string setup = (env.Root() / "club.tsu").string();
  CliResult set = RunCli({"--setup", setup, "setup", "set", "FtpServer=ftps://" + srv.HostPort(), "FtpUser=ftp",
                          "FtpDirectory=" + srv.UploadDir()});
  ASSERT_EQ(set.Status, 0) << set.Err;
  ASSERT_EQ(RunCli({"--setup", setup, "setup", "password"}, {.Stdin = "secret\n"}).Status, 0);

  // With no terminal and no option, the question is answered No.
  CliResult refused = RunCli({"--setup", setup, "index-website"});
  EXPECT_EQ(refused.Status, 1);
  EXPECT_THAT(refused.Err, HasSubstr("SHA-256 fingerprint: " + srv.Fingerprint()));
  EXPECT_THAT(refused.Err, HasSubstr("(answered No; --trust-certificate"));
  EXPECT_THAT(refused.Err, HasSubstr("before the user name and password were sent"));
  // No login was tried, so none failed.
  EXPECT_THAT(refused.Err, Not(HasSubstr("Login was unsuccessful")));
  EXPECT_THAT(refused.Err, HasSubstr("FTP: Connection closed: the server's identity was not trusted"));
  // No USER command shows that the refusal came before the credentials were sent.
  EXPECT_EQ(Logins(srv.CommandLog()), 0);

  // Another fingerprint on the command line does not let this certificate in.
  std::string other = srv.Fingerprint();
  // Swapping 'A' and 'B' always changes the first character and keeps the length, so the
  // fingerprint is well formed but wrong.
  other[0] = other[0] == 'A' ? 'B' : 'A';
  CliResult wrong = RunCli({"--setup", setup, "--trust-certificate=" + other, "index-website"});
  EXPECT_EQ(wrong.Status, 1);
  EXPECT_EQ(Logins(srv.CommandLog()), 0);

  CliResult trusted = RunCli({"--setup", setup, "--trust-certificate=" + srv.Fingerprint(), "index-website"});
  EXPECT_THAT(trusted.Err, HasSubstr("(answered Yes"));
  EXPECT_GE(Logins(srv.CommandLog()), 1);

  // A run with no option shows no fingerprint and ends as the trusted run did, so the trust was
  // remembered.
  CliResult later = RunCli({"--setup", setup, "index-website"});
  EXPECT_THAT(later.Err, Not(HasSubstr("fingerprint")));
  EXPECT_EQ(later.Status, trusted.Status) << later.Err;

  // A malformed fingerprint is a usage error before any document or server is touched.
  EXPECT_EQ(RunCli({"--trust-certificate=xyz", "index-website"}).Status, 64);
}

}  // namespace
