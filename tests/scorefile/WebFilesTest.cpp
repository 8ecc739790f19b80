/*
 * Tests the step that turns a score file into an HTML results page through an external converter
 * program, then copies the page's body into a results writer. The fixture writes a shell script,
 * points an environment variable at it and returns the path where the script logs its arguments.
 * The script logs each argument on its own line, then writes a small HTML body to the path after
 * /html. Tests compare that log with the arguments expected. Further cases cover the command-line
 * text, names refused before launch, exit codes, a missing program, cancelling while the child
 * runs, reading the version, and cutting or wrapping the output.
 */
#include "scorefile/WebFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "OnWindows.h"
#include "TestEnv.h"
#include "platform/Errors.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "scorefile/Dealwright.h"
#include "status/StatusChannel.h"
#include "store/TempFiles.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using tx::CScoreFile;
using tx::test::ScopedEnv;
using tx::test::TestEnv;

namespace {

// Collects both text and byte writes into one string, so a test can compare the whole output with
// a single expected value.
struct StringWriter : tx::IResultsWriter {
  std::string out;
  void WriteText(std::string_view t) override { out += t; }
  void WriteBytes(std::string_view b) override { out += b; }
};

// Each test gets a fresh root, temporary paths, setup and a record whose web page name uses
// backslashes; the HTML file name expected later is the last part of that name.
struct WebFiles : ::testing::Test {
  TestEnv env;
  tx::CTempPaths temp;
  tx::CSetup setup;
  CScoreFile record;
  std::unique_ptr<ScopedEnv> converter;
  WebFiles() {
    record.Path = "/scores/140105A.txt";
    record.WebPageName = "2014\\01\\20140105anlma.htm";
  }
  // Removes the temporary files the conversions made, so the next test starts without them.
  ~WebFiles() override { temp.CleanUp(); }
  // A converter stand-in: records its arguments one a line, writes the HTML, then runs tail.
  fs::path Fake(const std::string& tail) {
    // The argument log lives in the test root; a test that expects no launch checks that this file
    // was never created.
    fs::path args = env.Root() / "args.txt";
    // The first loop logs every argument on its own line. The second loop walks the arguments; on
    // /html it shifts to the next one and writes a three-line body there, and WriteResults later
    // cuts that body down to its middle line.
    std::string script =
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args.string() +
        "'\nwhile [ $# -gt 0 ]; do case \"$1\" in /html) shift; printf '<body>\\nResults\\n</body>\\n' > "
        "\"$1\";; esac; shift; done\n" +
        tail + "\n";
    fs::path p = env.WriteFile("bin/dealwright", script);
    // Without execute permission the launch would fail.
    fs::permissions(p, fs::perms::owner_all);
    // Kept as a member so the variable stays set for the whole test and is restored when the
    // fixture ends.
    converter = std::make_unique<ScopedEnv>("TABULONIX_DEALWRIGHT", p.string());
    return args;
  }
};

TEST_F(WebFiles, CommandLinesForHandRecordsAndLayouts) {
  // Four cases switch hands and layouts on and off. With hands, the hand record path follows the
  // program and a /pdf pass comes before the /acbl and /html pass. A layout, when given, follows
  // /sort in its pass, paths are quoted and switches are not.
  struct Case {
    bool hands, layouts;
    const char* line;
  } cases[] = {
      {false, false, "\"/p/dw\" /quiet /sort /dda /acbl \"/s.txt\" /html \"/t/x.htm\""},
      {false, true, "\"/p/dw\" /quiet /sort /layout \"h.lay\" /dda /acbl \"/s.txt\" /html \"/t/x.htm\""},
      {true, false,
       "\"/p/dw\" \"/h/140105A.pbn\" /quiet /sort /dda /pdf \"/t/TBm0001.pdf\" /dda /acbl \"/s.txt\" /html "
       "\"/t/x.htm\""},
      {true, true,
       "\"/p/dw\" \"/h/140105A.pbn\" /quiet /sort /layout \"p.lay\" /dda /pdf \"/t/TBm0001.pdf\" /layout \"h.lay\" "
       "/dda /acbl \"/s.txt\" /html \"/t/x.htm\""},
  };
  for (const Case& c : cases) {
    // The fields run in this order: program, hand record, PDF output, PDF layout, HTML layout,
    // score file, HTML output. An empty string drops the matching part, as the expected lines
    // show.
    tx::DealwrightJob job{"/p/dw",
                          c.hands ? "/h/140105A.pbn" : "",
                          c.hands ? "/t/TBm0001.pdf" : "",
                          c.layouts ? "p.lay" : "",
                          c.layouts ? "h.lay" : "",
                          "/s.txt",
                          "/t/x.htm"};
    EXPECT_EQ(tx::DealwrightCommandLine(job), c.line);
  }
}

TEST_F(WebFiles, ConverterRunsWithoutAShellAndMakesTheFiles) {
  TX_LINUX_ONLY("a shell script stands in for the converter");
  fs::path args = Fake("exit 0");
  // The name holds a blank, a semicolon and a command substitution. It must show up whole as one
  // logged argument, which it can only do if no shell parses the command.
  record.HandRecordPath = "/hands/a b;$(touch x).pbn";
  // With PDF links on and a hand record set, PdfPath is filled as well.
  setup.SetFlag(tx::setupflag::LinkPdfHandRecords, true);
  ASSERT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Made);
  EXPECT_EQ(fs::path(record.HtmlPath).filename(), "20140105anlma.htm");
  // The HTML goes into a temporary folder whose name starts with TBm, and it keeps the file name
  // taken from the web page name.
  EXPECT_THAT(fs::path(record.HtmlPath).parent_path().filename().string(), ::testing::StartsWith("TBm"));
  EXPECT_THAT(record.PdfPath, ::testing::EndsWith(".pdf"));
  std::string a = TestEnv::ReadFile(args);
  // The hand record path arrives unchanged, followed by the switches of the PDF pass.
  EXPECT_THAT(a, HasSubstr("/hands/a b;$(touch x).pbn\n/quiet\n/sort\n/dda\n/pdf\n"));
  EXPECT_THAT(env.LogLines(), Contains(HasSubstr("CreateProcess=[\"")));
  StringWriter w;
  // Only the line between the body tags of the script's three-line output reaches the writer.
  tx::WriteResults(record, w);
  EXPECT_EQ(w.out, "Results\n");
}

