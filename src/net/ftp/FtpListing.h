#pragma once
// A server's folder listing is data from outside: it is parsed here by the program itself, and
// a listed name is taken only as one file or folder name of the listed folder. The tree walk
// built on it never leaves the folder it starts in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tx {

// One entry of a remote listing.
struct FtpFileInfo {
  std::string Name;
  uint64_t Size = 0;
  int64_t Time = 0;  // seconds since 1970 UTC; 0 when the listing gave none
  bool IsDirectory = false;
  std::string LinkTarget;  // a symbolic link's target as listed ("name -> target"); else empty
};

// Parses the reply to LIST: "ls -l" lines (as Unix servers write them) and MS-DOS style lines
// ("01-05-14  12:34PM  <DIR>  name"). The name is everything after the date column and its one
// separating blank, so names with leading, inner or trailing blanks come through as they are;
// a symbolic link gives its own name. Lines that are neither (a "total" line, a blank line,
// anything else) go to notUnderstood when given.
std::vector<FtpFileInfo> ParseFtpListing(std::string_view text, std::vector<std::string>* notUnderstood = nullptr);

// Why a listed name is not one plain name inside the listed folder, or nullptr when it is:
// empty, only blanks, "." or "..", a "/" or "\", a control character or a zero byte, or a
// drive ("C:...").
const char* ListedNameProblem(std::string_view name);

// A relative path whose every part ("/" or "\" separated) is a plain name (ListedNameProblem):
// something inside the folder it is taken from, never above or beside it.
bool IsPlainRelativePath(std::string_view path);

// The name for a logfile line: control characters, zero bytes and "\" as \xNN escapes.
std::string PrintableName(std::string_view name);

struct WalkLimits {
  int MaxDepth = 32;       // folders below the start
  int MaxFolders = 50000;  // listings in one walk
};

// Breadth-first walk from the start folder (""): list gives the LIST reply of a folder
// ("/"-separated, relative to the start) or false to stop (having reported why); onFile gets
// each file with its folder, false stops. Names that ListedNameProblem refuses are skipped
// with a line to log (as are "." and ".." folders, quietly), and so are links whose listed target
// is not a plain relative path (it would lead out of the folder). 1 walked to the end, 0 stopped.
int WalkListedTree(const std::function<bool(const std::string& folder, std::string& listing)>& list,
                   const std::function<bool(const FtpFileInfo& file, const std::string& folder)>& onFile,
                   const std::function<void(const std::string& line)>& log, WalkLimits limits = {});

}  // namespace tx
