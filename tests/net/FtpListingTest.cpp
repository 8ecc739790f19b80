/*
 * Checks the FTP listing tools: ParseFtpListing for Unix and MS-DOS LIST lines, the name checks
 * ListedNameProblem, IsPlainRelativePath and PrintableName, and WalkListedTree, which gets each
 * folder's listing text through a callback, passes usable file entries to a second callback, logs
 * every skipped entry through a third, and goes down into subfolders up to WalkLimits. A name is
 * kept exactly as listed, leading and trailing blanks included; any name that could reach outside
 * the folder is refused before it reaches the file callback.
 */
#include "net/ftp/FtpListing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using namespace tx;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Writes the entries as one string, with "f[" or "d[" before each name, so one comparison checks
// order, kind and the exact name, blanks included; no entries give "".
std::string Names(const std::vector<FtpFileInfo>& entries) {
  std::string out;
  for (const FtpFileInfo& e : entries) out += (e.IsDirectory ? "d[" : "f[") + e.Name + "]";
  return out;
}

}  // namespace

// The name is everything after the time or year column, blanks at either end included. A link
// gives only the part before " -> ". A DOS <DIR> line is a directory of size 0. A "total" line, a
// blank line, a line with no name and free text give no entry.
TEST(FtpListing, ParsesUnixAndDosLinesKeepingNamesAsListed) {
  struct Case {
    const char* line;
    const char* names;
    uint64_t size;
  } cases[] = {
      // pyftpdlib: recent and older than six months; vsftpd's numeric owners.
      {"-rw-r--r--   1 club     club         1234 Jan 05 12:34 20140105anlma.htm\r\n", "f[20140105anlma.htm]", 1234},
      {"drwxr-xr-x   2 club     club         4096 Mar 15  2013 2013\r\n", "d[2013]", 4096},
      {"-rw-r--r--    1 1000     1000           77 Dec 31 23:59 a.pdf\n", "f[a.pdf]", 77},
      // No group column.
      {"-rw-r--r-- 1 club 55 Feb  1 09:05 b.pbn", "f[b.pbn]", 55},
      // Blanks in names are the name's own, at either end too.
      {"-rw-r--r--   1 club     club           10 Jan 05 12:34  lead.htm\r\n", "f[ lead.htm]", 10},
      {"-rw-r--r--   1 club     club           10 Jan 05 12:34 trail.htm \r\n", "f[trail.htm ]", 10},
      {"-rw-r--r--   1 club     club           10 Jan 05 12:34 two  blanks.htm\r\n", "f[two  blanks.htm]", 10},
      // A link gives its own name; names may say anything.
      {"lrwxrwxrwx   1 club     club           11 Jan 05 12:34 link.htm -> /etc/passwd\r\n", "f[link.htm]", 11},
      {"-rw-r--r--   1 club     club           10 Jan 05 12:34 ../x.htm\r\n", "f[../x.htm]", 10},
      // MS-DOS style.
      {"01-05-14  12:34PM                 2048 dos page.htm\r\n", "f[dos page.htm]", 2048},
      {"01-05-2014  09:00AM       <DIR>          2014\r\n", "d[2014]", 0},
      // Not entries.
      {"total 12\r\n", "", 0},
      {"\r\n", "", 0},
      {"-rw-r--r--   1 club     club           10 Jan 05 12:34\r\n", "", 0},
      {"this is not a listing\r\n", "", 0},
  };
  for (const Case& c : cases) {
    std::vector<FtpFileInfo> got = ParseFtpListing(c.line);
    EXPECT_EQ(Names(got), c.names) << c.line;
    if (!got.empty()) {
      // Only the size of the first entry is checked; each row holds one line.
      EXPECT_EQ(got[0].Size, c.size) << c.line;
    }
  }
  std::vector<std::string> odd;
  // The optional second argument collects the lines that could not be parsed; the "total" line and
  // the blank line are not counted among them.
  ParseFtpListing("total 3\r\ngarbage here\r\n\r\n", &odd);
  EXPECT_THAT(odd, ElementsAre("garbage here"));
  // The date of a year entry: 15 March 2013, 00:00 UTC.
  EXPECT_EQ(ParseFtpListing("-rw-r--r-- 1 a b 1 Mar 15  2013 x")[0].Time, 1363305600);
}

// A name is refused when it is empty, "." or "..", all blanks, holds a slash or backslash, holds a
// control byte (NUL and DEL included), or is one character followed by a colon. "a:b.htm" is
// refused and "ab:c.htm" is accepted.
TEST(FtpListing, OnlyPlainNamesInsideTheFolder) {
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"20140105anlma.htm", true},
      {" lead.htm", true},
      {"trail.htm ", true},
      {"it's \"quoted\".htm", true},
      {"caf\xc3\xa9.htm", true},
      {"", false},
      {".", false},
      {"..", false},
      {"   ", false},
      {"../x.htm", false},
      {"/etc/passwd", false},
      {"a/b.htm", false},
      {"a\\b.htm", false},
      {"bell\a.htm", false},
      {"line\nfeed.htm", false},
      {std::string("nul\0.htm", 8), false},
      {"del\x7f.htm", false},
      {"C:x.htm", false},
      {"a:b.htm", false},
      {"ab:c.htm", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ListedNameProblem(c.name) == nullptr, c.ok) << PrintableName(c.name);

  // Relative paths may use either separator. They are refused when empty, starting with a
  // separator, holding "." or ".." segments or an empty segment, ending with a separator, or
  // starting with a drive.
  for (const char* good : {"a.htm", "2014/01/a.htm", "2014\\01\\a.htm", " x/ y.htm"})
    EXPECT_TRUE(IsPlainRelativePath(good)) << good;
  for (const char* bad :
       {"", "/a.htm", "\\a.htm", "..\\x.htm", "2014/../../x.htm", "a//b.htm", "a/", "C:\\x.htm", "./a.htm"})
    EXPECT_FALSE(IsPlainRelativePath(bad)) << bad;
  // Backslash and control bytes are written as \x plus two upper-case hex digits.
  EXPECT_EQ(PrintableName(std::string("a\\b\n\0c", 6)), "a\\x5Cb\\x0A\\x00c");
}