// Names with quotes, backslashes before quotes and at the end, blanks and a leading dash reach
// the converter exactly, each as one argument; a name crafted to add arguments adds none.
TEST_F(WebFiles, AnyNameReachesTheConverterAsItIs) {
  TX_LINUX_ONLY("a shell script stands in for the converter");
  fs::path args = Fake("exit 0");
  const std::string dir = (env.Root() / "scores").string();
  // Each name tests one quoting hazard: embedded quotes, a backslash before a quote, trailing
  // backslashes that could escape a closing quote, a leading dash, blanks at the edges, a tab, and
  // a name that closes its quote to add /html with a second path.
  const std::vector<std::string> names = {"say \"hi\".txt",
                                          "back\\\"slash.txt",
                                          "trail\\",
                                          "two\\\\",
                                          "-dash.txt",
                                          " lead and trail ",
                                          "x\" /html \"" + (env.Root() / "evil.htm").string(),
                                          "tab\there"};
  // The layout also ends in a backslash, so the layout argument meets the same trailing-backslash
  // case.
  setup.HtmlLayout = dir + "/lay\\";
  for (const std::string& name : names) {
    record.Path = dir + "/" + name;
    // Cleared so that each run fills HtmlPath afresh and the expected log uses this run's output
    // path.
    record.HtmlPath.clear();
    ASSERT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Made) << name;
    std::string got = TestEnv::ReadFile(args);
    // The log must match exactly, so any extra argument split out of a name breaks the equality.
    EXPECT_EQ(got, "/quiet\n/sort\n/layout\n" + setup.HtmlLayout + "\n/dda\n/acbl\n" + record.Path + "\n/html\n" +
                       record.HtmlPath + "\n")
        << name;
  }
  // Had the crafted name split into extra arguments, the script's /html handling would have
  // written this file.
  EXPECT_FALSE(fs::exists(env.Root() / "evil.htm"));
}

