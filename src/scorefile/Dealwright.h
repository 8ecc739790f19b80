#pragma once
// Finding the companion converter, asking its version, and its command line.
#include <filesystem>
#include <string>

#include "platform/Version.h"

namespace tx {

// TABULONIX_DEALWRIGHT when set (double quotes removed from both ends), else "dealwright" on
// PATH. False when neither gives a program.
bool GetDealwrightPath(std::string& path);

// Why the version could not be had.
enum class DealwrightProblem {
  None,
  TempFolder,  // the temporary folder for its answer cannot be written (error: the system's code)
  CannotRun,   // the program could not be started (error: the system's code)
  NoVersion,   // it ran but failed, hung or printed no version
};

// Runs the converter with "/version" (bounded in time) and reads the product version it
// prints, e.g. "Dealwright 5.22.0.0". False when it cannot be run or prints no version; then
// problem and error (when given) tell why.
bool GetDealwrightVersion(const std::string& program, ProductVersion& version, DealwrightProblem* problem = nullptr,
                          uint32_t* error = nullptr);

struct DealwrightJob {
  std::string Program;
  std::string HandRecordPath;  // empty: none
  std::string PdfPath;         // empty: no PDF wanted
  std::string PdfLayout;
  std::string HtmlLayout;
  std::string ScoreFilePath;
  std::string HtmlPath;
};

// The Windows-style command line; every path and layout between double quotes, escaped so that
// the Windows splitting rules give each back exactly (backslashes before a quote doubled,
// inner quotes as \"). Check DealwrightJobProblem first: a job it refuses has no such line.
std::string DealwrightCommandLine(const DealwrightJob& job);

// Why the job's names cannot be passed to the converter as they are (empty when they can): a
// program path with a double quote (the program's own part of a command line takes no escapes),
// a zero byte, or a hand record path the converter would read as a switch.
std::string DealwrightJobProblem(const DealwrightJob& job);

}  // namespace tx
