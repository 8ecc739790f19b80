/*
 * Turns FTP directory listings, in Unix "ls -l" style or DOS/IIS style, into FtpFileInfo entries,
 * vets the names they give, and walks a remote tree breadth-first. ParseFtpListing splits the text
 * into lines, tries the Unix parser and then the DOS one, and gathers the lines neither
 * understood. WalkListedTree gets each folder's listing through a callback and parses it. It drops
 * entries whose name or link target fails the name checks, queues subfolders within the depth and
 * folder limits, and hands the files to onFile. Listed dates and times become seconds since 1970,
 * taken as UTC.
 */
#include "net/ftp/FtpListing.h"

#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <deque>

#include <fmt/format.h>

#include "platform/AsciiText.h"

namespace tx {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Callers pass digit-only text, checked by AllDigits or IsClock. Instead of wrapping, the value
// sticks at UINT64_MAX: the check before each step ensures that v*10+9 still fits.
uint64_t ToNumber(std::string_view s) {
  uint64_t v = 0;
  for (char c : s) {
    if (v > (UINT64_MAX - 9) / 10) return UINT64_MAX;
    v = v * 10 + uint64_t(c - '0');
  }
  return v;
}

// Case-insensitive; "Jan" gives 0 and "DEC" gives 11, anything else gives -1.
int MonthIndex(std::string_view s) {
  if (s.size() != 3) return -1;
  std::string lower;
  for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (lower == kMonths[i]) return int(i);
  return -1;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is shifted to start in March, so a leap day falls at its end. Traced for 1970-01-01:
  // y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

struct Token {
  std::string_view Text;
  size_t End;  // offset just past the token
};

// The first n blank-separated tokens of a line, with where each ends.
std::vector<Token> Tokens(std::string_view line, size_t n) {
  std::vector<Token> out;
  size_t i = 0;
  while (out.size() < n) {
    while (i < line.size() && IsAsciiBlank(line[i])) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && !IsAsciiBlank(line[i])) ++i;
    out.push_back({line.substr(start, i - start), i});
  }
  return out;
}

// Accepts "H:MM" or "HH:MM" and does not range-check the digits.
bool IsClock(std::string_view s) {
  return (s.size() == 5 && AllDigits(s.substr(0, 2)) && s[2] == ':' && AllDigits(s.substr(3))) ||
         (s.size() == 4 && AllDigits(s.substr(0, 1)) && s[1] == ':' && AllDigits(s.substr(2)));
}

// "drwxr-xr-x 2 user group 4096 Jan  5 12:34 name" (the group column may be missing).
bool ParseUnixLine(std::string_view line, FtpFileInfo& out) {
  // The first ten characters must be a type letter followed by nine permission characters.
  if (line.size() < 10) return false;
  const char type = line[0];
  if (std::string_view("-dlbcps").find(type) == std::string_view::npos) return false;
  for (size_t i = 1; i < 10; ++i)
    if (std::string_view("rwxsStTl-").find(line[i]) == std::string_view::npos) return false;
  // The nine tokens are permissions, links, user, group, size, month, day, time-or-year and the
  // first word of the name.
  std::vector<Token> t = Tokens(line, 9);
  // Find size, month, day and time-or-year: the month is at 4 (no group) or 5.
  for (size_t m = 4; m <= 5 && m + 2 < t.size(); ++m) {
    const int month = MonthIndex(t[m].Text);
    if (month < 0 || !AllDigits(t[m - 1].Text) || !AllDigits(t[m + 1].Text) || t[m + 1].Text.size() > 2) continue;
    std::string_view when = t[m + 2].Text;
    const bool clock = IsClock(when);
    if (!clock && !(when.size() == 4 && AllDigits(when))) continue;
    // Only the single blank after the date is skipped: further blanks belong to the name. A date
    // at the very end of the line gives nameStart past the end and is rejected.
    const size_t nameStart = t[m + 2].End + 1;  // one blank separates the date from the name
    // Once a date has matched, a line without a well-placed name is rejected outright rather than
    // trying the other month position.
    if (nameStart > line.size() || !IsAsciiBlank(line[nameStart - 1])) return false;
    std::string_view name = line.substr(nameStart);
    if (type == 'l') {
      // The name is split at the first " -> ", so a link name holding that sequence is cut there.
      size_t arrow = name.find(" -> ");
      if (arrow != std::string_view::npos) {
        out.LinkTarget = std::string(name.substr(arrow + 4));
        name = name.substr(0, arrow);
      }
    }
    out.Name = std::string(name);
    out.IsDirectory = type == 'd';
    out.Size = ToNumber(t[m - 1].Text);
    const unsigned day = unsigned(ToNumber(t[m + 1].Text));
    int64_t year;
    int hour = 0, minute = 0;
    if (clock) {
      // Within the last six months: this year, or last year for a later month.
      using namespace std::chrono;
      const year_month_day today{floor<days>(system_clock::now())};
      // For example, in March (2) a listing showing "Nov" (10) gives last year, since a future
      // month cannot be within the last six months.
      year = int(today.year()) - (month > int(unsigned(today.month())) - 1 ? 1 : 0);
      size_t colon = when.find(':');
      hour = int(ToNumber(when.substr(0, colon)));
      minute = int(ToNumber(when.substr(colon + 1)));
    } else {
      year = int64_t(ToNumber(when));
    }
    // Out-of-range fields leave Time as the entry was created, while the entry itself is still
    // accepted.
    if (day >= 1 && day <= 31 && hour < 24 && minute < 60)
      out.Time = DaysFromCivil(year, unsigned(month + 1), day) * 86400 + hour * 3600 + minute * 60;
    return true;
  }
  return false;
}

// "01-05-14  12:34PM       <DIR>          name" or "... 1234 name".
bool ParseDosLine(std::string_view line, FtpFileInfo& out) {
  // Example: "01-05-14 12:34PM <DIR> name" gives date, time and then <DIR> or a size.
  std::vector<Token> t = Tokens(line, 3);
  if (t.size() < 3) return false;
  std::string_view date = t[0].Text, time = t[1].Text, what = t[2].Text;
  // Accepts MM-DD-YY or MM-DD-YYYY, with digits checked around the dashes.
  if (!(date.size() == 8 || date.size() == 10) || date[2] != '-' || date[5] != '-' || !AllDigits(date.substr(0, 2)) ||
      !AllDigits(date.substr(3, 2)) || !AllDigits(date.substr(6)))
    return false;
  // At least "H:MMAM", which is six characters.
  if (time.size() < 6) return false;
  std::string_view ampm = time.substr(time.size() - 2);
  if (!IsClock(time.substr(0, time.size() - 2)) || !(ampm == "AM" || ampm == "PM" || ampm == "am" || ampm == "pm"))
    return false;
  const bool dir = what == "<DIR>";
  if (!dir && !AllDigits(what)) return false;
  // After a size, exactly one blank precedes the name; a size at the end of the line is rejected
  // below. After <DIR> all padding is skipped, which may leave an empty name for ListedNameProblem
  // to catch.
  size_t nameStart = t[2].End;
  if (dir) {
    // The name column is padded after <DIR>.
    while (nameStart < line.size() && IsAsciiBlank(line[nameStart])) ++nameStart;
  } else {
    ++nameStart;
  }
  if (nameStart > line.size()) return false;
  out.Name = std::string(line.substr(nameStart));
  out.IsDirectory = dir;
  out.Size = dir ? 0 : ToNumber(what);
  unsigned month = unsigned(ToNumber(date.substr(0, 2))), day = unsigned(ToNumber(date.substr(3, 2)));
  int64_t year = int64_t(ToNumber(date.substr(6)));
  // Two-digit years 00–69 become 2000–2069 and 70–99 become 1970–1999; "14" gives 2014.
  if (date.size() == 8) year += year < 70 ? 2000 : 1900;
  std::string_view clock = time.substr(0, time.size() - 2);
  size_t colon = clock.find(':');
  // Converts a 12-hour clock: 12:34AM gives 0:34, 12:34PM gives 12:34 and 01:05PM gives 13:05.
  int hour = int(ToNumber(clock.substr(0, colon))) % 12 + ((ampm[0] == 'P' || ampm[0] == 'p') ? 12 : 0);
  int minute = int(ToNumber(clock.substr(colon + 1)));
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && minute < 60)
    out.Time = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
  return true;
}

}  // namespace

