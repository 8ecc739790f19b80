/*
 * Builds the names under which a score file's results are posted, and fills in missing
 * identification by asking the user. Identify loops between checking the record and the Identify
 * Score File dialog, writing the answers back into the record. PageBaseName composes the page name
 * from the date, session letter, limit code and section. MakeWebPageName then adds the template's
 * extension and an optional year/month folder, or reuses an earlier posting's page.
 * GetSessionBaseName gives the shorter name used for hand record and database files.
 */
#include "scorefile/Naming.h"

#include <cctype>

#include "platform/AsciiText.h"
#include "platform/LocalTime.h"
#include "platform/PathText.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "scorefile/IdentifyValues.h"
#include "status/Services.h"
#include "status/Ui.h"

namespace tx {

namespace {

// Indexed like the session letters: the extension in slot i stands for session "MAEL"[i].
constexpr const char* GameExtensions[4] = {".acm", ".aca", ".ace", ".acl"};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string LimitCode(std::string_view limits) {
  // Stops at the first byte that is not a letter or digit. "750 MP" gives "750", "NLM" gives
  // "nlm", "None" gives "n", and "-" gives an empty code, which Identify treats as incomplete when
  // a page name is wanted.
  size_t n = 0;
  while (n < limits.size() && std::isalnum(static_cast<unsigned char>(limits[n]))) ++n;
  std::string code = AsciiLower(limits.substr(0, n));
  return code == "none" ? "n" : code;
}

char SessionLetter(int sessionIndex) { return sessionIndex >= 0 && sessionIndex <= 3 ? "mael"[sessionIndex] : 0; }

std::string PageBaseName(const CScoreFile& record) {
  char letter = SessionLetter(record.GetSessionIndex());
  // A missing date or an out-of-range session gives an empty name rather than a partial one.
  if (record.SessionDate == 0 || letter == 0) return {};
  return FormatLocalTime(record.SessionDate, "%Y%m%d") + letter + LimitCode(record.Limits) +
         AsciiLower(record.GetSectionCode());
}

std::string CScoreFile::GetSessionBaseName() const {
  if (SessionDate != 0) {
    int index = GetSessionIndex();
    // With a date, the name is the two-digit year, month and day plus the upper-case session
    // letter, or 'U' when the index is outside 0..3, e.g. "140105A".
    return FormatLocalTime(SessionDate, "%y%m%d") + (index >= 0 && index <= 3 ? "MAEL"[index] : 'U');
  }
  std::string name = GetFileName();
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot));
  if (dot != std::string::npos) name.resize(dot);
  // Without a date the file's stem is used. It gains a session letter when its extension, in any
  // case, is a game extension: "0105.ACA" gives "0105A", while "scores.txt" gives "scores".
  for (int i = 0; i < 4; ++i)
    if (extension == GameExtensions[i]) name += "MAEL"[i];
  return name;
}

std::string DateTextOf(int64_t date) {
  LocalTimeParts parts = BreakLocalTime(date);
  if (!parts.Valid) return {};
  // The form the header's date line has, which reading the record back parses.
  return FormatLocalTime(date, "%B") + " " + std::to_string(parts.Day) + ", " + std::to_string(parts.Year);
}

int64_t IdentifyStartDate(const CScoreFile& record) {
  if (record.SessionDate != 0) return record.SessionDate;
  int64_t date = 0;
  record.DateFromFileName(&date, nullptr);
  if (date != 0) return date;
  // With neither a date nor a dated name, the modification time (or now, when it is not positive)
  // is truncated to local midnight. If that day cannot be rebuilt, the raw time is returned.
  int64_t from = record.Modified > 0 ? record.Modified : Now();
  LocalTimeParts parts = BreakLocalTime(from);
  if (parts.Valid && MakeLocalTime(parts.Year, parts.Month, parts.Day, 0, 0, 0, date)) return date;
  return from;
}

namespace {

// Why values the dialog accepted still cannot name a page; empty when they can.
std::string WhyNotIdentified(const CScoreFile& record, bool naming) {
  // Only the first missing item is reported, event title first.
  if (Trim(record.Event).empty()) return "The event has no title.";
  if (naming && LimitCode(record.Limits).empty())
    return "The masterpoint limit \"" + record.Limits +
           "\" does not start with a letter or a digit, so it cannot be part of the page's name.\r\n"
           "Enter, for example, \"750\", \"n\" or \"nlm\".";
  int session = record.GetSessionIndex();
  if (naming && (session < 0 || session > 3)) return "Select the session time: Morning, Afternoon, Evening or Late";
  if (record.SessionDate == 0) return "Enter the session date.";
  return {};
}

}  // namespace

