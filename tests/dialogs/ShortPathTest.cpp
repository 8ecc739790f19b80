#include "dialogs/ShortPath.h"

#include <gtest/gtest.h>

using namespace tx;

namespace {

// One unit per byte: widths are character counts for ASCII.
int Bytes(std::string_view s) { return int(s.size()); }

}  // namespace

TEST(ShortPath, MiddleFoldersGiveWayBeforeTheName) {
  struct Case {
    const char* path;
    int width;
    const char* want;
  } cases[] = {
      {"C:\\ACBLSCOR\\GAMEFILE\\140101A.txt", 40, "C:\\ACBLSCOR\\GAMEFILE\\140101A.txt"},  // fits
      {"C:\\ACBLSCOR\\GAMEFILE\\140101A.txt", 31, "C:\\...\\GAMEFILE\\140101A.txt"},
      {"C:\\ACBLSCOR\\GAMEFILE\\140101A.txt", 22, "C:\\...\\140101A.txt"},
      {"C:\\ACBLSCOR\\GAMEFILE\\140101A.txt", 17, "...\\140101A.txt"},
      {"C:\\ACBLSCOR\\GAMEFILE\\140101A.txt", 10, "140101A..."},
      {"/home/club/games/2026/261211.txt", 28, "/home/.../2026/261211.txt"},
      {"results/2026/12/261211a.htm", 23, "results/.../261211a.htm"},
      {"no-folders-at-all.txt", 10, "no-fold..."},
      {"C:\\x.txt", 2, "..."},  // nothing fits: the ellipsis alone
  };
  for (const Case& c : cases) {
    std::string got = ShortenPath(c.path, c.width, Bytes);
    EXPECT_EQ(got, c.want) << c.path << " in " << c.width;
    if (std::string(c.want) != "...") {
      EXPECT_LE(int(got.size()), c.width) << c.path;
    }
  }
}

TEST(ShortPath, CutsNamesBetweenCharactersNotInsideThem) {
  // "é" is two bytes; a cut inside it would leave broken UTF-8.
  std::string got = ShortenPath("\xC3\xA9\xC3\xA9\xC3\xA9.txt", 8, Bytes);
  EXPECT_EQ(got, "\xC3\xA9\xC3\xA9...");
}
