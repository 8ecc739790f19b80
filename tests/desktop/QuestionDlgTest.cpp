// The question boxes on screen: the post-anyway question's keys and buttons, the wireless
// database dialog's three ways out and its check box, and the open-file dialogs' set-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/MessageDlg.h"
#include "apps/desktop/WirelessDlg.h"
#include "apps/desktop/WxText.h"
#include "apps/desktop/WxUi.h"
#include "dialogs/HistoryModel.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "scorefile/WirelessDialog.h"

using namespace tx;
using namespace tx::wxui;
using tx::test::DialogAnswerer;
using tx::test::PumpUntil;

namespace {

// Presses a key as the user does, on the dialog under the pointer.
void PressKey(wxDialog& d, int key) {
  // Waits at most 3000 ms for the dialog to reach the screen, so the simulated key is not sent
  // before the dialog can receive it.
  PumpUntil([&] { return d.IsShownOnScreen(); }, 3000);
  wxUIActionSimulator sim;
  // The point 20,20 in from the dialog's top-left corner lies inside the dialog; the 100 ms pump
  // lets the move be handled before the key goes out.
  sim.MouseMove(d.GetScreenRect().GetPosition() + wxPoint(20, 20));
  test::PumpFor(100);
  sim.Char(key);
}

}  // namespace

TEST(MessageDialog, EnterAnswersNoEscapeCancelAndEachButtonItsOwn) {
  CWxUi ui;
  // Written with CR LF pairs: the label check below shows that each pair becomes a single LF on
  // screen.
  const std::string message = "A score file is more than four hours old.\r\n\r\nPost this file anyway?";
  {
    CMessageDialog dlg(nullptr, message);
    EXPECT_EQ(Utf8(dlg.GetTitle()), "Tabulonix");
    EXPECT_EQ(Utf8(static_cast<wxStaticText*>(dlg.FindWindow(CMessageDialog::IdText))->GetLabel()),
              "A score file is more than four hours old.\n\nPost this file anyway?");
    DialogAnswerer answers;
    bool focusedOnNo = false;
    answers.Then([&](wxDialog& d) {
      // Focus can arrive a little after the dialog shows, so this polls for up to 3000 ms before
      // reading it.
      PumpUntil([&] { return wxWindow::FindFocus() == static_cast<CMessageDialog&>(d).NoButton(); }, 3000);
      focusedOnNo = wxWindow::FindFocus() == static_cast<CMessageDialog&>(d).NoButton();
      // No is both the focused button and the default one, which is why Enter ends ShowModal with
      // IdNo.
      EXPECT_EQ(d.GetDefaultItem(), static_cast<CMessageDialog&>(d).NoButton());
      PressKey(d, WXK_RETURN);
    });
    EXPECT_EQ(dlg.ShowModal(), CMessageDialog::IdNo);
    EXPECT_TRUE(focusedOnNo);
  }
  {
    DialogAnswerer answers;
    // Escape, sent through AskPostAnyway, comes back as the Cancel answer rather than No.
    answers.Then([](wxDialog& d) { PressKey(d, WXK_ESCAPE); });
    EXPECT_EQ(ui.AskPostAnyway(message), PostAnywayAnswer::Cancel);
  }
  // Each button id beside the answer AskPostAnyway turns it into; the cancel-run button gives the
  // same Cancel as Escape.
  const struct {
    int button;
    PostAnywayAnswer answer;
  } clicks[] = {{CMessageDialog::IdYes, PostAnywayAnswer::Yes},
                {CMessageDialog::IdYesToAll, PostAnywayAnswer::YesToAll},
                {CMessageDialog::IdNo, PostAnywayAnswer::No},
                {CMessageDialog::IdCancelRun, PostAnywayAnswer::Cancel}};
  for (const auto& c : clicks) {
    // A fresh answerer for each row, holding the single click for the single question that row
    // asks.
    DialogAnswerer answers;
    answers.ThenClick(c.button);
    EXPECT_EQ(ui.AskPostAnyway(message), c.answer) << c.button;
  }
}

