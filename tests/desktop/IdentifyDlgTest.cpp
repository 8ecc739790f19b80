// Identify Score File on screen: the checks in their order with the focus on the failing
// control, Skip, and one viewer for View File that takes the keys and closes alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/IdentifyDlg.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/TextDialog.h"
#include "apps/desktop/WxText.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::HasSubstr;
using tx::test::DialogAnswerer;
using tx::test::PumpFor;
using tx::test::PumpUntil;

namespace {

// Fixture with a fresh TestEnv, whose Profile each dialog gets, and a CIdentifyValues filled in
// SetUp. Tests change single fields before building a dialog, and an accepted TakeValues writes
// the entries back into this same struct.
struct IdentifyDlgTest : ::testing::Test {
  test::TestEnv env;
  CIdentifyValues values;
  void SetUp() override {
    values.FileName = "/games/261211.aca";
    values.Event = "Open Pairs";
    values.SessionIndex = 1;
    values.Limit = "750";
  }
  // ChangeValue sets the text without sending a text-changed event. The cast assumes the id names
  // a wxTextCtrl.
  void Set(CIdentifyDlg& dlg, int id, const std::string& text) {
    static_cast<wxTextCtrl*>(dlg.FindWindow(id))->ChangeValue(Wx(text));
  }
};

// Each case fills all three controls, then calls TakeValues directly on a shown, non-modal dialog.
// A refused case must raise exactly one message box, answered with OK, and move the focus to the
// control that failed. The first case pairs a blank event with a valid session and limit, showing
// that the event check runs before the others.
TEST_F(IdentifyDlgTest, ChecksRunInOrderAndFocusTheFailingControl) {
  CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
  dlg.Show();
  struct Case {
    std::string event;
    int session;  // -1 none
    std::string limit;
    int focus;  // 0: accepted
    const char* message;
  } cases[] = {
      {"  ", 1, "750", CIdentifyModel::EventControl, "Enter a title for the event"},
      {"Open Pairs", -1, "750", CIdentifyModel::SessionTimeControl, "Select the session time"},
      {"Open Pairs", 2, "0", CIdentifyModel::LimitControl, "Enter upper masterpoint limit"},
      {"Open Pairs", 2, "abc", CIdentifyModel::LimitControl, "Enter upper masterpoint limit"},
      {"Open Pairs", 2, "", CIdentifyModel::LimitControl, "Enter upper masterpoint limit"},
      {"Open Pairs", 2, "nlm", 0, nullptr},
      {"Swiss Teams", 3, "750/300/0", 0, nullptr},
  };
  for (const Case& c : cases) {
    Set(dlg, CIdentifyModel::EventControl, c.event);
    // SetSelection(-1) leaves the choice with nothing selected, which is how the session case
    // fails.
    static_cast<wxChoice*>(dlg.FindWindow(CIdentifyModel::SessionTimeControl))->SetSelection(c.session);
    Set(dlg, CIdentifyModel::LimitControl, c.limit);
    DialogAnswerer answers;
    // Only refused cases queue an answer. An accepted case must raise no box at all, as the Seen
    // check below requires.
    if (c.focus) answers.ThenClick(wxID_OK);
    const bool taken = dlg.TakeValues();
    EXPECT_EQ(taken, c.focus == 0) << c.event << "/" << c.limit;
    if (c.focus) {
      ASSERT_EQ(answers.Seen.size(), 1u) << c.limit;
      EXPECT_THAT(answers.Seen[0], HasSubstr(c.message));
      // The focus is waited for, up to 2000 ms, rather than read at once after the box closes.
      PumpUntil([&] { return wxWindow::FindFocus() == dlg.FindWindow(c.focus); }, 2000);
      EXPECT_EQ(wxWindow::FindFocus(), dlg.FindWindow(c.focus)) << c.limit;
    } else {
      EXPECT_EQ(answers.Seen.size(), 0u);
      // Here "nlm" and "750/300/0" pass as limits, while "0", "abc" and "" were refused above.
      EXPECT_EQ(values.Limit, c.limit);
      EXPECT_EQ(values.Event, c.event);
      EXPECT_EQ(values.SessionIndex, c.session);
    }
  }
}

TEST_F(IdentifyDlgTest, ModalEndingsAndOneViewerForViewFile) {
  // The NUL byte ends the text the viewer shows. The expected "EVENT\r\n" below shows that the 'x'
  // after it is dropped and LF becomes CR LF.
  const std::vector<uint8_t> contents = {'E', 'V', 'E', 'N', 'T', '\n', 0, 'x'};
  values.Contents = &contents;
  {
    // Skip ends at once, even with values OK would refuse.
    values.Limit = "0";
    // OK's check refuses a limit of "0" (see the first test), yet the Skip answer still ends
    // ShowModal with Skip.
    CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
    DialogAnswerer answers;
    answers.ThenClick(int(IdentifyAnswer::Skip));
    EXPECT_EQ(dlg.ShowModal(), int(IdentifyAnswer::Skip));
  }
  {
    values.Limit = "n";
    CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
    DialogAnswerer answers;
    CTextDialog* first = nullptr;
    // Then runs its callback on the modal Identify dialog. WhenShown is registered before each
    // click, so the viewer the button opens modally is closed as soon as it appears, and Click
    // returns.
    answers.Then([&](wxDialog& d) {
      // The viewer is modal over Identify; closing it keeps it for the next View File.
      test::WhenShown(&d, [](wxDialog& v) { v.Close(); });
      test::Click(&d, CIdentifyModel::ViewFileButton);
      first = static_cast<CIdentifyDlg&>(d).Viewer();
      test::WhenShown(&d, [](wxDialog& v) { v.Close(); });
      test::Click(&d, CIdentifyModel::ViewFileButton);
      // The second View File reuses the same CTextDialog object instead of building another.
      EXPECT_EQ(static_cast<CIdentifyDlg&>(d).Viewer(), first);
      test::Click(&d, wxID_OK);
    });
    EXPECT_EQ(dlg.ShowModal(), int(IdentifyAnswer::Ok));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "EVENT\r\n");
  }
  {
    // Without contents and with a failed fetch the button goes grey.
    values.Contents = nullptr;
    // With no contents, the fetch function passed here is asked and returns nullopt, so the click
    // disables the button and no viewer is made.
    CIdentifyDlg dlg(nullptr, values, &env.Profile, [](const CIdentifyModel&) { return std::nullopt; });
    dlg.Show();
    test::Click(&dlg, CIdentifyModel::ViewFileButton);
    EXPECT_FALSE(dlg.FindWindow(CIdentifyModel::ViewFileButton)->IsEnabled());
    EXPECT_EQ(dlg.Viewer(), nullptr);
  }
}

