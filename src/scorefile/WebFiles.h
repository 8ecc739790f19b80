#pragma once
// Turning a score file into its web files with the converter, and writing the results into
// the page being merged.
#include <string_view>

namespace tx {

class CScoreFile;
class CTempPaths;
struct CSetup;
struct Services;

// Where WriteResults puts the results: the page being merged.
class IResultsWriter {
 public:
  virtual ~IResultsWriter() = default;
  // Text (UTF-8 in memory); the writer converts it for the page.
  virtual void WriteText(std::string_view text) = 0;
  // Bytes written as they are.
  virtual void WriteBytes(std::string_view bytes) = 0;
};

enum class WebFilesResult {
  Made,          // the converter exited with 0; HtmlPath and PdfPath are set
  NotInstalled,  // no converter: the page shows the score file's text (the user was told)
  Failed,        // reported (message box or logfile); the file is not posted
  Canceled,      // a cancel came while the converter ran; it is left running
};

// Runs the converter on the record (HTML into a new "TBm" temporary folder, PDF into a "TBm"
// .pdf file when hand records are linked as PDF). Names that the converter's command line
// cannot carry exactly are refused before anything runs. A temporary folder that cannot be
// made ends the operation (QuietAbort).
WebFilesResult CreateWebFiles(CScoreFile& record, Services& services, const CSetup& setup, CTempPaths& temp);

// The body of the converter's HTML, or without one the score file's text in a <pre> block.
// Raises CInvalidArgException without contents and CFileException when the HTML cannot be read.
void WriteResults(const CScoreFile& record, IResultsWriter& writer);

}  // namespace tx
