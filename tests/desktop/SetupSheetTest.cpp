// The Setup sheet on screen: OK applies through the Setup model (one logfile line per change,
// a save), the Days To Index range message, the Shift rule for the cut-off pickers, the
// password placeholder and where the browse buttons start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/datectrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/tooltip.h>

#include <filesystem>

#include "TestEnv.h"
#include "WxTest.h"
#include "application/TabulonixApp.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/MainFrame.h"
#include "apps/desktop/SetupSheet.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/WxText.h"
#include "dialogs/SetupFields.h"
#include "dialogs/SetupModel.h"
#include "platform/LocalTime.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::Contains;
using ::testing::HasSubstr;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;
using S = CSetupPropSheet;

namespace {

// The Setup lines of a logfile, without their dates.
std::vector<std::string> SetupLines(const std::filesystem::path& log) {
  // Splits on LF, strips each line's date and its trailing CR, and keeps the lines that begin with
  // "Setup".
  std::vector<std::string> out;
  const std::string text = test::TestEnv::ReadFile(log);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = test::TestEnv::StripDate(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Setup", 0) == 0) out.push_back(line);
    // Once pos passes the end of the text the loop stops; a last line without a LF is still read.
    pos = end + 1;
  }
  return out;
}

// Control returns the window with that id on that page; the casts are not checked.
wxCheckBox* CheckBox(S& sheet, S::Page page, int id) { return static_cast<wxCheckBox*>(sheet.Control(page, id)); }
wxTextCtrl* TextBox(S& sheet, S::Page page, int id) { return static_cast<wxTextCtrl*>(sheet.Control(page, id)); }

}  // namespace

TEST(SetupSheet, OkWithOneChangeLogsOneLineAndSavesAndUntouchedOkDoesNothing) {
  test::TestEnv env;
  // A script standing in for Dealwright that prints a version line; owner_all makes it executable,
  // and TABULONIX_DEALWRIGHT is pointed at it.
  auto dealwright = env.WriteFile("bin/dealwright", "#!/bin/sh\necho \"Dealwright 5.21.0.0\"\n");
  std::filesystem::permissions(dealwright, std::filesystem::perms::owner_all);
  test::ScopedEnv dw("TABULONIX_DEALWRIGHT", dealwright.string());
  const auto file = env.Root() / "club.tsu";
  CShell shell;
  ASSERT_TRUE(shell.Start(file, true));  // a new document its first save writes
  CSetup& setup = shell.App().Setup();
  // A nonzero cut-off: a zero one is replaced by the moment Setup opened, which would count as a
  // change and break the untouched-OK check below.
  setup.PostFilesModifiedAfter = 1700000000;
  // Passive mode starts on, so unchecking it is exactly one change.
  ASSERT_TRUE(setup.PassiveFtp());
  const auto log = shell.Svc().Log.GetPath();

  // The menu command opens the sheet; switching passive mode off is one change.
  DialogAnswerer answers;
  answers.Then([](wxDialog& d) {
    auto& sheet = static_cast<S&>(d);
    EXPECT_EQ(Utf8(sheet.GetTitle()), "Tabulonix Setup");
    // Three pages, with FTP at index 2.
    ASSERT_EQ(sheet.GetBookCtrl()->GetPageCount(), 3u);
    EXPECT_EQ(Utf8(sheet.GetBookCtrl()->GetPageText(2)), "FTP");
    CheckBox(sheet, S::FtpPage, S::IdPassive)->SetValue(false);
    test::Click(&sheet, wxID_OK);
  });
  shell.Frame()->RunCommand(IdSetup);
  EXPECT_TRUE(answers.Done());
  // One line for each changed field, with the old and new values in brackets, then the save line.
  EXPECT_THAT(SetupLines(log), ::testing::ElementsAre("Setup FTP: Passive FTP [1]->[0]", "Setup: Changes saved"));
  EXPECT_FALSE(setup.PassiveFtp());
  // The save writes the new document to disk for the first time.
  EXPECT_TRUE(std::filesystem::exists(file));

  // Nothing touched, with passive mode off: no line, no save.
  std::filesystem::remove(file);
  answers.ThenClick(wxID_OK);
  EXPECT_EQ(RunSetupCommand(shell.Frame(), shell.App(), false), 0);
  // Still only the two lines from the first run.
  EXPECT_EQ(SetupLines(log).size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(file));

  // Cancel changes nothing even with edits.
  answers.Then([](wxDialog& d) {
    // ChangeValue edits the user name box, but Cancel must keep it out of the setup.
    TextBox(static_cast<S&>(d), S::FtpPage, S::IdFtpUser)->ChangeValue("someone");
    test::Click(&d, wxID_CANCEL);
  });
  EXPECT_EQ(RunSetupCommand(shell.Frame(), shell.App(), false), 0);
  EXPECT_EQ(setup.FtpUser, "");
  EXPECT_EQ(SetupLines(log).size(), 2u);
  // Closes the frame and waits up to 5000 ms for the shell to drop it before the test ends.
  shell.Frame()->Close(true);
  PumpUntil([&] { return shell.Frame() == nullptr; }, 5000);
}

