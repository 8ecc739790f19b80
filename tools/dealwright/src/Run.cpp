/*
 * Runs one command. It parses the arguments, then either answers help or version, or converts the
 * hand record and score files into the requested PDF and web page. Convert reads the layouts and
 * works out which inputs are needed. It solves the deals once when either output wants
 * double-dummy tables, and adds each built output to an OutputSet before committing and listing
 * what was written. Run turns thrown failures into a message and an exit code, and prints the
 * gathered warnings on success and on Failure or std::exception.
 */
#include "Run.h"

#include <cctype>
#include <exception>
#include <memory>
#include <ostream>

#include <fmt/format.h>

#include "CommandLine.h"
#include "DoubleDummy.h"
#include "Failure.h"
#include "FileIo.h"
#include "HandPdf.h"
#include "HandRecords.h"
#include "Layout.h"
#include "ResultsHtml.h"
#include "ScoreFile.h"
#include "Version.h"

namespace dw {
namespace fs = std::filesystem;
namespace {

// Keeps alphanumerics, -, _, ., ~ and '/', and encodes every other byte as %XX, so a space becomes
// %20 and the two UTF-8 bytes of "é" become %C3%A9.
std::string PercentEncode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/')
      out += char(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// Gives null when no layout file was named; MakePdfLayout and MakeHtmlLayout then receive that
// null.
std::unique_ptr<LayoutSettings> LoadLayout(const std::optional<fs::path>& path, std::vector<std::string>& warnings) {
  if (!path) return nullptr;
  return std::make_unique<LayoutSettings>(ReadLayout(*path, warnings));
}

int Convert(const CommandLine& cl, std::ostream& out, std::vector<std::string>& warnings) {
  const auto pdfSettings = LoadLayout(cl.Pdf ? cl.Pdf->Layout : std::nullopt, warnings);
  const auto htmlSettings = LoadLayout(cl.Html ? cl.Html->Layout : std::nullopt, warnings);
  const PdfLayout pdfLayout = MakePdfLayout(pdfSettings.get(), warnings);
  const HtmlLayout htmlLayout = MakeHtmlLayout(htmlSettings.get(), warnings);

  // The hand record file is read only for the PDF or for a page that shows deals; otherwise a
  // missing file only produces a warning.
  const bool handsNeeded = cl.Pdf || (cl.Html && (htmlLayout.HandRecords || !cl.ScoreFile));
  std::optional<HandRecordSet> hands;
  if (cl.HandRecords && handsNeeded) {
    hands = ReadHandRecords(*cl.HandRecords, warnings);
  } else if (cl.HandRecords) {
    std::error_code ec;
    if (!fs::is_regular_file(*cl.HandRecords, ec))
      warnings.push_back(
          fmt::format("The hand record file \"{}\" is not there; nothing needs it.", cl.HandRecords->string()));
  }
  // Solved once for both outputs, and only when an output that shows the deals asks for it.
  const bool pageShowsDeals = cl.Html && (htmlLayout.HandRecords || !cl.ScoreFile);
  const bool pdfDda = cl.Pdf && cl.Pdf->DoubleDummy && pdfLayout.DoubleDummy;
  const bool htmlDda = pageShowsDeals && cl.Html->DoubleDummy && htmlLayout.DoubleDummy;
  // AnalyseDeals works in place on hands before either output is built, so both outputs see the
  // same solutions.
  if (hands && (pdfDda || htmlDda)) AnalyseDeals(hands->Deals);
  std::optional<ScoreFileText> scores;
  if (cl.ScoreFile) scores = ReadScoreFile(*cl.ScoreFile, warnings);

  OutputSet outputs;
  std::vector<std::string> made;
  if (cl.Pdf) {
    PdfOptions po{pdfLayout, pdfDda, cl.HandRecords->stem().string()};
    outputs.Add(cl.Pdf->File, MakeHandRecordPdf(*hands, po));
    made.push_back(cl.Pdf->File.string());
  }
  if (cl.Html) {
    const fs::path& html = cl.Html->File;
    HtmlOptions ho;
    ho.Layout = htmlLayout;
    ho.Sort = cl.Sort;
    ho.DoubleDummy = htmlDda;
    // The fallback title is the stem of the score file, or of the hand record file when there is
    // no score file.
    ho.FallbackTitle = (cl.ScoreFile ? *cl.ScoreFile : *cl.HandRecords).stem().string();
    // The companion folder is named after the page, so results.html gets
    // results_files/dealwright.css, and the href is percent-encoded relative to the page.
    const std::string folderName = html.stem().string() + "_files";
    ho.CssHref = PercentEncode(folderName + "/dealwright.css");
    if (htmlLayout.Stylesheet == StylesheetMode::External) {
      const fs::path folder = html.parent_path() / PathFromUtf8(folderName);
      outputs.AddDirectory(folder);
      outputs.Add(folder / "dealwright.css", ResultsCss());
      made.push_back((folder / "dealwright.css").string());
    }
    outputs.Add(html, MakeResultsHtml(scores ? &*scores : nullptr, hands ? &*hands : nullptr, ho));
    made.push_back(html.string());
  }
  // Commit is reached only after every requested output was built, so a failure while building
  // throws before Commit.
  outputs.Commit();
  if (!cl.Quiet)
    for (const std::string& m : made) out << "Wrote " << m << "\n";
  return 0;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> warnings;
  auto flushWarnings = [&] {
    for (const std::string& w : warnings) err << "Dealwright: warning: " << w << "\n";
    warnings.clear();
  };
  try {
    CommandLine cl = ParseCommandLine(args);
    // Parse warnings are carried over so they print together with the conversion's warnings.
    warnings = cl.Warnings;
    if (cl.Help) {
      out << UsageText();
      return 0;
    }
    if (cl.Version) {
      out << kProductName << " " << kVersion << "\n";
      return 0;
    }
    const int code = Convert(cl, out, warnings);
    flushWarnings();
    return code;
  } catch (const Failure& f) {
    flushWarnings();
    err << "Dealwright: " << f.what() << "\n";
    // When no arguments were given at all, a usage failure also prints the usage text.
    if (f.Code == ExitCode::Usage && args.empty()) err << "\n" << UsageText();
    return int(f.Code);
  } catch (const std::exception& e) {
    flushWarnings();
    err << "Dealwright: unexpected failure: " << e.what() << "\n";
    return int(ExitCode::Internal);
  } catch (...) {
    err << "Dealwright: unexpected failure.\n";
    return int(ExitCode::Internal);
  }
}

}  // namespace dw
