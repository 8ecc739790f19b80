/*
 * Tests PostGames and its helpers against fakes that answer every hook from fields of the PostTest
 * fixture. FakeUploader appends one string per FTP call to a shared vector, so tests can compare
 * the exact sequence of logins, stages, commits, deletes and quits. Roles implements the
 * discovery, site, converter, question and store interfaces over the fixture's fields. Context()
 * wires Roles into a fresh CPostContext. Each test sets fixture fields first, then calls Context()
 * and PostGames, and then checks the status line, log lines, history, posting-state counters and
 * recorded calls.
 */
#include "posting/PostGames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <functional>

#include "TestEnv.h"
#include "platform/LocalTime.h"
#include "posting/PostScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "site/IndexData.h"
#include "site/StagingFile.h"

using namespace tx;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Records every call as text in the shared calls vector and fails the upload or stage whose remote
// name equals failOn; every other operation succeeds.
struct FakeUploader : IFtpUploader {
  std::vector<std::string>* calls;
  std::string failOn;  // remote name whose upload fails
  // Like the real one: a login lasts until Disconnect (else every file logs in).
  bool keepsConnection = false;
  // Set by a successful Login and cleared by Disconnect; it also decides whether
  // ReturnToLoginDirectory records anything.
  bool connected = false;
  // What a failing login or a failing upload of failOn reports as the run's stop.
  FtpStop loginStop = FtpStop::None, uploadStop = FtpStop::None;
  // The stop the run sees through RunStop: Login sets it to loginStop, and staging failOn sets it
  // to uploadStop.
  FtpStop stop = FtpStop::None;
  explicit FakeUploader(std::vector<std::string>* c, std::string f) : calls(c), failOn(std::move(f)) {}
  // A login fails exactly when loginStop is not None, so a refused login both returns false and
  // reports its stop.
  bool Login() override {
    calls->push_back("login");
    stop = loginStop;
    connected = stop == FtpStop::None;
    return connected;
  }
  // Reports a live connection only when keepsConnection is set, so the default fixture makes the
  // code under test log in again for each file.
  bool IsConnected() const override { return keepsConnection && connected; }
  // Records "cd /login" only over a live connection and always returns true.
  bool ReturnToLoginDirectory() override {
    if (connected) calls->push_back("cd /login");
    return true;
  }
  FtpStop RunStop() const override { return stop; }
  bool SetCurrentDirectory(const std::string& d) override {
    calls->push_back("cd " + d);
    return true;
  }
  // Unlike StageFile, a failing plain upload never changes the run stop.
  bool UploadFile(const std::string&, const std::string& remote) override {
    calls->push_back("put " + remote);
    return remote != failOn;
  }
  bool RemoveFile(const std::string& remote) override {
    calls->push_back("del " + remote);
    return true;
  }
  void Disconnect() override {
    calls->push_back("quit");
    connected = false;
  }
  // The only place uploadStop takes effect, so a stop can be raised by a score file page but never
  // by an index put.
  bool StageFile(const std::string&, const std::string& remote) override {
    calls->push_back("stage " + remote);
    if (remote == failOn) stop = uploadStop;
    return remote != failOn;
  }
  bool CommitStaged() override {
    calls->push_back("commit");
    return true;
  }
  bool RemoveFolder(const std::string& remote) override {
    calls->push_back("rmdir " + remote);
    return true;
  }
};

