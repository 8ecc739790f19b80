/*
 * Checks CProfile, an INI-style settings file. Values of any bytes survive a write and a fresh
 * read. Section and value names match ignoring case and keep their first spelling. Numbers parse
 * as decimal or 0x hex into uint32_t. Each change replaces the file rather than editing it in
 * place, so instances on the same file see each other's changes and concurrent writers lose no
 * values.
 */
#include <gtest/gtest.h>

#include <thread>

#include "OnWindows.h"
#include "TestEnv.h"
#include "platform/FileUtil.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace tx {

TEST(Profile, DefaultPathIsBelowTheConfigFolder) {
  TX_LINUX_ONLY("the XDG config folder (Windows: the registry, or TABULONIX_USER_DATA)");
  test::TestEnv env;
  // The default path is built from the test's HOME through the config folder.
  EXPECT_EQ(CProfile::DefaultPath(), env.Home() / ".config" / "Kestrova" / "Tabulonix.ini");
}

TEST(Profile, AnyTextRoundTripsThroughTheFile) {
  test::TempDir tmp;
  // The folder "sub" does not exist yet; the first write must create it.
  const fs::path file = tmp.Path() / "sub" / "p.ini";
  // Each value holds something INI syntax would act on: line breaks, brackets, ';', '=',
  // backslashes, tabs, multi-byte UTF-8 or a NUL. All must be escaped on write and restored
  // exactly.
  const std::string values[] = {
      "",
      "plain",
      "  leading and trailing  ",
      "a=b=c",
      "line1\nline2\r\nline3",
      "back\\slash\\n",
      "[not a section]",
      "; not a comment",
      "tab\there",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
      std::string("nul\0byte", 8),
      "\\x41 stays",
      "trailing backslash\\",
  };
  {
    CProfile p(file);
    int i = 0;
    for (const std::string& v : values) ASSERT_EQ(p.WriteString("Odd [Section] =", "v" + std::to_string(i++), v), 0u);
    ASSERT_EQ(p.WriteString("S", " name = with [odd] #chars ", "x"), 0u);
  }
  CProfile q(file);  // a fresh instance reads the file
  int i = 0;
  for (const std::string& v : values) EXPECT_EQ(q.GetString("Odd [Section] =", "v" + std::to_string(i++)), v) << i;
  EXPECT_EQ(q.GetString("S", " name = with [odd] #chars "), "x");
}

TEST(Profile, NamesIgnoreCaseAndNumbersParse) {
  test::TempDir tmp;
  CProfile p(tmp.Path() / "p.ini");
  ASSERT_EQ(p.WriteInt("Settings", "MaxLogSize", 4096), 0u);
  EXPECT_EQ(p.GetInt("settings", "maxlogsize", 1), 4096u);
  // Writing with different case replaces the same value. The names keep their first spelling, as
  // the name lists below show.
  ASSERT_EQ(p.WriteString("SETTINGS", "MAXLOGSIZE", "0x10"), 0u);
  EXPECT_EQ(p.GetInt("Settings", "MaxLogSize", 1), 16u);
  EXPECT_EQ(p.GetSectionNames(), std::vector<std::string>{"Settings"});
  EXPECT_EQ(p.GetValueNames("Settings"), std::vector<std::string>{"MaxLogSize"});
  ASSERT_EQ(p.WriteString("Settings", "Bad", "12abc"), 0u);
  // Trailing non-digits make the text invalid, so the default is returned.
  EXPECT_EQ(p.GetInt("Settings", "Bad", 7), 7u);
  EXPECT_EQ(p.GetInt("Settings", "Missing", 2048), 2048u);
  ASSERT_EQ(p.WriteString("Settings", "Neg", "-1"), 0u);
  // "-1" wraps to 0xFFFFFFFF rather than being rejected.
  EXPECT_EQ(p.GetInt("Settings", "Neg", 0), 0xFFFFFFFFu);
  EXPECT_EQ(p.GetString("Nope", "Nothing", "dflt"), "dflt");
  EXPECT_FALSE(p.GetStringIf("Settings", "Missing"));
}