TEST(SetupSheet, DaysToIndexOutOfRangeKeepsTheSheetOpenOnTheWebsitePage) {
  test::TestEnv env;
  CSetup setup;
  setup.DaysToIndex = 30;
  CSetupModel model(setup, 1700000000);
  S sheet(nullptr, model, false, env.Ui);
  sheet.Show();
  EXPECT_EQ(Utf8(TextBox(sheet, S::WebsitePage, S::IdDaysToIndex)->GetValue()), "30");
  // Too large, negative, not a number, empty, and trailing letters.
  for (const char* bad : {"1000000", "-1", "abc", "", "12x"}) {
    // The FTP page is shown before each try, so the jump back to the Website page is seen every
    // time.
    sheet.GetBookCtrl()->SetSelection(S::FtpPage);
    TextBox(sheet, S::WebsitePage, S::IdDaysToIndex)->ChangeValue(bad);
    DialogAnswerer answers;
    answers.ThenClick(wxID_OK);
    EXPECT_FALSE(sheet.TakeValues()) << bad;
    ASSERT_EQ(answers.Seen.size(), 1u) << bad;
    // The refusal comes up as one message box, titled "Tabulonix" ahead of the colon.
    EXPECT_EQ(answers.Seen[0], "Tabulonix: Days To Index: enter a whole number between 0 and 999999.");
    EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), S::WebsitePage) << bad;
  }
  // Both bounds pass, and spaces around the number are trimmed; the last value taken leaves 7 in
  // the model.
  for (const char* good : {"0", "999999", " 7 "}) {
    TextBox(sheet, S::WebsitePage, S::IdDaysToIndex)->ChangeValue(good);
    EXPECT_TRUE(sheet.TakeValues()) << good;
  }
  EXPECT_EQ(model.Values.DaysToIndex, 7u);
}

