/*
 * Tests for a model of the score-file confirm list: the three-state Check All box and when OK is
 * enabled, that record selection changes only on Ok, the hand-record column and its commands in
 * both modes, and the texts of the other columns. Each test builds records with MakeRecords or by
 * hand and calls Open() before asking the model anything. RunConfirmDialog is driven through the
 * test environment's Ui, whose default answer presses OK, so the OK-enabled rule decides the
 * result.
 */
#include "dialogs/ConfirmModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "records/ScoreFile.h"

namespace tx {
namespace {

CSFPtrArray MakeRecords(std::initializer_list<bool> selected) {
  CSFPtrArray list;
  int n = 0;
  for (bool s : selected) {
    auto r = std::make_unique<CScoreFile>();
    r->Path = "C:\\ACBLSCOR\\GAMEFILE\\14010" + std::to_string(++n) + "A.txt";
    r->SetSelected(s);
    list.push_back(std::move(r));
  }
  return list;
}

// The click rule the cases pin down: only a fully checked list is cleared by Check All; a mixed or
// empty one becomes fully checked, and OK is enabled exactly when some row is checked.
TEST(ConfirmModel, CheckAllFollowsRowsAndClickRule) {
  struct Case {
    std::initializer_list<bool> rows;
    CheckAllState state;
    bool okEnabled;
    bool afterClick;  // every row after a click on Check All
  };
  const Case cases[] = {
      {{true, true, true}, CheckAllState::Checked, true, false},
      {{true, false, true}, CheckAllState::Indeterminate, true, true},
      {{false, false, false}, CheckAllState::Unchecked, false, true},
  };
  for (const auto& c : cases) {
    CSFPtrArray list = MakeRecords(c.rows);
    CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
    // Open must succeed before any state query; each case asserts it so a failed open stops that
    // case.
    ASSERT_TRUE(model.Open());
    EXPECT_EQ(model.GetCheckAllState(), c.state);
    EXPECT_EQ(model.IsOkEnabled(), c.okEnabled);
    model.ClickCheckAll();
    for (size_t i = 0; i < model.RowCount(); ++i) EXPECT_EQ(model.IsChecked(i), c.afterClick);
    EXPECT_EQ(model.IsOkEnabled(), c.afterClick);
  }
}

// The checkboxes live in the model; the records' IsSelected flags are written only by a successful
// Ok.
TEST(ConfirmModel, SelectedChangesOnlyOnOk) {
  CSFPtrArray list = MakeRecords({true, true});
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
  ASSERT_TRUE(model.Open());
  model.SetChecked(0, false);
  EXPECT_EQ(model.GetCheckAllState(), CheckAllState::Indeterminate);
  EXPECT_TRUE(list[0]->IsSelected());  // not before OK
  // Cancel leaves the records alone, yet the model keeps its unchecked row 0, so the Ok that
  // follows still writes it.
  model.Cancel();
  EXPECT_TRUE(list[0]->IsSelected());
  ASSERT_TRUE(model.Ok());
  EXPECT_FALSE(list[0]->IsSelected());
  EXPECT_TRUE(list[1]->IsSelected());

  // With row 0 already unchecked this leaves nothing checked, so OK is disabled and Ok returns
  // false without writing.
  model.SetChecked(1, false);
  EXPECT_FALSE(model.Ok());  // disabled: nothing changes
  EXPECT_TRUE(list[1]->IsSelected());
}

// In AddScoreFiles mode the rows start unchecked although every record is selected, the
// hand-record column shows the stored path unchanged, and every hand-record command refuses even
// with a callback given.
TEST(ConfirmModel, AddScoreFilesModeStartsUncheckedWithHandRecordsOff) {
  CSFPtrArray list = MakeRecords({true, true});
  list[0]->HandRecordPath = "C:\\Hands\\140101A.pbn";
  int calls = 0;
  // Any call would be counted and would also overwrite the path, so both checks below catch a
  // stray call.
  auto select = [&](CScoreFile& r, bool) {
    ++calls;
    r.HandRecordPath = "X.pbn";
    return true;
  };
  CConfirmModel model(list, ConfirmMode::AddScoreFiles, select, true);
  ASSERT_TRUE(model.Open());
  EXPECT_EQ(model.Title(), "Add Score Files");
  EXPECT_EQ(model.GetCheckAllState(), CheckAllState::Unchecked);
  EXPECT_FALSE(model.IsOkEnabled());
  // The path as it is, and no "[click here]".
  EXPECT_EQ(model.CellText(0, 1), "C:\\Hands\\140101A.pbn");
  EXPECT_EQ(model.CellText(1, 1), "");
  model.SelectOnly({0, 1});
  EXPECT_FALSE(model.HandRecordCommandsEnabled());
  EXPECT_FALSE(model.CanShowContextMenu());
  EXPECT_FALSE(model.ClickHandRecords(1));
  EXPECT_FALSE(model.SelectHandRecordsForSelection());
  model.ClearHandRecords();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(list[0]->HandRecordPath, "C:\\Hands\\140101A.pbn");
  // The default answer presses OK, which does nothing while it is disabled.
  test::TestEnv env;
  // With its only row unchecked, OK is disabled, so the default answer cannot end the dialog with
  // OK and the record stays selected.
  CSFPtrArray again = MakeRecords({true});
  CConfirmModel m2(again, ConfirmMode::AddScoreFiles, nullptr, false);
  EXPECT_FALSE(RunConfirmDialog(env.Ui, m2));
  EXPECT_TRUE(again[0]->IsSelected());
}

// Open runs the callback automatically for each record with no hand-record file, here rows 0 and
// 2, which makes two calls; only row 0's name is matched, so row 2 still shows "[click here]",
// while row 1 keeps its own file and the column shows the file name only.
TEST(ConfirmModel, HandRecordFillAndCommands) {
  CSFPtrArray list = MakeRecords({true, true, true});
  list[1]->HandRecordPath = "C:\\Hands\\old.pbn";
  std::vector<std::pair<std::string, bool>> calls;
  bool cancel = false;
  // Automatic calls fill only 140101A.txt; asked calls fail while cancel is set, else set one
  // chosen path.
  auto select = [&](CScoreFile& r, bool automatic) {
    calls.emplace_back(r.GetFileName(), automatic);
    if (automatic) {
      if (r.GetFileName() != "140101A.txt") return false;
      r.HandRecordPath = "C:\\Hands\\140101A.pbn";
      return true;
    }
    if (cancel) return false;
    r.HandRecordPath = "D:\\Deals\\chosen.dup";
    return true;
  };
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, select, true);
  ASSERT_TRUE(model.Open());
  // The automatic fill ran for the records without a file only.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(model.CellText(0, 1), "140101A.pbn");
  EXPECT_EQ(model.CellText(1, 1), "old.pbn");
  EXPECT_EQ(model.CellText(2, 1), "[click here]");
  calls.clear();

