/*
 * Checks the file helpers. These are whole-file atomic writes, CReplacementFile staging and
 * commit, size-limited reads, exclusive and unique creation, CFileLock, and locked append and
 * rewrite. Every call returns a code from the GetErrorText space: 0 success, 2 missing file, 3
 * missing folder, 5 access denied or a folder, 8 too large, 80 and 183 already exists, 33 lock
 * violation. Counting directory entries shows whether a staging file was left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OnWindows.h"
#include "TestEnv.h"
#include "platform/FileUtil.h"

namespace fs = std::filesystem;

namespace tx {

TEST(FileUtil, AtomicWriteReplacesKeepsModeAndLeavesNoTemporary) {
  TX_LINUX_ONLY("POSIX permission bits");
  test::TempDir tmp;
  const fs::path f = tmp.Path() / "data.bin";
  // The explicit length 7 keeps the embedded NUL and "two"; built from a literal alone, the string
  // would end at the NUL.
  ASSERT_EQ(WriteFileAtomically(f, std::string("one\0two", 7)), 0u);
  // Narrowing the mode before the second write checks that the replacement carries the old mode
  // over. Masking with perms::all ignores bits outside the permission set.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(WriteFileAtomically(f, "second"), 0u);
  std::string bytes;
  ASSERT_EQ(ReadWholeFile(f, bytes), 0u);
  EXPECT_EQ(bytes, "second");
  EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  // Exactly one entry means the temporary was renamed onto the target, not left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(FileUtil, ReplacementInPiecesTouchesTheTargetOnlyOnCommit) {
  test::TempDir tmp;
  const fs::path f = tmp.Path() / "data.bin";
  ASSERT_EQ(WriteFileAtomically(f, "old"), 0u);
  std::string bytes;
  {
    CReplacementFile abandoned;
    ASSERT_EQ(abandoned.Open(f), 0u);
    ASSERT_EQ(abandoned.Write("new, but never committed"), 0u);
    // While staging, the new content sits in a second file beside the target; the target still
    // holds "old".
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 2);
  }
  // Leaving the scope without Commit removed the staging file and left the target unchanged.
  ASSERT_EQ(ReadWholeFile(f, bytes), 0u);
  EXPECT_EQ(bytes, "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);

  CReplacementFile file;
  ASSERT_EQ(file.Open(f), 0u);
  ASSERT_EQ(file.Write("first "), 0u);
  ASSERT_EQ(file.Write("second"), 0u);
  ASSERT_EQ(file.Commit(), 0u);
  // Commit closes the object, so a later Write fails with a non-zero code.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_NE(file.Write("late"), 0u);
  ASSERT_EQ(ReadWholeFile(f, bytes), 0u);
  EXPECT_EQ(bytes, "first second");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
  // Opening in a folder that does not exist gives 3, as a plain read or write would.
  EXPECT_EQ(file.Open(tmp.Path() / "no" / "f"), 3u);
}

TEST(FileUtil, ErrorsAreCodes) {
  test::TempDir tmp;
  std::string bytes = "stale";
  EXPECT_EQ(ReadWholeFile(tmp.Path() / "missing", bytes), 2u);
  // A failed read clears the output rather than keeping "stale".
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(ReadWholeFile(tmp.Path() / "no" / "such", bytes), 3u);  // the folder is missing
  EXPECT_EQ(ReadWholeFile(tmp.Path(), bytes), 5u);                  // a folder
  EXPECT_EQ(WriteFileAtomically(tmp.Path() / "no" / "f", "x"), 3u);
  EXPECT_EQ(WriteFileAtomically(tmp.Path(), "x"), 5u);
  ASSERT_EQ(WriteFileAtomically(tmp.Path() / "big", std::string(100, 'x')), 0u);
  // A file of exactly 100 bytes is refused with 8 when the limit is 100, so the limit must be
  // larger than the file.
  EXPECT_EQ(ReadWholeFile(tmp.Path() / "big", bytes, 100), 8u);
}

TEST(FileUtil, ExclusiveCreation) {
  test::TempDir tmp;
  const fs::path f = tmp.Path() / "x";
  EXPECT_EQ(CreateFileExclusive(f, "first"), 0u);
  // The second exclusive creation gives 80 and does not overwrite; the file still reads "first".
  EXPECT_EQ(CreateFileExclusive(f, "second"), 80u);
  EXPECT_EQ(test::TestEnv::ReadFile(f), "first");
  EXPECT_EQ(CreateDirectoryExclusive(tmp.Path() / "d"), 0u);
  EXPECT_EQ(CreateDirectoryExclusive(tmp.Path() / "d"), 183u);
  // A plain file at the path also counts as existing and gives 183.
  EXPECT_EQ(CreateDirectoryExclusive(f), 183u);
  fs::path a, b;
  EXPECT_EQ(CreateUniqueFile(tmp.Path(), "tmp", ".htm", a), 0u);
  EXPECT_EQ(CreateUniqueFile(tmp.Path(), "tmp", ".htm", b), 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.extension(), ".htm");
  // On failure the out path is cleared, even though it held a name from the call before.
  EXPECT_EQ(CreateUniqueDirectory(tmp.Path() / "missing", "d", a), 3u);
  EXPECT_TRUE(a.empty());
}

TEST(FileUtil, LockIsExclusiveAcrossDescriptors) {
  test::TempDir tmp;
  const fs::path f = tmp.Path() / "lock";
  CFileLock first, second;
  ASSERT_EQ(first.Lock(f), 0u);
  // While first holds the exclusive lock, both an exclusive and a shared attempt from another
  // object give 33.
  EXPECT_EQ(second.Lock(f, CFileLock::Mode::Exclusive, false), 33u);
  EXPECT_EQ(second.Lock(f, CFileLock::Mode::Shared, false), 33u);
  first.Unlock();
  // After Unlock, shared locks from both objects can be held at once.
  EXPECT_EQ(second.Lock(f, CFileLock::Mode::Shared, false), 0u);
  EXPECT_EQ(first.Lock(f, CFileLock::Mode::Shared, false), 0u);
}

TEST(FileUtil, AppendsSurviveAConcurrentRewrite) {
  test::TempDir tmp;
  const fs::path f = tmp.Path() / "log";
  std::atomic<bool> done{false};
  // 500 appends run on one thread while the main thread keeps rewriting the whole file, prefixing
  // "# ", until the writer ends.
  std::thread writer([&] {
    for (int i = 0; i < 500; ++i) {
      EXPECT_EQ(AppendFileLocked(f, "line " + std::to_string(i) + "\n"), 0u) << i;
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let rewrites in
    }
    done = true;
  });
  int rewrites = 0;
  while (!done)
    if (RewriteFileLocked(f, false, [](std::string& c) {
          c = "# " + c;
          return true;
        }) == 0)
      ++rewrites;
  writer.join();
  // Every appended line is there once, in order, whatever rewrites happened between them.
  std::string text = test::TestEnv::ReadFile(f);
  std::vector<int> seen;
  // Each "line N" is parsed with atoi. A lost, doubled or reordered append would make seen differ
  // from 0..499.
  for (size_t pos = 0; (pos = text.find("line ", pos)) != std::string::npos; pos += 5)
    seen.push_back(std::atoi(text.c_str() + pos + 5));
  std::vector<int> expect(500);
  for (int i = 0; i < 500; ++i) expect[size_t(i)] = i;
  EXPECT_EQ(seen, expect);
  // At least one rewrite must have won the lock, or the test proved nothing about concurrency.
  EXPECT_GT(rewrites, 0);
  // Rewriting a file that does not exist gives 2.
  EXPECT_EQ(RewriteFileLocked(tmp.Path() / "none", false, [](std::string&) { return true; }), 2u);
}

}  // namespace tx
