/*
 * Checks where the program's folders resolve. On Linux, the common data, user data, config and
 * temp folders follow HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, TABULONIX_COMMON_DATA and TMPDIR. Each
 * ScopedEnv sets or unsets one variable and restores it on leaving its scope. Program subfolders
 * are two fixed names below the base folder, created only when asked. Failures give an empty path
 * and report a code through the out-parameter.
 */
#include <gtest/gtest.h>

#include "OnWindows.h"
#include "TestEnv.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"

namespace fs = std::filesystem;

namespace tx {

using test::ScopedEnv;
using test::TempDir;

TEST(Folders, FollowTheXdgVariables) {
  TX_LINUX_ONLY("the XDG variables and HOME (Windows: known folders)");
  TempDir tmp;
  const std::string root = tmp.Path().string();
  struct Row {
    const char* comment;
    // An empty optional leaves the variable unset; an empty string sets it to "".
    std::optional<std::string> home, dataHome, configHome, common, tmpdir;
    std::string expectCommon, expectUser, expectConfig, expectTemp;
  };
  // Without TABULONIX_COMMON_DATA, the common folder equals the user data folder. Temp falls back
  // to /tmp. Relative or empty values are ignored as if unset.
  const Row rows[] = {
      {"only HOME",
       root + "/h",
       {},
       {},
       {},
       {},
       root + "/h/.local/share",
       root + "/h/.local/share",
       root + "/h/.config",
       "/tmp"},
      {"XDG set",
       root + "/h",
       root + "/d",
       root + "/c",
       {},
       root + "/t",
       root + "/d",
       root + "/d",
       root + "/c",
       root + "/t"},
      {"common data overrides",
       root + "/h",
       root + "/d",
       {},
       root + "/shared",
       {},
       root + "/shared",
       root + "/d",
       root + "/h/.config",
       "/tmp"},
      {"relative and empty values are ignored", root + "/h", std::string("rel/data"), std::string(""),
       std::string("rel"), std::string("tmp2"), root + "/h/.local/share", root + "/h/.local/share", root + "/h/.config",
       "/tmp"},
  };
  for (const Row& r : rows) {
    // The five ScopedEnv objects die at the end of each iteration, so no row's variables leak into
    // the next.
    ScopedEnv a("HOME", r.home), b("XDG_DATA_HOME", r.dataHome), c("XDG_CONFIG_HOME", r.configHome),
        d("TABULONIX_COMMON_DATA", r.common), e("TMPDIR", r.tmpdir);
    EXPECT_EQ(GetCommonAppDataFolder(false), fs::path(r.expectCommon)) << r.comment;
    EXPECT_EQ(GetUserAppDataFolder(false), fs::path(r.expectUser)) << r.comment;
    EXPECT_EQ(GetConfigFolder(false), fs::path(r.expectConfig)) << r.comment;
    EXPECT_EQ(GetTempFolder(), fs::path(r.expectTemp)) << r.comment;
  }
}

// Documents in the home folder when there is such a folder, else the home folder itself.
TEST(Folders, DocumentsFolderFallsBackToHome) {
  TX_LINUX_ONLY("HOME/Documents (Windows: the Documents known folder)");
  TempDir tmp;
  const fs::path home = tmp.Path() / "h";
  fs::create_directories(home);
  ScopedEnv a("HOME", home.string());
  EXPECT_EQ(GetDocumentsFolder(), home);
  fs::create_directories(home / "Documents");
  EXPECT_EQ(GetDocumentsFolder(), home / "Documents");
}

TEST(Folders, ProgramSubfolderIsCreatedOnRequest) {
  TempDir tmp;
  ScopedEnv common("TABULONIX_COMMON_DATA", (tmp.Path() / "common").string());
  // error starts at 99 so the later check sees it overwritten with 0.
  uint32_t error = 99;
  fs::path p = GetCommonProgramFolder(false, &error);
  EXPECT_EQ(p, tmp.Path() / "common" / "Kestrova" / "Tabulonix");
  // With false, the path is computed but not made on disk.
  EXPECT_FALSE(fs::exists(p));
  p = GetCommonProgramFolder(true, &error);
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(fs::is_directory(p));
}

TEST(Folders, FailuresGiveAnEmptyPathAndACode) {
  TX_LINUX_ONLY("XDG folders that cannot be made");
  TempDir tmp;
  // A file where a folder should be.
  fs::path blocker = tmp.Path() / "file";
  ASSERT_EQ(WriteFileAtomically(blocker, "x"), 0u);
  ScopedEnv data("XDG_DATA_HOME", (blocker / "data").string());
  uint32_t error = 0;
  EXPECT_TRUE(GetUserProgramFolder(true, &error).empty());
  // A file stands in the path, so making the folder fails with 3, the missing-path code. The path
  // comes back empty.
  EXPECT_EQ(error, 3u);
  // An empty subfolder name fails the same way, because the base folder itself cannot be made.
  EXPECT_TRUE(GetProgramSubfolder({}, true, &error).empty());
  EXPECT_EQ(error, 3u);
}

}  // namespace tx
