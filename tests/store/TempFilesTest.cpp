/*
 * Checks how tx::GetTempFile and tx::GetTempDirectory pick and record temporary names. Each test
 * gets a fixture holding one TestEnv and one CTempPaths. The TestEnv supplies folders, the log and
 * the message-box count. The CTempPaths keeps every path handed out until CleanUp removes it, and
 * FixTick pins the tick that the name digits come from.
 */
#include "store/TempFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/Errors.h"

namespace fs = std::filesystem;
using ::testing::Contains;
using tx::test::ScopedEnv;
using tx::test::TestEnv;

namespace {

// FixTick swaps the tick source for a constant, so the hex digits in a name depend only on the
// value given and on which names are already taken.
struct TempFiles : ::testing::Test {
  TestEnv env;
  tx::CTempPaths paths;
  void FixTick(uint64_t tick) {
    paths.Tick = [tick] { return tick; };
  }
};

// The variable that names the system's temporary folder.
#ifdef _WIN32
constexpr const char* kTempVariable = "TMP";
#else
constexpr const char* kTempVariable = "TMPDIR";
#endif

// With a fixed tick, the first call uses the low 16 bits as four hex digits, and the second call
// moves on to the next value. So 0x51234 gives 1234 and then 1235, while 0xFFFF gives FFFF and
// then wraps to 0000.
TEST_F(TempFiles, SameTickGivesConsecutiveNamesAndWrapsAfterFFFF) {
  fs::path folder = env.Dir("t");
  struct Case {
    uint64_t tick;
    const char* first;
    const char* second;
  } cases[] = {
      {0x51234, "TBw1234.htm", "TBw1235.htm"},  // only the low 16 bits count
      {0xFFFF, "TBwFFFF.htm", "TBw0000.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    FixTick(c.tick);
    fs::path a, b;
    ASSERT_TRUE(tx::GetTempFile(env.Svc, paths, folder, "TBw", ".htm", a));
    ASSERT_TRUE(tx::GetTempFile(env.Svc, paths, folder, "TBw", ".htm", b));
    EXPECT_EQ(a, folder / c.first);
    EXPECT_EQ(b, folder / c.second);
    EXPECT_TRUE(fs::is_regular_file(a));
    // Each call creates the file empty, and that existing file is what makes the next call move
    // on.
    EXPECT_EQ(fs::file_size(b), 0u);
  }
  // Both cases share one CTempPaths, so two names per case leave four recorded paths.
  EXPECT_EQ(paths.Paths().size(), 4u);
}

TEST_F(TempFiles, DefaultFolderIsTheSystemTemporaryFolder) {
  fs::path tmp = env.Dir("sys");
  // An empty folder argument makes GetTempFile use the folder named by the platform's temporary
  // variable, which ScopedEnv redirects for this test only.
  ScopedEnv t(kTempVariable, tmp.string());
  FixTick(0xABCD);
  fs::path a;
  ASSERT_TRUE(tx::GetTempFile(env.Svc, paths, {}, "TBm", ".pdf", a));
  EXPECT_EQ(a, tmp / "TBmABCD.pdf");
  fs::path d = tx::GetTempDirectory(env.Svc, paths, "TBm");
  EXPECT_EQ(d, tmp / "TBmABCD");  // a file and a folder may share the digits
  EXPECT_TRUE(fs::is_directory(d));
}

TEST_F(TempFiles, DirectoryThatCannotBeMadeReportsAndAbandons) {
  // The variable names a folder that does not exist, so creating the directory fails. The call
  // logs the operation, shows one message box, throws QuietAbort and records no path.
  ScopedEnv t(kTempVariable, (env.Root() / "missing").string());
  EXPECT_THROW(tx::GetTempDirectory(env.Svc, paths, "TBm"), tx::QuietAbort);
  EXPECT_THAT(env.LogLines(), Contains("Operation=[CTabulonixApp::GetTempDirectory: CreateDirectory]"));
  EXPECT_EQ(env.Ui.BoxCount(), 1u);
  EXPECT_TRUE(paths.Paths().empty());
}

TEST_F(TempFiles, CleanUpRemovesFilesAndFoldersWithSubfolders) {
  ScopedEnv t(kTempVariable, env.Dir("sys").string());
  fs::path file, dir;
  ASSERT_TRUE(tx::GetTempFile(env.Svc, paths, {}, "TBr", ".htm", file));
  dir = tx::GetTempDirectory(env.Svc, paths, "TBm");
  fs::create_directories(dir / "a_files" / "deep");
  env.WriteFile(fs::relative(dir / "a_files" / "deep" / "x.png", env.Root()).string(), "png");
  env.WriteFile(fs::relative(dir / "a.htm", env.Root()).string(), "<html>");
  fs::path gone;
  ASSERT_TRUE(tx::GetTempFile(env.Svc, paths, {}, "TBw", ".htm", gone));
  fs::remove(gone);  // already gone: skipped
  // CleanUp must delete a folder holding nested content, pass over an entry that is already gone,
  // and leave the system temporary folder itself in place.
  paths.CleanUp();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(paths.Paths().empty());
  EXPECT_TRUE(fs::exists(env.Dir("sys")));
}

}  // namespace
