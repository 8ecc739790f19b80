// Confirm Posting on screen: "Check All" over all, some and no rows, OK enabling, the hand
// record cell and commands, Add Score Files mode, tooltips and the saved placement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "TestEnv.h"
#include "WxTest.h"
#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/SizeBox.h"
#include "apps/desktop/TBListCtrl.h"
#include "apps/desktop/WxText.h"
#include "apps/desktop/WxUi.h"
#include "records/ScoreFile.h"

using namespace tx;
using namespace tx::wxui;
using tx::test::DialogAnswerer;
using tx::test::PumpFor;

namespace {

// Builds one record per flag, numbering the paths from 1, so three flags give 261211a.txt,
// 261212a.txt and 261213a.txt under /club/games. Every record gets the same long event name, which
// the tooltip test needs cut off in its column, and the short limits text "nlm", which fits.
CSFPtrArray MakeRecords(std::vector<bool> selected) {
  CSFPtrArray list;
  int n = 0;
  for (bool s : selected) {
    auto r = std::make_unique<CScoreFile>();
    r->Path = "/club/games/26121" + std::to_string(++n) + "a.txt";
    r->Event = "Tuesday Evening Open Pairs, a long event name that is cut off in its column";
    r->Limits = "nlm";
    r->SetSelected(s);
    list.push_back(std::move(r));
  }
  return list;
}

// Maps the model's three-way state onto the wx check box state; any value other than Checked or
// Unchecked becomes wxCHK_UNDETERMINED.
wxCheckBoxState StateOf(CheckAllState s) {
  return s == CheckAllState::Checked     ? wxCHK_CHECKED
         : s == CheckAllState::Unchecked ? wxCHK_UNCHECKED
                                         : wxCHK_UNDETERMINED;
}

// Sends the check box command straight to the box's own handler instead of a mouse click, so the
// result does not depend on focus or on where the box sits on screen. The event object is set to
// the box, as a real click would carry it.
void ClickCheckAll(CConfirmDlg& dlg) {
  wxCommandEvent e(wxEVT_CHECKBOX, CConfirmDlg::CheckAllId);
  e.SetEventObject(dlg.CheckAllBox());
  dlg.CheckAllBox()->GetEventHandler()->ProcessEvent(e);
}

// Looks up OK by wxID_OK; the dialogs under test always have one.
bool OkEnabled(wxDialog& dlg) { return dlg.FindWindow(wxID_OK)->IsEnabled(); }

// Each test gets a fresh environment and profile. SetUp gives ui the same profile that the
// directly built dialogs receive.
struct ConfirmDlgTest : ::testing::Test {
  test::TestEnv env;
  CWxUi ui;
  void SetUp() override { ui.SetProfile(&env.Profile); }
};

// One case per start: all rows, some rows, no rows checked. Traced: {true, false, true} starts
// Indeterminate, and one click checks all three; a full start clears every row instead.
TEST_F(ConfirmDlgTest, CheckAllOverAllSomeAndNoRows) {
  struct Case {
    std::vector<bool> rows;
    CheckAllState start;
    bool afterClick;  // every row after one click on "Check All"
  } cases[] = {
      {{true, true, true}, CheckAllState::Checked, false},
      {{true, false, true}, CheckAllState::Indeterminate, true},
      {{false, false, false}, CheckAllState::Unchecked, true},
  };
  // Each case builds its own list, model and dialog, so nothing carries over from the case before.
  for (const Case& c : cases) {
    CSFPtrArray list = MakeRecords(c.rows);
    // Open is called and checked before a dialog is built over the model.
    CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
    ASSERT_TRUE(model.Open());
    CConfirmDlg dlg(nullptr, model, &env.Profile);
    dlg.Show();
    EXPECT_EQ(dlg.GetTitle(), "Confirm Posting");
    EXPECT_EQ(dlg.CheckAllBox()->Get3StateValue(), StateOf(c.start));
    // OK is enabled exactly when at least one row is checked at the start.
    EXPECT_EQ(OkEnabled(dlg), c.start != CheckAllState::Unchecked);
    // Each row's check mirrors its record's selected flag.
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(dlg.List()->IsItemChecked(long(i)), c.rows[i]);

    ClickCheckAll(dlg);
    for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(dlg.List()->IsItemChecked(long(i)), c.afterClick);
    EXPECT_EQ(dlg.CheckAllBox()->Get3StateValue(), c.afterClick ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    EXPECT_EQ(OkEnabled(dlg), c.afterClick);

    // A row's own check box: one of all makes the box indeterminate; none disables OK.
    dlg.List()->CheckItem(0, true);
    // After the click the rows are either all on or all off; checking all three gives Checked in
    // both cases.
    dlg.List()->CheckItem(1, true);
    dlg.List()->CheckItem(2, true);
    EXPECT_EQ(dlg.CheckAllBox()->Get3StateValue(), wxCHK_CHECKED);
    dlg.List()->CheckItem(1, false);
    EXPECT_EQ(dlg.CheckAllBox()->Get3StateValue(), wxCHK_UNDETERMINED);
    EXPECT_TRUE(OkEnabled(dlg));
    dlg.List()->CheckItem(0, false);
    dlg.List()->CheckItem(2, false);
    EXPECT_EQ(dlg.CheckAllBox()->Get3StateValue(), wxCHK_UNCHECKED);
    EXPECT_FALSE(OkEnabled(dlg));
    // Indeterminate, then a click checks every row.
    dlg.List()->CheckItem(2, true);
    ClickCheckAll(dlg);
    // CheckedCount reads back through the model, so the dialog's click reached it: three of three.
    EXPECT_EQ(model.CheckedCount(), 3u);
  }
}

// The records start {true, true, false} and the scripted answer unchecks row 0 and checks row 2.
// On OK the records take the rows' states, {false, true, true}; on Cancel they keep their own.
// RunConfirmDialog returns true only for OK.
TEST_F(ConfirmDlgTest, OkSetsSelectedFromTheRowsAndCancelLeavesThem) {
  for (bool ok : {true, false}) {
    CSFPtrArray list = MakeRecords({true, true, false});
    CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
    DialogAnswerer answers;
    // The answer runs once the modal dialog appears; the static_cast relies on that first dialog
    // being the confirm dialog.
    answers.Then([ok](wxDialog& d) {
      auto& dlg = static_cast<CConfirmDlg&>(d);
      dlg.List()->CheckItem(0, false);
      dlg.List()->CheckItem(2, true);
      test::Click(&d, ok ? wxID_OK : wxID_CANCEL);
    });
    EXPECT_EQ(RunConfirmDialog(ui, model), ok);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(list[0]->IsSelected(), !ok);
    EXPECT_TRUE(list[1]->IsSelected());
    EXPECT_EQ(list[2]->IsSelected(), ok);
  }
}

// Enter with the focus in the list presses OK, as the default button promises; with no row
// checked OK is off, so Enter leaves the dialog up (Escape cancels it).
TEST_F(ConfirmDlgTest, EnterInTheListPressesOk) {
  // Waits up to 3 s for the dialog to be on screen, moves the simulated mouse 20 px inside its
  // top-left corner, and lets that move be handled before the key goes out.
  auto press = [](wxDialog& d, int key) {
    test::PumpUntil([&] { return d.IsShownOnScreen(); }, 3000);
    wxUIActionSimulator sim;
    sim.MouseMove(d.GetScreenRect().GetPosition() + wxPoint(20, 20));
    PumpFor(100);
    sim.Char(key);
  };
  // Row 1 is never checked, so the second round has no checked row and OK is off.
  for (bool anyChecked : {true, false}) {
    CSFPtrArray list = MakeRecords({anyChecked, false});
    CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
    DialogAnswerer answers;
    bool stayed = false;
    answers.Then([&](wxDialog& d) {
      auto& dlg = static_cast<CConfirmDlg&>(d);
      // Waits until the focus belongs to this dialog. The focused window may be the list itself or
      // a child of it, which is why both are accepted below.
      test::PumpUntil([&] { return wxWindow::FindFocus() && wxGetTopLevelParent(wxWindow::FindFocus()) == &d; }, 3000);
      wxWindow* focus = wxWindow::FindFocus();
      EXPECT_TRUE(focus == dlg.List() || (focus && focus->GetParent() == dlg.List()));
      press(d, WXK_RETURN);
      PumpFor(300);
      // Still modal 300 ms after Enter means Enter was refused. Escape then ends the modal loop;
      // without it RunConfirmDialog would never return.
      stayed = d.IsModal();
      if (stayed) press(d, WXK_ESCAPE);
    });
    EXPECT_EQ(RunConfirmDialog(ui, model), anyChecked);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(stayed, !anyChecked);
  }
}

// Four checked rows, and only row 3 starts with a hand record file. Calls with automatic set
// return false without counting, so dialogs counts only questions put to the scorer. userCancels
// makes a counted question fail.
TEST_F(ConfirmDlgTest, HandRecordCellAndCommands) {
  CSFPtrArray list = MakeRecords({true, true, true, true});
  list[3]->HandRecordPath = "/club/hands/old.pbn";
  int dialogs = 0;
  bool userCancels = false;
  auto select = [&](CScoreFile& r, bool automatic) {
    if (automatic) return false;
    ++dialogs;
    if (userCancels) return false;
    r.HandRecordPath = "/club/hands/261211.pbn";
    return true;
  };
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, select, false);
  ASSERT_TRUE(model.Open());
  CConfirmDlg dlg(nullptr, model, &env.Profile);
  dlg.Show();
  PumpFor(100);
  CTBListCtrl& lc = *dlg.List();
  // Reads row text in the Hand Records column: "[click here]" when there is no file, otherwise the
  // file name without its directory.
  auto cell = [&](long row) { return Utf8(lc.GetItemText(row, CConfirmModel::HandRecordsColumn)); };
  EXPECT_EQ(cell(0), "[click here]");
  EXPECT_EQ(cell(3), "old.pbn");

  // A point in the Hand Records cell of row 1 is found as that cell, and its click asks.
  const wxRect r = lc.CellRect(1, CConfirmModel::HandRecordsColumn);
  // A point 5 px in from the cell's left edge, at mid-height.
  const ListCell hit = lc.CellAt(wxPoint(r.x + 5, r.y + r.height / 2));
  EXPECT_EQ(hit.Row, 1);
  EXPECT_EQ(hit.Column, CConfirmModel::HandRecordsColumn);
  dlg.ClickHandRecordsCell(hit.Row);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(cell(1), "261211.pbn");

  // No selection: no context menu.
  EXPECT_EQ(dlg.MakeContextMenu(), nullptr);
  // Rows 0, 2 and 3 are selected and row 1 is not, so the later commands must leave row 1 alone.
  for (long row : {0, 2, 3}) lc.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  std::unique_ptr<wxMenu> menu = dlg.MakeContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->IsEnabled(WxId(CConfirmDlg::ClearHandRecordsCommand)));
  EXPECT_TRUE(menu->IsEnabled(WxId(CConfirmDlg::SelectHandRecordsCommand)));

