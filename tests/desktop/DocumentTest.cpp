// The setup document's commands in the desktop program: the question before a modified setup
// is closed or replaced, the title, and the recent-file list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/menu.h>

#include <wx/statusbr.h>

#include <filesystem>
#include <fstream>

#include "TestEnv.h"
#include "WxTest.h"
#include "application/TabulonixApp.h"
#include "apps/desktop/AppCommands.h"
#include "apps/desktop/BrowserView.h"
#include "apps/desktop/DialogBar.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/WxText.h"
#include "documents/SetupDocument.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::ElementsAre;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;

namespace {

constexpr int kIdFileSave = 57603;

// The program with its window, past the converter check (which these tests do not need).
struct DocumentTest : ::testing::Test {
  test::TestEnv env;
  std::filesystem::path club = env.Root() / "club.tsu";
  std::filesystem::path other = env.Root() / "other.tsu";
  CShell shell;

  void StartWith(const std::optional<std::filesystem::path>& file) {
    ASSERT_TRUE(shell.App().InitData(file, true));  // a new document that its first save writes
    ASSERT_TRUE(shell.CreateMainWindow());
    PumpUntil([&] { return shell.Frame()->IsShownOnScreen(); }, 5000);
  }
  CSetupDocument& Doc() { return shell.App().Document(); }
  std::string Title() {
    PumpUntil([] { return false; }, 100);  // the title follows on idle
    return Utf8(shell.Frame()->GetTitle());
  }
  void TearDown() override {
    if (shell.Frame()) {
      Doc().SetModified(false);
      shell.Frame()->Close(true);
    }
    PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
  }
};

TEST_F(DocumentTest, AModifiedSetupIsQuestionedBeforeTheWindowCloses) {
  StartWith(club);
  shell.Frame()->RunCommand(kIdFileSave);
  ASSERT_TRUE(std::filesystem::exists(club));
  EXPECT_EQ(Title(), "club.tsu - Tabulonix");

  Doc().SetModified(true);
  {
    DialogAnswerer answers;
    answers.ThenClick(wxID_CANCEL);
    shell.Frame()->Close();
    PumpUntil([&] { return answers.Done(); }, 10000);
    ASSERT_THAT(answers.Seen, ElementsAre("Tabulonix: Save changes to " + club.string() + "?"));
  }
  // Cancel keeps the window and the changes.
  ASSERT_NE(shell.Frame(), nullptr);
  EXPECT_TRUE(Doc().IsModified());

  DialogAnswerer answers;
  answers.ThenClick(wxID_YES);
  const auto before = std::filesystem::last_write_time(club);
  shell.Frame()->Close();
  EXPECT_TRUE(PumpUntil([&] { return shell.Frame() == nullptr; }, 10000));
  EXPECT_EQ(answers.Seen.size(), 1u);
  EXPECT_FALSE(Doc().IsModified());
  EXPECT_GE(std::filesystem::last_write_time(club), before);
}

TEST_F(DocumentTest, NewAndRecentFilesReplaceTheSetupAfterTheQuestion) {
  // Two saved setups, other.tsu the more recent.
  StartWith(club);
  shell.App().Setup().WebsiteUrl = "http://club.example/";
  shell.Frame()->RunCommand(kIdFileSave);
  ASSERT_TRUE(Doc().SaveAs(other));
  EXPECT_THAT(shell.Commands().RecentFiles(), ElementsAre(other.string(), club.string()));

  // New on a modified setup: No discards the change, the title is "Untitled".
  Doc().SetModified(true);
  {
    DialogAnswerer answers;
    answers.ThenClick(wxID_NO);
    shell.Frame()->RunCommand(IdFileNew);
    EXPECT_EQ(answers.Seen.size(), 1u);
  }
  EXPECT_EQ(shell.App().Setup().WebsiteUrl, "");
  EXPECT_EQ(Title(), "Untitled - Tabulonix");

  // The second recent entry (club.tsu) opens it again and moves it to the top.
  wxMenuBar* menus = shell.Frame()->GetMenuBar();
  ASSERT_NE(menus->FindItem(WxId(IdRecentFirst) + 1), nullptr);
  shell.Frame()->RunCommand(IdRecentFirst + 1);
  EXPECT_EQ(Doc().GetPath(), club);
  EXPECT_EQ(shell.App().Setup().WebsiteUrl, "http://club.example/");
  EXPECT_EQ(Title(), "club.tsu - Tabulonix");
  EXPECT_THAT(shell.Commands().RecentFiles(), ElementsAre(club.string(), other.string()));

  // An entry whose file has gone: the failure is shown, the entry leaves the list.
  std::filesystem::remove(other);
  DialogAnswerer answers;
  answers.ThenClick(wxID_OK);
  shell.Frame()->RunCommand(IdRecentFirst + 1);
  EXPECT_EQ(answers.Seen.size(), 1u);
  EXPECT_THAT(shell.Commands().RecentFiles(), ElementsAre(club.string()));
  EXPECT_EQ(Title(), "Untitled - Tabulonix");
}

// New leaves nothing of the previous setup's work on screen: not its page, not its status
// texts. A New cancelled at the save question changes nothing.
TEST_F(DocumentTest, NewClearsTheBrowserViewAndTheStatusTexts) {
  StartWith(club);
  const std::filesystem::path page = env.Root() / "results.htm";
  std::ofstream(page) << "<html><body>Tuesday pairs</body></html>";
  CMainFrame* frame = shell.Frame();
  // The start page first: loading late on a busy machine, it replaced the page below.
  PumpUntil([&] { return Utf8(frame->View()->WebView()->GetPageSource()).find("Open the club") != std::string::npos; });
  frame->View()->Navigate(page.string());
  ASSERT_TRUE(PumpUntil([&] { return frame->View()->CurrentUrl().find("results.htm") != std::string::npos; }));
  auto showOld = [&] {
    shell.App().Svc().Status.SendStatus("Posted 3 files", StatusCode::StatusLine);
    shell.App().Svc().Status.SendStatus("Done", StatusCode::Main);
    shell.App().Svc().Status.SendStatus("Connected to server", StatusCode::Network);
    PumpUntil([] { return false; }, 100);
  };
  showOld();

  Doc().SetModified(true);
  {
    DialogAnswerer answers;
    answers.ThenClick(wxID_CANCEL);
    frame->RunCommand(IdFileNew);
  }
  PumpUntil([] { return false; }, 300);
  EXPECT_NE(frame->View()->CurrentUrl().find("results.htm"), std::string::npos);
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "Posted 3 files");

  Doc().SetModified(false);
  frame->RunCommand(IdFileNew);
  EXPECT_TRUE(PumpUntil([&] { return frame->View()->CurrentUrl() == "about:blank"; }));
  // The start page, not a blank one.
  EXPECT_TRUE(PumpUntil([&] {
    return Utf8(frame->View()->WebView()->GetPageSource()).find("Open the club") != std::string::npos;
  })) << Utf8(frame->View()->WebView()->GetPageSource());
  EXPECT_FALSE(frame->View()->State().CanGoBack);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(frame->DialogBar()->StatusLine(), "");
  EXPECT_EQ(Utf8(frame->GetStatusBar()->GetStatusText(int(StatusCode::Main))), "");
  EXPECT_EQ(Utf8(frame->GetStatusBar()->GetStatusText(int(StatusCode::Network))), "");
}

}  // namespace
