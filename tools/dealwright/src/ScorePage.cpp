/*
 * Turns the plain-text lines of a score file into a ScorePage: a heading and subheading taken from
 * the identification, then a list of blocks. BuildScorePage drops key lines and the session header
 * line, expands tabs and splits the rest into segments at blank lines. AddSegment searches each
 * segment for a header line (a pair label first, at least one value label) that is directly
 * followed by a row that fits it. Lines above that header become text or captions, and the rows
 * that follow become a RankingTable. Rows are matched to columns by where each word sits under the
 * header labels, so column positions carry the meaning. SortByRank can later reorder a table's
 * rows by its rank column.
 */
#include "ScorePage.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "Text.h"

namespace dw {
namespace {

// A word together with its half-open column range [Begin, End) in the line; ReadRow compares these
// ranges with the header label ranges to place each row word in a column.
struct Span {
  std::u32string Text;
  size_t Begin, End;
};

// The no-break space (0xA0) also counts as blank.
bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == 0xA0; }

// Words of a line with their positions; with minGap 2 a single blank does not split.
std::vector<Span> Words(const std::u32string& line, size_t minGap) {
  // Example with minGap 2 on "ab c  d": the single blank after "ab" is absorbed, giving "ab c" at
  // [0,4); the two blanks then split off "d" at [6,7).
  std::vector<Span> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    for (;;) {
      while (j < line.size() && !IsBlank(line[j])) ++j;
      size_t k = j;
      while (k < line.size() && IsBlank(line[k])) ++k;
      // The k < line.size() test stops trailing blanks from joining anything, so a word never ends
      // in blanks.
      if (k < line.size() && k - j < minGap) {
        j = k;
        continue;
      }
      break;
    }
    out.push_back({line.substr(i, j - i), i, j});
    i = j;
  }
  return out;
}

std::string Key(const std::u32string& label) {
  // Lowercases ASCII only and strips trailing '.' and ':', so "Pct." and "PCT:" both give "pct".
  std::string s = Lower(ToUtf8(label));
  while (!s.empty() && (s.back() == '.' || s.back() == ':')) s.pop_back();
  return s;
}

bool IsValueLabel(const std::string& k) {
  static const char* kValues[] = {"pct",          "%",    "percent", "score", "mps",         "mp",     "mpts",
                                  "masterpoints", "rank", "place",   "pos",   "matchpoints", "points", "total",
                                  "award",        "imps", "vps"};
  for (const char* v : kValues)
    if (k == v) return true;
  return false;
}

bool IsPairLabel(const std::string& k) {
  return k == "pair" || k == "pair#" || k == "pr" || k == "no" || k == "team" || k == "pair no" || k == "#";
}

// NameStart is set only when the last label is not a value label; the last column then takes the
// rest of each row as free text.
struct Header {
  std::vector<Span> Labels;
  std::optional<size_t> NameStart;  // the last column holds names
};

std::optional<Header> ReadHeader(const std::u32string& line) {
  // Gap 2 is tried first so that labels of two words, such as "Pair No", stay whole; if that
  // yields fewer than three labels, single blanks split instead.
  std::vector<Span> labels = Words(line, 2);
  if (labels.size() < 3) labels = Words(line, 1);
  if (labels.size() < 2 || !IsPairLabel(Key(labels[0].Text))) return std::nullopt;
  bool anyValue = false;
  for (const Span& l : labels) anyValue = anyValue || IsValueLabel(Key(l.Text));
  if (!anyValue) return std::nullopt;
  Header h{labels, std::nullopt};
  if (!IsValueLabel(Key(labels.back().Text))) h.NameStart = labels.back().Begin;
  return h;
}

// Accepts at most two letters, then one to four digits, then at most one letter, all filling the
// whole word: "NS12" and "12A" pass, while "ABC1" and "12345" fail.
bool IsPairId(const std::u32string& t) {
  size_t i = 0, letters = 0, digits = 0;
  while (i < t.size() && ((t[i] >= U'A' && t[i] <= U'Z') || (t[i] >= U'a' && t[i] <= U'z')) && letters < 2)
    ++i, ++letters;
  while (i < t.size() && t[i] >= U'0' && t[i] <= U'9') ++i, ++digits;
  if (i < t.size() && ((t[i] >= U'A' && t[i] <= U'Z') || (t[i] >= U'a' && t[i] <= U'z'))) ++i;
  return digits >= 1 && digits <= 4 && i == t.size();
}

