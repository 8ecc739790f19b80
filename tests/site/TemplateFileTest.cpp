/*
 * Tests template merging. CTemplateFile loads a template through the Site role. Parse(false) is
 * the first pass: it counts insert markers, and its result follows the AskPostAnyway and Identify
 * answers. Parse(true) is the merge pass: it writes the staging page with the converter's results
 * after the marker and records the record as posted. TemplateTest implements all four roles in one
 * Roles object that answers from the fixture's fields, so each test sets served, askAnswer or
 * identifyAnswer before loading.
 */
#include "site/TemplateFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/LocalTime.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "site/StagingFile.h"

using namespace tx;
using ::testing::HasSubstr;

// A marker line holds only the lowercase marker, with blank space allowed around it; the end
// marker and any other text disqualify it.
TEST(TemplateMarker, LineRule) {
  struct Row {
    const char* line;
    bool marker;
    const char* why;
  } rows[] = {
      {"<!--tabulonix:insert-->", true, "bare marker"},
      {"  <!--tabulonix:insert-->\t", true, "blanks before, tab after"},
      {"<!--tabulonix:insert--> \xC2\xA0", true, "no-break space after"},
      {"<!--tabulonix:insert--> <p>", false, "tag after"},
      {"x<!--tabulonix:insert-->", false, "text before"},
      {"<!--TABULONIX:INSERT-->", false, "capital letters"},
      {"<!--tabulonix:insertend-->", false, "end marker"},
  };
  for (const Row& row : rows) EXPECT_EQ(IsInsertMarkerLine(row.line), row.marker) << row.why;
}

namespace {

struct TemplateTest : ::testing::Test {
  test::TestEnv env;
  CSetup setup;
  // Earlier posts, which let a repost be recognised.
  CColScoreFile history;
  // Pointers to the records the merge pass has posted.
  std::vector<CScoreFile*> posted;
  std::string served;
  // Numbers the temporary files so each name is unique.
  int tempCount = 0;
  std::vector<std::string> asked;
  PostAnyway askAnswer = PostAnyway::Post;
  IdentifyResult identifyAnswer = IdentifyResult::Identified;

  // The roles the template uses, answering from the fixture's fields.
  struct Roles : ISiteTransfer, IPersistence, IPostingQuestions, IConverter {
    TemplateTest& t;
    explicit Roles(TemplateTest& test) : t(test) {}
    // Ignores the address and returns whatever the test put in served.
    bool Fetch(const std::string&, std::string& data) override {
      data = t.served;
      return true;
    }
    // Builds prefix, counter and extension under the tmp folder, and returns 0 as success.
    uint32_t GetTempFile(const std::string& prefix, const std::string& ext, std::string& path) override {
      path = (t.env.Dir("tmp") / (prefix + std::to_string(++t.tempCount) + ext)).string();
      return 0;
    }
    PostAnyway AskPostAnyway(CScoreFile&, const std::string& message) override {
      t.asked.push_back(message);
      return t.askAnswer;
    }
    // NotIdentified deselects the record, and Identified supplies the base name for the output
    // page; other answers leave the name untouched.
    IdentifyResult Identify(CScoreFile& record, std::string* name) override {
      if (t.identifyAnswer == IdentifyResult::NotIdentified) record.SetSelected(false);
      if (t.identifyAnswer == IdentifyResult::Identified) *name = "20140105anlma";
      return t.identifyAnswer;
    }
    // The converter writes one fixed line, so the page bytes are predictable.
    void WriteResults(CScoreFile&, CStagingFile& page) override { page.Write("RESULTS\n"); }
  } roles{*this};

  CTemplateContext Context() {
    CRoles hooks;
    hooks.Site = &roles;
    hooks.Store = &roles;
    hooks.Questions = &roles;
    hooks.Converter = &roles;
    return CTemplateContext{env.Svc, setup, history, posted, hooks};
  }

  CScoreFile Record() {
    CScoreFile r;
    r.Path = "/scores/140105A.txt";
    r.Size = 10;
    r.Modified = Now();
    MakeLocalTime(2014, 1, 5, 0, 0, 0, r.SessionDate);
    return r;
  }

  // Runs both passes; returns the merge result and the staging file's bytes.
  OperationResult Post(CTemplateFile& t, CScoreFile& record, std::string* page = nullptr) {
    OperationResult r = t.Parse(false, &record);
    if (r != OperationResult::ResultSucceeded) return r;
    r = t.Parse(true, &record);
    if (page) *page = test::TestEnv::ReadFile(t.StagingPath);
    return r;
  }
};

}  // namespace

TEST_F(TemplateTest, MergeWritesResultsAfterMarkerWithCrLfAndLatin1) {
  // Mixed LF and lone CR endings all become CRLF, and the test name says the text is written as
  // Latin-1. The end marker already in the template is copied as text, while the insert marker
  // gets the results and a fresh end marker.
  served = "<html>\ncaf\xC3\xA9\r<!--tabulonix:insertend-->\n  <!--tabulonix:insert-->\n</html>";
  CTemplateFile t(Context());
  ASSERT_TRUE(t.Load("http://x/scores/template.HTM"));
  CScoreFile record = Record();
  std::string page;
  ASSERT_EQ(Post(t, record, &page), OperationResult::ResultSucceeded);
  EXPECT_EQ(page,
            "<html>\r\ncaf\xE9\r\n<!--tabulonix:insertend-->\r\n  <!--tabulonix:insert-->\r\nRESULTS\r\n"
            "<!--tabulonix:insertend-->\r\n</html>\r\n");
  EXPECT_EQ(t.OutputName, "20140105anlma.htm");
  // The staging file keeps the template's ".HTM" case, while OutputName is lower case.
  EXPECT_THAT(t.StagingPath, ::testing::EndsWith(".HTM"));
  EXPECT_EQ(record.WebPageName, "20140105anlma.htm");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], &record);
}

