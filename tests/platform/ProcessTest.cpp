/*
 * Checks the Windows-style command-line splitter and quoter, and CProcess start, wait, terminate
 * and redirection. StartProcess takes an argument vector; StartCommandLine splits a line by the
 * same rules first. Start failures return codes: 2 not found, 5 a folder or not executable, 193
 * bad format, 267 bad working folder, 87 no program. One CProcess is reused for several starts in
 * a test.
 */
#include <gtest/gtest.h>

#include "OnWindows.h"
#include "TestEnv.h"
#include "platform/FileUtil.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace tx {

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRules) {
  struct Row {
    const char* comment;
    const char* line;
    Args args;
  };
  // The first token follows the program-name rule: backslashes are literal and quotes only toggle.
  // In later arguments, 2n backslashes before a quote give n backslashes and the quote toggles.
  // 2n+1 backslashes give n backslashes and a literal quote. Inside quotes, a doubled quote gives
  // one literal quote.
  const Row rows[] = {
      {"plain", R"(prog a b)", {"prog", "a", "b"}},
      {"blanks and tabs", "  prog \t a  \t b  ", {"prog", "a", "b"}},
      {"quoted program with blanks",
       R"("C:\Program Files\DW\dw.exe" /quiet)",
       {R"(C:\Program Files\DW\dw.exe)", "/quiet"}},
      {"program takes backslashes literally", R"(C:\dir\"x y"\p.exe a)", {R"(C:\dir\x y\p.exe)", "a"}},
      {"quoted argument", R"(p "a b" c)", {"p", "a b", "c"}},
      {"quote in the middle", R"(p a"b c"d)", {"p", "ab cd"}},
      {"empty quoted argument", R"(p "" x)", {"p", "", "x"}},
      {"backslashes not before a quote", R"(p a\\b c\d)", {"p", R"(a\\b)", R"(c\d)"}},
      {"escaped quote", R"(p a\"b)", {"p", R"(a"b)"}},
      {"2n backslashes then quote", R"(p "a\\" b)", {"p", R"(a\)", "b"}},
      {"2n+1 backslashes then quote", R"(p "a\\\" b")", {"p", R"(a\" b)"}},
      {"trailing backslash in quotes", R"(p "C:\out dir\\")", {"p", R"(C:\out dir\)"}},
      {"doubled quote inside quotes", R"(p "say ""hi""")", {"p", R"(say "hi")"}},
      {"doubled quote outside quotes", R"(p a""b)", {"p", "ab"}},
      {"unterminated quote", R"(p "a b)", {"p", "a b"}},
      {"dealwright style",
       R"("/opt/dw/dealwright" "/tmp/x y.pbn" /dda /pdf "/tmp/o.pdf")",
       {"/opt/dw/dealwright", "/tmp/x y.pbn", "/dda", "/pdf", "/tmp/o.pdf"}},
      {"empty", "", {}},
      {"only blanks", "   ", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(SplitWindowsCommandLine(r.line), r.args) << r.comment;
}

TEST(CommandLine, QuotingRoundTrips) {
  // The inputs cover quoting edge cases: empty, a tab, and trailing backslashes, which quoting
  // must double so they do not escape the closing quote.
  const Args args = {"", "plain", "a b", R"(a"b)", R"(tail\)", R"(tail\\)", R"(x\"y)", "\t", R"(C:\a b\)"};
  std::string line = "prog";
  for (const std::string& a : args) line += " " + QuoteWindowsArgument(a);
  Args expect = {"prog"};
  expect.insert(expect.end(), args.begin(), args.end());
  EXPECT_EQ(SplitWindowsCommandLine(line), expect) << line;
}

TEST(Process, ProgramsThatCannotStartGiveCodes) {
  TX_LINUX_ONLY("POSIX programs (sh, true, false) stand in for the converter");
  test::TempDir tmp;
  CProcess p;
  EXPECT_EQ(StartProcess({"tx-no-such-program-here"}, ProcessOptions{}, p), 2u);
  EXPECT_EQ(StartProcess({(tmp.Path() / "missing").string()}, ProcessOptions{}, p), 2u);
  EXPECT_EQ(StartProcess({tmp.Path().string()}, ProcessOptions{}, p), 5u);  // a folder
  const fs::path plain = tmp.Path() / "plain";
  ASSERT_EQ(WriteFileAtomically(plain, "echo hi\n"), 0u);
  EXPECT_EQ(StartProcess({plain.string()}, ProcessOptions{}, p), 5u);  // not executable
  fs::permissions(plain, fs::perms::owner_all);
  // An executable file with no interpreter line gives 193 instead of being handed to a shell.
  EXPECT_EQ(StartProcess({plain.string()}, ProcessOptions{}, p), 193u);  // no interpreter line: not run by a shell
  // A working folder that does not exist gives 267.
  EXPECT_EQ(StartProcess({"sh", "-c", "true"}, tmp.Path() / "nowhere", p), 267u);
  EXPECT_EQ(StartProcess({}, ProcessOptions{}, p), 87u);
  EXPECT_EQ(StartCommandLine("   ", ProcessOptions{}, p), 87u);
  // None of the failed starts leaves p started.
  EXPECT_FALSE(p.IsStarted());
}

TEST(Process, ExitCodesWaitingAndRedirection) {
  TX_LINUX_ONLY("POSIX programs (sh, true, false) stand in for the converter");
  test::TempDir tmp;
  CProcess p;
  ProcessOptions o;
  o.WorkDir = tmp.Path();
  o.StdOutFile = tmp.Path() / "out.txt";
  // stderr goes to the same file as stdout, so "err" lands after the two stdout lines in write
  // order.
  o.StdErrFile = o.StdOutFile;
  o.ExtraEnvironment = {{"TX_PROBE", "v a l"}};
  ASSERT_EQ(StartCommandLine(R"(sh -c "pwd; echo \"$TX_PROBE\"; echo err >&2; exit 7")", o, p), 0u);
  // Wait takes a timeout in milliseconds. Finished says whether the program ended within it.
  WaitResult w = p.Wait(10000);
  ASSERT_TRUE(w.Finished);
  EXPECT_EQ(w.ExitCode, 7u);
  // Waiting again after the end returns the stored exit code, 7, at once.
  EXPECT_EQ(p.Wait(0).ExitCode, 7u);  // asking again gives the same
  EXPECT_EQ(test::TestEnv::ReadFile(tmp.Path() / "out.txt"), tmp.Path().string() + "\nv a l\nerr\n");

  ASSERT_EQ(StartProcess({"sleep", "30"}, ProcessOptions{}, p), 0u);
  EXPECT_FALSE(p.Wait(0).Finished);
  EXPECT_FALSE(p.Wait(50).Finished);
  EXPECT_TRUE(p.Terminate(true));
  w = p.Wait(10000);
  ASSERT_TRUE(w.Finished);
  // A program killed by signal 9 reports SignalExitBase + 9 as its exit code.
  EXPECT_EQ(w.ExitCode, SignalExitBase + 9);
}

TEST(Process, ArgumentsReachTheProgramUnchanged) {
  TX_LINUX_ONLY("POSIX programs (sh, true, false) stand in for the converter");
  test::TempDir tmp;
  CProcess p;
  ProcessOptions o;
  o.StdOutFile = tmp.Path() / "args.txt";
  // Characters a shell would act on arrive as plain text.
  ASSERT_EQ(StartCommandLine(R"(printf "[%s]" "a b" "$HOME" ";rm -rf x" "`id`" "q\"q")", o, p), 0u);
  ASSERT_TRUE(p.Wait(10000).Finished);
  // $HOME, the backticks and ';' arrive unexpanded, so no shell sits between the line and printf.
  EXPECT_EQ(test::TestEnv::ReadFile(o.StdOutFile), R"([a b][$HOME][;rm -rf x][`id`][q"q])");
}

TEST(Process, DestroyingLeavesTheProgramRunning) {
  TX_LINUX_ONLY("POSIX programs (sh, true, false) stand in for the converter");
  test::TempDir tmp;
  const fs::path marker = tmp.Path() / "done";
  {
    CProcess p;
    // The CProcess is destroyed right away, yet the script still writes the marker 0.3 s later.
    ASSERT_EQ(StartProcess({"sh", "-c", "sleep 0.3; echo x > \"$0\"", marker.string()}, ProcessOptions{}, p), 0u);
  }
  CProcess waiter;
  // A one-second sleep program serves as the wait, giving the orphaned script time to finish.
  ASSERT_EQ(StartProcess({"sleep", "1"}, ProcessOptions{}, waiter), 0u);
  waiter.Wait(5000);
  EXPECT_TRUE(fs::exists(marker));
}

TEST(Process, FindsProgramsOnPath) {
  TX_LINUX_ONLY("POSIX programs (sh, true, false) stand in for the converter");
  EXPECT_EQ(FindProgramOnPath("sh").filename(), "sh");
  EXPECT_TRUE(FindProgramOnPath("tx-no-such-program-here").empty());
  // An absolute path to an executable comes back as given; a non-executable file gives an empty
  // path.
  EXPECT_EQ(FindProgramOnPath("/bin/sh"), fs::path("/bin/sh"));
  EXPECT_TRUE(FindProgramOnPath("/etc/passwd").empty());
  EXPECT_FALSE(GetOwnExecutablePath().empty());
}

}  // namespace tx