TEST(Profile, DeleteValueAndSection) {
  test::TempDir tmp;
  CProfile p(tmp.Path() / "p.ini");
  EXPECT_EQ(p.DeleteValue("A", "x"), 0u);  // nothing there: not an error, no file made
  EXPECT_FALSE(fs::exists(p.GetPath()));
  p.WriteString("A", "x", "1");
  p.WriteString("A", "y", "2");
  p.WriteString("B", "z", "3");
  // Delete matches names ignoring case, as lookups do.
  EXPECT_EQ(p.DeleteValue("a", "X"), 0u);
  EXPECT_FALSE(p.HasValue("A", "x"));
  EXPECT_TRUE(p.HasValue("A", "y"));
  EXPECT_EQ(p.DeleteSection("b"), 0u);
  EXPECT_EQ(p.GetSectionNames(), std::vector<std::string>{"A"});
}

TEST(Profile, ChangesReplaceTheFileAndKeepOtherWritersValues) {
  TX_LINUX_ONLY("no lock file beside the settings (Windows keeps <name>.lock)");
  test::TempDir tmp;
  const fs::path file = tmp.Path() / "p.ini";
  CProfile a(file), b(file);  // as two running copies of the program
  ASSERT_EQ(a.WriteString("S", "fromA", "1"), 0u);
  // A second link keeps the old file: a safe replacement leaves it untouched.
  fs::create_hard_link(file, tmp.Path() / "old");
  const std::string before = test::TestEnv::ReadFile(file);
  ASSERT_EQ(b.WriteString("S", "fromB", "2"), 0u);
  // The hard link still shows the old content, so b wrote a new file and renamed it over the name.
  EXPECT_EQ(test::TestEnv::ReadFile(tmp.Path() / "old"), before);
  fs::remove(tmp.Path() / "old");
  // a reads the file again, so it sees b's value without being reopened.
  EXPECT_EQ(a.GetString("S", "fromB"), "2");  // a sees b's change
  ASSERT_EQ(a.WriteString("S", "fromA", "3"), 0u);
  EXPECT_EQ(b.GetString("S", "fromB"), "2");
  EXPECT_EQ(b.GetString("S", "fromA"), "3");
  // Nothing but the profile is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmp.Path())) names.push_back(e.path().filename().string());
  // No lock or staging file remains beside the profile.
  EXPECT_EQ(names, std::vector<std::string>{"p.ini"});
}

TEST(Profile, ConcurrentWritersLoseNothing) {
  test::TempDir tmp;
  const fs::path file = tmp.Path() / "p.ini";
  CProfile shared(file), other(file);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      CProfile& p = t % 2 ? shared : other;
      // Each thread writes 25 distinct names, two threads per instance, so 4 × 25 = 100 names must
      // survive.
      for (int i = 0; i < 25; ++i) p.WriteInt("S", "t" + std::to_string(t) + "_" + std::to_string(i), uint32_t(i));
    });
  for (auto& th : threads) th.join();
  CProfile check(file);
  EXPECT_EQ(check.GetValueNames("S").size(), 100u);
}

TEST(Profile, FailedWriteReportsAndChangesNothing) {
  TX_LINUX_ONLY("the error code of a folder in place of the file");
  test::TempDir tmp;
  ASSERT_EQ(WriteFileAtomically(tmp.Path() / "file", "x"), 0u);
  CProfile p(tmp.Path() / "file" / "p.ini");  // the folder is a file
  // A file in place of the folder gives 3.
  EXPECT_EQ(p.WriteString("S", "v", "1"), 3u);
  // The failed write leaves no value in memory either.
  EXPECT_FALSE(p.HasValue("S", "v"));
  CProfile none{fs::path()};
  // An empty path cannot be written and gives a non-zero code.
  EXPECT_NE(none.WriteString("S", "v", "1"), 0u);
}

}  // namespace tx
