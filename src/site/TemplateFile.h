#pragma once
// The club's score file template: downloaded once per posting run, then for each score file a
// check pass (finds the insert markers, asks about earlier postings, names the page) and a
// merge pass (copies the template into a staging file with the results after each marker).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site/Roles.h"
#include "status/OperationResult.h"

namespace tx {

class CColScoreFile;
class CScoreFile;
class CStagingFile;
struct CSetup;
struct Services;

constexpr std::string_view kInsertMarker = "<!--tabulonix:insert-->";
constexpr std::string_view kInsertEndMarker = "<!--tabulonix:insertend-->";

struct CTemplateContext {
  Services& Svc;
  const CSetup& Setup;
  CColScoreFile& History;
  std::vector<CScoreFile*>& PostedScoreFiles;
  // Uses Site (fetch), Store (temporary files), Questions and Converter (results body).
  CRoles Hooks;
};

// The history record of the latest posting of the page (same file name, any folder), or null.
const CScoreFile* PageOwner(const CColScoreFile& history, std::string_view pageName);

// True when line, after leading blanks and tabs, is the insert marker followed only by white
// space.
bool IsInsertMarkerLine(std::string_view line);
// The lines of a text: a line ends at CR, LF, CR LF or a zero byte.
std::vector<std::string_view> SplitTemplateLines(std::string_view text);

// A template that cannot be fetched stops the operation: the message names the setting to
// check, since a wrong file name is the usual cause. Nothing is shown for an empty error
// (the fetch has reported already, or the scorer canceled).
void ShowTemplateDownloadFailure(Services& svc, std::string_view what, const std::string& url, std::string_view error,
                                 std::string_view setting);

class CTemplateFile {
 public:
  explicit CTemplateFile(CTemplateContext context);

  // Fetches the template; false after the failure has been reported. ExpectedInserts becomes 1
  // either way.
  // With quietError, a failed download is logged but not shown; its text goes there.
  bool Load(const std::string& url, std::string* quietError = nullptr);
  // merge false: check pass; true: merge pass. record may be null (just counts the markers).
  OperationResult Parse(bool merge, CScoreFile* record);
  OperationResult ProcessInsert(bool merge, int insertNumber, CScoreFile& record, CStagingFile* staging);

  // The extension of the template's file name from its last "." (empty when none).
  std::string TemplateExtension() const;

  int32_t FoundInserts = 0;
  int32_t ExpectedInserts = 0;
  std::string TemplateUrl;
  std::string OutputName;
  std::string StagingPath;
  std::string TemplateData;  // as downloaded (the string keeps its own terminating zero)

 private:
  OperationResult CheckInsert(CScoreFile& record);

  CTemplateContext ctx_;
};

}  // namespace tx
