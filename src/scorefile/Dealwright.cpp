/*
 * Locates the external Dealwright converter, asks it for its version, and turns a DealwrightJob
 * into one Windows command line. GetDealwrightPath supplies the program. GetDealwrightVersion runs
 * it once with "/version" and reads the answer from a temporary file. For a conversion,
 * DealwrightJobProblem must approve the job before DealwrightCommandLine builds its line, because
 * that line puts the program path between quotes without escaping it.
 */
#include "scorefile/Dealwright.h"

#include <cctype>
#include <system_error>
#include <utility>

#include "platform/Environment.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/Utf8Path.h"

namespace tx {

namespace fs = std::filesystem;

bool GetDealwrightPath(std::string& path) {
  std::string value = GetEnvironmentText("TABULONIX_DEALWRIGHT");
  // Quotes are removed one from each end, as a path copied with quotes has them. A value of just
  // two quotes becomes empty and falls through to the PATH search.
  if (!value.empty() && value.front() == '"') value.erase(0, 1);
  if (!value.empty() && value.back() == '"') value.pop_back();
  if (!value.empty()) {
    std::error_code ec;
    // A set variable wins without any check that the file exists. When canonicalising fails, the
    // unquoted text is used as given.
    fs::path full = fs::weakly_canonical(PathFromUtf8(value), ec);
    path = ec ? value : Utf8FromPath(full);
    return true;
  }
  fs::path found = FindProgramOnPath("dealwright");
  if (found.empty()) return false;
  path = Utf8FromPath(found);
  return true;
}

bool GetDealwrightVersion(const std::string& program, ProductVersion& version, DealwrightProblem* problem,
                          uint32_t* error) {
  auto fail = [&](DealwrightProblem p, uint32_t code) {
    if (problem) *problem = p;
    if (error) *error = code;
    return false;
  };
  // Clears problem and error first, so a caller sees None and 0 on success.
  fail(DealwrightProblem::None, 0);
  // The answer goes to a new "TBv….txt" file in the temporary folder. Both output streams share
  // it, so a version printed to either one is found.
  fs::path out;
  if (const uint32_t code = CreateUniqueFile(GetTempFolder(), "TBv", ".txt", out))
    return fail(DealwrightProblem::TempFolder, code);
  ProcessOptions options;
  options.StdOutFile = out;
  options.StdErrFile = out;
  CProcess process;
  bool ok = false;
  if (const uint32_t code = StartProcess({program, "/version"}, options, process)) {
    std::error_code ec;
    fs::remove(out, ec);
    return fail(DealwrightProblem::CannotRun, code);
  }
  {
    // The converter gets at most 10 s to answer. A hung converter is killed and given 2 s more to
    // end, and it counts as NoVersion.
    WaitResult r = process.Wait(10000);
    if (!r.Finished) {
      process.Terminate(true);
      process.Wait(2000);
    } else if (r.ExitCode == 0) {
      std::string text;
      // Output is read only after a zero exit, and only up to 64 KiB (1 << 16 bytes).
      // ParseProductVersion must then find a version in it.
      ok = ReadWholeFile(out, text, 1 << 16) == 0 && ParseProductVersion(text, version);
    }
  }
  std::error_code ec;
  // The answer file is removed on every path once it exists; a failed removal is ignored.
  fs::remove(out, ec);
  return ok || fail(DealwrightProblem::NoVersion, 0);
}

namespace {

// The converter takes "-x", "--x" and "/word" as switches wherever they stand.
bool ReadsAsSwitch(std::string_view arg) {
  // A single character such as "-" or "/" is not a switch. For example, "/quiet" and "/?" are
  // switches, but "/deals/x.pbn" is not, because of its second slash and its dot.
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/') return false;
  for (char c : arg.substr(1))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '?') return false;
  return true;
}

}  // namespace

std::string DealwrightJobProblem(const DealwrightJob& job) {
  if (job.Program.empty()) return "The path of Dealwright is empty.";
  if (job.Program.find('"') != std::string::npos)
    return "The path of Dealwright \"" + job.Program + "\" holds a double quote, which its command line cannot carry.";
  const std::pair<const char*, const std::string*> names[] = {
      {"hand record file", &job.HandRecordPath}, {"PDF file", &job.PdfPath},         {"PDF layout", &job.PdfLayout},
      {"HTML layout", &job.HtmlLayout},          {"score file", &job.ScoreFilePath}, {"HTML file", &job.HtmlPath}};
  // Each of the six job names is checked for an embedded zero byte in table order, and the first
  // hit is reported.
  for (const auto& [what, value] : names)
    if (value->find('\0') != std::string::npos) return std::string("The name of the ") + what + " holds a zero byte.";
  // Only the hand record path gets this check, because it is the one argument not preceded by a
  // switch of its own.
  if (ReadsAsSwitch(job.HandRecordPath))
    return "The name of the hand record file \"" + job.HandRecordPath + "\" would be read by Dealwright as a switch.";
  return {};
}

std::string DealwrightCommandLine(const DealwrightJob& job) {
  auto quoted = [](const std::string& s) { return QuoteWindowsArgumentAlways(s); };
  // The program is wrapped in bare quotes with no escaping, which is why DealwrightJobProblem
  // refuses a program path that holds a quote.
  std::string line = "\"" + job.Program + "\"";
  if (!job.HandRecordPath.empty()) line += " " + quoted(job.HandRecordPath);
  // With no hand records, no PDF and no layouts, the line reads "prog" /quiet /sort /dda /acbl
  // "score" /html "out". The score and HTML arguments are always present, even when empty.
  line += " /quiet /sort";
  if (!job.PdfPath.empty()) {
    // Each /layout stands before the output it applies to: the PDF layout before /pdf, and the
    // HTML layout before /acbl and /html.
    if (!job.PdfLayout.empty()) line += " /layout " + quoted(job.PdfLayout);
    line += " /dda /pdf " + quoted(job.PdfPath);
  }
  if (!job.HtmlLayout.empty()) line += " /layout " + quoted(job.HtmlLayout);
  line += " /dda /acbl " + quoted(job.ScoreFilePath) + " /html " + quoted(job.HtmlPath);
  return line;
}

}  // namespace tx