// Holds the fixture fields that Roles answers from; tests change these fields before calling
// Context().
struct PostTest : ::testing::Test {
  test::TestEnv env;
  CSetup setup;
  CColScoreFile history;
  CIndexState index;
  CPostingState state;
  std::vector<std::string> calls;
  std::string failOn;
  std::vector<PostAnyway> answers;  // AskPostAnyway answers, in order; then Post
  // Every message passed to AskReplacePage, in order; every question gets replaceAnswer.
  std::vector<std::string> replaceQuestions;
  ReplacePage replaceAnswer = ReplacePage::Skip;
  // Counts SaveData calls; saveOk decides what each call returns.
  int saves = 0;
  bool saveOk = true;
  // Discovery turns these names into score files in this order with session dates 2014-01-05, -06,
  // -07, taken from a counter and not from the names.
  std::vector<std::string> files{"140105A.txt", "140106A.txt", "140107A.txt"};
  bool keepsConnection = false;
  FtpStop loginStop = FtpStop::None, uploadStop = FtpStop::None;
  bool passwordOk = true;
  // Counters of GetFtpPassword, AskPostAnyway and Fetch calls, so tests can prove that a step
  // never ran.
  int passwordReads = 0, questions = 0, fetches = 0;
  std::string fetchError;  // the template download fails with this text
  std::vector<CFormField> form;
  std::string formUrl;
  CFormPostOutcome formOutcome;

  // Fills the settings a run needs to pass its setup checks; SetupChecksComeFirst clears them one
  // at a time.
  PostTest() {
    setup.WebsiteUrl = "http://club.example";
    setup.WebsiteScoreFileDirectory = "scores";
    setup.ScoreFileTemplateFilename = "template.htm";
    setup.IndexTemplateFilename = "itemplate.htm";
    setup.IndexFilename = "results.htm";
    setup.FtpServer = "127.0.0.1";
    setup.FtpUser = "club";
  }

  std::function<WebFilesResult(CScoreFile&)> createWebFiles;  // unset: Made

  // Every role of a run, answering from the fixture's fields.
  struct Roles : IScoreFileSource, ISiteTransfer, IConverter, IPostingQuestions, IPersistence {
    // Back reference to the fixture so every answer reads the fixture's current values.
    PostTest& t;
    explicit Roles(PostTest& test) : t(test) {}

    // Writes each file under games/ with the content "score <name>", so a BridgeWebs form can be
    // checked for the file's text.
    OperationResult FindNewScoreFiles(CSFPtrArray& list, PostMode) override {
      int day = 5;
      for (const std::string& name : t.files) {
        auto r = std::make_unique<CScoreFile>();
        r->Path = t.env.WriteFile("games/" + name, "score " + name).string();
        r->Size = 10;
        r->Modified = Now() - 60 + day;  // the first file is the oldest
        // The session day drives the page name in Identify: for example, day 6 gives
        // 20140106anlma.htm.
        MakeLocalTime(2014, 1, day, 0, 0, 0, r->SessionDate);
        std::array<uint8_t, 32> bytes{};
        // Only the first hash byte is set, to the day, so each file in a run gets a distinct hash.
        bytes[0] = uint8_t(day++);
        r->Hash = CHash256(bytes);
        list.push_back(std::move(r));
      }
      return OperationResult::ResultSucceeded;
    }
    bool ConfirmPosting(CSFPtrArray&) override { return true; }
    // Consumes answers from the front and answers Post once the list is empty, so tests list only
    // the answers they care about.
    PostAnyway AskPostAnyway(CScoreFile&, const std::string&) override {
      ++t.questions;
      if (t.answers.empty()) return PostAnyway::Post;
      PostAnyway a = t.answers.front();
      t.answers.erase(t.answers.begin());
      return a;
    }
    // Always fills in a template containing the insert marker, even when it fails; it fails only
    // when fetchError is set.
    bool Fetch(const std::string&, std::string& data) override {
      ++t.fetches;
      data = "<html>\n<!--tabulonix:insert-->\n</html>\n";
      return t.fetchError.empty();
    }
    // Goes through Fetch, so a quiet fetch is counted as well, and it returns fetchError as the
    // error text.
    bool FetchQuietly(const std::string& url, std::string& data, std::string& error) override {
      error = t.fetchError;
      return Fetch(url, data);
    }
    // The static counter keeps temp names unique across every fixture instance in the test
    // process; 0 is returned as success.
    uint32_t GetTempFile(const std::string& p, const std::string& e, std::string& path) override {
      static int n = 0;
      path = (t.env.Dir("tmp") / (p + std::to_string(++n) + e)).string();
      return 0;
    }
    // The page name comes from the session date alone, so two score files with the same date map
    // to the same page.
    IdentifyResult Identify(CScoreFile& r, std::string* name) override {
      *name = FormatLocalTime(r.SessionDate, "%Y%m%d") + "anlma";
      return IdentifyResult::Identified;
    }
    WebFilesResult CreateWebFiles(CScoreFile& r) override {
      return t.createWebFiles ? t.createWebFiles(r) : WebFilesResult::Made;
    }
    void WriteResults(CScoreFile&, CStagingFile& page) override { page.WriteLine("results"); }
    ReplacePage AskReplacePage(CScoreFile&, const std::string& message) override {
      t.replaceQuestions.push_back(message);
      return t.replaceAnswer;
    }
    // Builds a new fake for each call, copying the fixture's fields as they stand then; every
    // uploader writes to the same calls vector, so one sequence spans the whole run.
    std::unique_ptr<IFtpUploader> MakeUploader() override {
      auto up = std::make_unique<FakeUploader>(&t.calls, t.failOn);
      up->keepsConnection = t.keepsConnection;
      up->loginStop = t.loginStop;
      up->uploadStop = t.uploadStop;
      return up;
    }
    bool SaveData() override {
      ++t.saves;
      return t.saveOk;
    }
    // With passwordOk false, it returns an empty password and false.
    bool GetFtpPassword(std::string& p) override {
      ++t.passwordReads;
      p = t.passwordOk ? "secret" : "";
      return t.passwordOk;
    }
    // Captures the URL and fields of the last form post and returns formOutcome as the result.
    CFormPostOutcome PostForm(const std::string& url, const std::vector<CFormField>& f, const std::string&) override {
      t.formUrl = url;
      t.form = f;
      return t.formOutcome;
    }
  } roles{*this};

