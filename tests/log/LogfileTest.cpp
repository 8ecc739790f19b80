/*
 * Checks the log writer CLogfile: how one entry is formatted and stored, the message-box,
 * exception, message-number and printf entry kinds, the viewer callback, failed writes, trimming
 * to the profile's size limit, and writes from several threads and from two processes at once. The
 * fixture sets TZ to a fixed Eastern rule and resets the process time zone around each test, so
 * the bracketed date in front of each entry can be compared as text. TestEnv supplies the log,
 * profile and status objects under a temporary root. FileLines splits raw file bytes into lines,
 * and StripDate removes the date prefix before lines are compared.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "TestEnv.h"
#include "log/Logfile.h"
#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/LocalTime.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace tx {
namespace {

// Exception whose code and message are set per row, so one class can cover every code range the
// formatter handles; its class name "CTestException" appears in the expected entries.
class TestException : public CException {
 public:
  TestException(int64_t code, std::string message) : code_(code), message_(std::move(message)) {}
  const char* ClassName() const override { return "CTestException"; }
  int64_t Code() const override { return code_; }
  std::string Message() const override { return message_; }

 private:
  int64_t code_;
  std::string message_;
};

// Lines of a file as stored, each with its CR LF removed; fails the test on a bare LF.
std::vector<std::string> FileLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    // The expectation records the failure, and the break stops the loop because find found no LF
    // and there is no line end to cut at.
    EXPECT_NE(lf, std::string::npos) << "unterminated last line";
    if (lf == std::string::npos) break;
    // The `lf > pos` test keeps the CR check inside the current line, so an empty line "\n" never
    // reads the last byte of the previous line.
    EXPECT_TRUE(lf > pos && bytes[lf - 1] == '\r') << "line without CR LF at " << pos;
    // The length leaves out the CR: for "ab\r\n" at pos 0, lf is 3 and the line is substr(0, 2),
    // "ab".
    lines.push_back(bytes.substr(pos, lf - pos - 1));
    pos = lf + 1;
  }
  return lines;
}

class LogfileTest : public ::testing::Test {
 protected:
  // Member initializers run before SetUp, so TZ already holds the rule below when the time zone is
  // reset.
  void SetUp() override { ResetTimeZone(); }
  void TearDown() override { ResetTimeZone(); }
  // POSIX rule: five hours behind UTC in standard time, with daylight time between the two M
  // dates; every expected date prefix depends on it.
  test::ScopedEnv tz_{"TZ", std::string("EST5EDT,M3.2.0,M11.1.0")};
  test::TestEnv env_;
};

}  // namespace

// FormatEntry puts the bracketed date first, removes every CR including a lone one, and adds one
// LF only when the text does not already end with one. Empty text becomes a bare date line, and
// trailing LFs that are already there are kept ("two\n\n" stays as it is).
TEST_F(LogfileTest, EntryIsTheDateTheTextAndOneLineEnd) {
  // Seconds since the epoch; under the TZ above they format as the prefix shown in each row.
  const int64_t t = 1736107387;
  struct Row {
    const char* text;
    const char* entry;
  };
  const Row rows[] = {
      {"No app data file found\n", "[Sun Jan  5 15:03:07 2025]No app data file found\n"},
      {"no line end", "[Sun Jan  5 15:03:07 2025]no line end\n"},
      {"a\r\nb\r\n", "[Sun Jan  5 15:03:07 2025]a\nb\n"},
      {"\n", "[Sun Jan  5 15:03:07 2025]\n"},
      {"", "[Sun Jan  5 15:03:07 2025]\n"},
      {"lone\rcr", "[Sun Jan  5 15:03:07 2025]lonecr\n"},
      {"two\n\n", "[Sun Jan  5 15:03:07 2025]two\n\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(CLogfile::FormatEntry(t, r.text), r.entry) << r.text;
}

// Write stores LF as CR LF and dates only the first line of an entry, so "first\r\nsecond\r\n"
// gives one dated line and one bare line.
TEST_F(LogfileTest, FileHoldsCrLfLinesAndOnlyTheFirstIsDated) {
  EXPECT_EQ(env_.Log.GetPath(), env_.Root() / "common" / "Kestrova" / "Tabulonix" / "TabulonixLogfile.txt");
  ASSERT_TRUE(env_.Log.Write("first\r\nsecond\r\n"));
  ASSERT_TRUE(env_.Log.Write("\n"));
  const std::string bytes = env_.LogText();
  // The input already held CR LF; no "\r\r" shows that CRs are removed before LF is turned back
  // into CR LF.
  EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
  // The "\n" entry is a date alone, so the file ends with the closing bracket and CR LF.
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "]\r\n");
  std::vector<std::string> lines = FileLines(bytes);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(test::TestEnv::StripDate(lines[0]), "first");
  EXPECT_NE(lines[0], "first");
  EXPECT_EQ(lines[1], "second");
  // 26 characters: two brackets around the 24-character date.
  EXPECT_EQ(lines[2].size(), 26u);  // just the date
  EXPECT_EQ(test::TestEnv::StripDate(lines[2]), "");
}

// Message-box text becomes a header line "Message Box=" followed by each line with a "|" in front;
// CR LF and bare LF split lines the same way.
TEST_F(LogfileTest, MessageBoxEntries) {
  EXPECT_EQ(CLogfile::MessageBoxEntryText("A\r\nB"), "Message Box=\n|A\n|B\n");
  EXPECT_EQ(CLogfile::MessageBoxEntryText("A\nB"), "Message Box=\n|A\n|B\n");
  EXPECT_EQ(CLogfile::MessageBoxEntryText("One line"), "Message Box=\n|One line\n");
  // The empty line between the two CR LF pairs is stored as a lone "|"; LogLines compares lines
  // without the date prefix.
  ASSERT_TRUE(env_.Log.LogMessageBox("The setup is not complete.\r\n\r\nOpen Setup?"));
  EXPECT_EQ(env_.LogLines(),
            (std::vector<std::string>{"Message Box=", "|The setup is not complete.", "|", "|Open Setup?"}));
}

// The code is left out when it is 0, shown in decimal from 1 to 65535, and shown as 0x plus 8
// upper-case hex digits above that or when negative (-1 shows as 0xFFFFFFFF). The message is
// trimmed of blanks and CR LF, replaced by a fixed text when empty, and cut to 1024 characters.
TEST_F(LogfileTest, ExceptionEntriesShowTheCodeByItsRange) {
  struct Row {
    int64_t code;
    const char* message;
    const char* text;
  };
  const Row rows[] = {
      {0, "No code", "Exception(CTestException)=[No code]\n"},
      {2, "Missing", "Exception(CTestException,2)=[Missing]\n"},
      {65535, "Top", "Exception(CTestException,65535)=[Top]\n"},
      {65536, "Above", "Exception(CTestException,0x00010000)=[Above]\n"},
      {-1, "Negative", "Exception(CTestException,0xFFFFFFFF)=[Negative]\n"},
      {0x80004005, "Hresult", "Exception(CTestException,0x80004005)=[Hresult]\n"},
      {1, "  padded \r\n", "Exception(CTestException,1)=[padded]\n"},
      {1, "", "Exception(CTestException,1)=[(Error message was not found for this exception)]\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(CLogfile::ExceptionEntryText(TestException(r.code, r.message)), r.text) << r.code;
  // 3000 characters are cut to the first 1024 inside the brackets.
  const std::string longText = CLogfile::ExceptionEntryText(TestException(3, std::string(3000, 'x')));
  EXPECT_EQ(longText, "Exception(CTestException,3)=[" + std::string(1024, 'x') + "]\n");
}

// LogException first writes a LastStatus line with the newest status text, trimmed, then the
// exception entry in the same write.
TEST_F(LogfileTest, ExceptionIsPrecededByTheLastStatus) {
  env_.Status.SendStatus("  Uploading page  ", StatusCode::StatusLine);
  ASSERT_TRUE(env_.Log.LogException(CFileException(2, "/nowhere/x.txt")));
  const std::vector<std::string> lines = env_.LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "LastStatus=[Uploading page]");
  EXPECT_EQ(lines[1], "Exception(CFileException,2)=[/nowhere/x.txt");
  EXPECT_EQ(lines[2], "The system cannot find the file specified.]");
}

// With the status sink removed, or with no source attached at all, LogLastStatus writes nothing
// but still returns true, and LogException writes only the exception line.
TEST_F(LogfileTest, NoMainWindowMeansNoLastStatusLine) {
  env_.Status.SetSink(nullptr);
  EXPECT_TRUE(env_.Log.LogLastStatus());
  CLogfile bare(env_.Dir("bare"));  // no source attached at all
  EXPECT_TRUE(bare.LogLastStatus());
  EXPECT_TRUE(bare.LogException(TestException(0, "x")));
  // The shared log stays empty: the bare logger writes to its own folder, and the sink-less
  // LogLastStatus wrote nothing.
  EXPECT_EQ(env_.LogText(), "");
  EXPECT_EQ(test::TestEnv::StripDate(FileLines(test::TestEnv::ReadFile(bare.GetPath())).at(0)),
            "Exception(CTestException)=[x]");
}

// LogMessageId writes "nID=<n> (unloadable)" when no loader is set or the loader returns nullopt,
// and the loaded text otherwise. Printf accepts std::string arguments next to C strings, and a bad
// format is written as a "(format error: ...)" line instead of failing.
TEST_F(LogfileTest, MessagesByNumberAndPrintf) {
  EXPECT_TRUE(env_.Log.LogMessageId(129));
  env_.Log.SetStringLoader([](uint32_t id) -> std::optional<std::string> {
    if (id == 130) return "Tabulonix started";
    return std::nullopt;
  });
  EXPECT_TRUE(env_.Log.LogMessageId(130));
  EXPECT_TRUE(env_.Log.LogMessageId(131));
  EXPECT_TRUE(env_.Log.Printf("Posting complete (%d of %d)\n", 2, 3));
  EXPECT_TRUE(env_.Log.Printf("Setup FTP: FTP User [%s]->[%s]\n", std::string("old"), "new"));
  EXPECT_TRUE(env_.Log.Printf("Bad %d\n", "text"));  // a format fault never throws
  const std::vector<std::string> lines = env_.LogLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Message=[nID=129 (unloadable)]");
  EXPECT_EQ(lines[1], "Message=[Tabulonix started]");
  EXPECT_EQ(lines[2], "Message=[nID=131 (unloadable)]");
  EXPECT_EQ(lines[3], "Posting complete (2 of 3)");
  EXPECT_EQ(lines[4], "Setup FTP: FTP User [old]->[new]");
  // rfind with position 0 only matches at the start, so this is a prefix test; the rest of the
  // error text is not fixed.
  EXPECT_EQ(lines[5].rfind("Bad %d (format error: ", 0), 0u) << lines[5];
}

// The viewer gets the dated entry even when the file write fails, and Write still reports false.
// ReadContent returns 0 on success and a nonzero code otherwise: nonzero for an empty path, 3 for
// a missing folder and 2 for a missing file.
TEST_F(LogfileTest, ViewerSeesEntriesAndFailedWritesReportFalse) {
  std::vector<std::string> seen;
  CLogfile nowhere{fs::path()};
  nowhere.SetViewer([&](const std::string& e) { seen.push_back(e); });
  EXPECT_FALSE(nowhere.Write("kept in the viewer\n"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(test::TestEnv::StripDate(seen[0]), "kept in the viewer\n");
  std::string bytes;
  EXPECT_NE(nowhere.ReadContent(bytes), 0u);

  CLogfile missingFolder(env_.Root() / "no" / "such");
  EXPECT_FALSE(missingFolder.Write("x"));
  EXPECT_EQ(missingFolder.ReadContent(bytes), 3u);
  EXPECT_EQ(env_.Log.ReadContent(bytes), 2u);  // nothing written yet
}

// The limit in KB is 2048 when MaxLogSize is unset, 1 when it is 0, and the stored value
// otherwise. A log built from a folder alone gets the default.
TEST_F(LogfileTest, MaxLogSizeComesFromTheProfile) {
  EXPECT_EQ(env_.Log.MaxLogSizeKb(), 2048u);
  env_.Profile.WriteInt("Settings", "MaxLogSize", 0);
  EXPECT_EQ(env_.Log.MaxLogSizeKb(), 1u);
  env_.Profile.WriteInt("Settings", "MaxLogSize", 5);
  EXPECT_EQ(env_.Log.MaxLogSizeKb(), 5u);
  EXPECT_EQ(CLogfile(env_.Dir("x")).MaxLogSizeKb(), 2048u);
}

// TrimToMaxSize keeps only whole lines from the end, and the file must end up strictly below the
// limit. At 1 KB (1024 bytes): 50 lines of 100 bytes keep the last 10 (1000 bytes), because 11
// would be 1100. 1023 bytes is untouched, 1024 bytes loses its oldest line and drops to 924, a
// single newest line of 1024 bytes leaves an empty file, and a file with no LF is not changed.
TEST_F(LogfileTest, TrimKeepsTheNewestWholeLinesUnderTheLimit) {
  const fs::path file = env_.Log.GetPath();
  // Builds `count` lines of exactly `length` bytes each, so that sizes and cut points are easy to
  // work out.
  auto lines = [](int count, size_t length) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      std::string line = std::to_string(i) + ":";
      // For length 100, "7:" is padded with x to 98 characters and CR LF makes 100; the index
      // prefix must fit within length - 2.
      line.resize(length - 2, 'x');
      s += line + "\r\n";
    }
    return s;
  };
  struct Row {
    const char* comment;
    std::string content;
    uint32_t kb;
    std::string expect;
  };
  const std::string fifty = lines(50, 100);
  const std::string just = std::string(1022, 'y') + "\r\n";  // 1024 bytes, one line
  const Row rows[] = {
      {"5000 bytes of 100-byte lines keep the last 10", fifty, 1, fifty.substr(4000)},
      {"just under the limit is untouched", lines(10, 100) + std::string(21, 'z') + "\r\n", 1,
       lines(10, 100) + std::string(21, 'z') + "\r\n"},
      {"exactly at the limit is cut", lines(10, 100) + std::string(22, 'z') + "\r\n", 1,
       lines(10, 100).substr(100) + std::string(22, 'z') + "\r\n"},
      {"a newest line as long as the limit drops everything", lines(3, 100) + just, 1, ""},
      {"MaxLogSize 0 counts as 1 KB", fifty, 0, fifty.substr(4000)},
      {"no line feed at all is left alone", std::string(3000, 'n'), 1, std::string(3000, 'n')},
  };
  for (const Row& r : rows) {
    // WriteFileAtomically reports success as 0. Each row replaces the whole file before trimming.
    ASSERT_EQ(WriteFileAtomically(file, r.content), 0u);
    // The limit is read from the profile when TrimToMaxSize runs, so each row's value applies to
    // its own trim.
    env_.Profile.WriteInt("Settings", "MaxLogSize", r.kb);
    env_.Log.TrimToMaxSize();
    EXPECT_EQ(test::TestEnv::ReadFile(file), r.expect) << r.comment;
  }
  fs::remove(file);
  env_.Log.TrimToMaxSize();
  EXPECT_FALSE(fs::exists(file));  // trimming never creates the file
}

// 4 threads each write 200 two-line entries, giving 1600 lines. Every first line must be followed
// directly by its own second line, which shows that each entry is written as one unit.
TEST_F(LogfileTest, ThreadsNeverInterleaveEntries) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) env_.Log.Printf("thread %d entry %d\nsecond line %d.%d\n", t, i, t, i);
    });
  for (auto& th : threads) th.join();
  const std::vector<std::string> lines = FileLines(env_.LogText());
  ASSERT_EQ(lines.size(), 1600u);
  // Steps by 2 because each entry is a pair of lines, the first of them dated.
  for (size_t i = 0; i < lines.size(); i += 2) {
    int t = -1, n = -1, t2 = -2, n2 = -2;
    ASSERT_EQ(std::sscanf(test::TestEnv::StripDate(lines[i]).c_str(), "thread %d entry %d", &t, &n), 2) << lines[i];
    ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), "second line %d.%d", &t2, &n2), 2) << lines[i + 1];
    EXPECT_EQ(t, t2);
    EXPECT_EQ(n, n2);
  }
}

// Run only as the child of ProcessesNeverTearEntries.
TEST(LogfileChild, DISABLED_WriteEntries) {
  // Folder and id come from the environment that ProcessesNeverTearEntries passes to the child.
  const std::string folder = GetEnvironmentText("TX_LOG_CHILD_FOLDER");
  const std::string id = GetEnvironmentText("TX_LOG_CHILD_ID");
  ASSERT_FALSE(folder.empty());
  CLogfile log{fs::path(folder)};
  // 150 copies of the writer's letter end each entry, so bytes from another process inside an
  // entry would show up in the tail check.
  const std::string padding(150, id.empty() ? '?' : id[0]);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(log.Printf("writer %s entry %d %s\n", id, i, padding));
}

// Starts this test binary twice, each running only the disabled child test, so two processes
// append 1000 entries each to one log file. Afterwards every line must parse, each writer's
// numbers must run 0, 1, 2… with none missing or reordered, and each line must end in its writer's
// letter.
TEST_F(LogfileTest, ProcessesNeverTearEntries) {
  const fs::path self = GetOwnExecutablePath();
  ASSERT_FALSE(self.empty());
  const fs::path folder = env_.Dir("shared");
  CProcess children[2];
  for (int c = 0; c < 2; ++c) {
    ProcessOptions o;
    o.StdOutFile = env_.Root() / ("child" + std::to_string(c) + ".out");
    o.StdErrFile = o.StdOutFile;
    o.ExtraEnvironment = {{"TX_LOG_CHILD_FOLDER", folder.string()}, {"TX_LOG_CHILD_ID", c ? "B" : "A"}};
    // --gtest_also_run_disabled_tests is needed because the child test's name starts with
    // DISABLED_, and the filter keeps the child from running the whole suite again.
    ASSERT_EQ(StartProcess({self.string(), "--gtest_also_run_disabled_tests",
                            "--gtest_filter=LogfileChild.DISABLED_WriteEntries"},
                           o, children[c]),
              0u);
  }
  for (int c = 0; c < 2; ++c) {
    // Waits up to 120000 ms per child; a child that is not finished fails the test instead of
    // hanging it.
    WaitResult w = children[c].Wait(120000);
    ASSERT_TRUE(w.Finished);
    // On a nonzero exit, the child's combined stdout and stderr are printed with the failure.
    EXPECT_EQ(w.ExitCode, 0u) << test::TestEnv::ReadFile(env_.Root() / ("child" + std::to_string(c) + ".out"));
  }
  const std::vector<std::string> lines = FileLines(test::TestEnv::ReadFile(folder / CLogfile::FileName));
  std::map<std::string, int> next;
  for (const std::string& line : lines) {
    // The buffer of 8 leaves room for the terminator after the at most 7 characters %7s can store.
    char id[8] = {};
    int n = -1;
    ASSERT_EQ(std::sscanf(test::TestEnv::StripDate(line).c_str(), "writer %7s entry %d", id, &n), 2) << line;
    // The map starts each writer at 0, so the first entry must be number 0, and each later one
    // must be exactly one more.
    EXPECT_EQ(n, next[id]++) << line;
    EXPECT_EQ(line.substr(line.size() - 150), std::string(150, id[0])) << line;
  }
  EXPECT_EQ(next["A"], 1000);
  EXPECT_EQ(next["B"], 1000);
}

}  // namespace tx
