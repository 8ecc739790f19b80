/*
 * Tests for the history view model over a CColScoreFile: column texts, header-click sorting,
 * removing rows, adding newly found files through a discovery function and the confirm dialog, and
 * the ViewHistory and EraseHistory flows that commit, save and log. Record builds records whose
 * digest follows their size, FakeDirectory plays the discovery step, and CheckAllAndOk confirms
 * every found file. TestEnv supplies the services, a Ui with queued answers and the log lines the
 * tests read back.
 */
#include "dialogs/HistoryModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "dialogs/ConfirmModel.h"
#include "platform/Errors.h"
#include "records/ScoreFile.h"
#include "records/UploadHistory.h"

namespace tx {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Posted 0 is the never-posted case; Modified is set 100 earlier. The digest's first two bytes are
// the size's low 16 bits, so sizes 1000 and 2000 give different digests and a history lookup tells
// the records apart.
CScoreFile Record(const std::string& name, uint64_t size, int64_t posted) {
  CScoreFile r;
  r.Path = "C:\\ACBLSCOR\\GAMEFILE\\" + name;
  r.Size = size;
  r.Posted = posted;
  r.Modified = posted - 100;
  r.Hash.Bytes()[0] = uint8_t(size);
  r.Hash.Bytes()[1] = uint8_t(size >> 8);
  return r;
}

// The texts of one column in the model's current row order.
std::vector<std::string> Column(const CHistoryModel& model, int column) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < model.RowCount(); ++i) texts.push_back(model.CellText(i, column));
  return texts;
}

TEST(HistoryModel, TextsOfSizeAndFlags) {
  // Thousands are grouped with commas; numbers under 1,000, zero included, are shown plain.
  EXPECT_EQ(FormatByteCount(1234567), "1,234,567 bytes");
  EXPECT_EQ(FormatByteCount(999), "999 bytes");
  EXPECT_EQ(FormatByteCount(12345), "12,345 bytes");
  EXPECT_EQ(FormatByteCount(0), "0 bytes");
  CScoreFile r;
  r.SetAddedByHand(true);
  r.SetPdfUploaded(true);
  EXPECT_EQ(HistoryFlagsText(r), "AF");
  r.Flags |= CScoreFile::GameFile;
  r.SetHandRecordUploaded(true);
  // The flag letters come out in alphabetical order whatever order the flags were set in.
  EXPECT_EQ(HistoryFlagsText(r), "ABFN");
  // Never posted: empty Posted and Destination texts.
  CScoreFile byHand = Record("a.txt", 5, 0);
  EXPECT_EQ(CHistoryModel::ColumnText(byHand, 7), "");
  EXPECT_EQ(CHistoryModel::ColumnText(byHand, 5), "");
  EXPECT_EQ(CHistoryModel::ColumnText(byHand, 6), "0");
  // The page name is kept with a backslash between folders and shown as a web path.
  CScoreFile posted = Record("b.txt", 5, 1000);
  posted.WebPageName = "2014\\01\\20140105anlma.htm";
  EXPECT_EQ(CHistoryModel::ColumnText(posted, 5), "2014/01/20140105anlma.htm");
}

// Three records: b posted 1000 and 300 bytes, a posted 3000 and 100 bytes, c posted 2000 and 200
// bytes.
TEST(HistoryModel, SortRule) {
  CColScoreFile history;
  history.Add(Record("b.txt", 300, 1000));
  history.Add(Record("a.txt", 100, 3000));
  history.Add(Record("c.txt", 200, 2000));
  CHistoryModel model(history);
  // Opened latest posting first.
  EXPECT_EQ(model.SortColumn(), 7);
  // Up marks the largest-first order: a.txt, posted last, is on top.
  EXPECT_EQ(model.MarkOf(7), SortMark::Up);
  EXPECT_THAT(Column(model, 0)[0], ::testing::EndsWith("a.txt"));

  // A first click on another column sorts it largest first with Up and clears the old column's
  // mark; a second click on it reverses the order and shows Down.
  model.ClickHeader(3);
  EXPECT_THAT(Column(model, 3), ElementsAre("300 bytes", "200 bytes", "100 bytes"));
  EXPECT_EQ(model.MarkOf(3), SortMark::Up);
  EXPECT_EQ(model.MarkOf(7), SortMark::None);
  model.ClickHeader(3);
  EXPECT_THAT(Column(model, 3), ElementsAre("100 bytes", "200 bytes", "300 bytes"));
  EXPECT_EQ(model.MarkOf(3), SortMark::Down);
  // Back on column 7 it is largest first again: a, c, b, which reads 100, 200, 300 in column 3.
  model.ClickHeader(7);
  EXPECT_TRUE(model.Descending());
  EXPECT_THAT(Column(model, 3), ElementsAre("100 bytes", "200 bytes", "300 bytes"));
  // Column 0 also starts largest first: c.txt, b.txt, a.txt gives 200, 300, 100.
  model.ClickHeader(0);  // text order
  EXPECT_THAT(Column(model, 3), ElementsAre("200 bytes", "300 bytes", "100 bytes"));
  // Only known columns can be clicked; 13 throws.
  EXPECT_THROW(model.ClickHeader(13), CInvalidArgException);
}