  // Index is left unset here; only SkippedFileIsNoFailureAndOneLoginServesTheRun sets it, on the
  // context that is returned.
  CPostContext Context() {
    CPostHooks h;
    h.Discovery = &roles;
    h.Site = &roles;
    h.Converter = &roles;
    h.Questions = &roles;
    h.Store = &roles;
    return CPostContext{env.Svc, setup, history, index, state, h};
  }
};

}  // namespace

// Each row empties settings and expects the run to end with ResultNone and the row's status text,
// before any refresh. The last row shows that in BridgeWebs mode an empty Website URL is not
// reported; only FTP is.
TEST_F(PostTest, SetupChecksComeFirst) {
  struct Row {
    void (*change)(CSetup&);
    const char* text;
  } rows[] = {
      {[](CSetup& s) { s.WebsiteUrl.clear(); }, "Setup required: Website URL"},
      {[](CSetup& s) { s.IndexFilename.clear(); }, "Setup required: Website: Index Filename"},
      {[](CSetup& s) { s.FtpUser.clear(); }, "Setup required: FTP"},
      {[](CSetup& s) {
         s.SetFlag(setupflag::IsBridgeWebs, true);
         s.WebsiteUrl.clear();
         s.FtpUser.clear();
       },
       "Setup required: FTP"},
  };
  for (const Row& row : rows) {
    // Restored after each row so that every row breaks exactly one thing.
    CSetup saved = setup;
    row.change(setup);
    CPostContext ctx = Context();
    EXPECT_EQ(PostGames(ctx, PostMode::PostNew), OperationResult::ResultNone);
    EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), row.text);
    EXPECT_EQ(env.Sink.RefreshCount(), 0) << "no busy state";
    setup = saved;
  }
}

