/*
 * Describes each user setting as one row of a single table, so pages and the logfile can handle
 * all fields alike. A row names a CSetup member through a member pointer, or a flag mask, together
 * with its page and the logfile line written on a change. Get and Set turn the value to and from
 * text, Equal and Copy compare it or move it between two setups, and Label takes the sheet label
 * from the log line. FindSetupField looks a row up by name.
 */
#include "dialogs/SetupFields.h"

#include <fmt/printf.h>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/LocalTime.h"

namespace tx {

namespace {

// Each builder fills only the members its kind uses; the others keep the values SetupField gives
// them.
constexpr SetupField TextRow(const char* name, SetupPage page, std::string CSetup::*member, const char* line) {
  SetupField f{name, SetupFieldKind::Text, page, line};
  f.Text = member;
  return f;
}

constexpr SetupField TimeRow(const char* name, SetupPage page, int64_t CSetup::*member, const char* line,
                             const char* logFormat) {
  SetupField f{name, SetupFieldKind::Time, page, line};
  f.Time = member;
  f.TimeLogFormat = logFormat;
  return f;
}

constexpr SetupField NumberRow(const char* name, SetupPage page, uint32_t CSetup::*member, uint32_t min, uint32_t max,
                               const char* line) {
  SetupField f{name, SetupFieldKind::Number, page, line};
  f.Number = member;
  f.Min = min;
  f.Max = max;
  return f;
}

// Inverse flips the sense: the PassiveFtp row holds the ActiveFtp mask, and Set passes the
// opposite of the text to SetFlag.
constexpr SetupField FlagRow(const char* name, SetupPage page, uint32_t mask, bool inverse, const char* line) {
  SetupField f{name, SetupFieldKind::Flag, page, line};
  f.Mask = mask;
  f.Inverse = inverse;
  return f;
}

using P = SetupPage;
using C = CSetup;

// The logfile lines are fixed texts users and tests rely on; their order is this table's.
const SetupField kFields[] = {
    TextRow("ScoreFileDirectory", P::Computer, &C::ScoreFileDirectory,
            "Setup Computer: Score File Directory [%s]->[%s]\n"),
    TimeRow("PostFilesModifiedAfter", P::Computer, &C::PostFilesModifiedAfter,
            "Setup Computer: Post Files Modified After [%s]->[%s]\n", "%m/%d/%Y %H:%M:%S"),
    TextRow("HtmlLayout", P::Computer, &C::HtmlLayout, "Setup Computer: HTML Layout [%s]->[%s]\n"),
    TextRow("PdfLayout", P::Computer, &C::PdfLayout, "Setup Computer: PDF Layout [%s]->[%s]\n"),
    FlagRow("AutoFillHandRecords", P::Computer, setupflag::AutoFillHandRecords, false,
            "Setup Computer: Automatically fill the hand record field [%d]->[%d]\n"),
    // Compared without letter case; a change clears the index-created flag (Apply).
    TextRow("WebsiteUrl", P::Website, &C::WebsiteUrl, "Setup Website: Website URL [%s]->[%s]\n"),
    TextRow("IndexTemplateFilename", P::Website, &C::IndexTemplateFilename,
            "Setup Website: Index Template Filename [%s]->[%s]\n"),
    TextRow("IndexFilename", P::Website, &C::IndexFilename, "Setup Website: Index Filename [%s]->[%s]\n"),
    TimeRow("OldestToIndex", P::Website, &C::OldestToIndex, "Setup Website: Oldest To Index [%s]->[%s]\n", "%m/%d/%Y"),
    NumberRow("DaysToIndex", P::Website, &C::DaysToIndex, 0, 999999, "Setup Website: Days To Index [%d]->[%d]\n"),
    TextRow("WebsiteScoreFileDirectory", P::Website, &C::WebsiteScoreFileDirectory,
            "Setup Website: Score File Directory [%s]->[%s]\n"),
    TextRow("ScoreFileTemplateFilename", P::Website, &C::ScoreFileTemplateFilename,
            "Setup Website: Score File Template Filename [%s]->[%s]\n"),
    FlagRow("MultiPageIndex", P::Website, setupflag::MultiPageIndex, false,
            "Setup Website: Multi-page index [%d]->[%d]\n"),
    FlagRow("LinkPdfHandRecords", P::Website, setupflag::LinkPdfHandRecords, false,
            "Setup Website: Link PDF hand records [%d]->[%d]\n"),
    FlagRow("LinkComputerHandRecords", P::Website, setupflag::LinkComputerHandRecords, false,
            "Setup Website: Link computer hand records [%d]->[%d]\n"),
    FlagRow("RebuildIndexAfterPosting", P::Website, setupflag::RebuildIndexAfterPosting, false,
            "Setup Website: Rebuild index from website after every posting [%d]->[%d]\n"),
    FlagRow("AddPhoneViewport", P::Website, setupflag::AddPhoneViewport, false,
            "Setup Website: Add a phone viewport to pages whose template has none [%d]->[%d]\n"),
    // BridgeWebs mode is worked out again after this row (Apply).
    TextRow("FtpServer", P::Ftp, &C::FtpServer, "Setup FTP: FTP Server [%s]->[%s]\n"),
    // The password's step follows this row (Apply).
    TextRow("FtpUser", P::Ftp, &C::FtpUser, "Setup FTP: FTP User [%s]->[%s]\n"),
    TextRow("FtpDirectory", P::Ftp, &C::FtpDirectory, "Setup FTP: FTP Directory [%s]->[%s]\n"),
    FlagRow("PassiveFtp", P::Ftp, setupflag::ActiveFtp, true, "Setup FTP: Passive FTP [%d]->[%d]\n"),
    FlagRow("UploadToSubdirectories", P::Ftp, setupflag::UploadToSubdirectories, false,
            "Setup FTP: Upload to subdirectories [%d]->[%d]\n"),
    FlagRow("AlertNoBws", P::Ftp, setupflag::AlertNoBws, false, "Setup FTP: Alert No BWS [%d]->[%d]\n"),
};

bool ParseNumber(std::string_view text, long long& out) {
  // from_chars accepts no leading blanks and no '+', and the end check rejects trailing text, so "
  // 12", "+12" and "12x" all fail.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// "YYYY-MM-DD[ HH:MM[:SS]]" in local time, or "0".
bool ParseLocalTime(const std::string& text, int64_t& out) {
  // Empty and "0" both mean no time and are stored as 0, which Get shows back as "0".
  if (text == "0" || text.empty()) {
    out = 0;
    return true;
  }
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  char tail = 0;
  // The trailing %c catches extra text: a full match with more after the seconds returns 7 and is
  // refused. A date alone returns 3, a time without seconds 5, and a time with seconds 6; parts
  // left unset stay 0.
  int n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail);
  if (n != 3 && n != 5 && n != 6) return false;
  // MakeLocalTime decides whether the parts form a real local time.
  return MakeLocalTime(y, mo, d, h, mi, sec, out);
}

}  // namespace

std::span<const SetupField> SetupFields() { return kFields; }

const SetupField* FindSetupField(const std::string& name) {
  // Exact, case-sensitive match on the name, searched in table order.
  for (const SetupField& f : kFields)
    if (name == f.Name) return &f;
  return nullptr;
}

std::string SetupField::Get(const CSetup& setup) const {
  switch (Kind) {
    case SetupFieldKind::Text: return setup.*Text;
    case SetupFieldKind::Time: {
      const int64_t t = setup.*Time;
      // Same layout ParseLocalTime reads, so Get's output can be passed back to Set.
      return t ? FormatLocalTime(t, "%Y-%m-%d %H:%M:%S") : "0";
    }
    case SetupFieldKind::Number: return std::to_string(setup.*Number);
    case SetupFieldKind::Flag: return FlagOn(setup) ? "1" : "0";
  }
  return {};
}

std::string SetupField::Label() const {
  // The logfile line names the field as the sheet labels it: "Setup Page: Label [...".
  const std::string_view line = LogLine;
  // For "Setup Website: Days To Index [%d]->[%d]\n" this yields "Days To Index"; a line without ":
  // " before " [" falls back to Name.
  const size_t colon = line.find(": "), bracket = line.find(" [");
  if (colon == std::string_view::npos || bracket == std::string_view::npos || bracket < colon) return Name;
  return std::string(line.substr(colon + 2, bracket - colon - 2));
}

std::string WebsiteUrlProblem(const std::string& url) {
  if (url.empty()) return {};  // not set yet (a BridgeWebs club needs none)
  auto startsWith = [&url](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  const size_t hostStart = startsWith("http://") ? 7 : startsWith("https://") ? 8 : 0;
  const bool hasHost = hostStart > 0 && hostStart < url.size() && url[hostStart] != '/';
  // Blanks anywhere fail too; an empty return means the URL is accepted.
  const bool blanks = url.find_first_of(" \t\r\n") != std::string::npos;
  if (hasHost && !blanks) return {};
  return "Website URL: enter the address of the club's website as a browser shows it, starting with http:// or "
         "https:// (for example https://www.harbourbridge.org.uk/), not '" +
         url + "'.";
}

bool SetupField::Set(CSetup& setup, const std::string& value, std::string& error) const {
  switch (Kind) {
    case SetupFieldKind::Text:
      // Only the Website URL row is checked; other text is stored as given.
      if (Text == &CSetup::WebsiteUrl) {
        error = WebsiteUrlProblem(value);
        if (!error.empty()) return false;
      }
      setup.*Text = value;
      return true;
    case SetupFieldKind::Time:
      if (!ParseLocalTime(value, setup.*Time)) {
        // Time and flag errors name the field by Name, number errors by its Label.
        error = fmt::sprintf("%s: expected a local time as YYYY-MM-DD HH:MM:SS, not '%s'", Name, value);
        return false;
      }
      return true;
    case SetupFieldKind::Number: {
      long long n = -1;
      // The range is tested on the long long before narrowing, so "1000000" for DaysToIndex is
      // refused rather than wrapped, and "-1" fails the Min test.
      if (!ParseNumber(value, n) || n < Min || n > Max) {
        error = fmt::sprintf("%s: enter a whole number between %u and %u.", Label(), Min, Max);
        return false;
      }
      setup.*Number = uint32_t(n);
      return true;
    }
    case SetupFieldKind::Flag:
      if (value != "0" && value != "1") {
        error = fmt::sprintf("%s: expected 0 or 1, not '%s'", Name, value);
        return false;
      }
      // For PassiveFtp, "1" passes false to SetFlag for ActiveFtp and "0" passes true.
      setup.SetFlag(Mask, (value == "1") != Inverse);
      return true;
  }
  // Reached only for a Kind outside the enum.
  return false;
}

bool SetupField::Equal(const CSetup& a, const CSetup& b) const {
  switch (Kind) {
    case SetupFieldKind::Text: return a.*Text == b.*Text;
    case SetupFieldKind::Time: return a.*Time == b.*Time;
    case SetupFieldKind::Number: return a.*Number == b.*Number;
    // A flag compares only its own bit, raw, so Inverse plays no part here.
    case SetupFieldKind::Flag: return (a.SetupFlags & Mask) == (b.SetupFlags & Mask);
  }
  return true;
}

void SetupField::Copy(CSetup& to, const CSetup& from) const {
  switch (Kind) {
    case SetupFieldKind::Text: to.*Text = from.*Text; break;
    case SetupFieldKind::Time: to.*Time = from.*Time; break;
    case SetupFieldKind::Number: to.*Number = from.*Number; break;
    // Copies the raw bit without Inverse, so an inverted flag keeps its meaning.
    case SetupFieldKind::Flag: to.SetFlag(Mask, (from.SetupFlags & Mask) != 0); break;
  }
}

}  // namespace tx
