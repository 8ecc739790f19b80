/*
 * Builds the command-line digest listing. Each file is opened and parsed as a score file, its
 * content hash is printed in hex, and the upload history is searched for a record with the same
 * content. A failure at any step becomes an error line for that file, and the remaining files are
 * still processed.
 */
#include "posting/Digest.h"

#include <fmt/printf.h>
#include <filesystem>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Utf8Path.h"
#include "records/ScoreFile.h"
#include "records/ScoreFileStreams.h"
#include "records/UploadHistory.h"

namespace tx {

namespace {

// The extension is lowercased first, so "GAME.ACM" counts as a game file.
bool IsGameFileName(const std::string& path) {
  std::string extension = Utf8FromPath(PathFromUtf8(path).extension());
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".acm" || extension == ".aca" || extension == ".ace" || extension == ".acl";
}

}  // namespace

std::vector<std::string> Digest(Services& services, const std::vector<std::string>& files, CColScoreFile& history,
                                bool* ok) {
  std::vector<std::string> lines;
  if (ok) *ok = true;
  for (const std::string& path : files) {
    CLocalFileStream probe;
    // The plain open supplies the error code reported for a path that cannot be opened. A
    // directory opens but is reported as access denied.
    uint32_t code = probe.Open(path, true);
    probe.Close();
    std::error_code ec;
    if (code == 0 && std::filesystem::is_directory(PathFromUtf8(path), ec)) code = err::AccessDenied;
    CScoreFile record;
    if (code == 0 && !record.Open(services, path, nullptr, true, IsGameFileName(path))) code = err::AccessDenied;
    if (code == 0 && !record.Parse(services, true)) code = err::ReadFault;
    if (code != 0) {
      lines.push_back(fmt::sprintf("%s: %s", path, GetErrorText(code)));
      if (ok) *ok = false;
      continue;
    }
    std::string line = fmt::sprintf("%s  %s", record.Hash.ToHex(), path);
    // Lookup matches by the parsed record, so a copy of a posted file under another name still
    // shows its posting.
    if (const CScoreFile* previous = history.Lookup(record)) {
      if (previous->IsAddedByHand())
        line += "  added by hand";
      else
        line += fmt::sprintf("  posted %s as %s", previous->GetPostedText(), previous->WebPageName);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tx
