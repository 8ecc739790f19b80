// The upload history commands: list, add by hand, remove, erase.
#include <fmt/format.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "apps/cli/TermCommands.h"
#include "apps/cli/TermTable.h"
#include "dialogs/ConfirmModel.h"
#include "dialogs/HistoryModel.h"
#include "platform/AsciiText.h"
#include "platform/LocalTime.h"
#include "platform/Profile.h"
#include "platform/Utf8Path.h"
#include "records/ScoreFile.h"
#include "records/UploadHistory.h"

namespace tx::term {

namespace {

// A column by its heading (any case, blanks optional) or its number from 1.
int FindColumn(const std::string& name) {
  // A name that is wholly a number is taken only as a column number: '3' gives 2 and '0' gives -1
  // with no heading match. Otherwise headings are compared lower-cased with spaces dropped, so
  // 'Hand Records' and 'handrecords' are equal.
  auto squash = [](std::string s) {
    s = AsciiLower(s);
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
  };
  char* end = nullptr;
  const long n = std::strtol(name.c_str(), &end, 10);
  if (!name.empty() && *end == '\0') return n >= 1 && n <= CHistoryModel::ColumnCount ? int(n - 1) : -1;
  for (int c = 0; c < CHistoryModel::ColumnCount; ++c)
    if (squash(CHistoryModel::Columns()[size_t(c)].Heading) == squash(name)) return c;
  return -1;
}

// The history's columns by number, as CHistoryModel::Columns() lists them.
constexpr int kPath = 0, kHandRecords = 2, kDestination = 5, kEvent = 8, kSession = 9, kSection = 10, kDate = 11,
              kLimits = 12;

// Texts that may be cut on 80 columns; the others (numbers, dates, flags) keep their width.
bool IsTextColumn(int column) {
  return column == kPath || column == kHandRecords || column == kDestination || column == kEvent ||
         column == kSession || column == kLimits;
}

std::string CsvField(const std::string& text) {
  // A field holding a comma, quote, CR or LF is quoted with inner quotes doubled, so a"b,c becomes
  // "a""b,c"; any other field passes unchanged.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void PrintHistory(const CHistoryModel& model, bool csv, bool wide) {
  const auto& columns = CHistoryModel::Columns();
  // CSV goes to stdout with a Row column first, every column uncut and CRLF line ends, whatever
  // --wide says.
  if (csv) {
    std::string line = "Row";
    for (const HistoryColumn& c : columns) line += "," + CsvField(c.Heading);
    std::printf("%s\r\n", line.c_str());
    for (size_t row = 0; row < model.RowCount(); ++row) {
      line = std::to_string(row + 1);
      for (int c = 0; c < CHistoryModel::ColumnCount; ++c) line += "," + CsvField(model.CellText(row, c));
      std::printf("%s\r\n", line.c_str());
    }
    return;
  }
  // On 80 columns what a scorer looks for; --wide gives every column, uncut.
  std::vector<int> shown;
  if (wide) {
    for (int c = 0; c < CHistoryModel::ColumnCount; ++c) shown.push_back(c);
  } else {
    // The session mostly repeats the event and date; it comes with --wide or --sort Session.
    shown = {kEvent, kSection, kDate, CHistoryModel::PostedColumn, kDestination};
    // Sorted by a column not shown: show it too, or the order would make no sense.
    if (std::find(shown.begin(), shown.end(), model.SortColumn()) == shown.end()) shown.push_back(model.SortColumn());
  }
  std::vector<TableColumn> layout{{"Row", true, true}};
  for (int c : shown) {
    TableColumn column{columns[size_t(c)].Heading, columns[size_t(c)].Align == HistoryAlign::Right};
    const SortMark mark = model.MarkOf(c);
    // The sort column's heading gets ' ^' or ' v' from MarkOf, so the listing shows the order
    // 'history remove' will number rows by.
    if (mark != SortMark::None) column.Heading += mark == SortMark::Up ? " ^" : " v";
    column.Fixed = !IsTextColumn(c);
    column.CutStart = c == kPath || c == kHandRecords || c == kDestination;
    layout.push_back(column);
  }
  CTermTable table(layout);
  for (size_t row = 0; row < model.RowCount(); ++row) {
    std::vector<std::string> cells{std::to_string(row + 1)};
    for (int c : shown) {
      // The full posting time is 24 characters; the minute is enough on 80 columns.
      const int64_t posted = model.RecordAt(row).Posted;
      // Without --wide the posted time is formatted again from the record; a zero time shows
      // blank.
      if (!wide && c == CHistoryModel::PostedColumn)
        cells.push_back(posted == 0 ? std::string() : FormatLocalTime(posted, "%Y-%m-%d %H:%M"));
      else
        cells.push_back(model.CellText(row, c));
    }
    table.AddRow(std::move(cells));
  }
  for (const std::string& line : table.Lines(wide ? 0 : TerminalTableWidth())) std::printf("%s\n", line.c_str());
  std::printf("%zu record%s%s\n", model.RowCount(), model.RowCount() == 1 ? "" : "s",
              wide || model.RowCount() == 0 ? "" : " (--wide shows every column, uncut)");
}

// A history edit whose save failed: the file on disk still holds the history as it was.
void ReportHistoryNotSaved() {
  std::fprintf(stderr, "error: the upload history could not be saved; the stored history is unchanged\n");
}

// The order of the rows: the sort column and direction a listing used. Kept in the profile, so
// that 'history remove' numbers rows as the last 'history' listed them.
struct RowOrder {
  // The default, newest posting first, is what a plain 'history' lists with.
  int Column = CHistoryModel::PostedColumn;
  bool Descending = true;
};
constexpr const char* OrderSection = "TerminalHistory";

RowOrder SavedOrder(const CProfile& profile) {
  RowOrder order;
  // A stored column out of range keeps the default; a missing Descending reads as 1.
  const uint32_t column = profile.GetInt(OrderSection, "SortColumn", uint32_t(order.Column));
  if (column < uint32_t(CHistoryModel::ColumnCount)) order.Column = int(column);
  order.Descending = profile.GetInt(OrderSection, "Descending", 1) != 0;
  return order;
}

void SaveOrder(CProfile& profile, const CHistoryModel& model) {
  // Only a convenience for 'history remove': a failed write costs nothing else.
  profile.WriteInt(OrderSection, "SortColumn", uint32_t(model.SortColumn()));
  profile.WriteInt(OrderSection, "Descending", model.Descending() ? 1 : 0);
}

void ApplyOrder(CHistoryModel& model, const RowOrder& order) {
  // Clicking another header selects it in whatever direction the model starts it; the second click
  // on the now current column turns the direction when that start differs from the wanted one.
  if (model.SortColumn() != order.Column) model.ClickHeader(order.Column);
  if (model.Descending() != order.Descending) model.ClickHeader(order.Column);
}

// --sort COLUMN (repeatable: each further one is a header click) and --reverse. Returns false
// after a usage error; order is set only when an option was given.
bool TakeOrderOptions(Args& args, std::optional<RowOrder>& order, int& usage) {
  std::vector<int> clicks;
  bool reverse = false;
  Args rest;
  // Order options are taken out of args and the other words kept, in order, for the caller;
  // '--sort Event' and '--sort=Event' are the same.
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name;
    if (args[i] == "--sort") {
      if (i + 1 >= args.size()) {
        usage = UsageError("--sort needs a COLUMN");
        return false;
      }
      name = args[++i];
    } else if (args[i].rfind("--sort=", 0) == 0) {
      name = args[i].substr(7);
    } else if (args[i] == "--reverse") {
      reverse = true;
      continue;
    } else {
      rest.push_back(args[i]);
      continue;
    }
    const int column = FindColumn(name);
    if (column < 0) {
      usage = UsageError("unknown history column '" + name + "'");
      return false;
    }
    clicks.push_back(column);
  }
  args = rest;
  if (clicks.empty() && !reverse) return true;
  // The clicks are played on a model over an empty score file, so the column and direction come
  // out as the model gives them without loading the history; '--sort Event --sort Event' selects
  // Event then clicks it again, and '--reverse' alone flips the model's starting column.
  CColScoreFile none;
  CHistoryModel model(none);
  for (size_t i = 0; i < clicks.size(); ++i)
    // The first names the column, largest or latest first; the others are header clicks.
    if (i > 0 || clicks[i] != model.SortColumn()) model.ClickHeader(clicks[i]);
  if (reverse) model.ClickHeader(model.SortColumn());
  order = RowOrder{model.SortColumn(), model.Descending()};
  return true;
}

// The listing works on a copy of the history, sorted by the options or else by the default order
// rather than the stored one, and then stores that order so a later 'history remove' numbers rows
// the same way.
int ListHistory(const SessionOptions& options, Args args) {
  std::optional<RowOrder> order;
  int usage = ExitUsage;
  if (!TakeOrderOptions(args, order, usage)) return usage;
  bool csv = false;
  const bool wide = options.Term.Wide;
  for (const std::string& a : args) {
    if (a == "--csv")
      csv = true;
    else
      return UsageError("history does not take '" + a + "'");
  }
  CTermSession session(options);
  if (!session.Start(false)) return ExitFailed;
  CColScoreFile copy(session.App().History());
  CHistoryModel model(copy);
  ApplyOrder(model, order.value_or(RowOrder{}));
  PrintHistory(model, csv, wide);
  SaveOrder(session.Svc().Profile, model);
  return ExitOk;
}

// weakly_canonical lets './a.csv' and the same file named by its full path compare equal even when
// the file does not exist; if either path cannot be resolved the texts are compared as given.
bool SamePath(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto ca = std::filesystem::weakly_canonical(PathFromUtf8(a), ec1),
             cb = std::filesystem::weakly_canonical(PathFromUtf8(b), ec2);
  return !ec1 && !ec2 ? ca == cb : a == b;
}

int AddToHistory(const SessionOptions& options, const Args& args) {
  bool all = false;
  Args files;
  for (const std::string& a : args) {
    if (a == "--all")
      all = true;
    else if (a.rfind("--", 0) == 0)
      return UsageError("history add does not take '" + a + "'");
    else
      files.push_back(a);
  }
  CTermSession session(options);
  if (!session.Start(false)) return ExitFailed;
  CTabulonixApp& app = session.App();
  CHistoryModel::AddResult added = CHistoryModel::AddResult::Failed;
  // Starts with every named file; each Confirm row matching one removes that entry, so what is
  // left was never offered. A file named twice leaves one entry behind and fails the command.
  std::vector<std::string> missing = files;
  // Named files and --all answer the Add Score Files list; otherwise it is asked.
  const bool decided = all || !files.empty();
  // Every row is set, so rows not named are unchecked unless --all is given.
  std::function<ConfirmAnswer(CConfirmModel&)> decide = [&](CConfirmModel& confirm) {
    for (size_t row = 0; row < confirm.RowCount(); ++row) {
      const std::string& path = confirm.Record(row).Path;
      auto it = std::find_if(missing.begin(), missing.end(), [&](const std::string& f) { return SamePath(f, path); });
      const bool named = it != missing.end();
      if (named) missing.erase(it);
      confirm.SetChecked(row, all || named);
    }
    return ConfirmAnswer::Ok;
  };
  // With nothing decided the override is cleared and the terminal's Confirm Posting dialog asks.
  session.Ui().SetConfirmOverride(decided ? decide : nullptr);
  std::vector<std::string> addedPaths;
  auto result = app.ViewHistory([&](CHistoryModel& model) {
    // Records added by AddToHistory are read as those past the old count, and their paths are
    // printed only when ViewHistory reports the edit committed.
    const size_t before = model.WorkingCopy().GetCount();
    added = app.AddToHistory(model);
    for (size_t i = before; i < model.WorkingCopy().GetCount(); ++i)
      addedPaths.push_back(model.WorkingCopy().GetAt(i).Path);
    return added == CHistoryModel::AddResult::Added;
  });
  if (result == ViewHistoryResult::Committed)
    for (const std::string& path : addedPaths) std::printf("Added: %s\n", path.c_str());
  if (result == ViewHistoryResult::SaveFailed) ReportHistoryNotSaved();
  for (const std::string& f : missing)
    std::fprintf(stderr, "error: %s is not a new score file of the score file directory\n", f.c_str());
  // Nothing new to add was asked for and cannot be done: that is a failure too.
  if (added == CHistoryModel::AddResult::Failed || added == CHistoryModel::AddResult::NoNewFiles ||
      result == ViewHistoryResult::SaveFailed || !missing.empty())
    return ExitFailed;
  if (added == CHistoryModel::AddResult::Canceled) return ExitCanceled;
  return ExitOk;
}

// Row numbers are checked for form before the session starts and for range after sorting in the
// given or stored order; one row out of range discards the whole edit.
int RemoveFromHistory(const SessionOptions& options, Args args) {
  std::optional<RowOrder> order;
  int usage = ExitUsage;
  if (!TakeOrderOptions(args, order, usage)) return usage;
  if (args.empty()) return UsageError("history remove needs ROW numbers as 'history' shows them");
  std::vector<size_t> rows;
  for (const std::string& a : args) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(a.c_str(), &end, 10);
    // '-1', '0', '2x' and an empty word are refused; strtoul alone would accept a leading minus.
    if (a.empty() || a[0] == '-' || *end != '\0' || n == 0) return UsageError("'" + a + "' is not a row number");
    rows.push_back(size_t(n - 1));
  }
  CTermSession session(options);
  if (!session.Start(false)) return ExitFailed;
  const RowOrder rowOrder = order.value_or(SavedOrder(session.Svc().Profile));
  bool bad = false;
  std::vector<std::string> removed;
  auto result = session.App().ViewHistory([&](CHistoryModel& model) {
    ApplyOrder(model, rowOrder);
    for (size_t row : rows)
      if (row >= model.RowCount()) {
        std::fprintf(stderr, "error: there is no row %zu (the history has %zu)\n", row + 1, model.RowCount());
        bad = true;
        return false;
      }
    // Order and repeats in the typed rows do not matter: '3 1 3' removes rows 1 and 3 once each.
    // The messages are built before Remove, so they name the paths as they were listed.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (size_t row : rows) removed.push_back(fmt::format("Removed row {}: {}", row + 1, model.RecordAt(row).Path));
    return model.Remove(rows);
  });
  if (bad) return ExitFailed;
  if (result == ViewHistoryResult::SaveFailed) {
    ReportHistoryNotSaved();
    return ExitFailed;
  }
  for (const std::string& line : removed) std::printf("%s\n", line.c_str());
  return ExitOk;
}

}  // namespace

