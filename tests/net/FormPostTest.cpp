/*
 * Checks form posting: byte-for-byte URL encoding of form fields, building the upload address, the
 * send and receive time-outs, and CHTPost against a local HTTP server. The fixture's Post runs the
 * whole cycle, InitPost then Wait then GetOutcome, so each test only looks at the outcome, the
 * stored reply file, the error text and the status and progress calls in TestEnv's sink. The cases
 * cover a normal upload, the rules for storing the reply, redirects, cancelling, a refused
 * connection, a reply file that cannot be opened and a reply slower than the send time-out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "Servers.h"
#include "TestEnv.h"
#include "net/FormPost.h"
#include "platform/Errors.h"

using namespace tx;
using testing::HasSubstr;
using tx::test::HttpServer;
using tx::test::TestEnv;

namespace {

// Every byte except letters and digits becomes %XX with upper-case hex, including '.', '-', '_',
// '~', '+', NUL and 0xFF, and a space becomes %20. UTF-8 text is first converted to a single-byte
// code page, so "é" is sent as %E9.
TEST(FormBodyTest, EncodingByteForByte) {
  CFormBody form;
  form.AddText("club", "My Club");
  form.AddText("type", "upload");
  form.AddText("password", "a&b=c");
  form.AddText("acblname", "Caf\xC3\xA9.acm");
  // The length 13 is given so the embedded NUL and the 0xFF after it stay in the string.
  form.AddBytes("acbldata", std::string("L1\nx.y-z_~+\0\xFF", 13));
  EXPECT_EQ(form.Body(),
            "club=My%20Club&type=upload&password=a%26b%3Dc&acblname=Caf%E9%2Eacm"
            "&acbldata=L1%0Ax%2Ey%2Dz%5F%7E%2B%00%FF");
  CFormBody empty;
  empty.AddText("password", "");
  EXPECT_EQ(empty.Body(), "password=");
  // A character the code page cannot hold is sent as %3F.
  EXPECT_EQ(EncodeFormText("\xE2\x82\xAC \xE4\xB8\x80"), "%80%20%3F");  // euro in 1252, CJK not
}

TEST(FormBodyTest, AddressAndTimeouts) {
  EXPECT_EQ(BridgeWebsAddress("bw.example", ""), "http://bw.example/cgi-bin/upload/exchange.cgi");
  EXPECT_EQ(BridgeWebsAddress("bw.example:8080", "d"), "http://bw.example:8080/d/cgi-bin/upload/exchange.cgi");
  EXPECT_EQ(CHTPost::SendTimeoutMs(47, 10000), 30000u);
  EXPECT_EQ(CHTPost::ReceiveTimeoutMs(30000), 45000u);
  EXPECT_EQ(CHTPost::SendTimeoutMs(47, 100000), 100047u);
  EXPECT_EQ(CHTPost::ReceiveTimeoutMs(100047), 150070u);
}

class HTPostTest : public testing::Test {
 protected:
  TestEnv env;
  HttpServer http;

  // With no dir, the address has no folder level, as in the first BridgeWebsAddress row.
  CHTPost::Outcome Post(CHTPost& post, const std::string& body, const std::string& dir = {}) {
    post.InitPost("game.acm", BridgeWebsAddress(http.HostPort(), dir), CHTPost::FormContentType, body);
    post.Wait();
    return post.GetOutcome();
  }
};

// 5000 LFs encode to 15000 bytes of %0A, large enough to exercise upload progress.
TEST_F(HTPostTest, PostsTheFormAndKeepsTheReplyWithBase) {
  CFormBody form;
  form.AddText("club", "My Club");
  form.AddBytes("acbldata", std::string(5000, '\n'));
  CHTPost post(env.Svc);
  ASSERT_EQ(Post(post, form.Body(), "d"), CHTPost::Outcome::Succeeded);
  EXPECT_FALSE(post.ErrorText());
  auto posts = http.FormPosts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/d/cgi-bin/upload/exchange.cgi");
  EXPECT_EQ(posts[0].body, form.Body());
  EXPECT_EQ(posts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // The request must carry no Expect header, so the body is sent without waiting for an interim
  // reply.
  EXPECT_FALSE(posts[0].Header("Expect"));
  // The reply is stored under the root's tmp folder in a file named TBr….htm.
  EXPECT_EQ(post.ReplyPath().parent_path(), env.Root() / "tmp");
  EXPECT_THAT(post.ReplyPath().filename().string(), testing::MatchesRegex("TBr.*\\.htm"));
  // A base tag for the server root is put into the lower-case head, so relative links in the
  // stored page still resolve.
  EXPECT_THAT(TestEnv::ReadFile(post.ReplyPath()),
              HasSubstr("<head><base href=\"http://" + http.HostPort() + "/\"><title>"));
  auto texts = env.Sink.TextsFor(StatusCode::StatusLine);
  EXPECT_THAT(texts, testing::IsSupersetOf({"Connecting to 127.0.0.1", "Uploading game.acm", "Receiving reply"}));
  auto progress = env.Sink.ProgressCalls();
  ASSERT_FALSE(progress.empty());
  // The last progress call must hide the progress bar.
  EXPECT_FALSE(progress.back().Show);
}

// Reply rules: a page without a head tag, or with an upper-case HEAD, is stored unchanged with no
// base added. A 302 is not followed despite its Location header, the outcome is Failed with error
// text "HTTP Error 302", and the body is still stored.
TEST_F(HTPostTest, ReplyStatusAndHeadRules) {
  struct Row {
    const char* Why;
    int Status;
    std::string Body;
    std::string Stored;
    CHTPost::Outcome Outcome;
  };
  const Row rows[] = {
      {"no head tag: stored unchanged", 200, "<html>plain</html>", "<html>plain</html>", CHTPost::Outcome::Succeeded},
      {"upper-case head gets no base", 200, "<HEAD></HEAD>", "<HEAD></HEAD>", CHTPost::Outcome::Succeeded},
      {"redirect is an error", 302, "moved", "moved", CHTPost::Outcome::Failed},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Why);
    http.SetReply(r.Status, r.Body, {{"Location", "/elsewhere"}});
    CHTPost post(env.Svc);
    EXPECT_EQ(Post(post, "club=x"), r.Outcome);
    EXPECT_EQ(TestEnv::ReadFile(post.ReplyPath()), r.Stored);
    if (r.Status != 200) {
      EXPECT_EQ(post.ErrorText(), "HTTP Error 302");
    }
  }
}

TEST_F(HTPostTest, CancelAndFailure) {
  env.Status.SetBusy(true);
  // With the cancel already pending, a 200000-byte post ends as Canceled with no error text and an
  // empty reply file.
  env.Status.RequestCancel();  // pending before the worker's first status text
  CHTPost canceled(env.Svc);
  EXPECT_EQ(Post(canceled, std::string(200000, 'a')), CHTPost::Outcome::Canceled);
  EXPECT_FALSE(canceled.ErrorText());
  EXPECT_EQ(TestEnv::ReadFile(canceled.ReplyPath()), "");
  env.Status.SetBusy(false);

  CHTPost refused(env.Svc);
  // Port 1 on the loopback address refuses the connection; the error text must name the host.
  refused.InitPost("game.acm", "http://127.0.0.1:1/cgi-bin/upload/exchange.cgi", CHTPost::FormContentType, "a=b");
  refused.Wait();
  EXPECT_EQ(refused.GetOutcome(), CHTPost::Outcome::Failed);
  EXPECT_THAT(refused.ErrorText().value_or(""), HasSubstr("127.0.0.1"));

  CHTPost noFile(env.Svc);
  // A reply path inside a missing folder makes InitPost throw CFileException at once, and the
  // failure is logged.
  EXPECT_THROW(noFile.InitPost("g", "http://x/", "", "", env.Root() / "no/such/dir/r.htm"), CFileException);
  EXPECT_THAT(env.LogText(), HasSubstr("InitPost: Could not open reply file"));
}

// The service may think about a small form for longer than the send time-out: the reply is
// timed from the end of the upload (45 s for this body), not from the start. Slow on purpose:
// run on its own under the label "slow".
TEST_F(HTPostTest, SlowReplyAfterThirtySixSeconds) {
  http.SetDelay(36000);
  CHTPost post(env.Svc);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Post(post, "club=x&acbldata=" + std::string(10000, 'a')), CHTPost::Outcome::Succeeded)
      << post.ErrorText().value_or("");
  // The post must succeed even though the reply arrives after the 30000 ms send time-out.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(36));
  EXPECT_EQ(http.FormPosts().size(), 1u);
}

}  // namespace
