// The converter's command line: any names the poster accepts come back out of the Windows
// splitting rules exactly, in their places; arbitrary text through both splitters (the
// poster's and the converter's switch reader) never faults.
#include <cstdlib>

#include "CommandLine.h"
#include "Failure.h"
#include "platform/Process.h"
#include "scorefile/Dealwright.h"
#include "support/Split.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts = tx::fuzz::SplitInput(data, size);
  std::vector<std::string> split = tx::SplitWindowsCommandLine(parts.front());
  try {
    if (!split.empty()) (void)dw::ParseCommandLine(std::vector<std::string>(split.begin() + 1, split.end()));
  } catch (const dw::Failure&) {}
  for (const std::string& p : parts) {
    std::string quoted = tx::QuoteWindowsArgument(p);
    std::vector<std::string> back = tx::SplitWindowsCommandLine("prog " + quoted);
    if (p.find('\0') == std::string::npos && !(back.size() == 2 && back[1] == p)) std::abort();
  }
  parts.resize(7);
  tx::DealwrightJob job{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
  if (job.ScoreFilePath.empty() || job.HtmlPath.empty()) return 0;
  if (!tx::DealwrightJobProblem(job).empty()) return 0;
  std::vector<std::string> want{job.Program};
  if (!job.HandRecordPath.empty()) want.push_back(job.HandRecordPath);
  want.insert(want.end(), {"/quiet", "/sort"});
  if (!job.PdfPath.empty()) {
    if (!job.PdfLayout.empty()) want.insert(want.end(), {"/layout", job.PdfLayout});
    want.insert(want.end(), {"/dda", "/pdf", job.PdfPath});
  }
  if (!job.HtmlLayout.empty()) want.insert(want.end(), {"/layout", job.HtmlLayout});
  want.insert(want.end(), {"/dda", "/acbl", job.ScoreFilePath, "/html", job.HtmlPath});
  std::vector<std::string> got = tx::SplitWindowsCommandLine(tx::DealwrightCommandLine(job));
  if (got.size() != want.size()) std::abort();
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i]) std::abort();
  // And the converter reads them as the same job.
  try {
    dw::CommandLine cl = dw::ParseCommandLine(std::vector<std::string>(got.begin() + 1, got.end()));
    if (!cl.ScoreFile || cl.ScoreFile->string() != job.ScoreFilePath) std::abort();
    if (!cl.Html || cl.Html->File.string() != job.HtmlPath) std::abort();
    if (job.HandRecordPath.empty() != !cl.HandRecords) std::abort();
    if (cl.HandRecords && cl.HandRecords->string() != job.HandRecordPath) std::abort();
  } catch (const dw::Failure&) {
    // Refusals of the converter's own (the same file for PDF and page, ...) are fine.
  }
  return 0;
}