IdentifyResult Identify(CScoreFile& record, Services& services, bool ask, std::string* pageName) {
  bool answered = false;
  // Each pass rechecks the record, so values taken from the dialog must pass the same test before
  // the loop can return Identified.
  for (;;) {
    bool complete = true;
    int session = record.GetSessionIndex();
    if (pageName) {
      if (LimitCode(record.Limits).empty()) complete = false;
      if (session < 0 || session > 3) complete = false;
    }
    if (Trim(record.Event).empty()) complete = false;
    // The date is required in every mode; the limit code and session only when a page name is
    // wanted.
    if (complete && record.SessionDate != 0) {
      if (pageName) *pageName = PageBaseName(record);
      return IdentifyResult::Identified;
    }
    // Without ask, an incomplete record is returned as NotIdentified with no dialog and no change.
    if (!ask) return IdentifyResult::NotIdentified;
    // The dialog accepted values that still do not identify the file: say why before asking
    // again, rather than showing the same dialog without a word.
    if (answered) {
      std::string why = WhyNotIdentified(record, pageName != nullptr);
      if (!why.empty()) services.Ui.MessageBox(why, MbIcon::Warning, MbButtons::Ok, 0);
    }

    CIdentifyValues values;
    values.FileName = record.Path;
    values.Local = record.IsLocalFile();
    // Contents points at the record's own Data, so the record must outlive the dialog call. It is
    // null when the data is not loaded.
    values.Contents = record.IsDataLoaded() ? &record.Data : nullptr;
    values.Event = record.Event;
    values.SessionDate = IdentifyStartDate(record);
    values.SessionIndex = session;
    values.Limit = record.Limits;
    values.Section = record.GetSectionCode();
    switch (services.Ui.IdentifyScoreFile(values)) {
      case IdentifyAnswer::Ok: {
        answered = true;
        record.Event = values.Event;
        LocalTimeParts parts = BreakLocalTime(values.SessionDate);
        // The session date is a day: local midnight, as reading the date line gives it.
        int64_t midnight = 0;
        // Any time of day is dropped: e.g. 5 Jan 2014 15:30 is stored as 5 Jan 2014 00:00 local.
        // If the day cannot be rebuilt, the raw value is kept.
        record.SessionDate = parts.Valid && MakeLocalTime(parts.Year, parts.Month, parts.Day, 0, 0, 0, midnight)
                                 ? midnight
                                 : values.SessionDate;
        // Kept as text too, so the record has its date again when it is read back.
        record.DateText = DateTextOf(record.SessionDate);
        // An index outside 0..3 picks the first short session name, for the session text only.
        int index = values.SessionIndex >= 0 && values.SessionIndex <= 3 ? values.SessionIndex : 0;
        // The text is the weekday name, a blank and the short session name, with an empty weekday
        // when the date cannot be broken down. The stored text is cut to 13 characters.
        std::string text =
            std::string(parts.Valid ? WeekdayNames[parts.DayOfWeek] : "") + " " + SessionTimeShortNames[index];
        record.Session = text.substr(0, 13);
        record.Limits = values.Limit;
        record.Section = AsciiUpper(values.Section);
        break;
      }
      // Skip also clears the record's Selected flag. Any other answer, Cancel included, returns
      // Canceled without changing the record further.
      case IdentifyAnswer::Skip: record.SetSelected(false); return IdentifyResult::NotIdentified;
      default: return IdentifyResult::Canceled;
    }
  }
}

std::string AddTemplateExtension(std::string name, std::string_view templateFileName) {
  std::string_view file = FileNamePart(name);
  // Only the file name part is checked for a dot. For example, "20140105ana" with template
  // "Scores.HTM" gives "20140105ana.htm".
  if (file.find('.') != std::string_view::npos) return name;
  std::string_view tmpl = FileNamePart(templateFileName);
  size_t dot = tmpl.rfind('.');
  if (dot != std::string_view::npos) name += AsciiLower(tmpl.substr(dot));
  return name;
}

std::string YearMonthPath(std::string_view name, int64_t sessionDate) {
  // Always uses backslashes, and any folder in name is dropped. For example, a January 2014 date
  // and "x\20140105ana.htm" give "2014\01\20140105ana.htm".
  return FormatLocalTime(sessionDate, "%Y") + "\\" + FormatLocalTime(sessionDate, "%m") + "\\" +
         std::string(FileNamePart(name));
}

IdentifyResult MakeWebPageName(CScoreFile& record, Services& services, const CSetup& setup,
                               const CScoreFile* previousPosting, std::string& pageName) {
  bool takenOver = false;
  // An earlier page is reused only when that posting was not added by hand, filled insert 0 and
  // has a name. Only its file name part is kept, so the year/month folder is rebuilt below.
  if (previousPosting && !previousPosting->IsAddedByHand() && previousPosting->InsertNumber == 0 &&
      !previousPosting->WebPageName.empty()) {
    pageName = std::string(FileNamePart(previousPosting->WebPageName));
    takenOver = true;
  }
  if (!takenOver) {
    // Otherwise the user may be asked. NotIdentified or Canceled goes straight back to the caller,
    // with pageName unchanged.
    IdentifyResult r = Identify(record, services, true, &pageName);
    if (r != IdentifyResult::Identified) return r;
    pageName = AddTemplateExtension(pageName, setup.ScoreFileTemplateFilename);
  }
  if (setup.UploadToSubdirectories()) {
    int64_t date = record.SessionDate;
    // A reused page may belong to a record without a date of its own; then the earlier posting's
    // date chooses the folder.
    if (date == 0 && previousPosting) date = previousPosting->SessionDate;
    pageName = YearMonthPath(pageName, date);
  }
  return IdentifyResult::Identified;
}

}  // namespace tx