// With subdirectories, remote names gain year\month prefixes such as 2014\01\. The middle-dated
// file fails, the other two post newest first, each posted file triggers one history save, and the
// posting list is empty again at the end.
TEST_F(PostTest, SecondOfThreeFailsInSubdirectories) {
  setup.SetFlag(setupflag::UploadToSubdirectories, true);
  failOn = "2014\\01\\20140106anlma.htm";
  CPostContext ctx = Context();
  EXPECT_EQ(PostGames(ctx, PostMode::PostNew), OperationResult::ResultNone);
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine),
            "Post Games: 2 out of 3 score files succeeded (1 failed). Indexing failed.");
  std::vector<std::string> lines = env.LogLines();
  EXPECT_THAT(lines, Contains("Posting complete (1 of 3)"));
  EXPECT_THAT(lines, Contains("Posting complete (2 of 3)"));
  EXPECT_EQ(history.GetCount(), 2u);
  EXPECT_EQ(saves, 2);
  ASSERT_EQ(setup.IndexData.size(), 2u);
  EXPECT_EQ(setup.IndexData[0].Path, "2014\\01\\20140107anlma.htm");  // newest first
  EXPECT_THAT(calls, Contains("stage 2014\\01\\20140105anlma.htm"));
  EXPECT_TRUE(index.IsMonthChanged(2014, 1));
  EXPECT_TRUE(state.PostedScoreFiles.empty());
  EXPECT_EQ(env.Status.BusyCount(), 0);
}

// A failed save leaves HistorySaved false while the records stay in memory; a second run with a
// working save sets it again, which shows the flag is reset at the start of each run.
TEST_F(PostTest, FailedHistorySaveIsKeptForTheFrontEnd) {
  saveOk = false;
  CPostContext ctx = Context();
  PostGames(ctx, PostMode::PostNew);
  EXPECT_FALSE(state.HistorySaved);
  EXPECT_EQ(history.GetCount(), 3u) << "still in memory for a later save";
  saveOk = true;
  files = {"140108A.txt"};
  CPostContext again = Context();
  PostGames(again, PostMode::PostNew);
  EXPECT_TRUE(state.HistorySaved) << "each run starts afresh";
}

// Files are asked about newest first: 140107 is posted, the Cancel on 140106 ends the run, and
// 140105 is never reached.
TEST_F(PostTest, CancelAnsweredStopsTheRunAndSaysWhatWasPosted) {
  answers = {PostAnyway::Post, PostAnyway::Cancel};
  CPostContext ctx = Context();
  OperationResult r = PostGames(ctx, PostMode::PostNew);
  EXPECT_EQ(r, OperationResult::ResultCanceled);
  // Turns the canceled result into the "Canceled" status line.
  ReportPostGamesResult(env.Svc, r);
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "Canceled");
  EXPECT_EQ(history.GetCount(), 1u);
  // Newest first: the first file went up, the second was canceled, the third not tried.
  EXPECT_THAT(env.LogLines(),
              Contains("Post Games canceled: 1 score file posted (140107A.txt), 2 not posted (140106A.txt, "
                       "140105A.txt). The index was not republished; Create Index and Publish Index add the "
                       "posted files."));
  // A canceled run logs no indexing line at all.
  for (const std::string& line : env.LogLines()) EXPECT_THAT(line, ::testing::Not(HasSubstr("Indexing")));
}

