// The terminal's tables: the Confirm Posting list and the upload history fit the terminal's
// width (80 characters unless COLUMNS says otherwise), cutting long texts with "...", and
// --wide prints every column uncut. Web paths show "/" between folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ClubSite.h"

using namespace tx::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// Longer than any 80-column table can show, with a character of two bytes.
const std::string kLongEvent = "Thursday Evening Swiss Teams for the Harbour Trophy, Caf\xC3\xA9 Final";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t Width(const std::string& line) {
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

size_t WidestLine(const std::vector<std::string>& lines) {
  size_t widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, Width(l));
  return widest;
}

// The Confirm Posting table on standard error: its title line to the answer line.
std::vector<std::string> ConfirmTable(const std::string& err) {
  std::vector<std::string> table;
  bool in = false;
  for (const std::string& line : Lines(err)) {
    if (line == "Confirm Posting") in = true;
    if (line.rfind("(answered", 0) == 0) in = false;
    if (in) table.push_back(line);
  }
  return table;
}

// The first game's event made long; its modification time stays "just scored".
void LongEvent(const fs::path& game) {
  std::string text = TestEnv::ReadFile(game);
  const size_t end = text.find('|');
  text.replace(0, end, "EVENT>" + kLongEvent);
  std::ofstream(game, std::ios::binary | std::ios::trunc) << text;
  ClubSite::Touch(game, 120);
}

}  // namespace

TEST(TerminalTables, FitEightyColumnsUnlessWide) {
  ClubSite site({.uploadToSubdirectories = true});
  auto games = site.AddGames("2026-11-26", "2026-11-27");
  ASSERT_EQ(games.size(), 2u);
  LongEvent(games[0]);
  // No hand record for the second session: its cell must not invite a click.
  fs::remove(fs::path(games[1]).replace_extension(".pbn"));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string columns;
    size_t widest;  // at most this wide
    bool whole;     // the long event shown whole
  } previews[] = {
      {"no COLUMNS", {"post", "--dry-run"}, "", 80, false},
      {"COLUMNS=80", {"post", "--dry-run"}, "80", 80, false},
      {"a nonsense COLUMNS", {"post", "--dry-run"}, "x9", 80, false},
      {"COLUMNS=100", {"post", "--dry-run"}, "100", 100, false},
      {"--wide", {"post", "--dry-run", "--wide"}, "80", 1000, true},
  };
  for (const Case& c : previews) {
    SCOPED_TRACE(c.name);
    CliResult r = site.Run(c.args, {.Env = {{"COLUMNS", c.columns}}});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> table = ConfirmTable(r.Err);
    ASSERT_EQ(table.size(), 4u) << r.Err;  // title, headings, two rows
    EXPECT_LE(WidestLine(table), c.widest) << r.Err;
    EXPECT_THAT(table[1], HasSubstr("Filename"));
    const std::string rows = table[2] + "\n" + table[3];
    EXPECT_THAT(rows, HasSubstr("Thursday Evening"));
    EXPECT_EQ(rows.find(kLongEvent) != std::string::npos, c.whole) << rows;
    if (!c.whole) {
      EXPECT_THAT(rows, HasSubstr("...")) << rows;
    }
    EXPECT_THAT(r.Err, Not(HasSubstr("[click here]")));
    EXPECT_THAT(table[3], HasSubstr("[x]"));
  }

  CliResult posted = site.Run({"post"});
  ASSERT_EQ(posted.Status, 0) << posted.Err;

  struct Listing {
    const char* name;
    std::vector<std::string> args;
    std::string columns;
    size_t widest;
    bool whole;
    const char* shown;  // of the event and the page name, at least this much
  } listings[] = {
      {"history", {"history"}, "", 80, false, "Thursday Evening"},
      {"history on 120 columns", {"history"}, "120", 120, false, "Thursday Evening"},
      // A seventh column on 80 characters: less of each text, the file name's end still shown.
      {"history sorted by a column not shown", {"history", "--sort", "Pathname"}, "80", 80, false, "Thursday"},
      {"history --wide", {"history", "--wide"}, "80", 1000, true, "Thursday Evening"},
      {"--wide history", {"--wide", "history"}, "", 1000, true, "Thursday Evening"},
  };
  for (const Listing& c : listings) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    CliResult r = site.Run(args, {.Env = {{"COLUMNS", c.columns}}});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::vector<std::string> lines = Lines(r.Out);
    EXPECT_LE(WidestLine(lines), c.widest) << r.Out;
    EXPECT_EQ(r.Out.find(kLongEvent) != std::string::npos, c.whole) << r.Out;
    EXPECT_THAT(r.Out, HasSubstr(c.shown));
    EXPECT_THAT(r.Out, HasSubstr("2 records"));
    // Web paths as the web has them; the page name survives any cut.
    EXPECT_THAT(r.Out, Not(HasSubstr("\\")));
    EXPECT_THAT(r.Out, HasSubstr("a750a.htm"));
    if (c.whole) {
      EXPECT_THAT(r.Out, HasSubstr("2026/11/20261126"));
      EXPECT_THAT(r.Out, HasSubstr(games[0].string()));
    }
  }
  // The sort column joins the narrow table, with its mark.
  EXPECT_THAT(site.Run({"history", "--sort", "Size"}).Out, HasSubstr("Size ^"));
}