  // One file question for three rows; cancelling it changes none of them.
  userCancels = true;
  // One question serves all three selected rows: dialogs goes from 1 to 2, not to 4.
  dlg.RunCommand(CConfirmDlg::SelectHandRecordsCommand);
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(cell(0), "[click here]");
  EXPECT_EQ(cell(3), "old.pbn");
  userCancels = false;
  // The accepted answer reaches every selected row, including row 3, which replaces old.pbn; the
  // record itself changes too, not only the text shown.
  dlg.RunCommand(CConfirmDlg::SelectHandRecordsCommand);
  EXPECT_EQ(dialogs, 3);
  for (long row : {0, 2, 3}) EXPECT_EQ(cell(row), "261211.pbn") << row;
  EXPECT_EQ(list[3]->HandRecordPath, "/club/hands/261211.pbn");

  // Clear acts on the selection only, so row 1 keeps the file its click gave it.
  dlg.RunCommand(CConfirmDlg::ClearHandRecordsCommand);
  for (long row : {0, 2, 3}) EXPECT_EQ(cell(row), "[click here]") << row;
  EXPECT_EQ(cell(1), "261211.pbn");
  EXPECT_TRUE(list[0]->HandRecordPath.empty());
}

// In this mode the records start selected, yet every row shows unchecked and OK is off. The hand
// records cell shows the whole path. A cell click, the context menu and the Clear command all do
// nothing here.
TEST_F(ConfirmDlgTest, AddScoreFilesModeStartsUncheckedWithoutHandRecordActions) {
  CSFPtrArray list = MakeRecords({true, true});
  list[0]->HandRecordPath = "/club/hands/261211.pbn";
  int dialogs = 0;
  CConfirmModel model(
      list, ConfirmMode::AddScoreFiles, [&](CScoreFile&, bool) { return ++dialogs, true; }, true);
  ASSERT_TRUE(model.Open());
  CConfirmDlg dlg(nullptr, model, &env.Profile);
  dlg.Show();
  EXPECT_EQ(dlg.GetTitle(), "Add Score Files");
  EXPECT_FALSE(OkEnabled(dlg));
  EXPECT_EQ(dlg.CheckAllBox()->Get3StateValue(), wxCHK_UNCHECKED);
  EXPECT_FALSE(dlg.List()->IsItemChecked(0));
  // The hand record path as it is.
  EXPECT_EQ(Utf8(dlg.List()->GetItemText(0, CConfirmModel::HandRecordsColumn)), "/club/hands/261211.pbn");
  EXPECT_EQ(Utf8(dlg.List()->GetItemText(1, CConfirmModel::HandRecordsColumn)), "");
  // If this click asked, dialogs would no longer be 0 when checked below.
  dlg.ClickHandRecordsCell(1);
  dlg.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  EXPECT_EQ(dlg.MakeContextMenu(), nullptr);
  dlg.RunCommand(CConfirmDlg::ClearHandRecordsCommand);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(list[0]->HandRecordPath, "/club/hands/261211.pbn");
  // "Check All" is how rows get checked here; it makes OK available.
  ClickCheckAll(dlg);
  EXPECT_TRUE(OkEnabled(dlg));
}