// The failed count is derived as confirmed minus succeeded, skipped and not attempted. For
// example, the row 6, 1, 2, 2 gives 1 failed. IndexOutcome::None leaves out the indexing sentence.
TEST_F(PostTest, SummaryTexts) {
  struct Row {
    int confirmed, succeeded, skipped, notAttempted;
    IndexOutcome index;
    const char* text;
  } rows[] = {
      {1, 1, 0, 0, IndexOutcome::None, "Post Games succeeded: 1 score file"},
      {3, 3, 0, 0, IndexOutcome::Succeeded, "Post Games succeeded: 3 score files. Indexing succeeded."},
      {2, 0, 0, 0, IndexOutcome::NotAttempted,
       "Post Games: No score files succeeded (2 failed). Indexing not attempted."},
      {3, 2, 0, 0, IndexOutcome::Failed, "Post Games: 2 out of 3 score files succeeded (1 failed). Indexing failed."},
      // A skip is no failure; files after a stop were not attempted.
      {2, 1, 1, 0, IndexOutcome::Succeeded,
       "Post Games: 1 out of 2 score files succeeded (0 failed, 1 skipped). Indexing succeeded."},
      {5, 0, 0, 4, IndexOutcome::NotAttempted,
       "Post Games: No score files succeeded (1 failed, 4 not attempted). Indexing not attempted."},
      {6, 1, 2, 2, IndexOutcome::None,
       "Post Games: 1 out of 6 score files succeeded (1 failed, 2 skipped, 2 not attempted)"},
      {1, 0, 1, 0, IndexOutcome::None, "Post Games: No score files succeeded (0 failed, 1 skipped)"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(PostGamesSummary(r.confirmed, r.succeeded, r.index, 0, r.skipped, r.notAttempted), r.text);
}

// A failure every later file would meet is reported once and stops the run: no further login
// (a wrong password tried for each file can lock the club out), the rest not attempted.
TEST_F(PostTest, RunStopsAtAFailureEveryFileWouldMeet) {
  // Each row gives the stops injected at login and at upload, the exact FTP call sequence, and the
  // expected counts. A refused login gives login then quit, 0 succeeded, 1 failed and 2 not
  // attempted.
  struct Row {
    FtpStop login, upload;
    std::vector<std::string> calls;
    int succeeded, failed, notAttempted;
    const char* summary;
  } rows[] = {
      {FtpStop::LoginRefused,
       FtpStop::None,
       {"login", "quit"},
       0,
       1,
       2,
       "Post Games: No score files succeeded (1 failed, 2 not attempted). Indexing not attempted."},
      // The newest goes first; the second's upload finds the server gone. No index upload can
      // work then either.
      {FtpStop::None,
       FtpStop::Unreachable,
       {"login", "cd scores", "stage 20140107anlma.htm", "commit", "stage 20140106anlma.htm", "quit", "quit"},
       1,
       1,
       1,
       "Post Games: 1 out of 3 score files succeeded (1 failed, 1 not attempted). Indexing not attempted."},
      // An ordinary failure fails its file only.
      {FtpStop::None,
       FtpStop::None,
       {"login", "cd scores", "stage 20140107anlma.htm", "commit", "stage 20140106anlma.htm", "quit", "login",
        "cd scores", "stage 20140105anlma.htm", "commit", "quit"},
       2,
       1,
       0,
       "Post Games: 2 out of 3 score files succeeded (1 failed). Indexing failed."},
  };
  // Fixed for every row: one connection is kept across files, and the middle file (page
  // 20140106anlma.htm) is the one that fails.
  keepsConnection = true;
  failOn = "20140106anlma.htm";
  // Calls, history and index data are reset per row so each row starts from the same three new
  // files.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.summary);
    loginStop = row.login;
    uploadStop = row.upload;
    calls.clear();
    history.RemoveAll();
    setup.IndexData.clear();
    CPostContext ctx = Context();
    EXPECT_EQ(PostGames(ctx, PostMode::PostNew), OperationResult::ResultNone);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), row.summary);
    EXPECT_EQ(state.Succeeded, row.succeeded);
    EXPECT_EQ(state.Failed, row.failed);
    EXPECT_EQ(state.NotAttempted, row.notAttempted);
    EXPECT_EQ(state.Skipped, 0);
    // Only succeeded files reach the history.
    EXPECT_EQ(history.GetCount(), size_t(row.succeeded));
  }
}