// The program's message boxes: a CR LF is one line break, and a long paragraph is broken
// into lines instead of making the box as wide as the text.
TEST(MessageBoxes, LineBreaksOnceAndLongParagraphsWrapped) {
  CWxUi ui;
  // Shows one box through CWxUi::MessageBox and returns its size and the message text as the
  // dialog holds it, then closes it with Enter.
  auto show = [&](const std::string& text, const std::string& shot) {
    wxSize size;
    wxString shown;
    DialogAnswerer answers;
    answers.Then([&](wxDialog& d) {
      PumpUntil([&] { return d.IsShownOnScreen(); }, 3000);
      size = d.GetSize();
      // The reference dynamic_cast throws std::bad_cast if the box is not a wxMessageDialogBase.
      shown = dynamic_cast<wxMessageDialogBase&>(d).GetMessage();
      if (!shot.empty()) test::Screenshot(&d, shot);
      PressKey(d, WXK_RETURN);
    });
    ui.MessageBox(text, MbIcon::Error, MbButtons::Ok, 0);
    return std::make_pair(size, shown);
  };
  const auto crlf = show("Could not log in to the FTP server.\r\nCheck the FTP user name and password.", "");
  const auto lf = show("Could not log in to the FTP server.\nCheck the FTP user name and password.", "");
  // The same stored text and the same height from CR LF and LF show that a CR LF is not counted as
  // two breaks.
  EXPECT_EQ(crlf.second, lf.second);
  EXPECT_EQ(crlf.first.y, lf.first.y);

  std::string paragraph;
  // 62 characters repeated 12 times: a 744-character line that must be wrapped.
  for (int i = 0; i < 12; ++i) paragraph += "The results page could not be uploaded to the website folder. ";
  const auto wide = show(paragraph + "\r\n\r\nSecond paragraph.", "message-box-long-paragraph");
  const wxWindow* probe = wxTheApp->GetTopWindow();
  // MessageTextWidth scaled to the top window's DIPs when there is one, plus 200 pixels of slack.
  const int limit = (probe ? probe->FromDIP(MessageTextWidth) : MessageTextWidth) + 200;
  EXPECT_LE(wide.first.x, limit);
  // The paragraph separator gives 2 line feeds, so at least 2 more must come from wrapping the 744
  // characters.
  EXPECT_GE(std::count(wide.second.begin(), wide.second.end(), '\n'), 4);
  // Wrapping leaves the separator as one blank line and the short second paragraph whole.
  EXPECT_TRUE(wide.second.EndsWith("\n\nSecond paragraph.")) << Utf8(wide.second);
}

// Erasing the upload history asks with a warning, and Enter alone answers Cancel.
TEST(MessageBoxes, EnterDoesNotEraseTheUploadHistory) {
  test::TestEnv env;
  CWxUi ui;
  // A real CWxUi inside otherwise test services, so the erase question appears as an actual dialog
  // that Enter can answer.
  Services svc{env.Svc.Log, env.Svc.Status, ui, env.Svc.Profile};
  CColScoreFile history;
  CScoreFile record;
  // One record, so a count still at 1 afterwards shows that Enter erased nothing.
  record.Path = "/club/games/261211a.txt";
  history.Add(record);
  long style = 0;
  DialogAnswerer answers;
  answers.Then([&](wxDialog& d) {
    style = dynamic_cast<wxMessageDialogBase&>(d).GetMessageDialogStyle();
    test::Screenshot(&d, "erase-history-question");
    PressKey(d, WXK_RETURN);
  });
  EXPECT_FALSE(EraseHistory(svc, history, [] { return true; }));
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(history.GetCount(), 1u);
  // Both flags are read from the dialog itself: a warning icon, and Cancel as the default button
  // that Enter presses.
  EXPECT_TRUE(style & wxICON_WARNING);
  EXPECT_TRUE(style & wxCANCEL_DEFAULT);
}

