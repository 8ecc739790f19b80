/*
 * Tests for HttpServer, each started with options and checked through CurlEasy replies plus the
 * server's RequestLog and FormPosts records. Files written under Root are served as pages.
 * SetPathReply, SetReply, SetSlow and SetDelay change answers on the running server. The tests
 * cover body framing without a length, the three Expect: 100-continue modes, dropped and delayed
 * answers, and HTTPS signed by the harness authority. A last test prints start-up times for all
 * servers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

#include "CurlEasy.h"
#include "Servers.h"

namespace tx::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::Optional;

// Every byte value from 0 to 255, 20 times over, giving 5120 bytes including zero, CR and LF.
std::string AllBytes() {
  std::string s;
  for (int round = 0; round < 20; ++round) {
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  }
  return s;
}

TEST(HttpServer, ServesFilesAndFixedAnswers) {
  HttpServer srv;
  std::ofstream(srv.Root() / "t.htm") << "<html>template</html>";
  srv.SetPathReply("/gone.htm", {.status = 404, .body = "no such page", .reason = "Gone Away"});

  CurlEasy c;
  auto ok = c.Perform(srv.Url("/t.htm"));
  ASSERT_EQ(ok.rc, CURLE_OK) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "<html>template</html>");
  // "<html>" (6) + "template" (8) + "</html>" (7) = 21.
  EXPECT_EQ(ok.contentLength, 21);

  auto missing = c.Perform(srv.Url("/missing.htm"));
  EXPECT_EQ(missing.status, 404);

  std::string statusLine;
  // The unary + turns the captureless lambda into the plain function pointer that the varargs
  // setopt needs. The lambda keeps only the first header line, which is the status line.
  c.Set(
       CURLOPT_HEADERFUNCTION,
       +[](char* d, size_t s, size_t n, void* out) {
         auto* line = static_cast<std::string*>(out);
         if (line->empty()) line->assign(d, s * n);
         return s * n;
       })
      .Set(CURLOPT_HEADERDATA, &statusLine);
  auto fixed = c.Perform(srv.Url("/gone.htm"));
  EXPECT_EQ(fixed.status, 404);
  EXPECT_EQ(fixed.body, "no such page");
  // The custom reason phrase must appear in the status line.
  EXPECT_EQ(statusLine, "HTTP/1.1 404 Gone Away\r\n");
  EXPECT_THAT(srv.RequestLog(), ElementsAre("GET /t.htm", "GET /missing.htm", "GET /gone.htm"));
}

TEST(HttpServer, BodiesWithoutContentLength) {
  for (BodyEnd end : {BodyEnd::Chunked, BodyEnd::Close}) {
    SCOPED_TRACE(end == BodyEnd::Chunked ? "chunked" : "close");
    HttpServer srv({.bodyEnd = end});
    std::ofstream(srv.Root() / "p.htm") << std::string(5000, 'x');
    CurlEasy c;
    auto r = c.Perform(srv.Url("/p.htm"));
    ASSERT_EQ(r.rc, CURLE_OK) << r.error;
    EXPECT_EQ(r.body, std::string(5000, 'x'));
    // Neither framing carries a Content-Length, so curl reports -1.
    EXPECT_EQ(r.contentLength, -1);
  }
}

TEST(HttpServer, SlowBodyArrivesInPieces) {
  HttpServer srv;
  std::ofstream(srv.Root() / "slow.htm") << std::string(50, 's');
  srv.SetSlow(10, 50);
  CurlEasy c;
  auto r = c.CountProgress().Perform(srv.Url("/slow.htm"));
  ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, std::string(50, 's'));
  EXPECT_GE(r.elapsed, 200ms);
  // A single burst would give fewer distinct totals, so at least 4 steps show that the body came
  // in pieces.
  EXPECT_GE(r.progressSteps, 4);
}

TEST(HttpServer, UploadScriptRecordsTheFormByteForByteAndAnswersAsTold) {
  HttpServer srv;
  const std::string body = "club=A%20B&acbldata=" + AllBytes();
  srv.SetReply(302, "<html><head></head>moved</html>", {{"Location", "/elsewhere"}});

  CurlEasy c;
  // An empty "Expect:" line stops curl from adding its own Expect header.
  c.Header("Content-Type: application/x-www-form-urlencoded").Header("Expect:");
  auto r = c.Post(body).Perform(srv.Url("/d/cgi-bin/upload/exchange.cgi"));
  ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.body, "<html><head></head>moved</html>");

  CurlEasy other;
  // A post to an unknown path gets 404 but is still recorded, so there are two posts.
  EXPECT_EQ(other.Post("x=1").Perform(srv.Url("/cgi-bin/other.cgi")).status, 404);

  auto posts = srv.FormPosts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].target, "/d/cgi-bin/upload/exchange.cgi");
  EXPECT_EQ(posts[0].body, body);
  // The lowercase name must still find the header.
  EXPECT_THAT(posts[0].Header("content-type"), Optional(std::string("application/x-www-form-urlencoded")));
  // "club=A%20B&acbldata=" is 20 characters, so with 5120 bytes after it the length is 5140.
  EXPECT_THAT(posts[0].Header("Content-Length"), Optional(std::to_string(body.size())));
  EXPECT_EQ(posts[1].target, "/cgi-bin/other.cgi");
}

TEST(HttpServer, DefaultUploadAnswerIsAPageWithAHead) {
  HttpServer srv;
  CurlEasy c;
  auto r = c.Post("club=x").Perform(srv.Url(HttpServer::kUploadPath));
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<head>"), std::string::npos);
}

TEST(HttpServer, ExpectContinueIsAnsweredIgnoredOrRejected) {
  // curl asks with "Expect: 100-continue" by itself for bodies over 1 MB.
  struct Row {
    const char* note;
    Expect100 mode;
    bool waits;
  } rows[] = {
      {"answered at once", Expect100::Answer, false},
      {"not answered: the client waits for its own time-out", Expect100::Ignore, true},
      {"refused with 417: the client sends again without asking", Expect100::Reject, false},
  };
  // 1,100,000 bytes is above the 1,048,576 at which curl starts asking.
  const std::string body(1100000, 'q');
  for (const auto& row : rows) {
    SCOPED_TRACE(row.note);
    HttpServer srv({.expect100 = row.mode});
    CurlEasy c;
    // The 550 ms limits below leave 50 ms of slack under this 600 ms wait.
    c.Set(CURLOPT_EXPECT_100_TIMEOUT_MS, 600L);
    auto r = c.Post(body).Perform(srv.Url(HttpServer::kUploadPath));
    // After a 417 the server may close before curl has read it; curl then reports a send
    // failure instead of sending again. That race belongs to the client, not the server.
    if (row.mode == Expect100::Reject && r.rc == CURLE_SEND_ERROR) continue;
    ASSERT_EQ(r.rc, CURLE_OK) << r.error;
    EXPECT_EQ(r.status, 200);
    if (row.waits) {
      EXPECT_GE(r.elapsed, 550ms);
    } else {
      EXPECT_LT(r.elapsed, 550ms);
    }
    auto posts = srv.FormPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, body);
    // After a 417, curl sends the body again without the header, so the recorded post lacks it.
    EXPECT_EQ(posts[0].Header("Expect").has_value(), row.mode != Expect100::Reject);
  }
}

TEST(HttpServer, DropWithoutAnswerAndDelayedAnswer) {
  HttpServer srv;
  // Status 0 is expected to close the connection without any reply.
  srv.SetReply(HttpReply{.status = 0});
  CurlEasy c;
  EXPECT_EQ(c.Post("a=b").Perform(srv.Url(HttpServer::kUploadPath)).rc, CURLE_GOT_NOTHING);
  EXPECT_EQ(srv.FormPosts().size(), 1u);  // recorded before the connection was dropped

  srv.SetReply(200, "late");
  srv.SetDelay(300);
  CurlEasy d;
  auto r = d.Post("a=b").Perform(srv.Url(HttpServer::kUploadPath));
  EXPECT_EQ(r.body, "late");
  EXPECT_GE(r.elapsed, 300ms);
}

TEST(HttpServer, HttpsWithTheHarnessAuthority) {
  HttpServer srv({.tls = Tls::TrustedCa});
  std::ofstream(srv.Root() / "s.htm") << "secure";
  CurlEasy c;
  // Only the harness CA file is trusted here; the second client uses the default store and fails
  // verification.
  auto r = c.Set(CURLOPT_CAINFO, srv.CaFile().c_str()).Perform(srv.Url("/s.htm"));
  ASSERT_EQ(r.rc, CURLE_OK) << r.error;
  EXPECT_EQ(r.body, "secure");
  // Starts-with check for the https scheme on the loopback address.
  EXPECT_EQ(srv.Url("/").rfind("https://127.0.0.1:", 0), 0u);
  CurlEasy untrusted;
  EXPECT_EQ(untrusted.Perform(srv.Url("/s.htm")).rc, CURLE_PEER_FAILED_VERIFICATION);
}

TEST(Servers, StartUpTimes) {
  FtpServer ftp;
  HttpServer http;
  std::cout << "start-up: ftpd " << ftp.StartupTime().count() << " ms, httpd " << http.StartupTime().count() << " ms";
  if (VsftpdServer::Unavailable().empty()) {
    VsftpdServer plain;
    VsftpdServer tls({.tls = Tls::TrustedCa});
    std::cout << ", vsftpd " << plain.StartupTime().count() << " ms, vsftpd with new certificates "
              << tls.StartupTime().count() << " ms";
  }
  std::cout << "\n";
  // Only the ftpd time is asserted; the other times are just printed.
  EXPECT_LT(ftp.StartupTime(), 5s);
}

}  // namespace
}  // namespace tx::test
