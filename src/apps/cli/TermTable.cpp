/*
 * Lays out a text table for the terminal. AddRow replaces control characters and fits each row to
 * the column count. Widths starts from each column's natural width, which is the widest of its
 * heading and cells. When those widths plus the two-blank gaps exceed the requested width, it caps
 * the non-fixed columns at one shared width and hands any leftover characters to cut columns from
 * the left. Lines cuts and pads every cell to those widths, and Cuts reports whether any text went
 * over. All widths count characters, not bytes.
 */
#include "apps/cli/TermTable.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "platform/Environment.h"

namespace tx::term {

namespace {

constexpr size_t kGap = 2;     // blanks between columns
// A text column whose natural width is 4 or less keeps it; a wider one never drops below 4, so the
// floor is min(natural, 4).
constexpr size_t kMinCut = 4;  // a cut column keeps at least this much ("a...")
const std::string kEllipsis = "...";

// UTF-8 continuation bytes have 10 as their top two bits; every other byte starts a character.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Control characters from a score file would break the layout or drive the terminal.
std::string Printable(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The byte offset after the first n characters.
size_t OffsetOf(const std::string& text, size_t n) {
  // The loop counts lead bytes and stops at the (n+1)th one, so the nth character's continuation
  // bytes are included: for "éa" and n = 1, it skips the second byte of é and returns 2.
  size_t i = 0;
  for (; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (n == 0) break;
    --n;
  }
  return i;
}

std::string Cut(const std::string& text, size_t width, bool cutStart) {
  const size_t length = TextWidth(text);
  if (length <= width) return text;
  // With 3 or fewer characters there is no room for the ellipsis, so the text is simply truncated;
  // a width of 0 gives an empty string.
  if (width <= kEllipsis.size()) return text.substr(0, OffsetOf(text, width));
  const size_t keep = width - kEllipsis.size();
  // This keeps the last `keep` characters: "abcdefghij" at width 7 keeps 4 and becomes "...ghij".
  if (cutStart) return kEllipsis + text.substr(OffsetOf(text, length - keep));
  return text.substr(0, OffsetOf(text, keep)) + kEllipsis;
}

std::string Pad(const std::string& text, size_t width, bool right) {
  const size_t length = TextWidth(text);
  if (length >= width) return text;
  return right ? std::string(width - length, ' ') + text : text + std::string(width - length, ' ');
}

}  // namespace

size_t TextWidth(const std::string& text) {
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

size_t TerminalTableWidth() {
  const std::string columns = GetEnvironmentText("COLUMNS");
  char* end = nullptr;
  const long n = std::strtol(columns.c_str(), &end, 10);
  // COLUMNS must be entirely a decimal number from 40 to 1000; an empty, partly numeric or
  // out-of-range value gives 80.
  if (!columns.empty() && *end == '\0' && n >= 40 && n <= 1000) return size_t(n);
  return 80;
}

void CTermTable::AddRow(std::vector<std::string> cells) {
  // Missing cells become empty and extra cells are dropped, so Widths and Lines can index row[c]
  // for every column.
  cells.resize(columns_.size());
  for (std::string& cell : cells) cell = Printable(cell);
  rows_.push_back(std::move(cells));
}

std::vector<size_t> CTermTable::Widths(size_t width) const {
  const size_t n = columns_.size();
  std::vector<size_t> natural(n);
  for (size_t c = 0; c < n; ++c) {
    natural[c] = TextWidth(columns_[c].Heading);
    for (const auto& row : rows_) natural[c] = std::max(natural[c], TextWidth(row[c]));
  }
  const size_t gaps = n > 0 ? kGap * (n - 1) : 0;
  const size_t total = std::accumulate(natural.begin(), natural.end(), gaps);
  // A width of 0 means uncut, and so does a table that already fits.
  if (width == 0 || total <= width) return natural;

  // What the text columns may share; the widest give up width first.
  size_t fixed = gaps, flexible = 0;
  for (size_t c = 0; c < n; ++c) (columns_[c].Fixed ? fixed : flexible) += natural[c];
  // Fixed columns and the gaps are never narrowed, so only what remains after them is shared by
  // the text columns.
  const size_t room = width > fixed ? width - fixed : 0;
  auto used = [&](size_t cap) {
    size_t sum = 0;
    for (size_t c = 0; c < n; ++c)
      if (!columns_[c].Fixed) sum += std::min(natural[c], std::max(cap, std::min(natural[c], kMinCut)));
    return sum;
  };
  size_t cap = 0;
  // The cap counts up while the text columns still fit at cap + 1. For text columns of 20 and 15
  // in a room of 29, used(14) = 28 fits and used(15) = 30 does not, so the cap is 14. When even
  // the floors exceed the room, the cap stays 0 and the lines can be longer than width.
  for (size_t hi = *std::max_element(natural.begin(), natural.end()); cap < hi && used(cap + 1) <= room;) ++cap;
  std::vector<size_t> widths = natural;
  for (size_t c = 0; c < n; ++c)
    if (!columns_[c].Fixed) widths[c] = std::min(natural[c], std::max(cap, std::min(natural[c], kMinCut)));
  // The characters left over go to the cut columns, left to right.
  size_t spare = room > used(cap) ? room - used(cap) : 0;
  // Continuing the example, a spare of 1 widens the first cut column to 15, giving 15 and 14.
  for (size_t c = 0; c < n && spare > 0; ++c)
    if (!columns_[c].Fixed && widths[c] < natural[c]) {
      ++widths[c];
      --spare;
    }
  return widths;
}

bool CTermTable::Cuts(size_t width) const {
  const std::vector<size_t> widths = Widths(width);
  for (size_t c = 0; c < columns_.size(); ++c) {
    // A heading that is cut also counts as a cut.
    if (TextWidth(columns_[c].Heading) > widths[c]) return true;
    for (const auto& row : rows_)
      if (TextWidth(row[c]) > widths[c]) return true;
  }
  return false;
}

std::vector<std::string> CTermTable::Lines(size_t width) const {
  const std::vector<size_t> widths = Widths(width);
  auto line = [&](const std::vector<std::string>& cells, bool heading) {
    std::string text;
    for (size_t c = 0; c < columns_.size(); ++c) {
      if (c > 0) text += std::string(kGap, ' ');
      const TableColumn& column = columns_[c];
      // Headings are always cut at their end; only row cells of a CutStart column lose their
      // beginning.
      text += Pad(Cut(cells[c], widths[c], column.CutStart && !heading), widths[c], column.AlignRight);
    }
    // Trailing blanks from padding are removed; an all-blank line becomes empty because npos + 1
    // wraps to 0.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  std::vector<std::string> lines;
  std::vector<std::string> headings;
  for (const TableColumn& c : columns_) headings.push_back(c.Heading);
  lines.push_back(line(headings, true));
  for (const auto& row : rows_) lines.push_back(line(row, false));
  return lines;
}

}  // namespace tx::term
