/*
 * Loads a results template from the website, checks each score file against the page it would go
 * to, and merges the record's results into a local copy of the template. A checking Parse, without
 * merge, settles OutputName and the record's posting through CheckInsert at each insert marker
 * line. A merging Parse copies the template line by line into a temporary staging file and writes
 * the converter's results and an end marker after each marker. A merge needs OutputName from an
 * earlier checking pass, since only CheckInsert fills it and a merge fails when it is empty.
 */
#include "site/TemplateFile.h"

#include <fmt/printf.h>

#include "log/Logfile.h"
#include "platform/AsciiText.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/LocalTime.h"
#include "platform/PathText.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "site/IndexData.h"
#include "site/PhoneViewport.h"
#include "site/StagingFile.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace tx {

namespace {

bool IsTrailingSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool HasExtension(std::string_view name) { return FileNamePart(name).find('.') != std::string_view::npos; }

}  // namespace

// Hand-added records and records without a page name are skipped. Names are compared by file name
// part with letter case ignored. The latest Posted wins, and on a tie the first one found stays.
// Null when no posting used the page.
const CScoreFile* PageOwner(const CColScoreFile& history, std::string_view pageName) {
  // The latest posting of the page tells whose it is now.
  const CScoreFile* owner = nullptr;
  for (size_t i = 0; i < history.GetCount(); ++i) {
    const CScoreFile& r = history.GetAt(i);
    if (r.IsAddedByHand() || r.WebPageName.empty()) continue;
    if (!EqualNoCase(FileNamePart(r.WebPageName), FileNamePart(pageName))) continue;
    if (!owner || r.Posted > owner->Posted) owner = &r;
  }
  return owner;
}

bool IsInsertMarkerLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // The marker has to start the line after optional spaces or tabs and be followed only by white
  // space; any other text before or after it makes the line an ordinary one.
  if (line.substr(i, kInsertMarker.size()) != kInsertMarker) return false;
  std::string_view rest = line.substr(i + kInsertMarker.size());
  for (size_t k = 0; k < rest.size(); ++k) {
    unsigned char c = rest[k];
    if (IsTrailingSpace(c)) continue;
    // No-break space (U+00A0) and the other spaces of the U+2000 block count as white space.
    if (c == 0xC2 && k + 1 < rest.size() && (unsigned char)rest[k + 1] == 0xA0) {
      ++k;
      continue;
    }
    // The bytes are matched as whole UTF-8 sequences. A C2 or E2 byte that is not followed by the
    // listed bytes, or that ends the line, makes the line fail to match.
    if (c == 0xE2 && k + 2 < rest.size() && (unsigned char)rest[k + 1] == 0x80 && (unsigned char)rest[k + 2] <= 0x8A) {
      k += 2;
      continue;
    }
    return false;
  }
  return true;
}

// The template as UTF-8 text. A byte-order mark would land in front of the page's first tag,
// and a template saved in the Windows code page would show a replacement mark for each accent.
std::string TemplateText(std::string_view data) {
  // A UTF-8 byte-order mark is dropped, and everything from the first NUL byte on is ignored.
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  size_t end = data.find('\0');
  if (end != std::string_view::npos) data = data.substr(0, end);
  // Text that SanitizeUtf8 leaves unchanged is kept as it is; otherwise the whole template is
  // converted from Windows-1252, not just the bytes that failed.
  if (SanitizeUtf8(data) == data) return std::string(data);
  return Utf8FromWindows1252(data);
}

// Splits on CR LF, a lone CR or a lone LF; a NUL ends the split, and a final line end gives no
// empty last line. Example: "a\r\n\nb\r" gives "a", "" and "b".
std::vector<std::string_view> SplitTemplateLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\0') {
      lines.push_back(text.substr(start, i - start));
      return lines;
    }
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
      continue;
    }
    ++i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void ShowTemplateDownloadFailure(Services& svc, std::string_view what, const std::string& url, std::string_view error,
                                 std::string_view setting) {
  if (error.empty()) return;
  // The fetch error may begin with the URL itself; that prefix is cut so the URL appears only once
  // in the message.
  if (error.starts_with(url + ": ")) error.remove_prefix(url.size() + 2);
  ShowMessage(
      svc, fmt::format("Cannot download the {} {}: {}\r\n\r\nCheck {} in Setup > Website.", what, url, error, setting),
      MbIcon::Error);
}

CTemplateFile::CTemplateFile(CTemplateContext context) : ctx_(context) {}

