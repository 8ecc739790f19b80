// The dialogs that need more than one answer, on the terminal: Confirm Posting, Identify Score
// File and the wireless database question. Without a terminal they give the dialogs' own
// non-interactive answers.
#include <fmt/format.h>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "apps/cli/TermTable.h"
#include "apps/cli/TermUi.h"
#include "dialogs/ConfirmModel.h"
#include "dialogs/IdentifyModel.h"
#include "platform/LocalTime.h"
#include "records/ScoreFile.h"
#include "scorefile/IdentifyValues.h"
#include "scorefile/WirelessDialog.h"

namespace tx::term {

namespace {

// Confirm Posting's columns by number, as CConfirmModel::Columns() lists them.
constexpr int kFilenameColumn = 0, kSessionColumn = 3, kSectionColumn = 4, kDateColumn = 5, kLimitsColumn = 6;

// Prints the title and a numbered table to stderr; the first column numbers rows from 1, which is
// what the toggle, 'hand' and 'clear' answers type, and the second shows the check box.
void PrintConfirmRows(const CConfirmModel& model, bool wide) {
  std::fprintf(stderr, "%s\n", model.Title().c_str());
  // To fit 80 columns the session and limits (which repeat the event) come only with --wide.
  std::vector<int> shown;
  // Without --wide every column but 3 and 6 is kept, in the model's order.
  for (int col = 0; col < CConfirmModel::ColumnCount; ++col)
    if (wide || (col != kSessionColumn && col != kLimitsColumn)) shown.push_back(col);
  std::vector<TableColumn> layout{{"#", true, true}, {"", false, true}};
  for (int col : shown) {
    const ConfirmColumn& c = CConfirmModel::Columns()[size_t(col)];
    TableColumn column{c.Heading, c.Align == ColumnAlign::Right};
    // Only the texts give up width; a hand record path keeps its file name.
    column.Fixed = col == kFilenameColumn || col == kSectionColumn || col == kDateColumn;
    column.CutStart = col == CConfirmModel::HandRecordsColumn;
    layout.push_back(column);
  }
  CTermTable table(layout);
  for (size_t row = 0; row < model.RowCount(); ++row) {
    std::vector<std::string> cells{std::to_string(row + 1), model.IsChecked(row) ? "[x]" : "[ ]"};
    for (int col : shown) {
      std::string text = model.CellText(row, col);
      // The desktop's cell invites a click; here the hand record is chosen with 'hand ROW'.
      if (text == CConfirmModel::ClickHere) text = "-";
      cells.push_back(text);
    }
    table.AddRow(std::move(cells));
  }
  // Under --wide the width passed is 0; otherwise the table is laid out for the terminal's width.
  for (const std::string& line : table.Lines(wide ? 0 : TerminalTableWidth()))
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Row numbers as typed ("1 3 4"), 0-based; false for anything else.
bool ParseRows(std::istringstream& in, size_t count, std::vector<size_t>& rows) {
  // Each word must be a whole decimal number from 1 to count: with count 4, '2 5' fails on 5, and
  // '-1' wraps to a huge unsigned value and fails the range check. A row may repeat; no words at
  // all gives false.
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    unsigned long n = std::strtoul(word.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > count) return false;
    rows.push_back(size_t(n - 1));
  }
  return !rows.empty();
}

}  // namespace

// The lock is held through every prompt. An override answers first; without a terminal the table
// is still printed before OK is taken with the model's current checks.
ConfirmAnswer CTermUi::ConfirmPosting(CConfirmModel& model) {
  std::lock_guard lock(mutex_);
  if (confirmOverride_) return confirmOverride_(model);
  if (!interactive_) {
    PrintConfirmRows(model, options_.Wide);
    std::fprintf(stderr, "(answered OK with the files as checked)\n");
    return ConfirmAnswer::Ok;
  }
  // Outside Confirm Posting mode, 'hand' and 'clear' fall to the row parsing below and are refused
  // as unknown answers.
  const bool handRecords = model.Mode() == ConfirmMode::ConfirmPosting;
  for (;;) {
    PrintConfirmRows(model, options_.Wide);
    std::fprintf(stderr, "Type row numbers to check or uncheck them, 'all', 'none'%s, then 'ok' or 'cancel'.\n",
                 handRecords ? ", 'hand ROW...' to choose hand records, 'clear ROW...' to clear them" : "");
    std::string line;
    if (!Prompt(model.IsOkEnabled() ? "[ok]> " : "> ", line)) {
      // Files are posted only when someone said so.
      std::fprintf(stderr, "(answered Cancel)\n");
      return ConfirmAnswer::Cancel;
    }
    std::istringstream in(line);
    std::string word;
    in >> word;
    // A blank line counts as ok; while OK is disabled the loop reprints the table and asks again.
    if (word.empty() || word == "ok") {
      if (model.IsOkEnabled()) return ConfirmAnswer::Ok;
      std::fprintf(stderr, "Check at least one file first, or cancel.\n");
    } else if (word == "cancel" || word == "q") {
      return ConfirmAnswer::Cancel;
    } else if (word == "all" || word == "none") {
      model.CheckAll(word == "all");
    } else if (handRecords && (word == "hand" || word == "clear")) {
      std::vector<size_t> rows;
      if (!ParseRows(in, model.RowCount(), rows)) {
        std::fprintf(stderr, "Name the rows by their numbers.\n");
        continue;
      }
      model.SelectOnly(rows);
      if (word == "clear")
        model.ClearHandRecords();
      else
        model.SelectHandRecordsForSelection();
    } else {
      // The first word was already read, so the whole line is parsed again: '1 3' toggles rows 1
      // and 3, and a row typed twice toggles back.
      std::istringstream again(line);
      std::vector<size_t> rows;
      if (!ParseRows(again, model.RowCount(), rows)) {
        std::fprintf(stderr, "Unknown answer '%s'.\n", line.c_str());
        continue;
      }
      for (size_t row : rows) model.SetChecked(row, !model.IsChecked(row));
    }
  }
}

// Each pass asks all five values, applies the date and session time, then asks what to do; View
// and Edit loop back with the values as now edited, and OK returns only once Validate finds no
// failure.
IdentifyAnswer CTermUi::IdentifyScoreFile(CIdentifyValues& values) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "Identify Score File: %s\n", values.FileName.c_str());
  if (!interactive_) {
    std::fprintf(stderr, "(answered Skip)\n");
    return IdentifyAnswer::Skip;
  }
  // The dialog's own words name its buttons; here each value is asked in turn.
  std::fprintf(stderr,
               "Tabulonix could not determine some or all of the parameters below.\n"
               "Type each missing one; Enter keeps the value shown in [ ], '-' clears it.\n");
  CIdentifyModel model(values);
  for (;;) {
    std::string answer;
    auto ask = [&](const std::string& label, std::string& field) {
      if (!Prompt(label + " [" + field + "]: ", answer)) return false;
      if (!answer.empty()) field = answer == "-" ? std::string() : answer;
      return true;
    };
    std::string date = FormatLocalTime(values.SessionDate, "%Y-%m-%d");
    std::string session = values.SessionIndex >= 0 && values.SessionIndex < 4
                              ? CIdentifyModel::SessionTimeItems[values.SessionIndex]
                              : "";
    if (!ask("Event", values.Event) || !ask("Session date (YYYY-MM-DD)", date) ||
        !ask("Session time (Morning, Afternoon, Evening, Late)", session) ||
        !ask("Limit (n: no limit, nlm: non-life-master)", values.Limit) || !ask("Section", values.Section)) {
      // The input ended: the answer without a terminal.
      std::fprintf(stderr, "(answered Skip)\n");
      return IdentifyAnswer::Skip;
    }
    int y = 0, m = 0, d = 0;
    int64_t t = 0;
    // A date is kept only if it has three numbers and MakeLocalTime accepts it as local midnight;
    // otherwise the earlier date stays.
    if (std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d) == 3 && MakeLocalTime(y, m, d, 0, 0, 0, t))
      values.SessionDate = t;
    else
      std::fprintf(stderr, "'%s' is not a date; the date stays %s.\n", date.c_str(),
                   FormatLocalTime(values.SessionDate, "%Y-%m-%d").c_str());
    // An item is chosen when it begins with the typed text, compared case-sensitively, so typing
    // its first letters is enough; if several begin with it the last wins, and nothing typed
    // leaves -1.
    values.SessionIndex = -1;
    for (int i = 0; i < 4; ++i)
      if (!session.empty() && std::string(CIdentifyModel::SessionTimeItems[i]).rfind(session, 0) == 0)
        values.SessionIndex = i;
    int choice = Choose("[OK]/Skip/Cancel/View file/Edit again?",
                        {{"ok", 1}, {"skip", 2}, {"cancel", 3}, {"view", 4}, {"edit", 5}}, 1);
    // interactive_ is read again after Choose; when it has become false the answer is Skip, as
    // without a terminal.
    if (!interactive_) {
      std::fprintf(stderr, "(answered Skip)\n");
      return IdentifyAnswer::Skip;
    }
    if (choice == 2) return IdentifyAnswer::Skip;
    if (choice == 3) return IdentifyAnswer::Cancel;
    if (choice == 4) {
      std::optional<std::string> text = model.ContentsText();
      std::fprintf(stderr, "%s\n", text ? ForTerminal(*text).c_str() : "(the file's contents are not loaded)");
      continue;
    }
    if (choice == 5) continue;
    // A failure keeps the dialog open with the values as typed for the next pass.
    if (std::optional<CIdentifyModel::Failure> failure = model.Validate()) {
      std::fprintf(stderr, "error: %s\n", ForTerminal(failure->Message).c_str());
      continue;
    }
    return IdentifyAnswer::Ok;
  }
}