// Nine records f0..f8 posted 1000..1008, so latest first puts position 8 in row 0 and position p
// in row 8 - p.
TEST(HistoryModel, RemoveHighestPositionFirst) {
  CColScoreFile history;
  for (int i = 0; i < 9; ++i) history.Add(Record("f" + std::to_string(i) + ".txt", 100 + i, 1000 + i));
  CHistoryModel model(history);
  // Latest first: row r shows position 8 - r.
  std::vector<size_t> rows;
  for (size_t position : {2u, 7u, 4u})
    for (size_t row = 0; row < model.RowCount(); ++row)
      if (model.PositionOf(row) == position) rows.push_back(row);
  // The rows are gathered in the order of positions 2, 7 and 4, yet removal goes highest position
  // first, 7, 4, 2, so each later removal still finds its position in place.
  ASSERT_TRUE(model.Remove(rows));
  EXPECT_THAT(model.LastRemoved(), ElementsAre(7u, 4u, 2u));
  // One Remove call counts one change however many rows it takes.
  EXPECT_EQ(model.Changes(), 1);
  ASSERT_EQ(history.GetCount(), 6u);
  std::vector<std::string> left;
  for (size_t i = 0; i < history.GetCount(); ++i) left.push_back(history.GetAt(i).GetFileName());
  EXPECT_THAT(left, ElementsAre("f0.txt", "f1.txt", "f3.txt", "f5.txt", "f6.txt", "f8.txt"));
  EXPECT_EQ(model.RowCount(), 6u);
  // An empty list is refused and counts no change; a list with a row out of range throws and
  // removes nothing, not even its valid row 0.
  EXPECT_FALSE(model.Remove({}));
  EXPECT_EQ(model.Changes(), 1);
  EXPECT_THROW(model.Remove({0, 99}), CInvalidArgException);
  EXPECT_EQ(history.GetCount(), 6u);
}

// Discovery stand-in: every file of a fixed folder whose digest the history lacks.
struct FakeDirectory {
  std::vector<CScoreFile> files;
  std::vector<CColScoreFile*> seen;
  // Records which history it was handed and adds every file that history has no match for, always
  // reporting success.
  FindNewScoreFilesFn Find() {
    return [this](CSFPtrArray& list, PostMode mode, CColScoreFile& history) {
      EXPECT_EQ(mode, PostMode::PostNew);
      seen.push_back(&history);
      for (const auto& f : files)
        if (!history.Lookup(f)) list.push_back(std::make_unique<CScoreFile>(f));
      return OperationResult::ResultSucceeded;
    };
  }
};

// Builds an AddScoreFiles model over the found files and sets the Ui hook to click Check All and
// then OK, so every found file is confirmed; env is captured by reference and must outlive the
// returned function.
ConfirmAddFn CheckAllAndOk(test::TestEnv& env) {
  return [&env](CSFPtrArray& list) {
    CConfirmModel model(list, ConfirmMode::AddScoreFiles, nullptr, false);
    env.Ui.OnConfirmPosting = [](CConfirmModel& m) {
      m.ClickCheckAll();
      return ConfirmAnswer::Ok;
    };
    return RunConfirmDialog(env.Ui, model);
  };
}

TEST(HistoryModel, AddFindsAgainWhatWasRemovedFromTheWorkingCopy) {
  test::TestEnv env;
  FakeDirectory dir;
  dir.files = {Record("140105A.txt", 1000, 0), Record("140106A.txt", 2000, 0)};
  CColScoreFile history;
  history.Add(dir.files[0]);
  history.Add(dir.files[1]);
  CHistoryModel model(history);

  // Both files are already in the history, so nothing is found: an error box, and no change
  // counted.
  EXPECT_EQ(model.Add(env.Svc, dir.Find(), CheckAllAndOk(env)), CHistoryModel::AddResult::NoNewFiles);
  EXPECT_EQ(env.Ui.LastBox().Text, "There are no new score files");
  EXPECT_EQ(env.Ui.LastBox().Icon, MbIcon::Error);
  EXPECT_EQ(model.Changes(), 0);

  // Both records have Posted 0, so their row order is not fixed by the sort; this picks whichever
  // row holds position 0, 140105A.txt.
  size_t row = model.PositionOf(0) == 0 ? 0 : 1;
  ASSERT_TRUE(model.Remove({row}));
  // Discovery is handed the model's own history, so a file removed there is found again and added
  // back.
  ASSERT_EQ(model.Add(env.Svc, dir.Find(), CheckAllAndOk(env)), CHistoryModel::AddResult::Added);
  EXPECT_EQ(dir.seen.back(), &history);
  // Two changes: the Remove and the Add; the re-added file goes to the end, at position 1, marked
  // as added by hand.
  EXPECT_EQ(model.Changes(), 2);
  ASSERT_EQ(history.GetCount(), 2u);
  const CScoreFile& added = history.GetAt(1);
  EXPECT_EQ(added.GetFileName(), "140105A.txt");
  EXPECT_TRUE(added.IsAddedByHand());
  EXPECT_THAT(env.LogLines(), Contains("View History: Add=[C:\\ACBLSCOR\\GAMEFILE\\140105A.txt]"));
}

