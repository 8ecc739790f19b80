/*
 * Finds the hand record file for a score file, either silently by trying names in known folders or
 * through an open-file dialog, and gives the path of a score file's .bws database. One fixed table
 * of extensions drives both the dialog filter and the automatic search, so the filter index stored
 * in the setup maps back to a table entry. The chosen path is kept in the record's HandRecordPath.
 * The dialog path also updates the setup's last folder and filter index.
 */
#include "scorefile/HandRecords.h"

#include <fmt/printf.h>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/FileUtil.h"
#include "platform/PathText.h"
#include "platform/Utf8Path.h"
#include "records/ScoreFile.h"
#include "records/Setup.h"
#include "status/Services.h"
#include "status/Ui.h"

namespace tx {

namespace {

struct HandRecordType {
  const char* Extension;
  const char* Filter;
};

constexpr HandRecordType HandRecordTypes[] = {
    {"pbn", "PBN Files (*.pbn)"}, {"dup", "DOS Duplimate Files (*.dup)"}, {"dlm", "Windows Duplimate Files (*.dlm)"},
    {"bri", "BRI Files (*.bri)"}, {"lin", "BB Online Files (*.lin)"},
};

// BridgeWebs mode uses only the first four table entries and drops ".lin", which is why ".lin"
// stands last.
int TypeCount(bool bridgeWebs) { return bridgeWebs ? 4 : 5; }

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name. Otherwise one "/" joins the two unless the folder already
  // ends in either separator, e.g. "C:\scores" and "x.pbn" give "C:\scores/x.pbn".
  if (folder.empty()) return name;
  char last = folder.back();
  return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

bool Readable(const std::string& path) {
  std::error_code ec;
  // A directory, or a file that cannot be opened for reading, does not count, so the search goes
  // on to the next candidate.
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), ec)) return false;
  std::FILE* f = OpenFile(PathFromUtf8(path), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

std::string HandRecordFilter(bool bridgeWebs) {
  std::string filter;
  for (int i = 0; i < TypeCount(bridgeWebs); ++i)
    filter += fmt::sprintf("%s|*.%s|", HandRecordTypes[i].Filter, HandRecordTypes[i].Extension);
  // Each type adds a "description|pattern|" pair, and the extra trailing "|" closes the list.
  return filter + "All Files (*.*)|*.*||";
}

int HandRecordFilterCount(bool bridgeWebs) { return TypeCount(bridgeWebs) + 1; }

bool SelectHandRecords(CScoreFile& record, Services& services, CSetup& setup, bool automatic) {
  // An automatic pass keeps a file already chosen. The dialog asks every time, offering the
  // current file.
  if (automatic && !record.HandRecordPath.empty()) return true;
  const std::string base = record.GetSessionBaseName();
  const bool bridgeWebs = setup.IsBridgeWebs();
  // The score file's own folder first: that is where a scorer usually keeps the deal file.
  const std::string_view scoreName = FileNamePart(record.Path);
  // For "C:\scores\s.txt" this leaves "C:\scores\" and then "C:\scores". A bare file name leaves
  // an empty folder.
  std::string scoreFolder = record.Path.substr(0, record.Path.size() - scoreName.size());
  if (scoreFolder.size() > 1) scoreFolder.pop_back();  // the separator, unless it is the root
  if (automatic) {
    std::vector<std::string> folders;
    // A folder not given is not searched (the working folder is nobody's choice).
    if (!scoreFolder.empty()) folders.push_back(scoreFolder);
    // The last dialog folder is tried second, and it is skipped when it equals the score folder so
    // the same folder is not searched twice.
    if (!setup.LastHandRecordDirectory.empty() && setup.LastHandRecordDirectory != scoreFolder)
      folders.push_back(setup.LastHandRecordDirectory);
    // The session's name (with its section) first, then the score file's own name.
    std::vector<std::string> names{base};
    const std::string stem = WithoutExtension(scoreName);
    if (!stem.empty() && stem != base) names.push_back(stem);
    for (const std::string& folder : folders)
      for (const std::string& name : names)
        for (int i = 0; i < TypeCount(bridgeWebs); ++i) {
          std::string path = JoinPath(folder, name + fmt::sprintf(".%s", HandRecordTypes[i].Extension));
          if (Readable(path)) {
            record.HandRecordPath = path;
            return true;
          }
        }
    // When nothing is found, HandRecordPath stays empty and the caller gets false without any
    // message.
    return false;
  }

  FileDialogRequest request;
  if (record.HandRecordPath.empty()) {
    // A fresh choice opens in the score folder (else the last folder used) at the session base
    // name. An existing choice is offered by its full path instead.
    request.InitialFolder = scoreFolder.empty() ? setup.LastHandRecordDirectory : scoreFolder;
    request.InitialName = base;
  } else {
    request.InitialName = record.HandRecordPath;
  }
  request.Filter = HandRecordFilter(bridgeWebs);
  request.Title = fmt::sprintf("Select Hand Records - %s", base);
  std::string section = record.GetSectionCode();
  if (!section.empty()) request.Title += fmt::sprintf(" - Section %s", section);
  const int entries = HandRecordFilterCount(bridgeWebs);
  int index = int(setup.LastHandRecordFilterIndex);
  // A stored index of 0 starts on the first type. An index beyond the filter's entries, e.g. 6 in
  // BridgeWebs mode where there are 5, leaves the dialog's own default.
  if (index == 0) index = 1;
  if (index >= 1 && index <= entries) {
    request.FilterIndex = index;
    // The last entry is "All Files", which has no extension of its own.
    if (index < entries) request.DefaultExtension = HandRecordTypes[index - 1].Extension;
  }
  FileDialogResult answer = services.Ui.AskOpenFiles(request);
  if (!answer.Ok || answer.Paths.empty()) return false;
  record.HandRecordPath = answer.Paths.front();
  // Only the first chosen file is used. Its parent folder and the filter entry are remembered for
  // the next dialog and the next automatic search.
  setup.LastHandRecordDirectory = Utf8FromPath(PathFromUtf8(record.HandRecordPath).parent_path());
  setup.LastHandRecordFilterIndex = uint32_t(answer.FilterIndex);
  return true;
}

std::string CScoreFile::GetBwsPath() const {
  std::string name = GetSessionBaseName();
  // A base name such as "140105A" becomes "140105A.bws", and one that already holds a dot is used
  // unchanged. The result sits in the score file's folder, or stands alone when Path has no
  // separator.
  if (name.find('.') == std::string::npos) name += ".bws";
  size_t sep = Path.find_last_of("\\/");
  return sep == std::string::npos ? name : Path.substr(0, sep + 1) + name;
}

}  // namespace tx