// Three hundred lines, so the copied text must hold both the first line and the last line to show
// that select-all took the whole file.
TEST_F(IdentifyDlgTest, TheViewerTakesKeysAndEscapeClosesOnlyIt) {
  std::vector<uint8_t> contents;
  for (int i = 0; i < 300; ++i)
    for (char c : "Board " + std::to_string(i) + " N-S 3NT+1 E-W\n") contents.push_back(uint8_t(c));
  values.Contents = &contents;
  CIdentifyDlg dlg(nullptr, values, &env.Profile, {});
  DialogAnswerer answers;
  CTextDialog* viewer = nullptr;
  bool fixedPitch = false, identifyOpenUnderViewer = false;
  std::string copied;
  answers.Then([&](wxDialog& d) {
    Set(static_cast<CIdentifyDlg&>(d), CIdentifyModel::EventControl, "Tuesday Pairs");
    test::WhenShown(&d, [&](wxDialog& v) {
      viewer = dynamic_cast<CTextDialog*>(&v);
      // If the shown dialog is not a CTextDialog, it is ended with Cancel, so the test fails on a
      // null viewer instead of waiting.
      if (!viewer) return v.EndModal(wxID_CANCEL);
      auto* edit = dynamic_cast<wxTextCtrl*>(v.FindWindow(IdTextEdit));
      fixedPitch = edit && edit->GetFont().IsFixedWidth();
      PumpUntil([&] { return v.IsShownOnScreen(); }, 3000);
      test::Screenshot(&v, "identify-view-file");
      // Real keys: select all and copy, then Escape.
      wxUIActionSimulator sim;
      // Clicking 60 pixels into the viewer gives it the focus, so the simulated keys reach it and
      // not Identify.
      sim.MouseMove(v.GetScreenRect().GetPosition() + wxPoint(60, 60));
      sim.MouseClick();
      PumpUntil([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == &v; }, 3000);
      sim.Char('a', wxMOD_CONTROL);
      sim.Char('c', wxMOD_CONTROL);
      // Gives the copy time to reach the clipboard before it is read.
      PumpFor(300);
      if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) copied = Utf8(data.GetText());
        wxTheClipboard->Close();
      }
      // Read while the viewer is still up, so it shows that Identify stays shown beneath it.
      identifyOpenUnderViewer = d.IsShown();
      sim.Char(WXK_ESCAPE);
      PumpUntil([&] { return !v.IsShown(); }, 3000);
    });
    test::Click(&d, CIdentifyModel::ViewFileButton);
    // Back in Identify: it is still up, with what was typed.
    EXPECT_TRUE(d.IsShown());
    EXPECT_EQ(Utf8(static_cast<wxTextCtrl*>(d.FindWindow(CIdentifyModel::EventControl))->GetValue()), "Tuesday Pairs");
    test::Click(&d, wxID_OK);
  });
  // Escape only hid the viewer. Identify's OK then ended it normally and stored the typed event.
  EXPECT_EQ(dlg.ShowModal(), int(IdentifyAnswer::Ok));
  ASSERT_NE(viewer, nullptr);
  EXPECT_FALSE(viewer->IsShown());
  EXPECT_TRUE(fixedPitch);
  EXPECT_TRUE(identifyOpenUnderViewer);
  EXPECT_THAT(copied, HasSubstr("Board 299 N-S 3NT+1 E-W"));
  EXPECT_THAT(copied, HasSubstr("Board 0 N-S"));
  EXPECT_EQ(values.Event, "Tuesday Pairs");
}

}  // namespace
