// The desktop program's start-up over the application object: the setup document named on
// the command line, the window before the converter check, and the end after a failed check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnv.h"
#include "WxTest.h"
#include "application/TabulonixApp.h"
#include "apps/desktop/AppCommands.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/WxText.h"
#include "documents/SetupDocument.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;

namespace {

std::string FakeDealwright(test::TestEnv& env, const std::string& version) {
  auto path = env.WriteFile("bin/dealwright-" + version, "#!/bin/sh\necho \"Dealwright " + version + "\"\n");
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path.string();
}

}  // namespace

TEST(Startup, OpensTheNamedSetupDocumentAndShowsTheWindow) {
  test::TestEnv env;
  test::ScopedEnv dw("TABULONIX_DEALWRIGHT", FakeDealwright(env, "5.21.0.0"));
  const auto file = env.Root() / "club.tsu";
  {
    CShell shell;
    ASSERT_TRUE(shell.Start(file, true));  // a new document its first save writes
    ASSERT_NE(shell.Frame(), nullptr);
    EXPECT_TRUE(shell.Frame()->IsShown());
    EXPECT_EQ(shell.App().Document().GetPath(), file);
    PumpUntil([&] { return shell.Frame()->GetTitle() == "club.tsu - Tabulonix"; }, 2000);
    EXPECT_EQ(Utf8(shell.Frame()->GetTitle()), "club.tsu - Tabulonix");
    // The program's own commands follow the application object's rules.
    EXPECT_TRUE(shell.Frame()->IsCommandEnabled(IdPostGames));
    EXPECT_FALSE(shell.Frame()->IsCommandEnabled(IdCancel));
    EXPECT_FALSE(shell.Frame()->IsCommandEnabled(IdPublishIndex));
    EXPECT_FALSE(shell.Frame()->IsCommandEnabled(IdEraseHistory));
    // Save writes the new document where the command line named it.
    shell.Frame()->RunCommand(57603);
    EXPECT_TRUE(std::filesystem::exists(file));
    shell.Frame()->Close();
    PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
    EXPECT_EQ(shell.Frame(), nullptr);
  }
  // The next start lists it first among the recent files.
  CShell shell;
  ASSERT_TRUE(shell.Start(std::nullopt));
  EXPECT_EQ(Utf8(shell.Frame()->GetTitle()).rfind("Untitled", 0), 0u);
  ASSERT_FALSE(shell.Commands().RecentFiles().empty());
  EXPECT_EQ(shell.Commands().RecentFiles().front(), file.string());
  shell.Frame()->Close(true);
  PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
}

TEST(Startup, AnOldConverterEndsTheProgramAfterItsMessage) {
  test::TestEnv env;
  test::ScopedEnv dw("TABULONIX_DEALWRIGHT", FakeDealwright(env, "5.20.9.9"));
  CShell shell;
  DialogAnswerer answers;
  bool windowShownFirst = false;
  answers.Then([&](wxDialog& d) {
    windowShownFirst = shell.Frame() && shell.Frame()->IsShown();
    d.EndModal(wxID_OK);
  });
  EXPECT_FALSE(shell.Start(std::nullopt));
  EXPECT_TRUE(windowShownFirst);
  ASSERT_EQ(answers.Seen.size(), 1u);
  EXPECT_THAT(answers.Seen[0], HasSubstr("Your version: 5.20.9.9"));
  EXPECT_THAT(answers.Seen[0], HasSubstr("Minimum version required: 5.21"));
  PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
  EXPECT_EQ(shell.Frame(), nullptr);
}
