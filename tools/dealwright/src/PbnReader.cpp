/*
 * Reads PBN-style hand record text into a HandRecordSet. ReadGames makes one pass over the text.
 * It splits the text into games at blank lines and keeps each [Name "value"] tag together with the
 * section lines that follow it. ReadPbn then resolves "#" repeats and fills in the event details,
 * board number, dealer and vulnerability, and passes the deal value to ParseDealText and any
 * optimum result table to ParseOptimumTable. Damaged throws a Failure that names the line, so a
 * malformed tag, deal or number stops the whole read, while an incomplete double-dummy table only
 * adds a warning.
 */
#include <array>
#include <cctype>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "Failure.h"
#include "HandRecords.h"
#include "Text.h"

namespace dw {
namespace {

// One tag of a game: its value with escapes removed, the trimmed section lines that came after it
// before the next tag, and the line the tag opened on, which error messages use.
struct Tag {
  std::string Value;
  std::vector<std::string> Section;  // the lines that follow the tag, such as table rows
  int Line = 0;
};

// FirstLine is the line of the game's first tag.
struct Game {
  std::map<std::string, Tag> Tags;  // names lower-cased
  int FirstLine = 0;
};

// Throws a HandRecords failure, so callers never continue past a bad record; the closing period of
// the message is added here.
[[noreturn]] void Damaged(int line, const std::string& what) {
  throw Failure(ExitCode::HandRecords, fmt::format("The hand record file is damaged: line {}: {}.", line, what));
}

// Whitespace is skipped, % lines and ; comments run to the end of the line, {} comments are
// skipped whole, [ starts a tag, and anything else is section data for the last tag.
std::vector<Game> ReadGames(const std::string& text) {
  std::vector<Game> games;
  Game game;
  std::string lastTag;
  int line = 1;
  size_t i = 0;
  // Set once a line holds anything other than blanks; a line break seen while this is still false
  // means a blank line, which ends the current game.
  bool lineHasContent = false;
  // Games with no tags, such as those left by two blank lines in a row, are dropped; clearing
  // lastTag keeps the next game's section lines from attaching to a tag of this game.
  auto endGame = [&] {
    if (!game.Tags.empty()) games.push_back(std::move(game));
    game = Game{};
    lastTag.clear();
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      if (!lineHasContent) endGame();
      lineHasContent = false;
      // A \r\n pair counts as one line break, so the line number advances once; a lone \r also
      // ends a line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      ++line;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    // % is a directive only at the start of a line; marking the line as having content keeps a
    // directive line from ending the game.
    if (c == '%' && !lineHasContent) {  // directive or comment line
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
      lineHasContent = true;
      continue;
    }
    lineHasContent = true;
    if (c == ';') {
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
      continue;
    }
    // A brace comment can span lines, so newlines inside it still advance the count; the ++i after
    // the loop steps over the closing brace.
    if (c == '{') {
      while (i < text.size() && text[i] != '}') {
        if (text[i] == '\n') ++line;
        ++i;
      }
      ++i;
      continue;
    }
    // Spaces or tabs are allowed around the name and the value, but the value must close on the
    // same line.
    if (c == '[') {
      const int tagLine = line;
      ++i;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      std::string name;
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        name += text[i++];
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (name.empty() || i >= text.size() || text[i] != '"')
        Damaged(tagLine, "a tag is not of the form [Name \"value\"]");
      ++i;
      std::string value;
      for (;;) {
        if (i >= text.size() || text[i] == '\n' || text[i] == '\r')
          Damaged(tagLine, fmt::format("the value of the tag {} is not closed", name));
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          value += text[i + 1];
          i += 2;
          continue;
        }
        if (text[i] == '"') break;
        value += text[i++];
      }
      ++i;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i >= text.size() || text[i] != ']') Damaged(tagLine, fmt::format("the tag {} is not closed with ]", name));
      ++i;
      if (game.Tags.empty()) game.FirstLine = tagLine;
      // Names are lower-cased, so [Deal] and [deal] are the same tag. With duplicate tags,
      // try_emplace keeps the first one, but lastTag still moves to the name, so later section
      // lines join the first tag's section.
      lastTag = Lower(name);
      game.Tags.try_emplace(lastTag, Tag{value, {}, tagLine});
      continue;
    }
    // Section data: belongs to the tag before it (auction, play, table rows).
    size_t end = i;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != ';' && text[end] != '{') ++end;
    // Section data runs to the end of the line, a ; or a {; lines that come before any tag of the
    // game are dropped.
    if (!lastTag.empty()) game.Tags[lastTag].Section.push_back(Trim(text.substr(i, end - i)));
    i = end;
  }
  // Flushes the last game when the text does not end with a blank line.
  endGame();
  return games;
}

