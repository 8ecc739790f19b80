/*
 * Runs the Dealwright converter to turn a score file into HTML, and optionally a PDF of its hand
 * records, in temporary files, then copies the result into the page being merged. CreateWebFiles
 * builds a DealwrightJob, has it checked and starts the converter. It polls the converter against
 * the operation's cancel state and stores the output paths in the record only on a zero exit.
 * WriteResults then reads record.HtmlPath and passes the lines between the body tags to the
 * writer. When no HTML was made, it writes the record's own text inside <pre> instead.
 */
#include "scorefile/WebFiles.h"

#include <fmt/printf.h>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "log/Logfile.h"
#include "platform/Encoding.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/PathText.h"
#include "platform/Process.h"
#include "platform/Utf8Path.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "scorefile/Dealwright.h"
#include "scorefile/HtmlText.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"
#include "status/Ui.h"
#include "store/TempFiles.h"

namespace tx {

namespace {

// Longest piece, in UTF-16 units, that WriteResults hands to the writer in one call.
constexpr size_t PieceUnits = 255;

// Compares without regard to case by lowering only A..Z in text, so prefix must already be lower
// case ASCII.
bool StartsWithNoCase(std::u16string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != char16_t(prefix[i])) return false;
  }
  return true;
}

}  // namespace

WebFilesResult CreateWebFiles(CScoreFile& record, Services& services, const CSetup& setup, CTempPaths& temp) {
  DealwrightJob job;
  if (!GetDealwrightPath(job.Program)) {
    services.Ui.MessageBox("Cannot create HTML file: Dealwright is not installed.", MbIcon::Warning, MbButtons::Ok, 0);
    return WebFilesResult::NotInstalled;
  }
  std::filesystem::path dir = GetTempDirectory(services, temp, "TBm");
  // The HTML takes the file name of the page it will become, inside a fresh temporary folder.
  job.HtmlPath = Utf8FromPath(dir) + "/" + std::string(FileNamePart(record.WebPageName));
  job.HandRecordPath = record.HandRecordPath;
  // A PDF is made only when there are hand records and the setup links them as PDF. Otherwise
  // PdfPath and PdfLayout stay empty, and the command line has no PDF part.
  if (!record.HandRecordPath.empty() && setup.LinkPdfHandRecords()) {
    std::filesystem::path pdf;
    if (!GetTempFile(services, temp, {}, "TBm", ".pdf", pdf)) {
      ReportSystemError(services, err::FileExists, "CScoreFile::CreateWebFiles: CTabulonixApp::GetTempFile(.pdf)");
      return WebFilesResult::Failed;
    }
    job.PdfPath = Utf8FromPath(pdf);
    job.PdfLayout = setup.PdfLayout;
  }
  job.HtmlLayout = setup.HtmlLayout;
  job.ScoreFilePath = record.Path;
  // The job is refused before anything runs if a name cannot be carried on the command line, and
  // the reason is both logged and shown.
  if (std::string problem = DealwrightJobProblem(job); !problem.empty()) {
    services.Log.Printf("Dealwright not started: %s\n", problem);
    services.Ui.MessageBox("Cannot create HTML file: " + problem, MbIcon::Error, MbButtons::Ok, 0);
    return WebFilesResult::Failed;
  }
  const std::string commandLine = DealwrightCommandLine(job);
  services.Log.Printf("CreateProcess=[%s]\n", commandLine);

  CProcess process;
  if (uint32_t code = StartCommandLine(commandLine, ProcessOptions{}, process); code != 0) {
    ReportSystemError(services, code, "CScoreFile::CreateWebFiles: CreateProcess");
    return WebFilesResult::Failed;
  }
  WaitResult result;
  for (;;) {
    // The cancel state is checked about every 50 ms while the converter runs.
    if (services.Status.GetOperationState(true) == OperationState::Canceling) {
      // The converter is left to finish on its own.
      process.Detach();
      return WebFilesResult::Canceled;
    }
    result = process.Wait(50);
    if (result.Finished) break;
  }
  // A nonzero exit leaves the record's HtmlPath and PdfPath unchanged.
  if (result.ExitCode != 0) {
    services.Log.Printf("Dealwright exit code=[%d]\n", int32_t(result.ExitCode));
    services.Ui.MessageBox(fmt::sprintf("Cannot create HTML file: Dealwright could not convert %s (exit code %d).",
                                        record.Path, int32_t(result.ExitCode)),
                           MbIcon::Error, MbButtons::Ok, 0);
    return WebFilesResult::Failed;
  }
  record.PdfPath = job.PdfPath;
  record.HtmlPath = job.HtmlPath;
  return WebFilesResult::Made;
}

void WriteResults(const CScoreFile& record, IResultsWriter& writer) {
  if (record.HtmlPath.empty()) {
    // Without HTML, loaded score data is required; data that is empty or not loaded throws.
    if (!record.IsDataLoaded() || record.Data.empty()) throw CInvalidArgException();
    std::string_view bytes(reinterpret_cast<const char*>(record.Data.data()), record.Data.size());
    // The text ends at the first zero byte, if there is one.
    bytes = bytes.substr(0, bytes.find('\0'));
    writer.WriteText("<pre>\n");
    // The score file's text is shown, never taken as markup; its bytes are kept otherwise.
    writer.WriteBytes(HtmlText(bytes));
    // A final newline is added when missing, so that </pre> starts on its own line.
    if (!bytes.empty() && bytes.back() != '\n') writer.WriteBytes("\n");
    writer.WriteText("</pre>\n");
    return;
  }

  // errno is cleared first so a stale value is not reported; when OpenFile sets none, ENOENT is
  // used.
  errno = 0;
  std::FILE* f = OpenFile(PathFromUtf8(record.HtmlPath), "rb");
  if (!f) throw CFileException(ErrorFromErrno(errno ? errno : ENOENT), record.HtmlPath);
  std::string raw;
  char buffer[8192];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) raw.append(buffer, got);
  std::fclose(f);
  // Text mode: CR LF reads as LF; a byte-order mark is not text.
  std::string bytes;
  bytes.reserve(raw.size());
  // Only a CR directly before an LF is dropped; a lone CR is kept.
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) bytes += raw[i];
  std::u16string text = Utf8ToUtf16(bytes);
  size_t pos = (!text.empty() && text[0] == u'\uFEFF') ? 1 : 0;
  bool inBody = false;
  while (pos < text.size()) {
    size_t n = 0;
    while (pos + n < text.size() && n < PieceUnits) {
      if (text[pos + n++] == u'\n') break;
    }
    // A piece never ends between the two halves of a surrogate pair.
    if (n == PieceUnits && pos + n < text.size() && text[pos + n - 1] >= 0xD800 && text[pos + n - 1] <= 0xDBFF && n > 1)
      --n;
    // A piece ends after a newline or at 255 units. A full piece that would end on a high
    // surrogate is first shortened by one, so the pair is written together in the next piece.
    std::u16string_view piece(text.data() + pos, n);
    pos += n;
    if (!inBody) {
      // The piece that starts with "<body" is itself skipped, so the tag is not copied. A piece
      // that only contains the tag further in does not count.
      if (StartsWithNoCase(piece, "<body")) inBody = true;
      continue;
    }
    // Copying stops at a piece starting with "</body"; without one, everything after the body tag
    // is written.
    if (StartsWithNoCase(piece, "</body")) break;
    writer.WriteText(Utf16ToUtf8(piece));
  }
}

}  // namespace tx