// Columns 2, 6 and 4 hold the event, the limits and an empty cell. The last probe is 40 px below
// the only row, where no cell is.
TEST_F(ConfirmDlgTest, TooltipsShowTheWholeTextOfACell) {
  CSFPtrArray list = MakeRecords({true});
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
  ASSERT_TRUE(model.Open());
  CConfirmDlg dlg(nullptr, model, &env.Profile);
  dlg.Show();
  PumpFor(100);
  CTBListCtrl& lc = *dlg.List();
  // The centre of a cell in row 0.
  auto centre = [&](int column) {
    const wxRect r = lc.CellRect(0, column);
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
  };
  EXPECT_EQ(lc.TooltipTextAt(centre(2)), list[0]->Event);  // cut off on screen
  EXPECT_EQ(lc.TooltipTextAt(centre(6)), "nlm");           // fits, still shown
  EXPECT_EQ(lc.TooltipTextAt(centre(4)), "");              // empty cell: no tooltip
  const wxRect row = lc.CellRect(0, 0);
  EXPECT_EQ(lc.TooltipTextAt(wxPoint(row.x + 5, row.GetBottom() + 40)), "");  // below the rows

  // The mouse moving over the rows sets the tooltip of the window they are drawn in.
  auto move = [&](const wxPoint& at) {
    wxMouseEvent e(wxEVT_MOTION);
    e.SetPosition(at);
    e.SetEventObject(lc.RowWindow());
    lc.RowWindow()->GetEventHandler()->ProcessEvent(e);
    return Utf8(lc.RowWindow()->GetToolTipText());
  };
  // The tooltip follows each move, including back to empty over the empty cell.
  EXPECT_EQ(move(centre(2)), list[0]->Event);
  EXPECT_EQ(move(centre(4)), "");
  EXPECT_EQ(move(centre(6)), "nlm");
}