TEST_F(WebFiles, NamesThatCannotBePassedAreRefused) {
  fs::path args = Fake("exit 0");
  // A name with a leading dash is refused before anything starts, so no argument log exists
  // afterwards.
  record.HandRecordPath = "-hands.pbn";  // the converter would take it for a switch
  EXPECT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Failed);
  EXPECT_FALSE(fs::exists(args));
  EXPECT_EQ(env.Ui.LastBox().Text,
            "Cannot create HTML file: The name of the hand record file \"-hands.pbn\" would be read by Dealwright as "
            "a switch.");
  EXPECT_THAT(env.LogLines(), Contains(HasSubstr("Dealwright not started: ")));

  record.HandRecordPath.clear();
  // The length 15 counts every character including the zero byte; without it the string would end
  // at the zero.
  record.Path = std::string("/scores/a\0b.txt", 15);
  EXPECT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Failed);
  EXPECT_EQ(env.Ui.LastBox().Text, "Cannot create HTML file: The name of the score file holds a zero byte.");

  // A double quote in the program path cannot be carried inside its quoted command line, so the
  // job reports a problem; removing the quote clears it.
  tx::DealwrightJob job{"/p/d\"w", "", "", "", "", "/s.txt", "/t/x.htm"};
  EXPECT_EQ(tx::DealwrightJobProblem(job),
            "The path of Dealwright \"/p/d\"w\" holds a double quote, which its command line cannot carry.");
  job.Program = "/p/dw";
  EXPECT_EQ(tx::DealwrightJobProblem(job), "");
  // A path starting with a slash is accepted, but one spelled exactly like a converter switch is
  // refused.
  job.HandRecordPath = "/tmp/x.pbn";  // a path, not a switch
  EXPECT_EQ(tx::DealwrightJobProblem(job), "");
  job.HandRecordPath = "/quiet";
  EXPECT_NE(tx::DealwrightJobProblem(job), "");
}

// No hand record path is set, so even with PDF links on, PdfPath stays empty.
TEST_F(WebFiles, NoPdfWithoutHandRecords) {
  TX_LINUX_ONLY("a shell script stands in for the converter");
  Fake("exit 0");
  setup.SetFlag(tx::setupflag::LinkPdfHandRecords, true);
  ASSERT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Made);
  EXPECT_TRUE(record.PdfPath.empty());
}

TEST_F(WebFiles, FailuresLeaveThePathsEmpty) {
  TX_LINUX_ONLY("a shell script stands in for the converter");
  // A nonzero exit is reported with the score file path and the code, is logged, and leaves
  // HtmlPath empty.
  Fake("exit 3");
  EXPECT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Failed);
  EXPECT_EQ(env.Ui.LastBox().Text,
            "Cannot create HTML file: Dealwright could not convert /scores/140105A.txt (exit code 3).");
  EXPECT_THAT(env.LogLines(), Contains("Dealwright exit code=[3]"));
  EXPECT_TRUE(record.HtmlPath.empty());

  // A file without execute permission fails at launch; the log names the CreateProcess step of the
  // operation.
  fs::path notExecutable = env.WriteFile("bin/plain", "not a program");
  ScopedEnv bad("TABULONIX_DEALWRIGHT", notExecutable.string());
  EXPECT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Failed);
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CScoreFile::CreateWebFiles: CreateProcess]"));

  // With the variable unset and PATH holding only an empty folder, the program is not found, which
  // gives NotInstalled rather than Failed.
  ScopedEnv none("TABULONIX_DEALWRIGHT", std::nullopt);
  ScopedEnv path("PATH", env.Dir("empty").string());
  env.Ui.Clear();
  EXPECT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::NotInstalled);
  EXPECT_EQ(env.Ui.LastBox().Text, "Cannot create HTML file: Dealwright is not installed.");
}