struct WirelessDialogTest : ::testing::Test {
  test::TestEnv env;
  CSetup setup;
  // Counts the calls the model makes to its save callback.
  int saves = 0;
  CWirelessDialogModel model{setup, [this] { ++saves; }};
  void SetUp() override {
    // The alert starts on, so the check box test can see it switched off.
    setup.SetFlag(setupflag::AlertNoBws, true);
    model.ErrorCode = CWirelessDialogModel::FileNotFoundCode;
    model.Message = "Unable to open wireless scoring system database: The system cannot find the file specified.";
    model.Path = "/games/261211A.bws";
  }
  // An unchecked cast: the window with IdPath is taken to be a text control.
  wxTextCtrl* PathBox(wxDialog& d) { return static_cast<wxTextCtrl*>(d.FindWindow(CWirelessDialog::IdPath)); }
};

TEST_F(WirelessDialogTest, TryAgainTakesThePathAsEdited) {
  CWirelessDialog dlg(nullptr, model, env.Ui);
  EXPECT_EQ(Utf8(PathBox(dlg)->GetValue()), "/games/261211A.bws");
  DialogAnswerer answers;
  answers.Then([&](wxDialog& d) {
    // ChangeValue sends no text event, so Try Again has to read the box when it is clicked.
    PathBox(d)->ChangeValue("/elsewhere/261211A.bws");
    test::Click(&d, CWirelessDialog::IdTryAgain);
  });
  EXPECT_EQ(dlg.ShowModal(), int(WirelessAnswer::TryAgain));
  EXPECT_EQ(model.Path, "/elsewhere/261211A.bws");
  // No save, and the alert flag untouched: Try Again changes only the model's path.
  EXPECT_EQ(saves, 0);
  EXPECT_TRUE(setup.AlertNoBws());
}

TEST_F(WirelessDialogTest, BrowseStartsAtTheHeldPathAndReplacesIt) {
  std::vector<FileDialogRequest> asked;
  // Only the first browse answers OK with a found path; every later one acts as canceled.
  env.Ui.OnAskOpenFiles = [&](const FileDialogRequest& r) {
    asked.push_back(r);
    FileDialogResult answer;
    answer.Ok = asked.size() == 1;
    if (answer.Ok) answer.Paths = {"/found/261211A.bws"};
    return answer;
  };
  CWirelessDialog dlg(nullptr, model, env.Ui);
  DialogAnswerer answers;
  answers.Then([&](wxDialog& d) {
    PathBox(d)->ChangeValue("/typed.bws");
    test::Click(&d, CWirelessDialog::IdBrowse);
    EXPECT_EQ(Utf8(PathBox(d)->GetValue()), "/found/261211A.bws");
    // A canceled browse leaves the box alone.
    PathBox(d)->ChangeValue("/typed again.bws");
    test::Click(&d, CWirelessDialog::IdBrowse);
    EXPECT_EQ(Utf8(PathBox(d)->GetValue()), "/typed again.bws");
    test::Click(&d, CWirelessDialog::IdTryAgain);
  });
  EXPECT_EQ(dlg.ShowModal(), int(WirelessAnswer::TryAgain));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Title, "Open Wireless Scoring System Database");
  EXPECT_EQ(asked[0].Filter, "Wireless Databases (*.bws)|*.bws|All Files (*.*)|*.*||");
  // The first browse starts at the path the model held, not at the "/typed.bws" in the box.
  EXPECT_EQ(asked[0].InitialName, "/games/261211A.bws");
  // The second browse starts at the path the first one picked.
  EXPECT_EQ(asked[1].InitialName, "/found/261211A.bws");
  // The model takes the box's text at Try Again; the canceled browse left "/typed again.bws"
  // there.
  EXPECT_EQ(model.Path, "/typed again.bws");
}

