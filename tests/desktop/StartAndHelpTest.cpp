// A new window's start page and its links, and Help buttons opening the guide at their section.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/webview.h>

#include "SiteProgram.h"
#include "apps/desktop/HelpWindow.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/SetupSheet.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using S = CSetupPropSheet;

namespace {

std::string Source(wxWebView* web) { return Utf8(web->GetPageSource()); }

}  // namespace

TEST(StartPage, NewWindowOffersTheSetupFileSetupAndRecentFiles) {
  test::ClubSite site;
  test::SiteProgram program(site);
  ASSERT_NE(program.frame, nullptr);
  wxWebView* web = program.frame->View()->WebView();
  ASSERT_TRUE(test::PumpUntil([&] { return Source(web).find("Open the club") != std::string::npos; }, 10000))
      << Source(web);
  const std::string page = Source(web);
  EXPECT_THAT(page, HasSubstr("Run Setup"));
  EXPECT_THAT(page, HasSubstr(site.SetupFile().filename().string()));  // a recent file, as a link
  EXPECT_THAT(page, HasSubstr("tabulonix:recent-0"));
  // The start page is not a page to go back to, and shows no address.
  EXPECT_FALSE(program.frame->View()->State().CanGoBack);
  test::Screenshot(program.frame, "start-page");

  // Its Setup link runs Setup.
  test::DialogAnswerer answers;
  std::string title;
  answers.Then([&](wxDialog& d) {
    title = Utf8(d.GetTitle());
    test::Click(&d, wxID_CANCEL);
  });
  web->RunScript("document.getElementById('setup').click();");
  EXPECT_TRUE(test::PumpUntil([&] { return answers.Done(); }, 10000));
  EXPECT_EQ(title, "Tabulonix Setup");
}

TEST(Help, SetupHelpOpensTheGuideAtThePageShown) {
  ASSERT_FALSE(GuideUrl("").empty()) << "the guide is copied into the build tree";
  test::ClubSite site;
  test::SiteProgram program(site);
  ASSERT_NE(program.frame, nullptr);
  test::DialogAnswerer answers;
  std::string url, text;
  // The help window is answered from inside the sheet's answer (the answerer's timer does not
  // fire within its own handler).
  answers.Then([&](wxDialog& d) {
    auto& sheet = static_cast<S&>(d);
    sheet.GetBookCtrl()->SetSelection(S::FtpPage);
    test::WhenShown(&sheet, [&](wxDialog& h) {
      auto& help = static_cast<CHelpDlg&>(h);
      EXPECT_EQ(Utf8(help.GetTitle()), CHelpDlg::Title);
      test::PumpUntil([&] { return Source(help.WebView()).find("Setup: FTP") != std::string::npos; }, 10000);
      url = Utf8(help.WebView()->GetCurrentURL());
      text = Source(help.WebView());
      test::Screenshot(&help, "help-setup-ftp");
      // Escape closes the guide, not the sheet beneath it.
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = WXK_ESCAPE;
      help.GetEventHandler()->ProcessEvent(key);
    });
    test::Click(&sheet, wxID_HELP);
    test::Click(&sheet, wxID_CANCEL);
  });
  program.frame->RunCommand(IdSetup);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);
  EXPECT_THAT(url, HasSubstr("guide.html#setup-ftp"));
  EXPECT_THAT(text, HasSubstr("FTP passive mode"));
}

TEST(Help, HelpTopicsShowsTheGuideInTheMainView) {
  test::ClubSite site;
  test::SiteProgram program(site);
  ASSERT_NE(program.frame, nullptr);
  program.frame->RunCommand(IdHelpTopics);
  wxWebView* web = program.frame->View()->WebView();
  EXPECT_TRUE(
      test::PumpUntil([&] { return Utf8(web->GetCurrentURL()).find("guide.html") != std::string::npos; }, 10000));
  EXPECT_TRUE(test::PumpUntil([&] { return Source(web).find("Getting started") != std::string::npos; }, 10000));
  test::Screenshot(program.frame, "help-topics");
}
