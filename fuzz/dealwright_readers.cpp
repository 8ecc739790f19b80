// The converter's readers of outside files: the first byte picks PBN, LIN, score file or layout
// file; the rest is the file. What is read is also drawn as a results page.
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Failure.h"
#include "HandRecords.h"
#include "Layout.h"
#include "ResultsHtml.h"
#include "ScoreFile.h"

namespace fs = std::filesystem;

namespace {
fs::path Scratch(const char* name) {
  // The folder is made once per process on first use and named by process id, so fuzzing processes
  // running side by side do not overwrite each other's files.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tx-fuzz-dw-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir / name;
}
void Save(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // One byte chooses both reader and options: 14 gives kind 2, the score file, with bits 4 and 8
  // turning on Sort and DoubleDummy.
  const int kind = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> warnings;
  dw::HtmlOptions options;
  options.FallbackTitle = "fuzz";
  options.Sort = data[0] & 4;
  options.DoubleDummy = data[0] & 8;
  options.Layout.HandRecords = true;
  // A dw::Failure is the readers' expected refusal of bad input and is ignored; any other
  // exception leaves the function.
  try {
    switch (kind) {
      case 0:
      case 1: {
        dw::HandRecordSet hands = kind == 0 ? dw::ReadPbn(text, warnings) : dw::ReadLin(text, warnings);
        (void)dw::MakeResultsHtml(nullptr, &hands, options);
        break;
      }
      case 2: {
        // The score-file and layout readers take a path, so the input is first written to a
        // scratch file, overwritten by each input.
        fs::path p = Scratch("score.txt");
        Save(p, text);
        dw::ScoreFileText scores = dw::ReadScoreFile(p, warnings);
        (void)dw::MakeResultsHtml(&scores, nullptr, options);
        break;
      }
      case 3: {
        fs::path p = Scratch("layout.lay");
        Save(p, text);
        dw::LayoutSettings settings = dw::ReadLayout(p, warnings);
        (void)dw::MakeHtmlLayout(&settings, warnings);
        (void)dw::MakePdfLayout(&settings, warnings);
        break;
      }
    }
  } catch (const dw::Failure&) {}
  return 0;
}