TEST_F(TemplateTest, MarkerCountIsCheckedByTheMergePass) {
  struct Row {
    std::string data;
    int found;
  } rows[] = {{"<p>\n</p>\n", 0}, {"<!--tabulonix:insert-->\n<!--tabulonix:insert-->\n", 2}};
  for (const Row& row : rows) {
    served = row.data;
    posted.clear();
    CTemplateFile t(Context());
    t.Load("http://x/t.htm");
    CScoreFile record = Record();
    ASSERT_EQ(t.Parse(false, &record), OperationResult::ResultSucceeded);
    EXPECT_EQ(t.FoundInserts, row.found);
    EXPECT_EQ(t.Parse(true, &record), OperationResult::ResultFailed);
    EXPECT_EQ(env.Ui.LastBox().Text,
              "Template http://x/t.htm:\r\nExpected 1 insert locations, found " + std::to_string(row.found));
  }
}

// Every template text reaches the page: a byte-order mark is dropped, a character beyond one
// byte becomes a character reference, and a template saved in the Windows code page keeps its
// accents instead of showing replacement marks.
TEST_F(TemplateTest, EveryTemplateTextReachesThePage) {
  struct Row {
    std::string served, head;
  } rows[] = {
      {"\xEF\xBB\xBF<html>\n", "<html>\r\n"},
      {"<title>\xC5\x81ukasz \xE2\x82\xAC</title>\n", "<title>&#321;ukasz &#8364;</title>\r\n"},
      {"<title>Caf\xE9 \x80</title>\n", "<title>Caf\xE9 &#8364;</title>\r\n"},
  };
  // Each row loads a fresh template, and posted is cleared at the end so the next row starts
  // empty.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.served);
    served = row.served + "<!--tabulonix:insert-->\n";
    CTemplateFile t(Context());
    t.Load("http://x/t");
    CScoreFile record = Record();
    std::string page;
    ASSERT_EQ(Post(t, record, &page), OperationResult::ResultSucceeded);
    EXPECT_EQ(page, row.head + "<!--tabulonix:insert-->\r\nRESULTS\r\n<!--tabulonix:insertend-->\r\n");
    // A template name without an extension still stages as .htm.
    EXPECT_THAT(t.StagingPath, ::testing::EndsWith(".htm"));
    posted.clear();
  }
}

TEST_F(TemplateTest, RepostReusesPageOfFirstInsertInSubdirectories) {
  served = "<!--tabulonix:insert-->\n";
  setup.SetFlag(setupflag::UploadToSubdirectories, true);
  CScoreFile earlier = Record();
  // The earlier post of the same score file sits in 2013\12. The repost keeps its page name but
  // moves it to 2014\01, the new session's year and month, after asking about the old page.
  earlier.SetPosted("2013\\12\\oldname.htm", 0);
  history.Add(earlier);
  CTemplateFile t(Context());
  t.Load("http://x/t.htm");
  CScoreFile record = Record();
  ASSERT_EQ(Post(t, record), OperationResult::ResultSucceeded);
  EXPECT_EQ(t.OutputName, "2014\\01\\oldname.htm");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_THAT(asked[0], HasSubstr("Web page: 2013\\12\\oldname.htm\r\nInsert: 1\r\n"));
}

TEST_F(TemplateTest, AnswersOfTheQuestionsDecideTheResult) {
  served = "<!--tabulonix:insert-->\n";
  struct Row {
    PostAnyway ask;
    IdentifyResult identify;
    OperationResult expected;
  } rows[] = {{PostAnyway::Skip, IdentifyResult::Identified, OperationResult::ResultSkipped},
              {PostAnyway::Cancel, IdentifyResult::Identified, OperationResult::ResultCanceled},
              {PostAnyway::Post, IdentifyResult::NotIdentified, OperationResult::ResultFailed},
              {PostAnyway::Post, IdentifyResult::Canceled, OperationResult::ResultCanceled}};
  for (const Row& row : rows) {
    askAnswer = row.ask;
    identifyAnswer = row.identify;
    CTemplateFile t(Context());
    t.Load("http://x/t.htm");
    CScoreFile record = Record();
    EXPECT_EQ(t.Parse(false, &record), row.expected) << int(row.ask) << "/" << int(row.identify);
  }
}

TEST_F(TemplateTest, CancelPendingFailsTheMerge) {
  served = "<!--tabulonix:insert-->\n";
  CTemplateFile t(Context());
  t.Load("http://x/t.htm");
  CScoreFile record = Record();
  ASSERT_EQ(t.Parse(false, &record), OperationResult::ResultSucceeded);
  // Cancel is requested while the status is busy, and the merge pass then fails rather than
  // reporting Canceled; busy is cleared afterwards.
  env.Status.SetBusy(true);
  env.Status.RequestCancel();
  EXPECT_EQ(t.Parse(true, &record), OperationResult::ResultFailed);
  env.Status.SetBusy(false);
}