// A password this computer cannot decrypt: read once, before any question, template or
// connection, in both site modes; every confirmed file is left unattempted.
TEST_F(PostTest, UndecryptablePasswordStopsBeforeAnythingIsAsked) {
  // Runs the same undecryptable-password case in both site modes, with file names of the matching
  // kind.
  passwordOk = false;
  for (bool bridgeWebs : {false, true}) {
    SCOPED_TRACE(bridgeWebs ? "BridgeWebs" : "website");
    setup.SetFlag(setupflag::IsBridgeWebs, bridgeWebs);
    files = bridgeWebs ? std::vector<std::string>{"140105.acm", "140106.acm"}
                       : std::vector<std::string>{"140105A.txt", "140106A.txt"};
    // Counters are reset per mode so each check covers one run only.
    passwordReads = questions = fetches = 0;
    calls.clear();
    formUrl.clear();
    CPostContext ctx = Context();
    EXPECT_EQ(PostGames(ctx, PostMode::PostNew), OperationResult::ResultNone);
    EXPECT_EQ(passwordReads, 1);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(formUrl.empty());
    EXPECT_EQ(state.NotAttempted, 2);
    // The BridgeWebs summary has no indexing sentence.
    EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine),
              bridgeWebs ? "Post Games: No score files succeeded (0 failed, 2 not attempted)"
                         : "Post Games: No score files succeeded (0 failed, 2 not attempted). Indexing not attempted.");
    EXPECT_EQ(env.Status.BusyCount(), 0);
  }
}

// Without the template no file can be posted: one message naming the setting to fix, the
// step named in the status line, nothing attempted.
TEST_F(PostTest, TemplateThatCannotBeDownloadedStopsTheRun) {
  // The template fetch fails with this text, which reappears in the message box.
  fetchError = "http://club.example/scores/template.htm: HTTP Status=404: Not Found";
  CPostContext ctx = Context();
  OperationResult r = PostGames(ctx, PostMode::PostNew);
  EXPECT_EQ(r, OperationResult::ResultFailed);
  // TemplateFailed from the posting state selects the template status line.
  ReportPostGamesResult(env.Svc, r, state.TemplateFailed);
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "Template download was unsuccessful");
  EXPECT_EQ(env.Ui.LastBox().Text,
            "Cannot download the score file template http://club.example/scores/template.htm: HTTP Status=404: Not "
            "Found\r\n\r\nCheck Score File Template Filename in Setup > Website.");
  // All three confirmed files are left not attempted, without a single question or FTP call.
  EXPECT_EQ(state.NotAttempted, 3);
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(calls.empty());
}

// "No" to post-anyway passes over a file: not a failure. One login serves the whole run, the
// index goes up over it from the login folder, and the run ends by closing it.
TEST_F(PostTest, SkippedFileIsNoFailureAndOneLoginServesTheRun) {
  keepsConnection = true;
  answers = {PostAnyway::Post, PostAnyway::Skip, PostAnyway::Post};
  // PublishIndex uploads through the run's own uploader, so its put shows up in the same calls
  // sequence.
  struct Index : IIndexOperations {
    std::vector<std::string>* calls;
    bool IndexWebsite() override { return true; }
    bool CreateIndexPage() override { return true; }
    bool PublishIndex(IFtpUploader& worker, bool) override { return worker.UploadFile("index.htm", "results.htm"); }
  } indexOps;
  indexOps.calls = &calls;
  CPostContext ctx = Context();
  // An index hook is set only in this test, which lets indexing succeed.
  ctx.Hooks.Index = &indexOps;
  EXPECT_EQ(PostGames(ctx, PostMode::PostNew), OperationResult::ResultNone);
  // One login serves both pages. "cd /login" returns to the login folder before the index put, and
  // a single quit closes the run.
  EXPECT_THAT(calls, ElementsAre("login", "cd scores", "stage 20140107anlma.htm", "commit", "stage 20140105anlma.htm",
                                 "commit", "cd /login", "put results.htm", "quit"));
  EXPECT_EQ(state.Skipped, 1);
  EXPECT_EQ(state.Failed, 0);
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine),
            "Post Games: 2 out of 3 score files succeeded (0 failed, 1 skipped). Indexing succeeded.");
}

