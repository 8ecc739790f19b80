// Dealing-machine files. All three number the deck the same way: spades, hearts, diamonds,
// clubs, each from the ace down, which is the order of our cards 0..51.
//   .bri  per board 78 digits: thirteen two-digit card numbers (01..52) for North, East and
//         South; West holds the rest. Records may be padded or separated by line ends.
//   .dup  per board 156 bytes: the .bri part, the four hands sorted (4 x 17 bytes: a suit mark
//         before each suit's ranks), then "random" and "backwards" flags (Y/N), the first
//         board number (3), copies (2) and the last board number (3), blank padded.
//   .dlm  an INI file; in [Document], "From Board", "To Board" and "Board NN=" with 26 letters
//         a..p, each giving the hands of two cards in turn (a = North North, b = North East,
//         ..., p = West West), followed by a check number.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "Failure.h"
#include "HandRecords.h"
#include "Text.h"

namespace dw {
namespace {

[[noreturn]] void Damaged(const std::string& what) {
  throw Failure(ExitCode::HandRecords, fmt::format("The hand record file is damaged: {}.", what));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

Deal MakeDeal(int board, std::array<std::optional<Hand>, 4>& given) {
  Deal d;
  d.Board = board;
  d.Dealer = DealerForBoard(board);
  d.Vul = VulnerabilityForBoard(board);
  const std::string problem = CompleteAndCheck(given, d.Hands);
  if (!problem.empty()) Damaged(fmt::format("board {}: {}", board, problem));
  return d;
}

// The 78 digits of one board: North, East and South; West is completed.
Deal ReadCardNumbers(const std::string& digits, int board) {
  std::array<std::optional<Hand>, 4> given;
  for (int h = 0; h < 3; ++h) {
    Hand hand;
    for (int k = 0; k < 13; ++k) {
      const size_t at = size_t(h) * 26 + size_t(k) * 2;
      const int n = (digits[at] - '0') * 10 + (digits[at + 1] - '0');
      if (n < 1 || n > 52)
        Damaged(fmt::format("board {}: \"{}\" is not a card number (01 to 52)", board, digits.substr(at, 2)));
      hand.push_back(n - 1);
    }
    given[size_t(h)] = hand;
  }
  return MakeDeal(board, given);
}

// One hand of the sorted part: a mark (any byte that is not a rank) opens each suit in turn.
std::optional<Hand> ReadSortedHand(const std::string& bytes) {
  Hand hand;
  int suit = -1;
  for (char c : bytes) {
    const char* r = c ? std::strchr(kRankChars, std::toupper(static_cast<unsigned char>(c))) : nullptr;
    if (!r || !*r) {
      if (++suit > 3) return std::nullopt;
      continue;
    }
    if (suit < 0) return std::nullopt;
    hand.push_back(suit * 13 + int(r - kRankChars));
  }
  std::sort(hand.begin(), hand.end());
  return hand;
}

int FieldNumber(const std::string& field) {
  const std::string t = Trim(field);
  if (t.empty() || t.size() > 3) return 0;
  int v = 0;
  for (char c : t) {
    if (!IsDigit(c)) return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

HandRecordSet ReadBri(const std::string& data, std::vector<std::string>&) {
  HandRecordSet set;
  size_t i = 0;
  while (true) {
    while (i < data.size() && !IsDigit(data[i])) ++i;
    if (i >= data.size()) break;
    const int board = int(set.Deals.size()) + 1;
    size_t n = 0;
    while (i + n < data.size() && IsDigit(data[i + n])) ++n;
    if (n != 78) Damaged(fmt::format("board {} (byte {}): {} digits instead of 78", board, i + 1, n));
    set.Deals.push_back(ReadCardNumbers(data.substr(i, 78), board));
    i += 78;
  }
  return set;
}

HandRecordSet ReadDup(const std::string& data, std::vector<std::string>&) {
  constexpr size_t kRecord = 156;
  HandRecordSet set;
  size_t i = 0;
  int first = 0;
  while (true) {
    // Some files end each record with a line end; padding at the end is allowed.
    while (i < data.size() &&
           (data[i] == '\r' || data[i] == '\n' || data[i] == '\0' || data[i] == '\x1a' || data[i] == ' '))
      ++i;
    if (i >= data.size()) break;
    const size_t index = set.Deals.size();
    if (data.size() - i < kRecord)
      Damaged(fmt::format("record {} (byte {}) is cut short: {} bytes instead of {}", index + 1, i + 1, data.size() - i,
                          kRecord));
    const std::string rec = data.substr(i, kRecord);
    for (size_t k = 0; k < 78; ++k)
      if (!IsDigit(rec[k]))
        Damaged(fmt::format("record {} (byte {}): the card numbers hold \"{}\"", index + 1, i + k + 1, rec[k]));
    if (index == 0) first = FieldNumber(rec.substr(148, 3));
    const int board = (first > 0 ? first : 1) + int(index);
    Deal d = ReadCardNumbers(rec.substr(0, 78), board);
    for (int h = 0; h < 4; ++h) {
      const std::optional<Hand> sorted = ReadSortedHand(rec.substr(78 + size_t(h) * 17, 17));
      if (!sorted || *sorted != d.Hands[size_t(h)])
        Damaged(
            fmt::format("board {}: the sorted hand of {} does not match the dealt cards", board, SeatName(Seat(h))));
    }
    set.Deals.push_back(std::move(d));
    i += kRecord;
  }
  return set;
}

HandRecordSet ReadDlm(const std::string& data, std::vector<std::string>&) {
  HandRecordSet set;
  const std::vector<std::string> lines = SplitLines(data);
  bool inDocument = false, sawDocument = false;
  std::map<std::string, std::pair<std::string, int>> keys;  // lower-cased key -> value, line
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string line = Trim(lines[n]);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      inDocument = Lower(line) == "[document]";
      sawDocument = sawDocument || inDocument;
      continue;
    }
    const size_t eq = line.find('=');
    if (!inDocument || eq == std::string::npos) continue;
    keys.try_emplace(Lower(Trim(line.substr(0, eq))), Trim(line.substr(eq + 1)), int(n + 1));
  }
  if (!sawDocument) Damaged("there is no [Document] section");
  auto number = [&](const char* key) -> int {
    auto it = keys.find(key);
    if (it == keys.end()) return 0;
    const int v = FieldNumber(it->second.first);
    if (v <= 0) Damaged(fmt::format("line {}: \"{}\" is not a board number", it->second.second, it->second.first));
    return v;
  };
  int from = number("from board"), to = number("to board");
  std::map<int, std::pair<std::string, int>> boards;
  for (const auto& [key, value] : keys) {
    if (key.rfind("board ", 0) != 0) continue;
    const int b = FieldNumber(key.substr(6));
    if (b > 0) boards.emplace(b, value);
  }
  if (from == 0 && !boards.empty()) from = boards.begin()->first;
  if (to == 0 && !boards.empty()) to = boards.rbegin()->first;
  if (from > to) Damaged(fmt::format("the boards run from {} to {}", from, to));
  for (int b = from; b <= to && b > 0; ++b) {
    auto it = boards.find(b);
    if (it == boards.end()) Damaged(fmt::format("board {} is not given", b));
    const auto& [value, line] = it->second;
    if (value.size() < 26)
      Damaged(fmt::format("line {}: board {}: the deal has {} letters instead of 26", line, b, value.size()));
    std::array<Hand, 4> hands;
    for (size_t k = 0; k < 26; ++k) {
      const int v = std::tolower(static_cast<unsigned char>(value[k])) - 'a';
      if (v < 0 || v > 15)
        Damaged(fmt::format("line {}: board {}: \"{}\" is not a letter from a to p", line, b, value[k]));
      hands[size_t(v / 4)].push_back(Card(2 * k));
      hands[size_t(v % 4)].push_back(Card(2 * k + 1));
    }
    std::array<std::optional<Hand>, 4> given;
    for (int h = 0; h < 4; ++h) given[size_t(h)] = hands[size_t(h)];
    Deal d;
    d.Board = b;
    d.Dealer = DealerForBoard(b);
    d.Vul = VulnerabilityForBoard(b);
    const std::string problem = CompleteAndCheck(given, d.Hands);
    if (!problem.empty()) Damaged(fmt::format("line {}: board {}: {}", line, b, problem));
    set.Deals.push_back(std::move(d));
  }
  return set;
}

}  // namespace dw