TEST(SetupSheet, ExplainsItselfAndRefusesAWebsiteUrlThatIsNoWebAddress) {
  test::TestEnv env;
  CSetup setup;
  setup.WebsiteUrl = "https://www.harbourbridge.org.uk/";
  CSetupModel model(setup, 1700000000);
  S sheet(nullptr, model, false, env.Ui);
  sheet.Show();
  // Every text field says what it holds, with an example.
  for (auto [page, id] : {std::pair{S::ComputerPage, int(S::IdScoreFileDirectory)},
                          {S::WebsitePage, S::IdWebsiteUrl},
                          {S::WebsitePage, S::IdWebsiteScoreDir},
                          {S::WebsitePage, S::IdDaysToIndex},
                          {S::FtpPage, S::IdFtpServer},
                          {S::FtpPage, S::IdFtpDirectory}}) {
    // Each listed text field must carry a tooltip that gives an example.
    wxToolTip* tip = sheet.Control(page, id)->GetToolTip();
    ASSERT_NE(tip, nullptr) << id;
    EXPECT_THAT(Utf8(tip->GetTip()), HasSubstr("Example: ")) << id;
  }
  // The greyed date says how to change it; the two folders say where they are.
  auto labels = [&](S::Page page) {
    // Joins the labels of the page's static texts, each followed by "|", so substrings can be
    // searched for.
    std::string all;
    for (wxWindow* w : sheet.PageWindow(page)->GetChildren())
      if (auto* t = dynamic_cast<wxStaticText*>(w)) all += Utf8(t->GetLabel()) + "|";
    return all;
  };
  // Opened without Shift, the cut-off date picker is greyed.
  EXPECT_FALSE(sheet.Control(S::ComputerPage, S::IdPostDate)->IsEnabled());
  EXPECT_THAT(labels(S::ComputerPage), HasSubstr("Hold Shift while opening Setup to change"));
  EXPECT_THAT(labels(S::ComputerPage), HasSubstr("Score File Directory (this computer):"));
  EXPECT_THAT(labels(S::WebsitePage), HasSubstr("Score File Directory (on the website):"));
  for (S::Page page : {S::ComputerPage, S::WebsitePage, S::FtpPage}) {
    sheet.GetBookCtrl()->SetSelection(page);
    test::Screenshot(&sheet, "setup-page-" + std::to_string(int(page)));
  }

  sheet.GetBookCtrl()->SetSelection(S::FtpPage);
  // A host name with no scheme is refused as a website address.
  TextBox(sheet, S::WebsitePage, S::IdWebsiteUrl)->ChangeValue("ftp.harbourbridge.org.uk");
  DialogAnswerer answers;
  answers.ThenClick(wxID_OK);
  EXPECT_FALSE(sheet.TakeValues());
  ASSERT_EQ(answers.Seen.size(), 1u);
  EXPECT_THAT(answers.Seen[0], HasSubstr("Website URL: enter the address of the club's website"));
  EXPECT_EQ(sheet.GetBookCtrl()->GetSelection(), S::WebsitePage);
  // The refused value does not reach the model.
  EXPECT_EQ(model.Values.WebsiteUrl, "https://www.harbourbridge.org.uk/");
  // An http address is accepted, and its path is kept as typed.
  TextBox(sheet, S::WebsitePage, S::IdWebsiteUrl)->ChangeValue("http://www.harbourbridge.org.uk/results/");
  EXPECT_TRUE(sheet.TakeValues());
  EXPECT_EQ(model.Values.WebsiteUrl, "http://www.harbourbridge.org.uk/results/");
}