// A failed conversion fails its file; without a converter the page shows the plain text and
// the summary says so.
TEST_F(PostTest, ConversionOutcomesInTheSummary) {
  // Outcomes are consumed in posting order: 140107 is Made, 140106 fails conversion, and 140105
  // has no converter.
  std::vector<WebFilesResult> outcomes{WebFilesResult::Made, WebFilesResult::Failed, WebFilesResult::NotInstalled};
  createWebFiles = [&](CScoreFile&) {
    WebFilesResult r = outcomes.front();
    outcomes.erase(outcomes.begin());
    return r;
  };
  CPostContext ctx = Context();
  EXPECT_EQ(PostGames(ctx, PostMode::PostNew), OperationResult::ResultNone);
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine),
            "Post Games: 2 out of 3 score files succeeded (1 failed); 1 posted as plain text: Dealwright is not "
            "installed. Indexing failed.");
  EXPECT_EQ(state.Succeeded, 2);
  EXPECT_EQ(history.GetCount(), 2u);
  // The page whose conversion failed is never put.
  EXPECT_THAT(calls, Not(Contains("put 20140106anlma.htm")));
}

// Index data from a listing may name files above the score file folder: those are not removed.
TEST_F(PostTest, RepostRemovesNothingOutsideTheFolder) {
  // One file dated 2014-01-05, so its page is 20140105anlma.htm, the same page as the earlier
  // record.
  files = {"140105A.txt"};
  CScoreFile earlier;
  earlier.Path = "20140105anlma.htm";
  // The earlier record points above the score file folder, so its removal must be refused.
  earlier.SetPosted("..\\20140105anlma.htm", 0);
  earlier.SetPdfUploaded(true);
  setup.IndexData.push_back(earlier);
  CPostContext ctx = Context();
  PostGames(ctx, PostMode::PostNew);
  // Only the new page is staged; nothing is deleted.
  EXPECT_THAT(calls, ElementsAre("login", "cd scores", "stage 20140105anlma.htm", "commit", "quit"));
  EXPECT_THAT(env.LogLines(), Contains("Remove=[..\\x5C20140105anlma.htm] refused: not a file inside the score file "
                                       "folder"));
}

TEST_F(PostTest, RepostRemovesEarlierPdfAndRenamedPage) {
  files = {"140105A.txt"};
  CScoreFile earlier;
  earlier.Path = "20140105anlma.htm";
  earlier.SetPosted("old\\20140105anlma.htm", 0);
  earlier.SetPdfUploaded(true);
  setup.IndexData.push_back(earlier);
  setup.SetFlag(setupflag::LinkPdfHandRecords, true);
  CPostContext ctx = Context();
  PostGames(ctx, PostMode::PostNew);
  // The superseded files go only once the new page is in place.
  EXPECT_THAT(calls,
              ElementsAre("login", "cd scores", "stage 20140105anlma.htm", "commit", "del old\\20140105anlma.htm",
                          "rmdir old\\20140105anlma_files", "del old\\20140105anlma.pdf", "quit"));
  ASSERT_EQ(setup.IndexData.size(), 1u);
  // The record no longer claims an uploaded PDF.
  EXPECT_FALSE(setup.IndexData[0].IsPdfUploaded());
}

