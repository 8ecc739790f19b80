// Post Games in BridgeWebs mode end to end: the form as the service's stand-in received it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;

namespace {

// A game file's bytes: letters and digits go as they are, every other byte as %XX.
const std::string kGame("AB1 &=\n\x00\xff.-_~", 13);
const std::string kGameEncoded = "AB1%20%26%3D%0A%00%FF%2E%2D%5F%7E";

}  // namespace

TEST(BridgeWebsPost, FormBodyByteForByte) {
  struct Case {
    const char* name;
    bool bws, handRecords;
    std::string tail;  // what follows the game data
  } cases[] = {
      {"game file only", false, false, ""},
      {"with database and hand records", true, true,
       "&bwsname=261201A%2Ebws&bwsdata=%01BWS%0D%0A&dealname=261201A%2Epbn&dealdata=%5BBoard%20%221%22%5D%0D%0A"},
      {"with hand records only", false, true, "&dealname=261201A%2Epbn&dealdata=%5BBoard%20%221%22%5D%0D%0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClubSite site({.bridgeWebs = true, .setup = {"FtpUser=Harbour BC", "AlertNoBws=0"}});
    CliResult pw = site.Run({"setup", "password"}, {.Stdin = "p&ss=1 ok\n"});
    ASSERT_EQ(pw.Status, 0) << pw.Err;
    site.Env().WriteFile("games/261201.ACA", kGame);
    if (c.bws)
      site.Env().WriteFile("games/261201A.bws",
                           "\x01"
                           "BWS\r\n");
    if (c.handRecords) site.Env().WriteFile("games/261201A.pbn", "[Board \"1\"]\r\n");
    site.Env().WriteFile("games/notes.txt", "not a game file");

    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Err, HasSubstr("Post Games succeeded: 1 score file"));
    EXPECT_THAT(r.Err, ::testing::Not(HasSubstr("Indexing")));
    const std::vector<FormPost> posts = site.Http().FormPosts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].target, HttpServer::kUploadPath);
    EXPECT_EQ(posts[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].body, "club=Harbour%20BC&type=upload&password=p%26ss%3D1%20ok&acblname=261201%2EACA&acbldata=" +
                                 kGameEncoded + c.tail);
    EXPECT_EQ(site.HistoryPages(), std::vector<std::string>{"261201.ACA"});
    EXPECT_THAT(site.LogText(), HasSubstr(c.bws ? "Uploading BWS file=[" : "Unable to access BWS file=["));
  }
}

// A game file posted before is a question on a later posting; No leaves it, Yes sends it again.
TEST(BridgeWebsPost, PostedBeforeIsAQuestion) {
  ClubSite site({.bridgeWebs = true, .setup = {"AlertNoBws=0"}});
  const auto game = site.Env().WriteFile("games/261201.ACA", kGame);
  ASSERT_EQ(site.Run({"post"}).Status, 0);
  EXPECT_THAT(site.Run({"post"}).Err, HasSubstr("There are no new score files"));

  CliResult no = site.Run({"--post-anyway=no", "post", game.string()});
  // Passed over by the scorer's own answer: not a failure.
  EXPECT_EQ(no.Status, 0) << no.Err;
  EXPECT_THAT(no.Err, HasSubstr("A score file has been posted previously to the website."));
  // The answer was given: no lines about the desktop's buttons, and the terminal says which.
  EXPECT_THAT(no.Err, ::testing::Not(HasSubstr("Press ")));
  EXPECT_THAT(no.Err, HasSubstr("(answered No: --post-anyway)"));
  EXPECT_THAT(no.Err, HasSubstr("Post Games: No score files succeeded (0 failed, 1 skipped)"));
  EXPECT_EQ(site.Http().FormPosts().size(), 1u);

  CliResult yes = site.Run({"--post-anyway=yes", "post", game.string()});
  EXPECT_EQ(yes.Status, 0) << yes.Err;
  EXPECT_EQ(site.Http().FormPosts().size(), 2u);
  EXPECT_EQ(site.History().GetCount(), 1u);
}

// A refusal shows the service's own reason from its reply page, with the status below it.
TEST(BridgeWebsPost, RefusalShowsTheServicesReason) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    HeaderList headers;
    std::vector<std::string> shown;  // on standard error, in this order
    std::string logged;              // the reason's logfile line; empty: none
  } cases[] = {
      {"redirect",
       302,
       "<html><head></head><body>Moved</body></html>",
       {{"Location", "/elsewhere"}},
       {"error: The BridgeWebs service did not accept 261201.ACA. Its reply:\nMoved\n\n(HTTP Error 302)"},
       "Reply=[Moved]"},
      {"server error with a reason page",
       500,
       "<html><head><title>500 Internal Server Error</title><script>var x = 1;</script></head><body>"
       "<h1>Upload refused</h1><p>Club HarbourBC: the password is not correct.</p></body></html>",
       {},
       {"did not accept 261201.ACA. Its reply:\nUpload refused\nClub HarbourBC: the password is not correct.",
        "(HTTP Error 500)"},
       "Reply=[Upload refused / Club HarbourBC: the password is not correct.]"},
      {"server error without a page", 500, "", {}, {"error: HTTP Error 500\n"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClubSite site({.bridgeWebs = true, .setup = {"AlertNoBws=0"}});
    site.Http().SetReply(c.status, c.body, c.headers);
    site.Env().WriteFile("games/261201.ACA", kGame);
    CliResult r = site.Run({"post"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    size_t at = 0;
    for (const std::string& text : c.shown) {
      const size_t found = r.Err.find(text, at);
      EXPECT_NE(found, std::string::npos) << text << "\n---\n" << r.Err;
      if (found != std::string::npos) at = found + text.size();
    }
    EXPECT_THAT(r.Err, ::testing::Not(HasSubstr("var x")));
    EXPECT_THAT(r.Err, HasSubstr("Post Games: No score files succeeded (1 failed)"));
    EXPECT_EQ(site.History().GetCount(), 0u);
    EXPECT_THAT(site.LogText(), HasSubstr("Error=[HTTP Error " + std::to_string(c.status) + "]"));
    if (!c.logged.empty()) {
      EXPECT_THAT(site.LogText(), HasSubstr(c.logged));
    } else {
      EXPECT_THAT(site.LogText(), ::testing::Not(HasSubstr("Reply=[")));
    }
  }
}

// A club in BridgeWebs mode sends its game files as they are: no converter needed.
TEST(BridgeWebsPost, NeedsNoConverter) {
  ClubSite site({.bridgeWebs = true, .setup = {"AlertNoBws=0"}});
  site.Env().WriteFile("games/261201.ACA", kGame);
  const std::string missing = (site.Env().Root() / "no-such-converter").string();
  CliResult r = site.Run({"post"}, {.Env = {{"TABULONIX_DEALWRIGHT", missing}}});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(r.Err, HasSubstr("Post Games succeeded: 1 score file"));
  EXPECT_THAT(r.Err, ::testing::Not(HasSubstr("Dealwright")));
  EXPECT_EQ(site.Http().FormPosts().size(), 1u);
}
