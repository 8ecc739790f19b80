// History on screen: sorting by header clicks with their marks, shortened paths with their
// whole text in the tooltip, Remove, Add... through Add Score Files, and the command that
// commits the working copy only on OK after a change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "WxTest.h"
#include "application/TabulonixApp.h"
#include "apps/desktop/AppCommands.h"
#include "apps/desktop/ConfirmDlg.h"
#include "apps/desktop/HistoryDlg.h"
#include "apps/desktop/Ids.h"
#include "apps/desktop/Shell.h"
#include "apps/desktop/TBListCtrl.h"
#include "apps/desktop/WxText.h"
#include "apps/desktop/WxUi.h"
#include "dialogs/ConfirmModel.h"
#include "records/ScoreFile.h"
#include "records/UploadHistory.h"

using namespace tx;
using namespace tx::wxui;
using ::testing::Contains;
using ::testing::Not;
using tx::test::DialogAnswerer;
using tx::test::PumpFor;

namespace {

// The deep directory makes paths longer than their column, so they are shortened. Modified is one
// hour before Posted. The first two hash bytes come from the low 16 bits of the size (999 gives
// 231 and 3), so the three records have different hashes.
CScoreFile Record(const std::string& name, uint64_t size, int64_t posted) {
  CScoreFile r;
  r.Path = "/home/scorer/ACBLscore/GameFiles/2026/December/" + name;
  r.Size = size;
  r.Modified = posted - 3600;
  r.Posted = posted;
  r.WebPageName = "results/2026/12/" + name + ".htm";
  r.Event = "Open Pairs";
  r.Hash.Bytes()[0] = uint8_t(size);
  r.Hash.Bytes()[1] = uint8_t(size >> 8);
  return r;
}

// Postings 600000 s apart. The sizes 999, 1234567 and 45000 are in a different order from the
// postings, so sorting by size visibly changes the rows.
void FillHistory(CColScoreFile& history) {
  history.Add(Record("261201a.txt", 999, 1764600000));
  history.Add(Record("261208a.txt", 1234567, 1765200000));
  history.Add(Record("261215a.txt", 45000, 1765800000));
}

// Text as the dialog shows it, which may be shortened, in list order.
std::vector<std::string> Column(CHistoryDlg& dlg, int column) {
  std::vector<std::string> out;
  for (long row = 0; row < dlg.List()->GetItemCount(); ++row) out.push_back(dlg.ShownText(row, column));
  return out;
}

// Adds rows to the selection and never clears rows already selected.
void Select(CHistoryDlg& dlg, std::initializer_list<long> rows) {
  for (long row : rows) dlg.List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Takes a model column and converts it with ListColumnOf, since the list's columns can be in a
// different order. Sends a header-click event straight to the list's handler.
void ClickHeader(CHistoryDlg& dlg, int column) {
  wxListEvent e(wxEVT_LIST_COL_CLICK, dlg.List()->GetId());
  e.m_col = dlg.ListColumnOf(column);
  e.SetEventObject(dlg.List());
  dlg.List()->GetEventHandler()->ProcessEvent(e);
}

struct HistoryDlgTest : ::testing::Test {
  test::TestEnv env;
};

// At the start Posted (model column 7) carries the Up mark and the latest posting comes first. The
// first size click puts the largest first, marks it Up and sets the wx indicator ascending; the
// second reverses all three. Sizes show with thousands separators and " bytes".
TEST_F(HistoryDlgTest, SortTwiceOnSizeMovesTheMarks) {
  CColScoreFile history;
  FillHistory(history);
  CHistoryModel model(history);
  CHistoryDlg dlg(nullptr, model, &env.Profile, {});
  dlg.Show();
  EXPECT_EQ(dlg.GetTitle(), "History");
  ASSERT_EQ(dlg.List()->GetColumnCount(), 13);
  // Latest posting first at the start.
  EXPECT_EQ(dlg.List()->GetSortMark(dlg.ListColumnOf(7)), SortMark::Up);
  EXPECT_EQ(Column(dlg, 3), (std::vector<std::string>{"45,000 bytes", "1,234,567 bytes", "999 bytes"}));

  ClickHeader(dlg, 3);
  EXPECT_EQ(Column(dlg, 3), (std::vector<std::string>{"1,234,567 bytes", "45,000 bytes", "999 bytes"}));
  EXPECT_EQ(dlg.List()->GetSortMark(dlg.ListColumnOf(3)), SortMark::Up);
  EXPECT_EQ(dlg.List()->GetSortMark(dlg.ListColumnOf(7)), SortMark::None);
  EXPECT_EQ(dlg.List()->GetSortIndicator(), dlg.ListColumnOf(3));
  EXPECT_TRUE(dlg.List()->IsAscendingSortIndicator());

  ClickHeader(dlg, 3);
  EXPECT_EQ(Column(dlg, 3), (std::vector<std::string>{"999 bytes", "45,000 bytes", "1,234,567 bytes"}));
  EXPECT_EQ(dlg.List()->GetSortMark(dlg.ListColumnOf(3)), SortMark::Down);
  EXPECT_FALSE(dlg.List()->IsAscendingSortIndicator());
  // Sorting selects nothing, so Remove stays off.
  EXPECT_FALSE(dlg.FindWindow(CHistoryDlg::RemoveId)->IsEnabled());
}

// The long event goes in record 1 and a session in record 2, so both columns must widen for them.
// EXPECT_LT is strict: every text must be narrower than its column.
TEST_F(HistoryDlgTest, ColumnsAreWideEnoughForTheirTexts) {
  CColScoreFile history;
  FillHistory(history);
  history.GetAt(1).Event = "Tuesday Evening Open Pairs Championship Final";
  history.GetAt(2).Session = "Afternoon";
  CHistoryModel model(history);
  CHistoryDlg dlg(nullptr, model, &env.Profile, {});
  dlg.Show();
  PumpFor(100);
  CTBListCtrl& lc = *dlg.List();
  // Texts that are not paths are shown whole: their column is as wide as the widest.
  for (int column : {3, 4, 7, 8, 9, 11})
    for (long row = 0; row < lc.GetItemCount(); ++row)
      EXPECT_LT(lc.GetTextExtent(Wx(model.CellText(size_t(row), column))).x,
                lc.GetColumnWidth(dlg.ListColumnOf(column)))
          << column << " " << model.CellText(size_t(row), column);
}

// Row 0 is the latest posting, 261215a.txt. Its shortened path keeps the file name at the end,
// inserts "...", and fits the column minus PathMargin scaled by FromDIP. The tooltip still gives
// the whole path.
TEST_F(HistoryDlgTest, PathsAreShortenedToTheirColumnAndWholeInTheTooltip) {
  CColScoreFile history;
  FillHistory(history);
  CHistoryModel model(history);
  CHistoryDlg dlg(nullptr, model, &env.Profile, {});
  dlg.Show();
  PumpFor(100);
  CTBListCtrl& lc = *dlg.List();
  const std::string full = model.CellText(0, 0);
  const std::string shown = dlg.ShownText(0, 0);
  EXPECT_NE(shown, full);
  EXPECT_THAT(shown, ::testing::HasSubstr("..."));
  EXPECT_THAT(shown, ::testing::EndsWith("261215a.txt"));
  EXPECT_LE(lc.GetTextExtent(Wx(shown)).x,
            lc.GetColumnWidth(dlg.ListColumnOf(0)) - dlg.FromDIP(CHistoryDlg::PathMargin));
  const wxRect cell = lc.CellRect(0, dlg.ListColumnOf(0));
  EXPECT_EQ(lc.TooltipTextAt(wxPoint(cell.x + 10, cell.y + cell.height / 2)), full);
  // A wide column shows the whole path.
  lc.SetColumnWidth(dlg.ListColumnOf(0), 1000);
  EXPECT_EQ(dlg.ShownText(0, 0), full);
  // "Posted" is not a path and is never shortened; an empty cell has no tooltip.
  EXPECT_EQ(dlg.ShownText(0, 7), model.CellText(0, 7));
  // Model column 1 is empty for these records, so it has no tooltip.
  const wxRect flags = lc.CellRect(0, dlg.ListColumnOf(1));
  EXPECT_EQ(lc.TooltipTextAt(wxPoint(flags.x + 5, flags.y + flags.height / 2)), "");
}

// The headers from left to right, as displayed.
std::vector<std::string> Headings(CTBListCtrl& lc) {
  std::vector<std::string> out;
  for (int k = 0; k < lc.GetColumnCount(); ++k) {
    wxListItem header;
    header.SetMask(wxLIST_MASK_TEXT);
    lc.GetColumn(lc.GetColumnIndexFromOrder(k), header);
    out.push_back(Utf8(header.GetText()));
  }
  return out;
}

// Session and section are set on row 0 so those columns hold text. For every displayed position,
// ModelColumnOf maps back to a valid model column whose heading matches. The cell shows ShownText,
// and its centre gives the model's whole text as tooltip.
TEST_F(HistoryDlgTest, TheScorersColumnsComeFirstWithTheirCellsUnderThem) {
  CColScoreFile history;
  FillHistory(history);
  history.GetAt(0).Session = "Evening";
  history.GetAt(0).Section = "B";
  CHistoryModel model(history);
  CHistoryDlg dlg(nullptr, model, &env.Profile, {});
  dlg.Show();
  PumpFor(100);
  CTBListCtrl& lc = *dlg.List();
  const std::vector<std::string> headings = Headings(lc);
  ASSERT_EQ(headings.size(), 13u);
  EXPECT_EQ(std::vector<std::string>(headings.begin(), headings.begin() + 4),
            (std::vector<std::string>{"Event", "Session", "Date", "Sec"}));
  // Every cell of a row holds its header's column: what the list shows and what the mouse finds
  // in the middle of the cell.
  for (long row = 0; row < lc.GetItemCount(); ++row)
    for (int k = 0; k < lc.GetColumnCount(); ++k) {
      const int shown = lc.GetColumnIndexFromOrder(k);
      const int column = dlg.ModelColumnOf(shown);
      ASSERT_GE(column, 0);
      EXPECT_EQ(headings[size_t(k)], CHistoryModel::Columns()[size_t(column)].Heading);
      EXPECT_EQ(Utf8(lc.GetItemText(row, shown)), dlg.ShownText(row, column)) << headings[size_t(k)];
      const wxRect cell = lc.CellRect(row, shown);
      EXPECT_EQ(lc.TooltipTextAt(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2)),
                model.CellText(size_t(row), column))
          << headings[size_t(k)];
    }
}

// Both strings are indexed by model column: model column 0 gets width 150 and model column 7 gets
// 250, as checked below. This order puts Posted first on screen.
TEST_F(HistoryDlgTest, ASavedOrderAndWidthsLoadAndSaveInTheirFormat) {
  // Per column of the history, as every earlier version kept them: the Posted column first.
  const std::string widths = "150,60,150,140,250,160,140,250,180,200,50,90,100";
  const std::string order = "1,2,3,4,5,6,7,0,8,9,10,11,12";
  env.Profile.WriteString(CHistoryDlg::PlacementKey, "Width", widths);
  env.Profile.WriteString(CHistoryDlg::PlacementKey, "Order", order);
  {
    CColScoreFile history;
    FillHistory(history);
    CHistoryModel model(history);
    CHistoryDlg dlg(nullptr, model, &env.Profile, {});
    dlg.Show();
    PumpFor(100);
    CTBListCtrl& lc = *dlg.List();
    EXPECT_EQ(Headings(lc), (std::vector<std::string>{"Posted", "Pathname", "Flags", "Hand Records", "Size", "Modified",
                                                      "Destination Path", "Destination Insert", "Event", "Session",
                                                      "Sec", "Date", "Limits"}));
    EXPECT_EQ(lc.GetColumnWidth(dlg.ListColumnOf(0)), 150);
    EXPECT_EQ(lc.GetColumnWidth(dlg.ListColumnOf(7)), 250);
    // Model column 1 gets width 70, saved when the dialog is destroyed at the end of the scope.
    lc.SetColumnWidth(dlg.ListColumnOf(1), 70);
  }
  EXPECT_EQ(env.Profile.GetString(CHistoryDlg::PlacementKey, "Order"), order);
  // The event's width follows the dialog (it takes the room left); the others keep theirs.
  std::string saved = env.Profile.GetString(CHistoryDlg::PlacementKey, "Width");
  // The first eight widths and the last four are checked. Index 8, the event column, is skipped
  // because its width follows the dialog.
  EXPECT_THAT(saved, ::testing::StartsWith("150,70,150,140,250,160,140,250,")) << saved;
  EXPECT_THAT(saved, ::testing::EndsWith(",200,50,90,100")) << saved;
}

// UpdateWindowUI runs the update handlers now, so Remove's state reflects the selection without
// waiting for idle. One Remove of two records counts as one change. Afterwards the selection is
// empty, so Remove is off again.
TEST_F(HistoryDlgTest, RemoveTakesTheSelectedRecordsOut) {
  CColScoreFile history;
  FillHistory(history);
  CHistoryModel model(history);
  CHistoryDlg dlg(nullptr, model, &env.Profile, {});
  dlg.Show();
  EXPECT_FALSE(dlg.FindWindow(CHistoryDlg::RemoveId)->IsEnabled());
  Select(dlg, {0, 2});  // the latest and the oldest posting
  dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
  EXPECT_TRUE(dlg.FindWindow(CHistoryDlg::RemoveId)->IsEnabled());
  test::Click(&dlg, CHistoryDlg::RemoveId);
  ASSERT_EQ(history.GetCount(), 1u);
  EXPECT_EQ(history.GetAt(0).GetFileName(), "261208a.txt");
  EXPECT_EQ(dlg.List()->GetItemCount(), 1);
  EXPECT_EQ(model.Changes(), 1);
  EXPECT_EQ(dlg.List()->GetSelectedItemCount(), 0);
  EXPECT_FALSE(dlg.FindWindow(CHistoryDlg::RemoveId)->IsEnabled());
}

TEST_F(HistoryDlgTest, AddDeclaresCheckedFilesPostedThroughAddScoreFiles) {
  CColScoreFile history;
  FillHistory(history);
  CHistoryModel model(history);
  CWxUi ui;
  ui.SetProfile(&env.Profile);
  // Stands in for the search with two new files. name[5] is '2' for 261222a.txt and '9' for
  // 261229a.txt, so 261229a.txt gets the later Modified time (200 against 100) and each file gets
  // its own hash.
  auto findNew = [](CSFPtrArray& list, PostMode, CColScoreFile&) {
    for (const char* name : {"261222a.txt", "261229a.txt"}) {
      auto r = std::make_unique<CScoreFile>();
      r->Path = std::string("/home/scorer/games/") + name;
      r->Size = 2000;
      r->Modified = name[5] == '9' ? 200 : 100;
      r->Hash.Bytes()[0] = uint8_t(name[5]);
      list.push_back(std::move(r));
    }
    return OperationResult::ResultSucceeded;
  };
  // The fourth argument is the Add action. It passes the environment's services, the search and a
  // confirm step to m.Add; that step runs the Add Score Files dialog through ui and returns
  // whether OK ended it.
  CHistoryDlg dlg(nullptr, model, &env.Profile, [&](CHistoryModel& m) {
    return m.Add(env.Svc, findNew, [&](CSFPtrArray& list) {
      CConfirmModel confirm(list, ConfirmMode::AddScoreFiles, nullptr, false);
      return RunConfirmDialog(ui, confirm);
    });
  });
  dlg.Show();
  DialogAnswerer answers;
  bool okWasOff = false;
  answers.Then([&](wxDialog& d) {
    auto& confirm = static_cast<CConfirmDlg&>(d);
    okWasOff = !d.FindWindow(wxID_OK)->IsEnabled() && d.GetTitle() == "Add Score Files";
    // Row 1 is 261222a.txt, the older file, so only that one is added.
    confirm.List()->CheckItem(1, true);
    test::Click(&d, wxID_OK);
  });
  test::Click(&dlg, CHistoryDlg::AddId);
  EXPECT_TRUE(answers.Done());
  EXPECT_TRUE(okWasOff);
  ASSERT_EQ(history.GetCount(), 4u);
  // Newest first in the list: the older file was row 1.
  EXPECT_EQ(history.GetAt(3).Path, "/home/scorer/games/261222a.txt");
  // The added record is appended at index 3 and marked as added by hand.
  EXPECT_TRUE(history.GetAt(3).IsAddedByHand());
  EXPECT_EQ(dlg.List()->GetItemCount(), 4);
  EXPECT_EQ(model.Changes(), 1);
  EXPECT_THAT(env.LogLines(), Contains("View History: Add=[/home/scorer/games/261222a.txt]"));
}

// Remove then Cancel keeps 3 records and logs "canceled"; OK with no change logs nothing; Remove
// then OK leaves 2 and logs "committed". Each case builds its own environment and app, so logs and
// history start fresh.
TEST_F(HistoryDlgTest, TheCommandCommitsOnlyOnOkAfterAChange) {
  struct Case {
    bool remove;
    int button;
    size_t countAfter;
    const char* logLine;  // nullptr: no line
  } cases[] = {
      {true, wxID_CANCEL, 3, "View History: Changes canceled"},
      {false, wxID_OK, 3, nullptr},
      {true, wxID_OK, 2, "View History: Changes committed"},
  };
  for (const Case& c : cases) {
    test::TestEnv local;
    CTabulonixApp app(local.Svc);
    FillHistory(app.History());
    DialogAnswerer answers;
    answers.Then([&](wxDialog& d) {
      auto& dlg = static_cast<CHistoryDlg&>(d);
      if (c.remove) {
        Select(dlg, {1});
        test::Click(&d, CHistoryDlg::RemoveId);
      }
      test::Click(&d, c.button);
    });
    // The dialog's edits reach app.History() only in the committed case, as the counts below show.
    RunViewHistory(app, nullptr, &local.Profile);
    EXPECT_TRUE(answers.Done());
    EXPECT_EQ(app.History().GetCount(), c.countAfter) << c.logLine;
    // Each of the two lines must be logged exactly when it is the case's line, and be absent
    // otherwise.
    for (const char* line : {"View History: Changes canceled", "View History: Changes committed"}) {
      if (c.logLine && std::string(line) == c.logLine)
        EXPECT_THAT(local.LogLines(), Contains(line));
      else
        EXPECT_THAT(local.LogLines(), Not(Contains(line)));
    }
  }
}

// A shell with default data must already have the command enabled; running it shows the dialog,
// which the answer reads and cancels.
TEST_F(HistoryDlgTest, TheViewMenuCommandOpensTheDialog) {
  CShell shell;
  ASSERT_TRUE(shell.Commands().IsCommandEnabled(IdViewHistory));
  DialogAnswerer answers;
  std::string title;
  answers.Then([&](wxDialog& d) {
    title = Utf8(d.GetTitle());
    test::Click(&d, wxID_CANCEL);
  });
  shell.Commands().RunCommand(IdViewHistory, false);
  EXPECT_TRUE(answers.Done());
  EXPECT_EQ(title, "History");
}

}  // namespace