bool CTemplateFile::Load(const std::string& url, std::string* quietError) {
  TemplateUrl = url;
  TemplateData.clear();
  bool result = quietError ? ctx_.Hooks.Site->FetchQuietly(url, TemplateData, *quietError)
                           : ctx_.Hooks.Site->Fetch(url, TemplateData);
  // Every template is expected to hold exactly one insert marker; a merging Parse fails on any
  // other count.
  ExpectedInserts = 1;
  return result;
}

// Gives the extension of the URL's last segment with its dot, e.g. ".../results.html" gives
// ".html". The result is empty when that segment has no dot.
std::string CTemplateFile::TemplateExtension() const {
  std::string_view name = TemplateUrl;
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

OperationResult CTemplateFile::Parse(bool merge, CScoreFile* record) {
  Services& svc = ctx_.Svc;
  // A checking pass starts the page name afresh, while a merging pass reuses the name settled by
  // the checking pass.
  if (!merge) OutputName.clear();
  std::string statusText = "Reading template data";
  CStagingFile staging;
  if (merge) {
    if (!svc.Status.SendStatus("Opening web page staging file")) return OperationResult::ResultFailed;
    std::string extension = TemplateExtension();
    // A template URL with no extension still gives an .htm staging file.
    if (extension.empty()) extension = ".htm";
    std::string path;
    uint32_t code = ctx_.Hooks.Store->GetTempFile("TBw", extension, path);
    if (code != 0 || path.empty()) {
      // A zero code with an empty path is still reported, as file not found.
      ReportSystemError(svc, code ? code : err::FileNotFound, "CTemplateFile::Parse: CTabulonixApp::GetTempFile");
      return OperationResult::ResultFailed;
    }
    StagingPath = path;
    try {
      staging.Open(StagingPath);
    } catch (const CException& e) {
      ReportException(svc, e, "CTemplateFile::Parse: CStdioFile::Open");
      return OperationResult::ResultFailed;
    }
    statusText = "Copying template data";
  }
  if (!svc.Status.SendStatus(statusText)) return OperationResult::ResultFailed;

  int counter = 0;
  std::string text = TemplateText(TemplateData);
  // Only the merged copy gets the phone viewport; a checking pass reads the template as it was
  // fetched.
  if (merge && ctx_.Setup.AddPhoneViewport()) text = WithPhoneViewport(text);
  try {
    for (std::string_view line : SplitTemplateLines(text)) {
      // Each line, the marker included, is copied before its insert is handled, so the results
      // land right after the marker line.
      if (merge) staging.WriteLine(line);
      if (!IsInsertMarkerLine(line)) continue;
      // Without a record, the markers are only counted.
      if (record) {
        OperationResult r = ProcessInsert(merge, counter, *record, merge ? &staging : nullptr);
        if (r != OperationResult::ResultSucceeded) return r;
        // A status send refused here ends the pass with ResultNone, not ResultFailed.
        if (!svc.Status.SendStatus(statusText)) return OperationResult::ResultNone;
      }
      ++counter;
    }
    if (merge) staging.Close();
  } catch (const CException& e) {
    ReportException(svc, e, "CTemplateFile::Parse: read/write loop");
    return OperationResult::ResultFailed;
  }
  // The count covers every marker line, whether or not a record was given.
  FoundInserts = counter;
  if (!merge) return OperationResult::ResultSucceeded;
  // Checked only when merging: a template with zero markers, or with several, fails after its
  // staging file has been written.
  if (FoundInserts != ExpectedInserts) {
    ShowMessage(svc,
                fmt::sprintf("Template %s:\r\nExpected %d insert locations, found %d", TemplateUrl, ExpectedInserts,
                             FoundInserts),
                MbIcon::Error);
    return OperationResult::ResultFailed;
  }
  if (OutputName.empty()) {
    ShowMessage(svc, "No output filename", MbIcon::Error);
    return OperationResult::ResultFailed;
  }
  return OperationResult::ResultSucceeded;
}

OperationResult CTemplateFile::ProcessInsert(bool merge, int insertNumber, CScoreFile& record, CStagingFile* staging) {
  Services& svc = ctx_.Svc;
  const char* op = merge ? "Merging" : "Checking";
  if (!svc.Status.SendStatus(fmt::sprintf("%s: %s", op, record.Path))) return OperationResult::ResultFailed;
  svc.Log.Printf("%s insert #%d=[%s] length=[%u] mod=[%s]\n", op, insertNumber + 1, record.Path, record.Size,
                 record.GetModifiedText());
  if (!merge) return CheckInsert(record);

  svc.Log.Printf("%s: EVENT>%s SESSION>%s SECTION>%s DATE>%s LIMITS>%s\n", OutputName, record.Event, record.Session,
                 record.Section, record.DateText, record.Limits);
  // The merge records the page and the insert's real zero-based position, replacing the 0 recorded
  // by the checking pass.
  record.SetPosted(OutputName, uint32_t(insertNumber));
  if (staging) ctx_.Hooks.Converter->WriteResults(record, *staging);
  if (staging) staging->WriteLine(kInsertEndMarker);
  // Later CheckInsert calls pass this list to IsPosted, so this record is seen as posted within
  // the same run.
  ctx_.PostedScoreFiles.push_back(&record);
  return OperationResult::ResultSucceeded;
}

OperationResult CTemplateFile::CheckInsert(CScoreFile& record) {
  Services& svc = ctx_.Svc;
  const CScoreFile* previous = nullptr;
  PostedState state = IsPosted(record, &previous, &ctx_.PostedScoreFiles, ctx_.History);
  std::string message;
  // A reason is given only when IsPosted reports an earlier posting and names it; otherwise the
  // empty message asks only about an old file.
  bool postedBefore = state == PostedState::PostedBefore && previous;
  if (postedBefore)
    message = fmt::sprintf(
        "The results in a score file have been posted previously to a web page.\r\n\r\nScore file: %s\r\n"
        "Web page: %s\r\nInsert: %d\r\nPosted: %s",
        record.Path, previous->WebPageName, previous->InsertNumber + 1, previous->GetPostedText());
  PostAnyway answer = ctx_.Hooks.Questions->AskPostAnyway(record, message);
  if (answer == PostAnyway::Skip) return OperationResult::ResultSkipped;
  if (answer == PostAnyway::Cancel) return OperationResult::ResultCanceled;

  // A file whose earlier posting went to insert 0 reuses that page's name and identification
  // instead of being identified again.
  if (postedBefore && previous->InsertNumber == 0) {
    OutputName = std::string(FileNamePart(previous->WebPageName));
    // The page was named from the identification on record, which may have been typed at the
    // Identify question: it keeps the page in its year and month and its index row.
    record.TakeIdentificationFrom(*previous);
  }
  if (OutputName.empty()) {
    IdentifyResult identified = ctx_.Hooks.Questions->Identify(record, &OutputName);
    if (identified == IdentifyResult::Canceled) return OperationResult::ResultCanceled;
    // The record must still be selected after Identify and must have a name; an unselected record
    // fails even when identified.
    if (!record.IsSelected() || identified != IdentifyResult::Identified || OutputName.empty())
      return OperationResult::ResultFailed;
    // Example: Identify gives "club" and the template is ".../t.HTM", so the name becomes
    // "club.htm".
    if (!HasExtension(OutputName)) OutputName += AsciiLower(TemplateExtension());
  }
  if (ctx_.Setup.UploadToSubdirectories()) {
    std::string name(FileNamePart(OutputName));
    // Any folder part of the name is replaced by the session's year and two-digit month, e.g. a
    // March session gives "<year>\\03\\club.htm".
    OutputName =
        FormatLocalTime(record.SessionDate, "%Y") + "\\" + FormatLocalTime(record.SessionDate, "%m") + "\\" + name;
  }
  // A page belongs to one score file: another file's page is replaced only when the user says
  // so. A corrected file (same path, new content) replaces its own page.
  if (const CScoreFile* owner = PageOwner(ctx_.History, OutputName)) {
    // No question is asked when the owner has the same path (a corrected file) or the same hash
    // under another path.
    if (owner->Path != record.Path && !(owner->Hash == record.Hash)) {
      std::string question = fmt::sprintf(
          "The page %s already holds the results of another score file.\r\n\r\nThis score file: %s\r\n"
          "Other score file: %s\r\nPosted: %s\r\n\r\nReplace the page with this file's results? "
          "(No skips this file, Cancel stops posting.)",
          OutputName, record.Path, owner->Path, owner->GetPostedText());
      ReplacePage reply = ctx_.Hooks.Questions->AskReplacePage(record, question);
      svc.Log.Printf("Page=[%s] of score file=[%s] asked for by=[%s]: %s\n", OutputName, owner->Path, record.Path,
                     reply == ReplacePage::Replace ? "replace"
                     : reply == ReplacePage::Skip  ? "skip"
                                                   : "cancel");
      if (reply == ReplacePage::Skip) return OperationResult::ResultSkipped;
      if (reply == ReplacePage::Cancel) return OperationResult::ResultCanceled;
    }
  }
  // The checking pass always records insert 0; the merging pass records the real insert number
  // later.
  record.SetPosted(OutputName, 0);
  return OperationResult::ResultSucceeded;
}

}  // namespace tx