TEST(SetupSheet, ControlsReadBackIntoTheModel) {
  test::TestEnv env;
  CSetup setup;
  // Stored password bytes; the box shows asterisks in their place whatever their length.
  setup.FtpPassword = {1, 2, 3};
  setup.FtpServer = "ftp.club.test";
  // Mixed case in the URL must survive the round trip unchanged.
  setup.WebsiteUrl = "http://Club.test/";
  setup.HtmlLayout = "/layouts/html.pbn";
  setup.OldestToIndex = MakeLocalTime(2025, 3, 4, 0, 0, 0);
  // ActiveFtp is set, so the passive check box reads unchecked.
  setup.SetFlag(setupflag::ActiveFtp, true);
  const int64_t opened = MakeLocalTime(2026, 12, 12, 13, 14, 15);
  {
    // Without Shift the pickers are grey and a zero cut-off becomes the moment Setup opened;
    // the stored password shows as twelve asterisks and nothing else moves.
    CSetupModel model(setup, opened);
    S sheet(nullptr, model, false, env.Ui);
    EXPECT_FALSE(sheet.Control(S::ComputerPage, S::IdPostDate)->IsEnabled());
    EXPECT_FALSE(sheet.Control(S::ComputerPage, S::IdPostTime)->IsEnabled());
    EXPECT_EQ(Utf8(TextBox(sheet, S::FtpPage, S::IdFtpPassword)->GetValue()), "************");
    EXPECT_FALSE(CheckBox(sheet, S::FtpPage, S::IdPassive)->GetValue());
    ASSERT_TRUE(sheet.TakeValues());
    // Only the cut-off differs from the setup; every named field is then compared against it.
    CSetup expected = setup;
    expected.PostFilesModifiedAfter = opened;
    EXPECT_EQ(model.Values.PostFilesModifiedAfter, opened);
    EXPECT_EQ(model.Values.OldestToIndex, setup.OldestToIndex);
    EXPECT_EQ(model.Values.SetupFlags, setup.SetupFlags);
    // An untouched password box keeps the stored password.
    EXPECT_EQ(model.Password, model.PasswordStart());
    for (const std::string& name : CSetupModel::FieldNames())
      EXPECT_EQ(CSetupModel::GetByName(model.Values, name), CSetupModel::GetByName(expected, name)) << name;
  }
  {
    // With Shift the time can move to 08:00 of the same day; the same page's check box 1093 is
    // the hand record one; a cleared password box is the empty password; text is taken as typed.
    setup.PostFilesModifiedAfter = opened;
    // The cut-off is already the opening moment, so only its time moves: 13:14:15 becomes 08:00:00
    // on 12 December 2026.
    CSetupModel model(setup, opened);
    S sheet(nullptr, model, true, env.Ui);
    ASSERT_TRUE(sheet.Control(S::ComputerPage, S::IdPostTime)->IsEnabled());
    static_cast<wxTimePickerCtrl*>(sheet.Control(S::ComputerPage, S::IdPostTime))->SetTime(8, 0, 0);
    CheckBox(sheet, S::ComputerPage, S::IdCheck1093)->SetValue(true);
    CheckBox(sheet, S::FtpPage, S::IdCheck1093)->SetValue(true);
    TextBox(sheet, S::FtpPage, S::IdFtpPassword)->ChangeValue("");
    TextBox(sheet, S::FtpPage, S::IdFtpServer)->ChangeValue(" ftp.other.test ");
    ASSERT_TRUE(sheet.TakeValues());
    // The same day with the picked time: the date picker stays on the day it showed.
    EXPECT_EQ(model.Values.PostFilesModifiedAfter, MakeLocalTime(2026, 12, 12, 8, 0, 0));
    EXPECT_TRUE(model.Values.AutoFillHandRecords());
    EXPECT_TRUE(model.Values.UploadToSubdirectories());
    EXPECT_FALSE(model.Values.LinkComputerHandRecords());
    EXPECT_EQ(model.Password, "");
    EXPECT_NE(model.Password, model.PasswordStart());
    // Spaces around the server name are not trimmed.
    EXPECT_EQ(model.Values.FtpServer, " ftp.other.test ");
  }
}