// A page belongs to one score file: another file's page is replaced only on Yes; No leaves it
// and records nothing. The file's own page (same path, corrected content) is replaced unasked.
TEST_F(PostTest, PageOfAnotherScoreFileIsReplacedOnlyOnYes) {
  // A history record from another path already owns 20140105anlma.htm, so posting this file asks
  // whether to replace it.
  files = {"140105A.txt"};
  CScoreFile other;
  other.Path = "/games/other/140105A-copy.txt";
  other.SetPosted("20140105anlma.htm", 0);
  other.Posted = 1700000000;
  history.Add(other);
  struct Row {
    ReplacePage answer;
    bool posted;
    OperationResult result;
  } rows[] = {{ReplacePage::Skip, false, OperationResult::ResultNone},
              {ReplacePage::Cancel, false, OperationResult::ResultCanceled},
              {ReplacePage::Replace, true, OperationResult::ResultNone}};
  // The rows share history in order: Skip and Cancel leave the other record, then Replace swaps in
  // this file's record.
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.answer));
    replaceAnswer = row.answer;
    replaceQuestions.clear();
    calls.clear();
    CPostContext ctx = Context();
    EXPECT_EQ(PostGames(ctx, PostMode::PostNew), row.result);
    ASSERT_EQ(replaceQuestions.size(), 1u);
    EXPECT_THAT(replaceQuestions[0], HasSubstr("The page 20140105anlma.htm already holds the results of another "
                                               "score file."));
    EXPECT_THAT(replaceQuestions[0], HasSubstr("Other score file: /games/other/140105A-copy.txt"));
    // The message names this file's own path under the test root.
    EXPECT_THAT(replaceQuestions[0], HasSubstr("This score file: " + env.Root().string()));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stage 20140105anlma.htm"), row.posted ? 1 : 0);
    // The history holds one record per page: on Yes this file's takes the other's place.
    ASSERT_EQ(history.GetCount(), 1u);
    // After Skip or Cancel the other record stays; after Replace only this file's record remains.
    EXPECT_EQ(history.RecordList()[0].Path == other.Path, !row.posted);
  }
  // Now the page is this file's: posting it again asks nothing.
  replaceQuestions.clear();
  answers = {PostAnyway::Post};
  CPostContext ctx = Context();
  PostGames(ctx, PostMode::PostNew);
  EXPECT_TRUE(replaceQuestions.empty());
}

// The HTML page has a companion out_files folder holding a.png and an empty subfolder; the empty
// subfolder gives no call.
TEST_F(PostTest, UploadPageSendsCompanionFolder) {
  std::string html = env.WriteFile("dw/out.html", "<body>").string();
  env.WriteFile("dw/out_files/a.png", "png");
  env.Dir("dw/out_files/sub");
  FakeUploader up(&calls, "");
  // Companion files go under the remote page name with _files added, for example
  // 2014\01\p_files\a.png.
  EXPECT_TRUE(UploadPage(up, "/tmp/page.htm", html, "2014\\01\\p.htm"));
  // The companion files first, so they are in place when the page appears.
  EXPECT_THAT(calls, ElementsAre("stage 2014\\01\\p_files\\a.png", "stage 2014\\01\\p.htm"));
  calls.clear();
  // A local file with no companion folder beside it stages only the page.
  EXPECT_TRUE(UploadPage(up, "/tmp/page.htm", env.Root().string() + "/dw/out.pdf", "p.htm"));
  EXPECT_THAT(calls, ElementsAre("stage p.htm"));
}

// In BridgeWebs mode the form URL is built from FtpServer and FtpDirectory, and acbldata carries
// the file's content.
TEST_F(PostTest, BridgeWebsFormWithoutWirelessDatabase) {
  setup.SetFlag(setupflag::IsBridgeWebs, true);
  setup.FtpServer = "bw.example";
  setup.FtpDirectory = "dir";
  files = {"140105.acm"};
  CPostContext ctx = Context();
  PostGames(ctx, PostMode::PostNew);
  EXPECT_EQ(formUrl, "http://bw.example/dir/cgi-bin/upload/exchange.cgi");
  std::vector<std::string> names;
  for (const CFormField& f : form) names.push_back(f.Name);
  EXPECT_THAT(names, ElementsAre("club", "type", "password", "acblname", "acbldata"));
  EXPECT_EQ(form[4].Value, "score 140105.acm");
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "Post Games succeeded: 1 score file");
  EXPECT_TRUE(calls.empty()) << "no FTP in BridgeWebs mode";

  // The second run reuses the same context; history is cleared before it, and the form's error
  // text goes to a message box with the file counted as failed.
  formOutcome.ErrorText = "HTTP Error 302";
  history.RemoveAll();
  PostGames(ctx, PostMode::PostNew);
  EXPECT_EQ(env.Ui.LastBox().Text, "HTTP Error 302");
  EXPECT_EQ(env.Sink.LastText(StatusCode::StatusLine), "Post Games: No score files succeeded (1 failed)");
  EXPECT_EQ(history.GetCount(), 0u);
}
