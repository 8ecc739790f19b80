/*
 * Loads a hand record file whole and hands its text to one reader, chosen by the lower-cased
 * extension. For any other extension the contents decide: a "[Deal " or "[deal " tag picks the PBN
 * reader and "md|" picks the .lin reader. Reader failures are raised again with the file named,
 * and a result without deals is refused.
 */
#include "HandRecords.h"

#include <fmt/format.h>

#include "Failure.h"
#include "FileIo.h"
#include "Text.h"

namespace dw {

HandRecordSet ReadHandRecords(const std::filesystem::path& path, std::vector<std::string>& warnings) {
  const std::string what = fmt::format("hand record file \"{}\"", path.string());
  const std::string ext = Lower(path.extension().string());
  const std::string data = ReadWholeFile(path, what, ExitCode::HandRecords, 64u << 20);
  HandRecordSet set;
  try {
    if (ext == ".pbn")
      set = ReadPbn(data, warnings);
    else if (ext == ".lin")
      set = ReadLin(data, warnings);
    else if (ext == ".dup")
      set = ReadDup(data, warnings);
    else if (ext == ".dlm")
      set = ReadDlm(data, warnings);
    else if (ext == ".bri")
      set = ReadBri(data, warnings);
    else if (data.find("[Deal ") != std::string::npos || data.find("[deal ") != std::string::npos)
      set = ReadPbn(data, warnings);
    else if (data.find("md|") != std::string::npos)
      set = ReadLin(data, warnings);
    else
      throw Failure(
          ExitCode::HandRecords,
          fmt::format("The {} is not a hand record file that can be read (PBN, .lin, .dup, .dlm or .bri).", what));
  } catch (const Failure& f) {
    // Failures with other exit codes pass through unchanged; only hand-record failures get the
    // file name added.
    if (f.Code != ExitCode::HandRecords) throw;
    const std::string msg = f.what();
    // A message that already holds the path is raised again as is, so the name never appears
    // twice.
    if (msg.find(path.string()) != std::string::npos) throw;
    // Name the file in the reader's message.
    const std::string prefix = "The hand record file is damaged: ";
    // rfind at position 0 is a prefix test: "The hand record file is damaged: board 3: ..."
    // becomes "The hand record file "x.lin" is damaged: board 3: ...".
    if (msg.rfind(prefix, 0) == 0)
      throw Failure(ExitCode::HandRecords, fmt::format("The {} is damaged: {}", what, msg.substr(prefix.size())));
    throw Failure(ExitCode::HandRecords, fmt::format("{}: {}", what, msg));
  }
  // Checked after the try, so an empty result from any reader is refused in this one place.
  if (set.Deals.empty()) throw Failure(ExitCode::HandRecords, fmt::format("The {} holds no deals.", what));
  return set;
}

}  // namespace dw
