/*
 * Builds the index pages in the staging directory. CreateIndexPage fetches the template, clears
 * pages an earlier run left and sorts the indexed entries newest first. Then it loops: the table
 * body names the next page, that page is appended to the index state, and WritePage copies the
 * template into it with the body after the insert marker. The body and the loop share the page
 * list and a read position, so pages must be written in order, and the body's answer that a page
 * was the last ends the loop.
 */
#include "site/CreateIndexPage.h"

#include <fmt/printf.h>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "log/Logfile.h"
#include "net/ftp/FtpListing.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "site/IndexTableBody.h"
#include "site/PhoneViewport.h"
#include "site/StagingFile.h"
#include "site/TemplateFile.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace fs = std::filesystem;

namespace tx {

namespace {

// ASCII case-insensitive test of a name's start and end; the length check keeps prefix and suffix
// from overlapping, so "ab" never matches prefix "ab" with suffix "b".
bool MatchesNoCase(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() < prefix.size() + suffix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(name[i]) != AsciiLower(prefix[i])) return false;
  size_t off = name.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (AsciiLower(name[off + i]) != AsciiLower(suffix[i])) return false;
  return true;
}

// Removes every file of the staging directory that an earlier index may have left.
void DeleteOldPages(const fs::path& staging, const std::string& pattern) {
  fs::path full = staging / PathFromUtf8(pattern);
  std::string name = Utf8FromPath(full.filename());
  size_t star = name.find('*');
  // The pattern holds one star: for "index.htm" it is "index*.htm", giving prefix "index" and
  // suffix ".htm", which match index.htm, index202403.htm and indexByMonth.htm.
  std::string prefix = name.substr(0, star), suffix = name.substr(star + 1);
  std::error_code ec;
  // A directory that cannot be listed ends the walk quietly, and a file that cannot be removed is
  // skipped.
  for (fs::directory_iterator it(full.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (MatchesNoCase(Utf8FromPath(it->path().filename()), prefix, suffix)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

// Reads the template line by line from a position, so the end-marker rule can resume
// mid-line. A line ends at CR, LF, CR LF or a zero byte; reading ends at the zero byte.
class CTemplateReader {
 public:
  explicit CTemplateReader(std::string_view text) : text_(text.substr(0, text.find('\0'))) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    // Consumes one line end: a lone CR or LF, or CR followed by LF, so "a\r\nb" yields "a" then
    // "b", while "a\n\nb" yields an empty line between them.
    if (pos_ < text_.size() && text_[pos_++] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    return true;
  }
  size_t Position() const { return pos_; }
  void Seek(size_t pos) { pos_ = pos; }
  std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

struct CandidateKey {
  const CScoreFile* Entry;
  int64_t Date;
  int Session;
  std::string Section;  // lower-cased section code
};

// Keeps entries inside the cut-off whose path stays within the score file folder; the stable sort
// leaves entries with equal keys in index data order.
std::vector<const CScoreFile*> Candidates(const CIndexContext& ctx, int64_t now) {
  int64_t cutOff = IndexCutOff(ctx.Setup, now);
  std::vector<CandidateKey> keys;
  for (const CScoreFile& e : ctx.Setup.IndexData) {
    if (!IsIndexed(e, cutOff)) continue;
    // Never link above the score file folder, whatever a listing once put in the index data.
    if (!IsPlainRelativePath(e.Path)) {
      ctx.Svc.Log.Printf("Index entry left out=[%s]: not a file inside the score file folder\n", PrintableName(e.Path));
      continue;
    }
    std::string section = e.GetSectionCode();
    for (char& c : section) c = AsciiLower(c);
    keys.push_back({&e, e.SessionDate, e.GetSessionIndex(), std::move(section)});
  }
  // Later session first (date, then session time), then section code A to Z.
  std::stable_sort(keys.begin(), keys.end(), [](const CandidateKey& a, const CandidateKey& b) {
    if (a.Date != b.Date) return a.Date > b.Date;
    if (a.Session != b.Session) return a.Session > b.Session;
    return a.Section < b.Section;
  });
  std::vector<const CScoreFile*> list;
  list.reserve(keys.size());
  for (const CandidateKey& k : keys) list.push_back(k.Entry);
  return list;
}

enum class PageOutcome { Written, Last, Failed };

PageOutcome WritePage(CIndexContext& ctx, const std::string& templ, const fs::path& path, CIndexTableBody& body,
                      int pageNumber) {
  CStagingFile out;
  try {
    out.Open(Utf8FromPath(path));
  } catch (const CException& e) {
    ReportException(ctx.Svc, e, "CTabulonixApp::CreateIndexPage: CStdioFile::Open");
    return PageOutcome::Failed;
  }
  bool last = false, marker = false;
  try {
    CTemplateReader reader(templ);
    std::string_view line;
    while (reader.Next(line)) {
      out.WriteLine(line);
      if (marker || !IsIndexMarkerLine(line)) continue;
      marker = true;
      last = body.Write(out, pageNumber);
      // An old table between the markers is left out; the end marker's line is kept from the
      // marker on.
      size_t end = reader.Text().find(kIndexEndMarker, reader.Position());
      if (end != std::string_view::npos) {
        // Reading resumes at the end marker itself, so the next line begins with it and whatever
        // followed it on that line; without an end marker, one is written after the body and the
        // rest of the template follows unchanged.
        reader.Seek(end);
      } else {
        out.WriteLine(kIndexEndMarker);
      }
    }
    // A template with no marker fails the page, and CreateIndexPage then returns false; the
    // partial file is closed first.
    if (!marker) {
      out.Close();
      ShowMessage(ctx.Svc,
                  fmt::sprintf("%s\r\nThe index URL does not contain the required insert marker:\r\n%s\r\n"
                               "(The marker must be on a line by itself.)",
                               ctx.Setup.IndexTemplateFilename, std::string(kIndexMarker)),
                  MbIcon::Error);
      return PageOutcome::Failed;
    }
    out.Close();
  } catch (const CException& e) {
    ReportException(ctx.Svc, e, "CTabulonixApp::CreateIndexPage: write loop");
    return PageOutcome::Failed;
  }
  return last ? PageOutcome::Last : PageOutcome::Written;
}

}  // namespace

bool IsIndexMarkerLine(std::string_view line) {
  // Same rule as the template's insert marker: checked by putting that marker in its place.
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (line.substr(i, kIndexMarker.size()) != kIndexMarker) return false;
  // E.g. " <!--tabulonix:index-->\t" is tested as " " plus the insert marker plus "\t", so both
  // markers accept the same surrounding white space.
  std::string probe(line.substr(0, i));
  probe += kInsertMarker;
  probe += line.substr(i + kIndexMarker.size());
  return IsInsertMarkerLine(probe);
}

bool CreateIndexPage(CIndexContext& ctx) {
  Services& svc = ctx.Svc;
  const CSetup& setup = ctx.Setup;
  // Cleared first, so a run that stops early never leaves IndexCreated true from an earlier run.
  ctx.Index.IndexCreated = false;
  ctx.Index.IndexPages.clear();
  if (setup.WebsiteUrl.empty()) {
    ShowMessage(svc, "Setup required: Website URL", MbIcon::Error);
    return false;
  }
  // The operation cannot be canceled: the answers of its status messages are not used.
  svc.Status.SendStatus("Downloading indexing template file");
  if (setup.IndexTemplateFilename.empty()) {
    ShowMessage(svc, "Setup required: Website: Index Template Filename", MbIcon::Error);
    return false;
  }
  std::string templ;
  const std::string url = JoinSiteUrl(setup.WebsiteUrl, setup.IndexTemplateFilename);
  std::string error;
  if (!ctx.Hooks.Site->FetchQuietly(url, templ, error)) {
    ShowTemplateDownloadFailure(svc, "index template", url, error, "Index Template Filename");
    return false;
  }
  if (setup.AddPhoneViewport()) templ = WithPhoneViewport(templ);

  const char* plural = setup.MultiPageIndex() ? "s" : "";
  svc.Status.SendStatus(fmt::sprintf("Creating local index page%s", plural));
  fs::path staging = PathFromUtf8(ctx.Hooks.Store->GetStagingDirectory());
  // Clearing every page named like the index first means a month no longer indexed leaves no stale
  // page in staging.
  DeleteOldPages(staging, MakeIndexPageName(setup.IndexFilename, "*"));

  const int64_t now = ctx.CurrentTime();
  // The body keeps a reference to IndexPages, so the page appended below is the one its Write
  // reads as the current page.
  CIndexTableBody body(setup, Candidates(ctx, now), ctx.Index.IndexPages, now);
  // A single-page index writes every row on page 0, which is last. Otherwise page 0 holds the
  // recent rows, then come month pages, then the by-month page, which reports itself last.
  for (int page = 0;; ++page) {
    ctx.Index.IndexPages.push_back(body.NextPage(page));
    PageOutcome r = WritePage(ctx, templ, staging / PathFromUtf8(ctx.Index.IndexPages.back().FileName), body, page);
    if (r == PageOutcome::Failed) return false;
    if (r == PageOutcome::Last) break;
  }
  svc.Status.SendStatus(fmt::sprintf("Local index page%s created", plural));
  ctx.Index.IndexCreated = true;
  return true;
}

}  // namespace tx
