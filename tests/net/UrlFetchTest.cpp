/*
 * Exercises GetURL against local HTTP, HTTPS and FTP servers and file paths. It checks the
 * returned body, progress reports, network status texts, error boxes and log lines, and how
 * quickly a cancel returns. It also checks which CTBSession status codes produce a text and which
 * of those texts are shown. Each test records what the user sees through the TestEnv sinks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <thread>

#include "Servers.h"
#include "TestEnv.h"
#include "net/InternetSession.h"
#include "net/UrlFetch.h"

using namespace tx;
using testing::Contains;
using testing::HasSubstr;
using tx::test::HttpServer;
using tx::test::TestEnv;

namespace {

class GetURLTest : public testing::Test {
 protected:
  TestEnv env;
  void Page(HttpServer& http, const std::string& name, const std::string& bytes) {
    // Writes the page as raw bytes under the server root, where http.Url can reach it.
    std::ofstream(http.Root() / name, std::ios::binary) << bytes;
  }
};

TEST_F(GetURLTest, FetchesBodyWithProgressAndNetworkTexts) {
  // Slow enough for the waiting caller to see the transfer under way.
  HttpServer http({.slowBytes = 1000, .slowIntervalMs = 40});
  std::string page(5000, 'p');
  Page(http, "t.htm", page);
  Page(http, "empty.htm", "");
  std::string body;
  EXPECT_EQ(GetURL(env.Svc, http.Url("/t.htm"), body), OperationResult::ResultSucceeded);
  EXPECT_EQ(body, page);
  auto progress = env.Sink.ProgressCalls();
  ASSERT_FALSE(progress.empty());
  // The first progress call has the page's full length as its upper bound, and the last one hides
  // the progress display.
  EXPECT_EQ(progress.front().Upper, 5000u);
  EXPECT_FALSE(progress.back().Show);
  auto net = env.Sink.TextsFor(StatusCode::Network);
  EXPECT_THAT(net, Contains("Connection open"));
  EXPECT_THAT(net, Contains("Connecting to server"));
  EXPECT_THAT(net, Contains("Connected to server"));
  // "Request sent" is reported but not shown, which matches code 31 in the status table test.
  EXPECT_THAT(net, testing::Not(Contains("Request sent")));

  // The same body string is reused: an empty page must leave it empty, with no message box.
  EXPECT_EQ(GetURL(env.Svc, http.Url("/empty.htm"), body), OperationResult::ResultSucceeded);
  EXPECT_EQ(body, "");
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
}

TEST_F(GetURLTest, NoContentLengthShowsNoProgress) {
  // A body that ends when the connection closes has no length, so no progress call is made at all.
  HttpServer http({.bodyEnd = tx::test::BodyEnd::Close});
  Page(http, "t.htm", "no length here");
  std::string body;
  EXPECT_EQ(GetURL(env.Svc, http.Url("/t.htm"), body), OperationResult::ResultSucceeded);
  EXPECT_EQ(body, "no length here");
  EXPECT_TRUE(env.Sink.ProgressCalls().empty());
}

TEST_F(GetURLTest, FailuresAreLoggedAndShown) {
  HttpServer http;
  http.SetPathReply("/gone.htm", {.status = 410, .body = "x", .reason = "Went Away"});
  // Starting with a non-empty body shows that a failed fetch clears it.
  std::string body = "stale";
  struct Row {
    std::string Url, Text;
  };
  // Each text is the URL, the HTTP status and the reason phrase the server sent. The 410 row uses
  // a custom phrase.
  const Row rows[] = {
      {http.Url("/missing.htm"), http.Url("/missing.htm") + ": HTTP Status=404: Not Found"},
      {http.Url("/gone.htm"), http.Url("/gone.htm") + ": HTTP Status=410: Went Away"},
  };
  for (const auto& r : rows) {
    env.Ui.Clear();
    EXPECT_EQ(GetURL(env.Svc, r.Url, body), OperationResult::ResultFailed);
    EXPECT_TRUE(body.empty());
    ASSERT_EQ(env.Ui.BoxCount(), 1u);
    EXPECT_EQ(env.Ui.LastBox().Text, r.Text);
    EXPECT_EQ(env.Ui.LastBox().Icon, MbIcon::Error);
    EXPECT_THAT(env.LogLines(), Contains(r.Text));
  }
  // The library's own words for everything else.
  env.Ui.Clear();
  // A fetch to port 1 on the loopback address fails at connect, and the library's message names
  // the host.
  EXPECT_EQ(GetURL(env.Svc, "http://127.0.0.1:1/x.htm", body), OperationResult::ResultFailed);
  EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("127.0.0.1"));
  EXPECT_EQ(GetURL(env.Svc, "file://" + (env.Root() / "none.htm").string(), body), OperationResult::ResultFailed);
  EXPECT_EQ(GetURL(env.Svc, "gopher://example.invalid/", body), OperationResult::ResultFailed);
  // Three boxes, one for each failing fetch since the last Clear.
  EXPECT_EQ(env.Ui.BoxCount(), 3u);
}

TEST_F(GetURLTest, FileAndFtpUrls) {
  auto path = env.WriteFile("site/t.htm", "local page");
  std::string body;
  EXPECT_EQ(GetURL(env.Svc, "file://" + path.string(), body), OperationResult::ResultSucceeded);
  EXPECT_EQ(body, "local page");

  tx::test::FtpServer ftp({.anonymous = true});
  std::ofstream(ftp.Root() / "t.txt", std::ios::binary) << "a\r\nb\r\n";
  EXPECT_EQ(GetURL(env.Svc, ftp.Url("/t.txt"), body), OperationResult::ResultSucceeded);
  // The ASCII transfer turns each CRLF on the server into LF.
  EXPECT_EQ(body, "a\nb\n");  // ASCII transfer
}

TEST_F(GetURLTest, CancelReturnsAtOnceWithoutMessage) {
  HttpServer http({.slowBytes = 100, .slowIntervalMs = 50});
  Page(http, "slow.htm", std::string(100000, 's'));
  // The busy state is set so the cancel request has an operation to act on. The hook runs on each
  // pump and asks to cancel on the fifteenth.
  env.Status.SetBusy(true);
  int pumps = 0;
  std::chrono::steady_clock::time_point canceledAt;
  env.Sink.SetPumpHook([&] {
    if (++pumps == 15) {
      canceledAt = std::chrono::steady_clock::now();
      env.Status.RequestCancel();
    }
  });
  std::string body;
  EXPECT_EQ(GetURL(env.Svc, http.Url("/slow.htm"), body), OperationResult::ResultCanceled);
  auto waited = std::chrono::steady_clock::now() - canceledAt;
  // The fetch must return within 200 ms of the cancel request, with no body and no message.
  EXPECT_LT(waited, std::chrono::milliseconds(200));
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
  // Clears the hook and the busy state so they do not affect later tests.
  env.Sink.SetPumpHook({});
  env.Status.SetBusy(false);
  // Give the abandoned worker its moment to notice, so nothing outlives the test.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

TEST(TBSessionTest, StatusTable) {
  struct Row {
    int Code;
    const char* Text;
    bool Shown;
  };
  const Row rows[] = {
      {10, "Resolving name", true},  {11, "Name resolved", false},    {21, "Connected to server", true},
      {31, "Request sent", false},   {51, "Connection closed", true}, {60, "Connection open", true},
      {70, "Handle closing", false},
  };
  for (const auto& r : rows) {
    // Starting the flag at the opposite of the expected value proves that StatusText really wrote
    // it.
    bool shown = !r.Shown;
    EXPECT_STREQ(CTBSession::StatusText(r.Code, &shown), r.Text);
    EXPECT_EQ(shown, r.Shown) << r.Code;
  }
  EXPECT_EQ(CTBSession::StatusText(110), nullptr);  // a redirect notice shows nothing
  TestEnv env;
  CTBSession session(&env.Status);
  // Code 110 has no text and code 11 is not shown, so only code 60 reaches the network texts.
  session.StatusCallback(110);
  session.StatusCallback(11);
  session.StatusCallback(60);
  EXPECT_THAT(env.Sink.TextsFor(StatusCode::Network), testing::ElementsAre("Connection open"));
}

}  // namespace

namespace {

// https pages verify against the system's store, or the file TABULONIX_CA_BUNDLE names.
TEST_F(GetURLTest, HttpsVerifiesAgainstTheConfiguredAuthorities) {
  HttpServer https({.tls = tx::test::Tls::TrustedCa});
  Page(https, "t.htm", "secure");
  std::string body;
  {
    tx::test::ScopedEnv none("TABULONIX_CA_BUNDLE", std::nullopt);
    EXPECT_EQ(GetURL(env.Svc, https.Url("/t.htm"), body), OperationResult::ResultFailed);
    EXPECT_THAT(env.Ui.LastBox().Text, HasSubstr("certificate"));
  }
  tx::test::ScopedEnv bundle("TABULONIX_CA_BUNDLE", https.CaFile().string());
  EXPECT_EQ(GetURL(env.Svc, https.Url("/t.htm"), body), OperationResult::ResultSucceeded);
  EXPECT_EQ(body, "secure");
}

}  // namespace