// 'add' and 'remove' get the remaining words; anything else, including no words, is a listing with
// its own options.
int RunHistory(const SessionOptions& options, const Args& args) {
  if (!args.empty() && args.front() == "add") return AddToHistory(options, Args(args.begin() + 1, args.end()));
  if (!args.empty() && args.front() == "remove") return RemoveFromHistory(options, Args(args.begin() + 1, args.end()));
  return ListHistory(options, args);
}

// --yes goes into the session's own copy of the terminal options before the session starts.
// Without a terminal and without --yes nothing is erased; an empty history succeeds without
// asking; a false from EraseHistory counts as canceled.
int RunEraseHistory(const SessionOptions& options, const Args& args) {
  SessionOptions opts = options;
  for (const std::string& a : args) {
    if (a == "--yes")
      opts.Term.EraseHistory = true;
    else
      return UsageError("erase-history does not take '" + a + "'");
  }
  CTermSession session(opts);
  if (!session.Start(false)) return ExitFailed;
  if (!session.Ui().Interactive() && !opts.Term.EraseHistory) {
    std::fprintf(stderr, "error: erase-history asks first; give --yes when no one can be asked\n");
    return ExitFailed;
  }
  if (session.App().History().GetCount() == 0) {
    std::fprintf(stderr, "The upload history is empty.\n");
    return ExitOk;
  }
  bool saved = true;
  if (!session.App().EraseHistory(&saved)) return ExitCanceled;
  if (!saved) {
    std::fprintf(stderr, "error: the emptied upload history could not be saved; the stored history is unchanged\n");
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace tx::term