// Only unsigned decimal digits are accepted after trimming, at most six of them, so v cannot
// overflow an int. For example "13" with range 0..13 gives 13, while "-1" or "1e3" give nothing.
std::optional<int> ParseInt(const std::string& s, int lo, int hi) {
  const std::string t = Trim(s);
  if (t.empty() || t.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// Comparison ignores case and surrounding blanks; an unknown spelling gives nothing, and the
// caller reports it as damage.
std::optional<Vulnerability> ParseVul(const std::string& s) {
  const std::string t = Lower(Trim(s));
  if (t == "none" || t == "love" || t == "-") return Vulnerability::None;
  if (t == "ns" || t == "n-s") return Vulnerability::NorthSouth;
  if (t == "ew" || t == "e-w") return Vulnerability::EastWest;
  if (t == "all" || t == "both") return Vulnerability::Both;
  return std::nullopt;
}

// Returns the position of the upper-cased character in kRankChars, or -1 when it is not there.
int RankIndex(char c) {
  const char u = char(std::toupper(static_cast<unsigned char>(c)));
  for (int r = 0; r < 13; ++r)
    if (kRankChars[r] == u) return r;
  return -1;
}

// "N:AKQ.T98.765.432 - ..." -> hands by seat; throws through Damaged.
std::array<Hand, 4> ParseDealText(const std::string& value, int line, int board) {
  // The expected form is a seat letter, a colon, then four hands separated by spaces or tabs, in
  // seat order starting from that seat.
  const std::string v = Trim(value);
  auto bad = [&](const std::string& what) { Damaged(line, fmt::format("board {}: {}", board, what)); };
  if (v.size() < 2 || v[1] != ':') bad("the deal does not start with the first seat and a colon (\"N:\")");
  const std::optional<Seat> first = SeatFromText(v.substr(0, 1));
  if (!first) bad(fmt::format("\"{}\" is not a seat", v.substr(0, 1)));
  std::vector<std::string> parts;
  {
    std::string cur;
    // The loop runs up to i == v.size() so the last hand is flushed without a trailing blank; runs
    // of blanks produce no empty parts.
    for (size_t i = 2; i <= v.size(); ++i) {
      if (i == v.size() || v[i] == ' ' || v[i] == '\t') {
        if (!cur.empty()) parts.push_back(cur);
        cur.clear();
      } else {
        cur += v[i];
      }
    }
  }
  if (parts.size() != 4) bad(fmt::format("the deal gives {} hands instead of 4", parts.size()));
  std::array<std::optional<Hand>, 4> hands;
  for (int k = 0; k < 4; ++k) {
    // Part k belongs to the seat k places after the first seat, wrapping from index 3 back to 0.
    const Seat seat = Seat((int(*first) + k) % 4);
    const std::string& h = parts[size_t(k)];
    // A hand given as "-" stays unset and is passed to CompleteAndCheck as such.
    if (h == "-") continue;
    Hand hand;
    int suit = 0;
    // A dot moves to the next suit, numbered 0..3, and each card is stored as suit * 13 + rank
    // index; for example rank index 4 in suit 2 gives 2*13+4 = 30.
    for (size_t i = 0; i < h.size(); ++i) {
      if (h[i] == '.') {
        if (++suit > 3) bad(fmt::format("{}'s hand has more than four suits", SeatName(seat)));
        continue;
      }
      // "10" is read as a single card, and a lone '0' is also taken as the ten.
      if (h[i] == '1' && i + 1 < h.size() && h[i + 1] == '0') ++i;  // "10" for the ten
      const int r = h[i] == '0' ? RankIndex('T') : RankIndex(h[i]);
      if (r < 0) bad(fmt::format("\"{}\" in {}'s hand is not a card", ToUtf8(std::string(1, h[i])), SeatName(seat)));
      hand.push_back(suit * 13 + r);
    }
    // Exactly three dots are required, even when some suits are void.
    if (suit != 3) bad(fmt::format("{}'s hand does not give four suits", SeatName(seat)));
    hands[size_t(seat)] = hand;
  }
  std::array<Hand, 4> out;
  // An empty problem text means out has been filled; any other text becomes the damage message.
  const std::string problem = CompleteAndCheck(hands, out);
  if (!problem.empty()) bad(problem);
  return out;
}

// Rows "N NT 9" for all four declarers and five strains; anything else gives no table.
std::optional<std::array<std::array<int, 5>, 4>> ParseOptimumTable(const Tag& tag) {
  // Every cell starts at -1 so that a declarer and strain never given is caught by the final
  // check; a later row for the same cell overwrites an earlier one.
  std::array<std::array<int, 5>, 4> t;
  for (auto& r : t) r.fill(-1);
  for (const std::string& row : tag.Section) {
    std::vector<std::string> f;
    std::string cur;
    // The appended space flushes the last field.
    for (char c : row + " ") {
      if (c == ' ' || c == '\t') {
        if (!cur.empty()) f.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    // A row with fewer than three fields, or with an unknown seat, strain or trick count, rejects
    // the whole table; fields after the third are ignored.
    if (f.size() < 3) return std::nullopt;
    const auto seat = SeatFromText(f[0]);
    const std::string s = Lower(f[1]);
    // Strain index 0 is NT, then spades, hearts, diamonds and clubs.
    const int strain = s == "nt" || s == "n" ? 0 : s == "s" ? 1 : s == "h" ? 2 : s == "d" ? 3 : s == "c" ? 4 : -1;
    const auto tricks = ParseInt(f[2], 0, 13);
    if (!seat || strain < 0 || !tricks) return std::nullopt;
    t[size_t(*seat)][size_t(strain)] = *tricks;
  }
  for (const auto& r : t)
    for (int v : r)
      if (v < 0) return std::nullopt;
  return t;
}

}  // namespace

// Converts the raw bytes to UTF-8 first. Notes about tables and numbering are added to warnings,
// while damage ends the read with an exception.
HandRecordSet ReadPbn(const std::string& raw, std::vector<std::string>& warnings) {
  const std::string text = ToUtf8(raw);
  std::vector<Game> games = ReadGames(text);
  HandRecordSet set;
  std::map<std::string, std::string> previous;  // "#" repeats the previous game's value
  int lastBoard = 0;
  bool numbered = false;
  for (Game& g : games) {
    for (auto& [name, tag] : g.Tags) {
      // "#" takes the same tag's value from the last game that had the tag, or an empty string if
      // none did; storing the resolved value lets a chain of "#" keep repeating it.
      if (Trim(tag.Value) == "#") tag.Value = previous[name];
      previous[name] = tag.Value;
    }
    auto value = [&](const char* name) -> const Tag* {
      auto it = g.Tags.find(name);
      return it == g.Tags.end() ? nullptr : &it->second;
    };
    // Event, date and site come from the first game that gives a value that is not empty and not
    // "?"; later games never overwrite them.
    for (auto [field, name] : {std::pair{&set.Event, "event"}, {&set.Date, "date"}, {&set.Site, "site"}})
      if (field->empty())
        if (const Tag* t = value(name); t && !Trim(t->Value).empty() && Trim(t->Value) != "?") *field = Trim(t->Value);
    const Tag* dealTag = value("deal");
    // A game with no deal still feeds the event fields and the "#" memory, but adds no deal.
    if (!dealTag || Trim(dealTag->Value).empty()) continue;
    Deal d;
    if (const Tag* b = value("board"); b && !Trim(b->Value).empty()) {
      const auto n = ParseInt(b->Value, 1, 9999);
      if (!n) Damaged(b->Line, fmt::format("\"{}\" is not a board number", b->Value));
      d.Board = *n;
    } else {
      // A missing board number continues from the last one: after board 7 comes 8, and a first
      // deal with no number becomes 1.
      d.Board = lastBoard + 1;
      numbered = true;
    }
    lastBoard = d.Board;
    // Dealer and vulnerability default from the board number; a tag replaces the default only when
    // it is not empty, not "?", and parses.
    d.Dealer = DealerForBoard(d.Board);
    if (const Tag* t = value("dealer"); t && !Trim(t->Value).empty() && Trim(t->Value) != "?") {
      const auto s = SeatFromText(t->Value);
      if (!s) Damaged(t->Line, fmt::format("board {}: \"{}\" is not a dealer", d.Board, t->Value));
      d.Dealer = *s;
    }
    d.Vul = VulnerabilityForBoard(d.Board);
    if (const Tag* t = value("vulnerable"); t && !Trim(t->Value).empty() && Trim(t->Value) != "?") {
      const auto v = ParseVul(t->Value);
      if (!v) Damaged(t->Line, fmt::format("board {}: \"{}\" is not a vulnerability", d.Board, t->Value));
      d.Vul = *v;
    }
    d.Hands = ParseDealText(dealTag->Value, dealTag->Line, d.Board);
    if (const Tag* t = value("optimumresulttable")) {
      d.DoubleDummy = ParseOptimumTable(*t);
      if (!d.DoubleDummy)
        warnings.push_back(
            fmt::format("Board {}: the double-dummy table (line {}) is incomplete; it is left out.", d.Board, t->Line));
    }
    set.Deals.push_back(std::move(d));
  }
  if (numbered) warnings.push_back("Some deals carry no board number; they are numbered in file order.");
  // MergeBoards returns a problem text; any non-empty text fails the whole read.
  const std::string problem = MergeBoards(set.Deals);
  if (!problem.empty())
    throw Failure(ExitCode::HandRecords, fmt::format("The hand record file is damaged: {}.", problem));
  return set;
}

}  // namespace dw