TEST_F(WebFiles, CancelLeavesTheConverterRunning) {
  TX_LINUX_ONLY("a shell script stands in for the converter");
  fs::path done = env.Root() / "done";
  // The script sleeps one second before touching the marker, so the marker shows whether the child
  // kept running after the cancel.
  Fake("sleep 1; touch '" + done.string() + "'");
  env.Status.SetBusy(true);
  // Every pump of the status sink while waiting requests a cancel, so the wait ends at its first
  // pump.
  env.Sink.SetPumpHook([&] { env.Status.RequestCancel(); });
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tx::CreateWebFiles(record, env.Svc, setup, temp), tx::WebFilesResult::Canceled);
  // Returning well inside the one-second sleep shows the call did not wait for the child.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_FALSE(fs::exists(done));
  // Polls up to 100 times at 50 milliseconds, five seconds in all, for the child to finish on its
  // own.
  for (int i = 0; i < 100 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(done));  // it went on and finished by itself
  env.Status.SetBusy(false);
}

TEST_F(WebFiles, VersionFromTheConverter) {
  TX_LINUX_ONLY("a shell script stands in for the converter");
  // The script prints a version line only when its first argument is /version.
  fs::path p = env.WriteFile("bin/dw", "#!/bin/sh\n[ \"$1\" = /version ] && echo 'Dealwright 5.22.0.0'\n");
  fs::permissions(p, fs::perms::owner_all);
  tx::ProductVersion v;
  // Major 5 and minor 22 are read from the dotted number in the printed line.
  ASSERT_TRUE(tx::GetDealwrightVersion(p.string(), v));
  EXPECT_EQ(v.Major(), 5u);
  EXPECT_EQ(v.Minor(), 22u);
  // A path with no program behind it gives false.
  EXPECT_FALSE(tx::GetDealwrightVersion((env.Root() / "nothing").string(), v));
}

TEST_F(WebFiles, ResultsBodyIsCutFromTheHtml) {
  std::string longLine(300, 'x');
  // The body tag is matched in upper case and with attributes, and the text after it on its line
  // is dropped. CR LF becomes LF, and the cut stops at the closing tag, so the y line keeps no
  // newline and nothing after the tag is written.
  std::string html = "<html>\r\n<BODY class=a>lost\r\nkept 1\r\n" + std::string(255, 'y') + "</body>tail\n" + "never\n";
  record.HtmlPath = env.WriteFile("r.htm", html).string();
  StringWriter w;
  tx::WriteResults(record, w);
  EXPECT_EQ(w.out, "kept 1\n" + std::string(255, 'y'));

  // A 300-character line between the tags comes through whole.
  record.HtmlPath = env.WriteFile("r2.htm", "<body>\n" + longLine + "\n</body>\n").string();
  w.out.clear();
  tx::WriteResults(record, w);
  EXPECT_EQ(w.out, longLine + "\n");

  record.HtmlPath = (env.Root() / "missing.htm").string();
  // A missing HTML file throws a file exception instead of writing nothing.
  EXPECT_THROW(tx::WriteResults(record, w), tx::CFileException);
}

TEST_F(WebFiles, PlainTextWhenThereIsNoConversion) {
  StringWriter w;
  // With neither an HTML path nor loaded data, WriteResults throws an invalid-argument exception.
  EXPECT_THROW(tx::WriteResults(record, w), tx::CInvalidArgException);
  std::string text = "Score\r\nlast";
  record.Data.assign(text.begin(), text.end());
  // The data needs a trailing zero byte and the DataLoaded flag. The text is wrapped in pre tags,
  // the inner CR LF is kept, a newline is added after the last line, and the zero byte is not
  // written.
  record.Data.push_back(0);
  record.Flags |= CScoreFile::DataLoaded;
  tx::WriteResults(record, w);
  EXPECT_EQ(w.out, "<pre>\nScore\r\nlast\n</pre>\n");

  // The text is shown as text: markup in it is not obeyed; other bytes stay as they are.
  text =
      "Fish & Chips <Club> \"Lucky\" Ren\xe9"
      "e</pre><script>x</script>\n";
  // This text already ends with a newline and has no zero byte pushed after it, so no newline is
  // added before the closing tag. Ampersand, angle brackets and double quote become entities, and
  // the high byte passes through unchanged.
  record.Data.assign(text.begin(), text.end());
  w.out.clear();
  tx::WriteResults(record, w);
  EXPECT_EQ(w.out,
            "<pre>\nFish &amp; Chips &lt;Club&gt; &quot;Lucky&quot; Ren\xe9"
            "e&lt;/pre&gt;&lt;script&gt;x&lt;/script&gt;\n"
            "</pre>\n");
}

}  // namespace