// Without a terminal the data is omitted; with one, Try again asks for a database path, Enter
// keeping the current one, passes it to the model's TryAgain and returns TryAgain.
WirelessAnswer CTermUi::WirelessDatabase(CWirelessDialogModel& model) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s%s\n%s\n", model.IsWarning() ? "warning: " : "error: ", ForTerminal(model.Message).c_str(),
               model.Path.c_str());
  if (!interactive_) {
    std::fprintf(stderr, "(answered Omit Data)\n");
    return WirelessAnswer::OmitData;
  }
  for (;;) {
    int choice = Choose("Try again with another file (t)/[Omit data]/Do not show this message again (d)?",
                        {{"try", 1}, {"omit", 2}, {"do", 3}}, 2);
    if (choice == 2) return WirelessAnswer::OmitData;
    if (choice == 3) {
      model.ClickDoNotShow();
      std::fprintf(stderr, "This message will not be shown again.\n");
      return WirelessAnswer::OmitData;
    }
    std::string path;
    // Ended input omits the data rather than retrying.
    if (!Prompt("Database file [" + model.Path + "]: ", path)) return WirelessAnswer::OmitData;
    model.TryAgain(path.empty() ? model.Path : path);
    return WirelessAnswer::TryAgain;
  }
}

}  // namespace tx::term
