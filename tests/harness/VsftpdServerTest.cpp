/*
 * Tests for VsftpdServer; the fixture skips each test when Unavailable gives a reason. They log in
 * with kUser and the configured password, write below pub, and check files under Root plus the
 * CommandLog. Other tests cover a root prepared before start, passive and active listings, TLS
 * with the harness authority, self-signed and required TLS, and certificate renewal. The last one
 * also checks, through /proc, that Stop ends every server process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "CurlEasy.h"
#include "Servers.h"
#include "TestEnv.h"

namespace tx::test {
namespace {

using ::testing::Contains;
using ::testing::IsSupersetOf;

// Live processes whose command line mentions text (zombies have an empty one).
int ProcessesMentioning(const std::string& text) {
  // Entries of /proc that are not processes have no cmdline file, so their empty read never
  // matches; the arguments are NUL-separated, hence the binary read.
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string cmdline{std::istreambuf_iterator<char>(in), {}};
    n += cmdline.find(text) != std::string::npos;
  }
  return n;
}

class Vsftpd : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp keeps the test body from running.
    if (auto why = VsftpdServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }
};

TEST_F(Vsftpd, AnonymousLoginWithThePasswordUploadsBelowTheUploadFolder) {
  VsftpdServer srv({.password = "club-pw"});
  {
    CurlEasy c;
    c.Login(VsftpdServer::kUser, "club-pw").Set(CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    auto r = c.Upload("hello").Perform(srv.Url("/pub/y/m/page.htm"));
    ASSERT_EQ(r.rc, CURLE_OK) << r.error;
    // "/" itself is read-only.
    auto top = c.Set(CURLOPT_FTP_CREATE_MISSING_DIRS, 0L).Upload("x").Perform(srv.Url("/top.htm"));
    EXPECT_EQ(top.rc, CURLE_UPLOAD_FAILED);
  }
  EXPECT_EQ(TestEnv::ReadFile(srv.Root() / "pub" / "y" / "m" / "page.htm"), "hello");
  EXPECT_THAT(srv.CommandLog(),
              IsSupersetOf({"CONNECT", "USER ftp", "PASS ****", "CWD pub", "MKD y", "STOR page.htm", "STOR top.htm"}));

  CurlEasy wrong;
  auto r = wrong.Login(VsftpdServer::kUser, "other").Set(CURLOPT_NOBODY, 1L).Perform(srv.Url());
  EXPECT_EQ(r.rc, CURLE_LOGIN_DENIED);
}

TEST_F(Vsftpd, FilesPutThereBeforeTheStartCanBeReplacedAndDeleted) {
  ServerDir folder("tx-vsftpd-root-");
  // The site tree and an old file exist before the server starts, inside a folder that ServerDir
  // owns.
  const std::filesystem::path root = folder.Path() / "site";
  std::filesystem::create_directories(root / "pub" / "old");
  std::ofstream(root / "pub" / "old" / "page.htm") << "old";
  {
    VsftpdServer srv({.root = root});
    CurlEasy c;
    c.Login(VsftpdServer::kUser, "secret");
    EXPECT_EQ(c.Upload("new").Perform(srv.Url("/pub/old/page.htm")).rc, CURLE_OK);
    EXPECT_EQ(TestEnv::ReadFile(root / "pub" / "old" / "page.htm"), "new");

    std::ofstream(root / "pub" / "old" / "later.htm") << "later";
    srv.AllowWrites();
    CurlEasy d;
    d.Login(VsftpdServer::kUser, "secret").Set(CURLOPT_NOBODY, 1L);
    // The quoted DELE runs before the NOBODY request, using an absolute path.
    auto r = d.Quote("DELE /pub/old/later.htm").Perform(srv.Url());
    EXPECT_EQ(r.rc, CURLE_OK) << r.error;
    EXPECT_FALSE(std::filesystem::exists(root / "pub" / "old" / "later.htm"));
  }
}

TEST_F(Vsftpd, PassiveAndActiveListings) {
  VsftpdServer srv;
  std::ofstream(srv.Root() / "pub" / "a.txt") << "a";
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "active" : "passive");
    CurlEasy c;
    c.Login(VsftpdServer::kUser, "secret").Set(CURLOPT_DIRLISTONLY, 1L);
    // FTPPORT "-" makes curl use active mode, which should show up as EPRT in the log.
    if (active) c.Set(CURLOPT_FTPPORT, "-");
    auto r = c.Perform(srv.Url("/pub/"));
    ASSERT_EQ(r.rc, CURLE_OK) << r.error;
    EXPECT_EQ(r.body, "a.txt\n");  // curl turns the ASCII listing's CRLF into LF
  }
  EXPECT_THAT(srv.CommandLog(), IsSupersetOf({"EPSV", "NLST"}));
  bool eprt = false;
  // Starts-with match; the rest of the EPRT line holds a port that varies.
  for (const auto& line : srv.CommandLog()) eprt |= line.rfind("EPRT |1|127.0.0.1|", 0) == 0;
  EXPECT_TRUE(eprt);
}

TEST_F(Vsftpd, TlsWithTheHarnessAuthorityIsTrustedAndAnUnknownOneIsNot) {
  VsftpdServer srv({.tls = Tls::TrustedCa});
  CurlEasy trusted;
  trusted.Login(VsftpdServer::kUser, "secret")
      .Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL))
      .Set(CURLOPT_CAINFO, srv.CaFile().c_str());
  auto r = trusted.Upload("secure").Perform(srv.Url("/pub/s.htm"));
  ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  EXPECT_EQ(TestEnv::ReadFile(srv.Root() / "pub" / "s.htm"), "secure");
  EXPECT_THAT(srv.CommandLog(), Contains("AUTH SSL"));

  CurlEasy system;  // the system's authorities know nothing of ours
  system.Login(VsftpdServer::kUser, "secret").Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  EXPECT_EQ(system.Set(CURLOPT_NOBODY, 1L).Perform(srv.Url()).rc, CURLE_PEER_FAILED_VERIFICATION);
}

TEST_F(Vsftpd, SelfSignedCertificateIsRejectedUnlessVerificationIsOff) {
  VsftpdServer srv({.tls = Tls::SelfSigned});
  CurlEasy strict;
  strict.Login(VsftpdServer::kUser, "secret").Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
  EXPECT_EQ(strict.Set(CURLOPT_NOBODY, 1L).Perform(srv.Url()).rc, CURLE_PEER_FAILED_VERIFICATION);

  CurlEasy lax;
  lax.Login(VsftpdServer::kUser, "secret")
      .Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL))
      .Set(CURLOPT_SSL_VERIFYPEER, 0L)
      .Set(CURLOPT_NOBODY, 1L);
  auto r = lax.Perform(srv.Url());
  EXPECT_EQ(r.rc, CURLE_OK) << r.error;
}

TEST_F(Vsftpd, RenewedCertificateHasANewFingerprintOnTheSamePort) {
  VsftpdServer srv({.tls = Tls::TrustedCa});
  // Connects with CERTINFO on and returns the first PEM curl reports, or an empty string if there
  // is none; it must equal the text of CertFile.
  auto served = [&] {
    CurlEasy c;
    c.Login(VsftpdServer::kUser, "secret")
        .Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL))
        .Set(CURLOPT_CAINFO, srv.CaFile().c_str())
        .Set(CURLOPT_CERTINFO, 1L)
        .Set(CURLOPT_NOBODY, 1L);
    auto r = c.Perform(srv.Url());
    EXPECT_EQ(r.rc, CURLE_OK) << r.error;
    auto pems = c.PeerCertificates();
    return pems.empty() ? std::string() : pems.front();
  };
  const std::string before = srv.Fingerprint();
  EXPECT_EQ(served(), TestEnv::ReadFile(srv.CertFile()));
  const int port = srv.Port();

  srv.RenewCertificate();
  // Renewal keeps the port while the certificate changes.
  EXPECT_EQ(srv.Port(), port);
  EXPECT_NE(srv.Fingerprint(), before);
  EXPECT_EQ(served(), TestEnv::ReadFile(srv.CertFile()));
  // 32 pairs of hex digits plus 31 colons give 64 + 31 = 95.
  EXPECT_EQ(srv.Fingerprint().size(), 95u);  // 32 bytes as "AB:" groups

  CurlEasy open;  // a session left open goes with the server
  open.Login(VsftpdServer::kUser, "secret").Set(CURLOPT_NOBODY, 1L);
  ASSERT_EQ(open.Perform(srv.Url()).rc, CURLE_OK);
  const std::string config = (srv.WorkDir() / "vsftpd.conf").string();
  // open still holds its control connection, so a session process exists beside the listener.
  EXPECT_GE(ProcessesMentioning(config), 2);  // the listener and the session
  srv.Stop();
  // After Stop, not even the session of the still-open client may remain.
  EXPECT_EQ(ProcessesMentioning(config), 0);
}

TEST_F(Vsftpd, RequiredTlsRefusesPlainLogin) {
  VsftpdServer srv({.tls = Tls::TrustedCa, .requireTls = true});
  CurlEasy plain;
  // With TLS required, a plain login is expected to be refused.
  auto r = plain.Login(VsftpdServer::kUser, "secret").Set(CURLOPT_NOBODY, 1L).Perform(srv.Url());
  EXPECT_EQ(r.rc, CURLE_LOGIN_DENIED);
  CurlEasy secure;
  secure.Login(VsftpdServer::kUser, "secret")
      .Set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL))
      .Set(CURLOPT_CAINFO, srv.CaFile().c_str())
      .Set(CURLOPT_NOBODY, 1L);
  EXPECT_EQ(secure.Perform(srv.Url()).rc, CURLE_OK);
}

}  // namespace
}  // namespace tx::test
