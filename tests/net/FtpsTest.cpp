#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>

#include "Servers.h"
#include "TestEnv.h"
#include "net/ftp/FTPWorker.h"
#include "net/ftp/TlsCertificate.h"
#include "status/Ui.h"
#include "store/Password.h"

namespace fs = std::filesystem;
using namespace tx;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using tx::test::ScopedEnv;
using tx::test::TestEnv;
using tx::test::Tls;
using tx::test::VsftpdServer;

namespace {

constexpr const char* Section = "Trusted Certificates";

class FtpsTest : public testing::Test {
 protected:
  // A non-empty reason from Unavailable ends the test as skipped. Because GTEST_SKIP is called in
  // SetUp, the test body never runs.
  void SetUp() override {
    if (auto why = VsftpdServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  }

  // EXPECT_TRUE rather than ASSERT_TRUE here, because ASSERT macros only work in functions
  // returning void. A failed Encrypt still fails the test, but the settings are returned anyway.
  FtpSettings Settings(const VsftpdServer& srv, bool passive = true) {
    FtpSettings s;
    s.FtpServer = "ftps://" + srv.HostPort();
    s.FtpUser = VsftpdServer::kUser;
    s.FtpDirectory = srv.UploadDir();
    s.PassiveFtp = passive;
    s.FtpPasswordScheme = MachinePasswordSchemeId;
    uint32_t error = 0;
    EXPECT_TRUE(Encrypt("secret", MachinePasswordSchemeId, s.FtpPassword, error));
    return s;
  }
  std::string Remembered(const VsftpdServer& srv) {
    // The tests compare this with an empty result to show that nothing was stored for this server.
    return env.Profile.GetString(Section, "127.0.0.1:" + std::to_string(srv.Port()));
  }
  // Commands that would carry the account: none may reach a server whose certificate was refused.
  static long Logins(const std::vector<std::string>& log) {
    // rfind(prefix, 0) == 0 only tries a match at position 0, so this counts log lines that start
    // with USER or PASS.
    return std::count_if(log.begin(), log.end(),
                         [](const std::string& l) { return l.rfind("USER", 0) == 0 || l.rfind("PASS", 0) == 0; });
  }
  // Login and a round trip of a file over a TLS data connection.
  int LoginAndUpload(const VsftpdServer& srv, bool passive = true) {
    // Returns 0 as soon as Login or UploadFile fails. A download that returns the wrong text is
    // reported by EXPECT_EQ but still returns 1.
    CFTPWorker w(env.Svc, Settings(srv, passive));
    if (!w.Login()) return 0;
    fs::path local = env.WriteFile("local/page.htm", "over tls");
    if (!w.UploadFile(local.string(), "y/page.htm")) return 0;
    std::string back;
    w.DownloadFile("y/page.htm", false, back);
    EXPECT_EQ(back, "over tls");
    return 1;
  }

  TestEnv env;
};

TEST_F(FtpsTest, CertificateFromATrustedAuthorityNeedsNoQuestion) {
  VsftpdServer srv({.tls = Tls::TrustedCa, .requireTls = true});
  // Pointing the bundle at the server's own authority file makes verification succeed without any
  // question to the user.
  ScopedEnv bundle("TABULONIX_CA_BUNDLE", srv.CaFile().string());
  // Non-passive is set, but TLS data connections go passive and the status line says so.
  EXPECT_EQ(LoginAndUpload(srv, false), 1);
  EXPECT_TRUE(env.Ui.CertificateQuestions().empty());
  EXPECT_EQ(env.Ui.BoxCount(), 0u) << env.Ui.LastBox().Text;
  EXPECT_EQ(TestEnv::ReadFile(srv.Root() / srv.UploadDir() / "y" / "page.htm"), "over tls");
  EXPECT_THAT(srv.CommandLog(), Contains("AUTH TLS"));
  EXPECT_THAT(srv.CommandLog(), Contains("PROT P"));
  EXPECT_THAT(env.Sink.TextsFor(StatusCode::StatusLine), Contains(HasSubstr("FTP over TLS uses passive mode")));
  EXPECT_THAT(env.Sink.TextsFor(StatusCode::StatusLine), Contains(HasSubstr("mode=passive")));
  // Trust that comes from an authority leaves no fingerprint in the profile.
  EXPECT_EQ(Remembered(srv), "");
}

TEST_F(FtpsTest, AuthorityNotInTheTrustStoreIsAskedAbout) {
  VsftpdServer srv({.tls = Tls::TrustedCa});
  // nullopt removes the variable for this scope, so only the system's store is used.
  ScopedEnv bundle("TABULONIX_CA_BUNDLE", std::nullopt);  // the system's store does not know it
  CFTPWorker w(env.Svc, Settings(srv));
  EXPECT_EQ(w.Login(), 0);
  ASSERT_EQ(env.Ui.CertificateQuestions().size(), 1u);
  EXPECT_EQ(env.Ui.CertificateQuestions()[0].Fingerprint, srv.Fingerprint());
  // No USER or PASS line in the log: the refusal came before any account data was sent.
  EXPECT_EQ(Logins(srv.CommandLog()), 0);
}

TEST_F(FtpsTest, SelfSignedCertificateIsAskedAboutRememberedAndAskedAgainWhenItChanges) {
  VsftpdServer srv({.tls = Tls::SelfSigned});
  const std::string first = srv.Fingerprint();

  // No: nothing of the account is sent, the refusal is explained, nothing is remembered.
  {
    // The worker is built in its own block, so it is destroyed before the checks below read the
    // log and the questions.
    CFTPWorker w(env.Svc, Settings(srv));
    EXPECT_EQ(w.Login(), 0);
    EXPECT_FALSE(w.IsConnected());
  }
  ASSERT_EQ(env.Ui.CertificateQuestions().size(), 1u);
  CertificateQuestion q = env.Ui.CertificateQuestions()[0];
  EXPECT_EQ(q.Host, "ftps://" + srv.HostPort());
  EXPECT_EQ(q.Fingerprint, first);
  EXPECT_EQ(q.PreviousFingerprint, "");
  EXPECT_THAT(q.Problem, HasSubstr("self-signed"));
  EXPECT_THAT(q.Subject, HasSubstr("localhost"));
  EXPECT_THAT(q.ValidUntil, HasSubstr("UTC"));
  EXPECT_THAT(CertificateQuestionText(q), HasSubstr("SHA-256 fingerprint: " + first));
  EXPECT_EQ(Logins(srv.CommandLog()), 0);
  ASSERT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("before the user name and password were sent"));
  // No login was tried, so none is said to have failed.
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine),
            "FTP: Connection closed: the server's identity was not trusted: host=ftps://" + srv.HostPort());
  EXPECT_EQ(Remembered(srv), "");

  // Yes: trusted, remembered, and the later logins are not asked.
  env.Ui.OnAskTrustCertificate = [](const CertificateQuestion&) { return true; };
  EXPECT_EQ(LoginAndUpload(srv), 1);
  EXPECT_EQ(Remembered(srv), first);
  // With no answer handler, the next login must succeed without asking. The count of two questions
  // shows it matched the remembered fingerprint.
  env.Ui.OnAskTrustCertificate = nullptr;
  EXPECT_EQ(LoginAndUpload(srv), 1);
  EXPECT_EQ(env.Ui.CertificateQuestions().size(), 2u);
  EXPECT_THAT(env.LogLines(), Contains(HasSubstr("sha256=[" + first + "]")));

  // A new certificate: asked again, saying it changed; No refuses it and keeps the old trust.
  srv.RenewCertificate();
  const std::string second = srv.Fingerprint();
  ASSERT_NE(second, first);
  // Earlier logins are already in the command log, so the check below compares with this baseline
  // instead of zero.
  const long loginsBefore = Logins(srv.CommandLog());
  {
    CFTPWorker w(env.Svc, Settings(srv));
    EXPECT_EQ(w.Login(), 0);
  }
  ASSERT_EQ(env.Ui.CertificateQuestions().size(), 3u);
  q = env.Ui.CertificateQuestions()[2];
  EXPECT_EQ(q.Fingerprint, second);
  EXPECT_EQ(q.PreviousFingerprint, first);
  EXPECT_THAT(CertificateQuestionText(q), HasSubstr("has CHANGED"));
  EXPECT_EQ(Logins(srv.CommandLog()), loginsBefore);
  // Refusing the new certificate keeps the first fingerprint stored, not the second one.
  EXPECT_EQ(Remembered(srv), first);

  env.Ui.OnAskTrustCertificate = [](const CertificateQuestion&) { return true; };
  EXPECT_EQ(LoginAndUpload(srv), 1);
  EXPECT_EQ(Remembered(srv), second);
}