// Returns one cell per header label, or nullopt when the line does not read as a row of this
// header.
std::optional<std::vector<std::string>> ReadRow(const Header& h, const std::u32string& line) {
  const std::vector<Span> words = Words(line, 1);
  if (words.empty() || !IsPairId(words[0].Text)) return std::nullopt;
  const size_t valueColumns = h.Labels.size() - (h.NameStart ? 1 : 0);
  std::vector<std::string> cells(h.Labels.size());
  size_t filled = 0;
  for (size_t w = 0; w < words.size(); ++w) {
    const Span& word = words[w];
    // A word that starts as early as one column before the name label still counts as the name,
    // and the rest of the line, with spaces collapsed, fills the last cell.
    if (h.NameStart && word.Begin + 1 >= *h.NameStart) {
      cells.back() = CollapseSpaces(ToUtf8(line.substr(word.Begin)));
      ++filled;
      break;
    }
    // The column the word lies under, or the nearest one within a few characters.
    size_t best = SIZE_MAX;
    long bestScore = LONG_MIN;
    for (size_t c = 0; c < valueColumns; ++c) {
      const Span& l = h.Labels[c];
      const long overlap = long(std::min(word.End, l.End)) - long(std::max(word.Begin, l.Begin));
      if (overlap > bestScore) {
        bestScore = overlap;
        best = c;
      }
    }
    // A word more than four columns away from every value column means the line is not a row.
    if (best == SIZE_MAX || bestScore < -4) return std::nullopt;
    // The pair id must sit under the first column.
    if (w == 0 && best != 0) return std::nullopt;
    std::string& cell = cells[best];
    // filled counts distinct non-empty cells, and words that share a column are joined with one
    // space.
    if (cell.empty())
      ++filled;
    else
      cell += ' ';
    cell += ToUtf8(word.Text);
  }
  // At least two cells must be filled, such as the pair id and one value.
  if (filled < 2) return std::nullopt;
  return cells;
}

bool IsNumber(const std::string& s) {
  // Blank cells count as numeric, so they do not make a column text. After an optional sign the
  // first character must be a digit: "55.3%" and "12/13" pass, "-" fails.
  if (s.empty()) return true;
  size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || c == '.' || c == '/' || c == '-' || c == ' ' || c == '%' || c == ',')) return false;
  }
  return true;
}

RankingTable MakeTable(const Header& h, std::vector<std::string> captions, std::vector<std::vector<std::string>> rows) {
  RankingTable t;
  t.Captions = std::move(captions);
  for (const Span& l : h.Labels) t.Columns.push_back(ToUtf8(l.Text));
  t.Rows = std::move(rows);
  // A column stays numeric only if every row's cell passes IsNumber.
  t.Numeric.assign(t.Columns.size(), true);
  for (size_t c = 0; c < t.Columns.size(); ++c) {
    for (const auto& r : t.Rows) t.Numeric[c] = t.Numeric[c] && IsNumber(r[c]);
    const std::string k = Key(h.Labels[c].Text);
    // The first column labelled rank, place or pos becomes RankColumn; later matches are ignored
    // once it is non-negative.
    if (t.RankColumn < 0 && (k == "rank" || k == "place" || k == "pos")) t.RankColumn = int(c);
  }
  if (h.NameStart) t.Numeric.back() = false;
  return t;
}

void AddText(ScorePage& page, const std::vector<std::u32string>& lines, size_t from, size_t to) {
  // [from, to) is half-open, and an empty range adds no block.
  if (from >= to) return;
  PageBlock b;
  for (size_t i = from; i < to; ++i) b.Text.push_back(ToUtf8(lines[i]));
  page.Blocks.push_back(std::move(b));
}