// With every row unchecked the default answer cannot press OK, so the Add is Canceled; a failing
// discovery gives Failed. Neither shows a box or touches the history.
TEST(HistoryModel, AddCanceledOrNothingCheckedChangesNothing) {
  test::TestEnv env;
  FakeDirectory dir;
  dir.files = {Record("140105A.txt", 1000, 0)};
  CColScoreFile history;
  CHistoryModel model(history);
  // The default answer presses OK, which is disabled with every row unchecked.
  auto asIs = [&env](CSFPtrArray& list) {
    CConfirmModel m(list, ConfirmMode::AddScoreFiles, nullptr, false);
    return RunConfirmDialog(env.Ui, m);
  };
  EXPECT_EQ(model.Add(env.Svc, dir.Find(), asIs), CHistoryModel::AddResult::Canceled);
  auto failing = [](CSFPtrArray&, PostMode, CColScoreFile&) { return OperationResult::ResultFailed; };
  EXPECT_EQ(model.Add(env.Svc, failing, asIs), CHistoryModel::AddResult::Failed);
  EXPECT_EQ(history.GetCount(), 0u);
  EXPECT_EQ(model.Changes(), 0);
  EXPECT_EQ(env.Ui.BoxCount(), 0u);
}

// The editor removes rows 0 and 1 and then answers with the given flag.
TEST(HistoryModel, ViewHistoryCommitsOnlyOnOkWithChanges) {
  test::TestEnv env;
  CColScoreFile history;
  for (int i = 0; i < 3; ++i) history.Add(Record("f" + std::to_string(i) + ".txt", 10 + i, 100 + i));
  int saves = 0;
  auto save = [&] {
    ++saves;
    return true;
  };
  auto editThen = [](bool ok) {
    return [ok](CHistoryModel& m) {
      m.Remove({0, 1});
      return ok;
    };
  };

  // Canceling leaves the history at three records although the editor removed two rows, and
  // nothing is saved.
  EXPECT_EQ(ViewHistory(env.Svc, history, editThen(false), save), ViewHistoryResult::Canceled);
  EXPECT_EQ(history.GetCount(), 3u);
  EXPECT_EQ(saves, 0);
  EXPECT_THAT(env.LogLines(), Contains("View History: Changes canceled"));

  // OK with no edits is Unchanged: no save and no commit line in the log.
  EXPECT_EQ(ViewHistory(
                env.Svc, history, [](CHistoryModel&) { return true; }, save),
            ViewHistoryResult::Unchanged);
  EXPECT_EQ(saves, 0);
  EXPECT_THAT(env.LogLines(), Not(Contains("View History: Changes committed")));

  // Rows 0 and 1 are f2 and f1 in latest-first order, so f0 is left; the commit saves once.
  EXPECT_EQ(ViewHistory(env.Svc, history, editThen(true), save), ViewHistoryResult::Committed);
  EXPECT_EQ(history.GetCount(), 1u);
  EXPECT_EQ(history.GetAt(0).GetFileName(), "f0.txt");
  EXPECT_EQ(saves, 1);
  EXPECT_THAT(env.LogLines(), Contains("View History: Changes committed"));
}

TEST(HistoryModel, EraseHistoryAsksFirst) {
  test::TestEnv env;
  CColScoreFile history;
  history.Add(Record("a.txt", 1, 1));
  int saves = 0;
  auto save = [&] {
    ++saves;
    return true;
  };
  // The question is a warning with OK and Cancel and Cancel as its default; answering Cancel keeps
  // the history.
  env.Ui.QueueAnswer(MbAnswer::Cancel);
  EXPECT_FALSE(EraseHistory(env.Svc, history, save));
  EXPECT_EQ(history.GetCount(), 1u);
  EXPECT_EQ(env.Ui.LastBox().Text, EraseHistoryQuestion);
  EXPECT_EQ(env.Ui.LastBox().Buttons, MbButtons::OkCancel);
  EXPECT_EQ(env.Ui.LastBox().Icon, MbIcon::Warning);
  EXPECT_EQ(env.Ui.LastBox().DefaultButton, 1);  // Cancel

  env.Ui.QueueAnswer(MbAnswer::Ok);
  EXPECT_TRUE(EraseHistory(env.Svc, history, save));
  EXPECT_EQ(history.GetCount(), 0u);
  EXPECT_EQ(saves, 1);
  EXPECT_THAT(env.LogLines(), Contains("History erased"));

  // A failed save is told to the caller, not reported as a plain success.
  history.Add(Record("b.txt", 2, 2));
  bool saved = true;
  env.Ui.QueueAnswer(MbAnswer::Ok);
  // Erasing still returns true when the save fails; the outcome of the save comes back through the
  // last argument.
  EXPECT_TRUE(EraseHistory(
      env.Svc, history, [] { return false; }, &saved));
  EXPECT_FALSE(saved);
}

}  // namespace
}  // namespace tx