// Lines end at "\n" with a trailing "\r" dropped. Blank lines and the "total N" header are skipped
// silently; other unparsed lines go to notUnderstood when it is given.
std::vector<FtpFileInfo> ParseFtpListing(std::string_view text, std::vector<std::string>* notUnderstood) {
  std::vector<FtpFileInfo> entries;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    FtpFileInfo e;
    if (ParseUnixLine(line, e) || ParseDosLine(line, e)) {
      entries.push_back(std::move(e));
      continue;
    }
    bool blank = true;
    for (char c : line) blank = blank && IsAsciiBlank(c);
    if (blank || line.substr(0, 6) == "total ") continue;
    if (notUnderstood) notUnderstood->emplace_back(line);
  }
  return entries;
}

// Returns the reason text for the log, or nullptr when the name is one usable entry inside the
// folder.
const char* ListedNameProblem(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name == "." || name == "..") return "names a folder itself or its parent";
  bool onlyBlanks = true;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\') return "not a single name (holds a slash)";
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (c != ' ') onlyBlanks = false;
  }
  if (onlyBlanks) return "only blanks";
  // "C:" would name a drive on a Windows server.
  if (name.size() >= 2 && name[1] == ':') return "names a drive";
  return nullptr;
}

// Every part between "/" or "\" must pass ListedNameProblem. So a leading or doubled slash (an
// empty part), "..", or a "C:" part all fail.
bool IsPlainRelativePath(std::string_view path) {
  if (path.empty()) return false;
  size_t start = 0;
  for (;;) {
    size_t sep = path.find_first_of("/\\", start);
    std::string_view part = path.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (ListedNameProblem(part)) return false;
    if (sep == std::string_view::npos) return true;
    start = sep + 1;
  }
}