TEST_F(WirelessDialogTest, OmitDataAndTheCheckBoxThatSavesAtOnce) {
  {
    CWirelessDialog dlg(nullptr, model, env.Ui);
    DialogAnswerer answers;
    answers.Then([&](wxDialog& d) {
      auto* box = static_cast<wxCheckBox*>(d.FindWindow(CWirelessDialog::IdDoNotShow));
      // SetValue sends no event, so a wxEVT_CHECKBOX carrying the value as its int is sent by
      // hand, first checked and then unchecked.
      for (bool value : {true, false}) {
        box->SetValue(value);
        wxCommandEvent e(wxEVT_CHECKBOX, CWirelessDialog::IdDoNotShow);
        e.SetEventObject(box);
        e.SetInt(value);
        box->GetEventHandler()->ProcessEvent(e);
      }
      // Clicked twice: unchecked, yet the alert stays off; each click saved.
      EXPECT_FALSE(box->GetValue());
      EXPECT_EQ(saves, 2);
      EXPECT_FALSE(setup.AlertNoBws());
      EXPECT_TRUE(d.IsShown());
      // Escape closes the dialog as Omit Data.
      PressKey(d, WXK_ESCAPE);
    });
    EXPECT_EQ(dlg.ShowModal(), int(WirelessAnswer::OmitData));
    EXPECT_EQ(answers.Unexpected, 0);
  }
  EXPECT_FALSE(setup.AlertNoBws());
  // Omit Data leaves the held path as it was.
  EXPECT_EQ(model.Path, "/games/261211A.bws");
  CWxUi ui;
  DialogAnswerer answers;
  answers.ThenClick(CWirelessDialog::IdOmitData);
  // The same answer comes through CWxUi when the Omit Data button is clicked.
  EXPECT_EQ(ui.WirelessDatabase(model), WirelessAnswer::OmitData);
  EXPECT_EQ(answers.Unexpected, 0);
}

TEST(OpenFileDialog, TitleFilterStartAndFilterEntry) {
  FileDialogRequest r;
  r.Title = "Select Hand Records - 140105A - Section A";
  r.InitialFolder = "/hands";
  r.InitialName = "140105A";
  // The filter ends in "||"; the dialog's wildcard drops that ending.
  r.Filter = "PBN Files (*.pbn)|*.pbn|BRI Files (*.bri)|*.bri|All Files (*.*)|*.*||";
  // A stored entry of 2 selects the second filter, index 1 counted from zero.
  r.FilterIndex = 2;
  auto dlg = MakeOpenFileDialog(nullptr, r);
  EXPECT_EQ(Utf8(dlg->GetMessage()), r.Title);
  EXPECT_EQ(Utf8(dlg->GetWildcard()), "PBN Files (*.pbn)|*.pbn|BRI Files (*.bri)|*.bri|All Files (*.*)|*.*");
  EXPECT_EQ(Utf8(dlg->GetDirectory()), "/hands");
  EXPECT_EQ(Utf8(dlg->GetFilename()), "140105A");
  EXPECT_EQ(dlg->GetFilterIndex(), 1);
  EXPECT_FALSE(dlg->HasFlag(wxFD_MULTIPLE));
  // A whole path as the starting name (the file chosen before) is split; a stored entry past
  // the end of the list leaves the first.
  r.InitialFolder.clear();
  r.InitialName = "/games/old/140105A.pbn";
  // Only 3 filters exist, so 4 is out of range and the dialog starts on index 0.
  r.FilterIndex = 4;
  dlg = MakeOpenFileDialog(nullptr, r);
  EXPECT_EQ(Utf8(dlg->GetDirectory()), "/games/old");
  EXPECT_EQ(Utf8(dlg->GetFilename()), "140105A.pbn");
  EXPECT_EQ(dlg->GetFilterIndex(), 0);
  r.MultiSelect = true;
  EXPECT_TRUE(MakeOpenFileDialog(nullptr, r)->HasFlag(wxFD_MULTIPLE));
}