// Only a click in the Hand Records column asks. The question names the row's own file, which
// MakeRecords numbered 261212a.txt for row 1.
TEST_F(ConfirmDlgTest, AClickOnTheHandRecordsCellAsksForTheFile) {
  CSFPtrArray list = MakeRecords({true, true});
  std::vector<std::string> asked;
  auto select = [&](CScoreFile& r, bool automatic) {
    if (automatic) return false;
    asked.push_back(r.GetFileName());
    r.HandRecordPath = "/club/hands/261212.pbn";
    return true;
  };
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, select, false);
  ASSERT_TRUE(model.Open());
  CConfirmDlg dlg(nullptr, model, &env.Profile);
  dlg.Show();
  PumpFor(100);
  CTBListCtrl& lc = *dlg.List();
  // A press and a release 8 px inside the cell, both sent to the row window. The pump lets any
  // queued handling finish before the checks.
  auto click = [&](long row, int column) {
    const wxRect r = lc.CellRect(row, column);
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetPosition(wxPoint(r.x + 8, r.y + r.height / 2));
    e.SetEventObject(lc.RowWindow());
    lc.RowWindow()->GetEventHandler()->ProcessEvent(e);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(e.GetPosition());
    up.SetEventObject(lc.RowWindow());
    lc.RowWindow()->GetEventHandler()->ProcessEvent(up);
    PumpFor(100);
  };
  click(0, 2);  // another column: no question
  EXPECT_TRUE(asked.empty());
  click(1, CConfirmModel::HandRecordsColumn);
  // Only row 1 was asked, and only its cell changed.
  EXPECT_EQ(asked, std::vector<std::string>{"261212a.txt"});
  EXPECT_EQ(Utf8(lc.GetItemText(1, CConfirmModel::HandRecordsColumn)), "261212.pbn");
  EXPECT_EQ(Utf8(lc.GetItemText(0, CConfirmModel::HandRecordsColumn)), "[click here]");
}

