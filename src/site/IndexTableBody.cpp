/*
 * Writes the index table bodies page by page from one read position over the candidates. In a
 * multi-page index the main page takes rows until one is 8 days old, then the position is rewound
 * and each month page takes one month's rows. Once the candidates are used up, the by-month page
 * links every month page, grouped by year. NextPage reads the same position to name the page Write
 * fills next.
 */
#include "site/IndexTableBody.h"

#include <fmt/printf.h>

#include "platform/AsciiText.h"
#include "platform/LocalTime.h"
#include "platform/PathText.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "scorefile/HtmlText.h"
#include "site/IndexContext.h"
#include "site/StagingFile.h"

namespace tx {

namespace {

constexpr int64_t kDay = 86400;
constexpr const char* kOlderResults = "Older results...";
// "%b" in the "C" locale.
constexpr const char* kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An href from the site folder URL (the setup's own, left as written) and a path from the index
// data, which may hold any name a server listed.
std::string SiteLink(const std::string& siteUrl, const std::string& path) {
  // Backslashes in a listed path become slashes before it is URL-encoded and joined to the site
  // folder.
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  return HtmlAttribute(JoinSiteUrl(siteUrl, UrlPathEncode(slashed)));
}

std::string PageLink(const std::string& fileName) { return HtmlAttribute(UrlPathEncode(fileName)); }

}  // namespace

CIndexTableBody::CIndexTableBody(const CSetup& setup, std::vector<const CScoreFile*> candidates,
                                 const std::vector<CIndexPage>& pages, int64_t now)
    : setup_(setup), candidates_(std::move(candidates)), pages_(pages), now_(now) {
  siteUrl_ = JoinSiteUrl(setup.WebsiteUrl, setup.WebsiteScoreFileDirectory);
  byMonthName_ = MakeIndexPageName(setup.IndexFilename, "ByMonth");
}

// Month pages are named from the candidate at the current position, which Write leaves on the
// first row of the next month; past the end the by-month page follows.
CIndexPage CIndexTableBody::NextPage(int pageNumber) const {
  CIndexPage page;
  if (pageNumber == 0) {
    page.FileName = setup_.IndexFilename;
  } else if (pos_ >= candidates_.size()) {
    page.FileName = byMonthName_;
  } else {
    LocalTimeParts t = BreakLocalTime(candidates_[pos_]->SessionDate);
    page.Year = t.Year;
    page.Month = t.Month;
    page.FileName = MakeMonthPageName(setup_.IndexFilename, t.Year, t.Month);
  }
  return page;
}

bool CIndexTableBody::Write(CStagingFile& out, int pageNumber) {
  out.Write("<tbody>\n");
  if (pos_ >= candidates_.size()) {
    // The list's last entry is this by-month page itself, so only the pages before it are counted.
    WriteYearTable(out, pages_.size() - 1);
    return true;
  }
  const bool multi = setup_.MultiPageIndex();
  const CIndexPage& page = pages_.back();
  const CScoreFile* prev = nullptr;
  for (;;) {
    if (pos_ >= candidates_.size()) {
      out.Write("</tbody>\n");
      return !multi;
    }
    const CScoreFile& e = *candidates_[pos_];
    if (multi && pageNumber > 0) {
      LocalTimeParts t = BreakLocalTime(e.SessionDate);
      if (t.Year != page.Year || t.Month != page.Month) {
        out.Write("</tbody>\n");
        return false;
      }
    }
    // The first row is always written; after it, a row at least 8 whole days old ends the main
    // page, e.g. 8.5 days gives 8 by integer division.
    if (multi && pageNumber == 0 && prev && (now_ - e.SessionDate) / kDay >= 8) {
      out.Write(
          fmt::sprintf("<tr><td><a href=\"%s\"><em>%s</em></a></td></tr>\n", PageLink(byMonthName_), kOlderResults));
      // The month pages list every candidate again, the recent ones included.
      pos_ = 0;
      out.Write("</tbody>\n");
      return false;
    }
    if (prev) {
      // One table body per calendar week, Sunday to Saturday.
      int prevDay = BreakLocalTime(prev->SessionDate).DayOfWeek;
      int day = BreakLocalTime(e.SessionDate).DayOfWeek;
      // Rows run newest first, so a weekday higher than the newer row's means a week boundary was
      // crossed: a Sunday row followed by a Saturday row (6 > 0) starts a new body, and a gap of 7
      // or more days always does.
      if ((prev->SessionDate - e.SessionDate) / kDay >= 7 || day > prevDay) out.Write("</tbody><tbody>\n");
    }
    WriteRow(out, e);
    prev = &e;
    ++pos_;
  }
}

void CIndexTableBody::WriteRow(CStagingFile& out, const CScoreFile& e) {
  // Without an event name the row shows the file name.
  std::string name = e.Event.empty() ? e.GetFileName() : e.Event;
  out.Write(fmt::sprintf("<tr><td>%s</td><td>%s</td><td>%s</td><td><a href=\"%s\">%s</a></td>", HtmlText(e.DateText),
                         HtmlText(e.GetSessionDescription()), HtmlText(e.GetSectionCode()), SiteLink(siteUrl_, e.Path),
                         HtmlText(name)));
  const bool pdf = setup_.LinkPdfHandRecords(), computer = setup_.LinkComputerHandRecords();
  if (pdf || computer) {
    std::string cell;
    if (pdf && e.IsPdfUploaded())
      cell +=
          fmt::sprintf("[<a href=\"%s\"><small>%s</small></a>]", SiteLink(siteUrl_, e.GetRelatedName(".pdf")), "PDF");
    if (computer && e.IsHandRecordUploaded()) {
      if (!cell.empty()) cell += ' ';
      std::string upload = e.GetHandRecordUploadName();
      std::string_view ext = ExtensionOf(upload);
      cell += fmt::sprintf("[<a href=\"%s\" type=\"application/octet-stream\"><small>%s</small></a>]",
                           SiteLink(siteUrl_, upload), HtmlText(AsciiUpper(ext.empty() ? ext : ext.substr(1))));
    }
    out.Write("<td>" + cell + "</td>");
  }
  out.Write("</tr>\n");
}

void CIndexTableBody::WriteYearTable(CStagingFile& out, size_t pageCount) {
  // Month pages were written newest month first; each year lists its months in calendar order.
  auto closeYear = [&](size_t first, size_t last, bool more) {
    // Counts j from last down to first without wrapping below zero, so a year's months come out
    // oldest first: Mar and Feb 2024 then Dec 2023 become 2024: Feb Mar, then 2023: Dec.
    for (size_t j = last + 1; j-- > first;) {
      const CIndexPage& p = pages_[j];
      const char* abbr = p.Month >= 1 && p.Month <= 12 ? kMonthAbbr[p.Month - 1] : "";
      out.Write(fmt::sprintf(" <a href=\"%s\">%s</a>\n", PageLink(p.FileName), abbr));
    }
    out.Write(more ? "</td></tr>\n</tbody><tbody>\n" : "</td></tr>\n</tbody>\n");
  };
  bool open = false;
  size_t first = 0;
  // Index 0 is the main page, so month pages start at 1; a new row opens whenever the year differs
  // from the open row's.
  for (size_t i = 1; i < pageCount; ++i) {
    if (open && pages_[i].Year == pages_[first].Year) continue;
    if (open) closeYear(first, i - 1, true);
    out.Write(fmt::sprintf("<tr><td>%d</td><td>\n", pages_[i].Year));
    open = true;
    first = i;
  }
  if (open)
    closeYear(first, pageCount - 1, false);
  else
    out.Write("</tbody>\n");
}

}  // namespace tx