// Control characters, DEL and backslash become \xHH so a log line stays one unambiguous line;
// "a\tb" gives "a\x09b".
std::string PrintableName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '\\')
      out += fmt::format("\\x{:02X}", c);
    else
      out += char(c);
  }
  return out;
}

// Returns 1 when the walk ends, including when it stops at MaxFolders (logged). It returns 0 when
// list fails or onFile returns false, with nothing more walked.
int WalkListedTree(const std::function<bool(const std::string& folder, std::string& listing)>& list,
                   const std::function<bool(const FtpFileInfo& file, const std::string& folder)>& onFile,
                   const std::function<void(const std::string& line)>& log, WalkLimits limits) {
  struct Folder {
    std::string Path;
    int Depth;
  };
  // The start folder has the empty path and depth 0; subfolder paths are joined with "/".
  std::deque<Folder> queue{{std::string(), 0}};
  int listed = 0;
  while (!queue.empty()) {
    const Folder folder = queue.front();
    queue.pop_front();
    // Counted before listing, so at most MaxFolders folders are listed; the next one and those
    // still queued are only logged.
    if (++listed > limits.MaxFolders) {
      log(fmt::format("Listing: folder [{}] and {} more not walked: more than {} folders", PrintableName(folder.Path),
                      queue.size(), limits.MaxFolders));
      return 1;
    }
    std::string text;
    if (!list(folder.Path, text)) return 0;
    std::vector<std::string> odd;
    for (const FtpFileInfo& entry : ParseFtpListing(text, &odd)) {
      // "." and ".." folder entries are dropped without a log line; as file names they reach
      // ListedNameProblem instead.
      if (entry.IsDirectory && (entry.Name == "." || entry.Name == "..")) continue;
      if (const char* problem = ListedNameProblem(entry.Name)) {
        log(fmt::format("Listing entry skipped=[{}] in [{}]: {}", PrintableName(entry.Name), PrintableName(folder.Path),
                        problem));
        continue;
      }
      // A link is followed or passed on only when its target stays a plain relative path.
      if (!entry.LinkTarget.empty() && !IsPlainRelativePath(entry.LinkTarget)) {
        log(fmt::format("Listing entry skipped=[{}] in [{}]: a link to [{}], outside the folder",
                        PrintableName(entry.Name), PrintableName(folder.Path), PrintableName(entry.LinkTarget)));
        continue;
      }
      if (entry.IsDirectory) {
        const std::string path = folder.Path.empty() ? entry.Name : folder.Path + "/" + entry.Name;
        // With MaxDepth 2, folders two levels below the start are listed; a third level is only
        // logged.
        if (folder.Depth + 1 > limits.MaxDepth) {
          log(fmt::format("Listing: folder [{}] not walked: more than {} levels deep", PrintableName(path),
                          limits.MaxDepth));
          continue;
        }
        queue.push_back({path, folder.Depth + 1});
      } else if (!onFile(entry, folder.Path)) {
        return 0;
      }
    }
    // Unparsed lines are logged after the folder's entries have been handled, and only when onFile
    // did not stop the walk.
    for (const std::string& line : odd)
      log(fmt::format("Listing line not understood in [{}]: [{}]", PrintableName(folder.Path), PrintableName(line)));
  }
  return 1;
}

}  // namespace tx