// The first dialog lives in an inner scope. Its destruction stores the placement, and the second
// dialog must come back with the same size and column widths.
TEST_F(ConfirmDlgTest, ResizingMovesTheButtonsAndThePlacementIsKept) {
  CSFPtrArray list = MakeRecords({true, false});
  wxSize grown;
  int width0 = 0;
  {
    CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
    ASSERT_TRUE(model.Open());
    CConfirmDlg dlg(nullptr, model, &env.Profile);
    dlg.Show();
    wxWindow* ok = dlg.FindWindow(wxID_OK);
    const wxRect okBefore = ok->GetRect(), listBefore = dlg.List()->GetRect();
    const wxSize client = dlg.GetClientSize();
    // The pump lets the layout settle before the event column's width is read.
    PumpFor(200);
    const int eventBefore = dlg.List()->GetColumnWidth(2);
    dlg.SetClientSize(client + wxSize(50, 30));
    PumpFor(200);
    // The event column takes the room the dialog gained.
    EXPECT_EQ(dlg.List()->GetColumnWidth(2), eventBefore + 50);
    ASSERT_EQ(dlg.GetClientSize(), client + wxSize(50, 30));
    // Traced with a 50 by 30 gain: OK moves 25 right, half the gain, as a centred button would,
    // and 30 down.
    EXPECT_EQ(ok->GetRect(), wxRect(okBefore.x + 25, okBefore.y + 30, okBefore.width, okBefore.height));
    // The list takes the whole gain in both directions.
    EXPECT_EQ(dlg.List()->GetRect(), wxRect(listBefore.x, listBefore.y, listBefore.width + 50, listBefore.height + 30));
    // Nothing may be shrunk below the size where the controls would meet.
    EXPECT_GT(dlg.SizeBox()->MinimumClientSize().Width, 0);
    // A width the scorer set is kept (the event column is only ever widened to fill the list).
    dlg.List()->SetColumnWidth(1, 222);
    // Sizes taken before the dialog is destroyed and its placement stored.
    grown = dlg.GetSize();
    width0 = dlg.List()->GetColumnWidth(0);
  }
  EXPECT_FALSE(env.Profile.GetString(CConfirmDlg::PlacementKey, "WindowRect", "").empty());
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
  ASSERT_TRUE(model.Open());
  CConfirmDlg dlg(nullptr, model, &env.Profile);
  // This dialog is never shown, so its constructor already restores the stored size and widths.
  EXPECT_EQ(dlg.GetSize(), grown);
  EXPECT_EQ(dlg.List()->GetColumnWidth(1), 222);
  EXPECT_EQ(dlg.List()->GetColumnWidth(0), width0);
}

}  // namespace