// A flag added to the setup fields shows as a check box of its own on its page and reads back.
TEST(SetupSheet, EveryFlagFieldHasItsOwnCheckBoxOnItsPage) {
  test::TestEnv env;
  // For each flag field, a setup is built in which only that flag is "1".
  for (const SetupField& f : SetupFields()) {
    if (f.Kind != SetupFieldKind::Flag) continue;
    SCOPED_TRACE(f.Name);
    CSetup setup;
    std::string error;
    for (const SetupField& g : SetupFields())
      if (g.Kind == SetupFieldKind::Flag) {
        ASSERT_TRUE(g.Set(setup, &g == &f ? "1" : "0", error));
      }
    CSetupModel model(setup, 1700000000);
    S sheet(nullptr, model, false, env.Ui);
    std::vector<std::pair<int, wxCheckBox*>> ticked;
    // Collects every checked box that is a direct child of the three pages, counted from
    // ComputerPage through FtpPage.
    for (int page = S::ComputerPage; page <= S::FtpPage; ++page)
      for (auto* node = sheet.PageWindow(S::Page(page))->GetChildren().GetFirst(); node; node = node->GetNext())
        if (auto* box = dynamic_cast<wxCheckBox*>(node->GetData()); box && box->GetValue())
          ticked.emplace_back(page, box);
    // Exactly one box is ticked, and it lies on the page the field names.
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0].first, int(f.Page));
    ticked[0].second->SetValue(false);
    ASSERT_TRUE(sheet.TakeValues());
    for (const SetupField& g : SetupFields())
      if (g.Kind == SetupFieldKind::Flag) {
        // Unticking that one box reads back as every flag "0".
        EXPECT_EQ(CSetupModel::GetByName(model.Values, g.Name), "0") << g.Name;
      }
  }
}

TEST(SetupSheet, BrowseButtonsStartAtTheOpeningOrLastPickedValueNotTypedText) {
  test::TestEnv env;
  CSetup setup;
  setup.ScoreFileDirectory = "/games";
  setup.HtmlLayout = "/layouts/html.pbn";
  CSetupModel model(setup, 1700000000);
  S sheet(nullptr, model, false, env.Ui);
  std::vector<FileDialogRequest> asked;
  // Each call answers OK with "/picked/N.pbn", where N is the number of calls so far.
  env.Ui.OnAskOpenFiles = [&](const FileDialogRequest& r) {
    asked.push_back(r);
    FileDialogResult answer;
    answer.Ok = true;
    answer.Paths = {"/picked/" + std::to_string(asked.size()) + ".pbn"};
    return answer;
  };
  std::vector<std::string> folderStarts;
  // The folder picker is swapped for one that records where it starts and always picks
  // "/picked/folder".
  sheet.PickFolder = [&](const std::string& start) -> std::optional<std::string> {
    folderStarts.push_back(start);
    return "/picked/folder";
  };
  // Typed text the browse buttons must ignore.
  TextBox(sheet, S::ComputerPage, S::IdHtmlLayout)->ChangeValue("/typed.pbn");
  TextBox(sheet, S::ComputerPage, S::IdScoreFileDirectory)->ChangeValue("/typed");
  // Each button is pressed twice, so the second press must start at what the first one picked.
  for (int i = 0; i < 2; ++i) {
    test::Click(sheet.PageWindow(S::ComputerPage), S::IdBrowseHtml);
    test::Click(sheet.PageWindow(S::ComputerPage), S::IdBrowseFolder);
  }
  test::Click(sheet.PageWindow(S::ComputerPage), S::IdBrowsePdf);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].Title, "Choose Dealwright Layout For HTML");
  EXPECT_EQ(asked[0].Filter, "PBN Files (*.pbn)|*.pbn|All Files (*.*)|*.*||");
  // The first HTML browse starts at the value the sheet opened with, not at "/typed.pbn".
  EXPECT_EQ(asked[0].InitialName, "/layouts/html.pbn");
  EXPECT_EQ(asked[1].InitialName, "/picked/1.pbn");
  EXPECT_EQ(asked[2].Title, "Choose Dealwright Layout For PDF");
  // The setup had no PDF layout, so that browse starts with an empty name.
  EXPECT_EQ(asked[2].InitialName, "");
  EXPECT_THAT(folderStarts, ::testing::ElementsAre("/games", "/picked/folder"));
  ASSERT_TRUE(sheet.TakeValues());
  // The second HTML pick, call 2, is the last one taken; the PDF pick was call 3.
  EXPECT_EQ(model.Values.HtmlLayout, "/picked/2.pbn");
  EXPECT_EQ(model.Values.PdfLayout, "/picked/3.pbn");
  EXPECT_EQ(model.Values.ScoreFileDirectory, "/picked/folder");
}