void AddSegment(ScorePage& page, const std::vector<std::u32string>& seg) {
  size_t pos = 0;
  while (pos < seg.size()) {
    std::optional<Header> header;
    size_t t = pos;
    for (; t + 1 < seg.size(); ++t) {
      header = ReadHeader(seg[t]);
      // A header is accepted only when the next line parses as a row, so a line that merely looks
      // like labels stays text. The loop bound means the last line is never tried as a header.
      if (header && ReadRow(*header, seg[t + 1])) break;
      header.reset();
    }
    if (!header) {
      AddText(page, seg, pos, seg.size());
      return;
    }
    // Up to three lines above the labels caption the table; anything before them is text.
    const size_t captionFrom = t - pos > 3 ? t - 3 : pos;
    AddText(page, seg, pos, captionFrom);
    std::vector<std::string> captions;
    for (size_t i = captionFrom; i < t; ++i) captions.push_back(CollapseSpaces(ToUtf8(seg[i])));
    std::vector<std::vector<std::string>> rows;
    size_t r = t + 1;
    // Rows end at the first line that does not fit. Scanning resumes there, so the same segment
    // can hold further text or tables. The line at t+1 always parses again, so pos moves forward
    // by at least two.
    for (; r < seg.size(); ++r) {
      auto row = ReadRow(*header, seg[r]);
      if (!row) break;
      rows.push_back(std::move(*row));
    }
    PageBlock b;
    b.IsTable = true;
    b.Table = MakeTable(*header, std::move(captions), std::move(rows));
    page.Blocks.push_back(std::move(b));
    pos = r;
  }
}

}  // namespace

ScorePage BuildScorePage(const ScoreFileText& file) {
  ScorePage page;
  // The identification is copied so that MatchSessionHeader can fill it in without changing the
  // file.
  Identification id = file.Id;
  if (file.SessionHeaderLine >= 0) MatchSessionHeader(file.Lines[size_t(file.SessionHeaderLine)], &id);
  page.Heading = CollapseSpaces(id.Event);
  std::string sub;
  // A session name gets " Session" appended, and a date follows after ", " when both are present.
  if (!Trim(id.Session).empty()) sub = id.Session + " Session";
  if (!Trim(id.DateText).empty()) sub += (sub.empty() ? "" : ", ") + id.DateText;
  page.SubHeading = CollapseSpaces(sub);
  // If there is no event name, the subheading moves up to be the heading and the subheading
  // becomes empty.
  if (page.Heading.empty()) std::swap(page.Heading, page.SubHeading);
  std::vector<std::u32string> seg;
  for (size_t i = 0; i < file.Lines.size(); ++i) {
    // Key lines and the session header line are skipped without ending the current segment.
    if (file.KeyLine[i] || int(i) == file.SessionHeaderLine) continue;
    // Tabs expand to 8-column stops so that tabbed and spaced lines line up the same way against
    // the header columns.
    std::u32string line = ExpandTabs(ToU32(file.Lines[i]));
    while (!line.empty() && (IsBlank(line.back()) || line.back() == U'\f' || line.back() == U'\v')) line.pop_back();
    if (line.empty()) {
      if (!seg.empty()) AddSegment(page, seg);
      seg.clear();
    } else {
      seg.push_back(std::move(line));
    }
  }
  if (!seg.empty()) AddSegment(page, seg);
  return page;
}

void SortByRank(RankingTable& table) {
  // Does nothing when the table has no rank column.
  if (table.RankColumn < 0) return;
  const size_t c = size_t(table.RankColumn);
  // The rank is the first run of digits in the cell, and digits stop being added once the value
  // reaches 1000000: "=3" gives 3, "12A" gives 12, and "-" gives LONG_MAX, which sorts last.
  auto rank = [c](const std::vector<std::string>& row) {
    long v = 0;
    size_t i = 0;
    while (i < row[c].size() && (row[c][i] < '0' || row[c][i] > '9')) ++i;
    if (i == row[c].size()) return LONG_MAX;
    for (; i < row[c].size() && row[c][i] >= '0' && row[c][i] <= '9' && v < 1000000; ++i)
      v = v * 10 + (row[c][i] - '0');
    return v;
  };
  // stable_sort keeps tied ranks in their file order.
  std::stable_sort(table.Rows.begin(), table.Rows.end(),
                   [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
}

}  // namespace dw