  // One question for the whole selection: cancelling it changes no row, neither row 1's existing
  // file nor row 2's empty one.
  model.SelectOnly({0, 1, 2});
  cancel = true;
  EXPECT_FALSE(model.SelectHandRecordsForSelection());
  EXPECT_EQ(calls.size(), 1u);  // one file question for all rows
  EXPECT_EQ(list[1]->HandRecordPath, "C:\\Hands\\old.pbn");
  EXPECT_EQ(list[2]->HandRecordPath, "");

  cancel = false;
  calls.clear();
  // The answer is applied to every selected row, replacing row 1's earlier file too.
  EXPECT_TRUE(model.SelectHandRecordsForSelection());
  EXPECT_EQ(calls.size(), 1u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(model.CellText(i, 1), "chosen.dup");

  // Clearing acts on the selected rows only: row 1 goes back to "[click here]", row 0 keeps its
  // path.
  model.SelectOnly({1});
  model.ClearHandRecords();
  EXPECT_EQ(model.CellText(1, 1), "[click here]");
  EXPECT_EQ(list[0]->HandRecordPath, "D:\\Deals\\chosen.dup");

  // An empty selection disables the hand-record commands.
  model.SelectOnly({});
  EXPECT_FALSE(model.HandRecordCommandsEnabled());
}

// Row 0 sets only a .ACA path, so the test expects its session and date texts to be taken from the
// file name; row 1 shows the event, session and limits as they were set.
TEST(ConfirmModel, ColumnTexts) {
  CSFPtrArray list;
  auto game = std::make_unique<CScoreFile>();
  game->Path = "C:\\ACBLSCOR\\GAMEFILE\\140105.ACA";
  auto text = std::make_unique<CScoreFile>();
  text->Path = "C:\\ACBLSCOR\\GAMEFILE\\club.txt";
  text->Session = "Wednesday Aft";
  text->Section = " AB";
  text->Event = "Club Pairs";
  text->Limits = "nlm";
  list.push_back(std::move(game));
  list.push_back(std::move(text));
  CConfirmModel model(list, ConfirmMode::ConfirmPosting, nullptr, false);
  ASSERT_TRUE(model.Open());
  EXPECT_EQ(model.CellText(0, 0), "140105.ACA");
  EXPECT_EQ(model.CellText(0, 3), "Afternoon");
  EXPECT_EQ(model.CellText(0, 5), "01/05/14");
  EXPECT_EQ(model.CellText(1, 2), "Club Pairs");
  EXPECT_EQ(model.CellText(1, 3), "Wednesday Aft");
  EXPECT_EQ(model.CellText(1, 6), "nlm");
}

// With no records, RunConfirmDialog returns false without showing anything: the Ui hook that would
// answer Ok is never called.
TEST(ConfirmModel, NoRecordsClosesWithCancel) {
  test::TestEnv env;
  CSFPtrArray empty;
  CConfirmModel model(empty, ConfirmMode::ConfirmPosting, nullptr, false);
  int asked = 0;
  env.Ui.OnConfirmPosting = [&](CConfirmModel&) {
    ++asked;
    return ConfirmAnswer::Ok;
  };
  EXPECT_FALSE(RunConfirmDialog(env.Ui, model));
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace tx
