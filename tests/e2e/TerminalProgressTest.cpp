// The terminal's progress line: a bar, the percentage and the bytes, redrawn in place when
// standard error is a terminal; plain status lines only when it is a file or a pipe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The percentages of the progress lines drawn for a transfer of this total, in order.
std::vector<int> Percentages(const std::string& err, const std::string& total) {
  std::vector<int> out;
  static const std::regex line("\r\\[[# ]{20}\\] +([0-9]+)%  [0-9.]+ (bytes|KB|MB) of ([0-9.]+ (bytes|KB|MB))");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
    if ((*it)[3] == total) out.push_back(std::stoi((*it)[1]));
  return out;
}

}  // namespace

// A large game file sent to the results service: the form post reports its bytes as it goes.
TEST(TerminalProgress, LineWithBarPercentAndBytesOnlyOnATerminal) {
  ClubSite site({.bridgeWebs = true, .setup = {"AlertNoBws=0"}});
  std::string game(3 * 1024 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : game) c = char('a' + random() % 26);
  const auto file = site.Env().WriteFile("games/261201.ACA", game);

  CliResult onTerminal = site.Run({"post", file.string()}, {.StderrTerminal = true});
  EXPECT_EQ(onTerminal.Status, 0) << onTerminal.Err;
  // The form goes up, then the service's short reply comes back: each has its own line.
  const std::vector<int> shown = Percentages(onTerminal.Err, "3.0 MB");
  ASSERT_GE(shown.size(), 2u) << onTerminal.Err;
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << ::testing::PrintToString(shown);
  EXPECT_LT(shown.front(), shown.back());
  EXPECT_THAT(onTerminal.Err, HasSubstr("] 100%  3.0 MB of 3.0 MB"));
  // The status lines that follow start on a cleared line.
  EXPECT_THAT(onTerminal.Err, HasSubstr("\r\033[KPost Games succeeded: 1 score file"));

  game[0] = '#';  // another game, not one posted before
  site.Env().WriteFile("games/261202.ACA", game);
  CliResult toFile = site.Run({"post", (site.Games() / "261202.ACA").string()});
  EXPECT_EQ(toFile.Status, 0) << toFile.Err;
  EXPECT_THAT(toFile.Err, Not(HasSubstr("\r")));
  EXPECT_THAT(toFile.Err, HasSubstr("Post Games succeeded: 1 score file"));
}