// The root listing mixes usable files with ".", "..", names holding slashes, a control character
// and two links. The folder entries "." and ".." are skipped without a log line, as the ".." in
// 2014 shows, while a file named ".." is logged. A link to a name inside the folder is handed on
// under its own name, and one pointing outside is logged. A complete walk returns 1 and lists the
// root first, then 2014.
TEST(FtpListing, WalkFollowsAndHandsOnOnlyPlainNames) {
  auto file = [](const std::string& name) { return "-rw-r--r-- 1 club club 10 Jan 05 12:34 " + name + "\r\n"; };
  auto dir = [](const std::string& name) { return "drwxr-xr-x 2 club club 4096 Jan 05 12:34 " + name + "\r\n"; };
  std::map<std::string, std::string> tree = {
      {"", file("a.htm") + dir(".") + dir("..") + dir("2014") + file("../x.htm") + file("/etc/passwd") +
               file("a/b.htm") + file("..") + dir("../up") + file("bell\a.htm") + file(" lead.htm") + dir("/abs") +
               "lrwxrwxrwx 1 club club 11 Jan 05 12:34 up.htm -> ../x.htm\r\n" +
               "lrwxrwxrwx 1 club club 11 Jan 05 12:34 same.htm -> a.htm\r\n"},
      {"2014", file("b.htm") + dir("..") + file("c\\d.htm")},
  };
  std::vector<std::string> listed, files, log;
  int r = WalkListedTree(
      [&](const std::string& folder, std::string& text) {
        listed.push_back(folder);
        text = tree.at(folder);
        return true;
      },
      [&](const FtpFileInfo& f, const std::string& folder) {
        files.push_back(folder + "|" + f.Name);
        return true;
      },
      [&](const std::string& line) { log.push_back(line); });
  EXPECT_EQ(r, 1);
  EXPECT_THAT(listed, ElementsAre("", "2014"));
  EXPECT_THAT(files, ElementsAre("|a.htm", "| lead.htm", "|same.htm", "2014|b.htm"));
  EXPECT_THAT(log, ElementsAre("Listing entry skipped=[../x.htm] in []: not a single name (holds a slash)",
                               "Listing entry skipped=[/etc/passwd] in []: not a single name (holds a slash)",
                               "Listing entry skipped=[a/b.htm] in []: not a single name (holds a slash)",
                               "Listing entry skipped=[..] in []: names a folder itself or its parent",
                               "Listing entry skipped=[../up] in []: not a single name (holds a slash)",
                               "Listing entry skipped=[bell\\x07.htm] in []: holds a control character",
                               "Listing entry skipped=[/abs] in []: not a single name (holds a slash)",
                               "Listing entry skipped=[up.htm] in []: a link to [../x.htm], outside the folder",
                               "Listing entry skipped=[c\\x5Cd.htm] in [2014]: not a single name (holds a slash)"));
}

// With a depth limit of 3, four levels are listed (root and three "deeper"), and the fifth is
// logged as not walked instead of being listed; reaching the limit still counts as a complete
// walk. A listing callback that fails, or a file callback that returns false, ends the walk with
// 0.
TEST(FtpListing, WalkStopsAndStaysBounded) {
  // A server whose every folder holds another: the walk ends at the depth limit.
  std::vector<std::string> listed, log;
  int r = WalkListedTree(
      [&](const std::string& folder, std::string& text) {
        listed.push_back(folder);
        text = "drwxr-xr-x 2 club club 4096 Jan 05 12:34 deeper\r\n";
        return true;
      },
      [](const FtpFileInfo&, const std::string&) { return true; }, [&](const std::string& l) { log.push_back(l); },
      WalkLimits{3, 100});
  EXPECT_EQ(r, 1);
  EXPECT_THAT(listed, ElementsAre("", "deeper", "deeper/deeper", "deeper/deeper/deeper"));
  EXPECT_THAT(log, ElementsAre(HasSubstr("not walked: more than 3 levels deep")));

  // A failed listing and a callback that says stop both end the walk with 0.
  EXPECT_EQ(WalkListedTree([](const std::string&, std::string&) { return false; },
                           [](const FtpFileInfo&, const std::string&) { return true; }, [](const std::string&) {}),
            0);
  EXPECT_EQ(WalkListedTree(
                [](const std::string&, std::string& text) {
                  text = "-rw-r--r-- 1 a b 1 Jan 05 12:34 a.htm\r\n";
                  return true;
                },
                [](const FtpFileInfo&, const std::string&) { return false; }, [](const std::string&) {}),
            0);
}
