// Setup's Test button against a club site: each step shown with its result, a wrong password
// typed in the sheet named as the field to fix, and nothing written to the server or saved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>

#include "SiteProgram.h"
#include "apps/desktop/SetupSheet.h"
#include "apps/desktop/SetupTestDlg.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using ::testing::Not;
using S = CSetupPropSheet;

namespace {

std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits for the steps, looks at the dialog at its size and grown, then closes it.
std::function<void(wxDialog&)> ReadTest(std::string& text, const std::string& shot) {
  return [&text, shot](wxDialog& d) {
    auto& dlg = static_cast<CSetupTestDlg&>(d);
    EXPECT_FALSE(dlg.FindWindow(wxID_CANCEL)->IsEnabled() && !dlg.Done());
    ASSERT_TRUE(test::PumpUntil([&] { return dlg.Done(); }, 60000));
    text = dlg.Text();
    EXPECT_TRUE(dlg.FindWindow(wxID_CANCEL)->IsEnabled());
    test::Screenshot(&dlg, shot + "-default");
    dlg.SetSize(dlg.GetSize() + wxSize(300, 200));
    test::Screenshot(&dlg, shot + "-grown");
    test::Click(&dlg, wxID_CANCEL);
  };
}

}  // namespace

TEST(SetupTestDlg, TestButtonShowsEachStepWithTheTypedPassword) {
  test::ClubSite site;
  test::SiteProgram program(site);
  ASSERT_NE(program.frame, nullptr);
  const std::string setupBefore = Slurp(site.SetupFile());
  const auto filesBefore = site.SiteFiles();

  std::string good, bad;
  test::DialogAnswerer answers;
  // The test windows are answered from inside the sheet's answer (the answerer's timer does not
  // fire within its own handler).
  answers.Then([&](wxDialog& d) {
    auto& sheet = static_cast<S&>(d);
    sheet.GetBookCtrl()->SetSelection(S::FtpPage);
    test::WhenShown(&sheet, ReadTest(good, "setup-test-good"));
    test::Click(sheet.PageWindow(S::FtpPage), S::IdTest);
    // A password typed but not yet saved is the one tried.
    static_cast<wxTextCtrl*>(sheet.Control(S::FtpPage, S::IdFtpPassword))->ChangeValue("wrong");
    sheet.GetBookCtrl()->SetSelection(S::WebsitePage);
    test::WhenShown(&sheet, ReadTest(bad, "setup-test-bad-password"));
    test::Click(sheet.PageWindow(S::WebsitePage), S::IdTest);
    test::Click(&sheet, wxID_CANCEL);
  });
  EXPECT_EQ(RunSetupCommand(program.frame, program.shell.App(), false), 0);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(answers.Unexpected, 0) << ::testing::PrintToString(answers.Seen);

  for (const char* step : {"Score file template: OK", "Index template: OK", "FTP login: OK", "Score file folder: OK",
                           "List score file folder: OK"})
    EXPECT_THAT(good, HasSubstr(step)) << good;
  EXPECT_THAT(good, HasSubstr("Every step passed"));
  EXPECT_THAT(bad, HasSubstr("FTP login: FAILED"));
  EXPECT_THAT(bad, HasSubstr("Check FTP User and FTP Password in Setup > FTP."));
  EXPECT_THAT(bad, HasSubstr("Score file folder: skipped"));
  EXPECT_THAT(bad, HasSubstr("Score file template: OK"));

  // Cancel after the tests: nothing saved, nothing written on the server.
  EXPECT_EQ(Slurp(site.SetupFile()), setupBefore);
  EXPECT_EQ(site.SiteFiles(), filesBefore);
  const auto commands = site.FtpCommands();
  for (const std::string& c : commands)
    for (const char* verb : {"STOR", "DELE", "MKD", "RNFR", "RMD"}) EXPECT_NE(c.rfind(verb, 0), 0u) << c;
}