TEST_F(FtpsTest, PlainHostStaysPlainFtp) {
  VsftpdServer srv({.tls = Tls::SelfSigned});
  FtpSettings s = Settings(srv);
  s.FtpServer = srv.HostPort();
  CFTPWorker w(env.Svc, s);
  EXPECT_EQ(w.Login(), 1);
  EXPECT_THAT(srv.CommandLog(), Not(Contains("AUTH TLS")));
  EXPECT_TRUE(env.Ui.CertificateQuestions().empty());
}

TEST(FtpsPlainServerTest, ServerWithoutTlsIsRefusedClearly) {
  TestEnv env;
  // This server has no TLS at all, so asking for ftps must fail before any USER command.
  tx::test::FtpServer ftp;
  FtpSettings s;
  s.FtpServer = "ftps://" + ftp.HostPort();
  s.FtpUser = "club";
  s.FtpPasswordScheme = MachinePasswordSchemeId;
  uint32_t error = 0;
  ASSERT_TRUE(Encrypt("secret", MachinePasswordSchemeId, s.FtpPassword, error));
  CFTPWorker w(env.Svc, s);
  EXPECT_EQ(w.Login(), 0);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("does not offer secure connections (TLS)"));
  EXPECT_THAT(ftp.Commands(), Not(Contains(testing::StartsWith("USER"))));
}

TEST(FingerprintTest, ComparesWithoutCaseOrSeparators) {
  EXPECT_TRUE(SameFingerprint("AB:CD:01", "abcd01"));
  EXPECT_FALSE(SameFingerprint("AB:CD:01", "AB:CD:02"));
  // Two empty fingerprints are not treated as equal.
  EXPECT_FALSE(SameFingerprint("", ""));
}

}  // namespace
