#pragma once
// Tables on the terminal: column widths from the content, cut to fit the terminal's width
// (texts shortened with "...") unless the table is printed wide.
#include <cstddef>
#include <string>
#include <vector>

namespace tx::term {

struct TableColumn {
  std::string Heading;
  bool AlignRight = false;
  // Never narrowed (dates, numbers): only the text columns give up width.
  bool Fixed = false;
  // Paths keep their end (the file name) and lose their beginning.
  bool CutStart = false;
};

class CTermTable {
 public:
  explicit CTermTable(std::vector<TableColumn> columns) : columns_(std::move(columns)) {}
  void AddRow(std::vector<std::string> cells);
  // The heading line and one line per row, at most `width` characters each; 0: uncut.
  std::vector<std::string> Lines(size_t width) const;
  // Whether Lines(width) cut any text.
  bool Cuts(size_t width) const;

 private:
  std::vector<size_t> Widths(size_t width) const;

  std::vector<TableColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
};

// The width tables fit: COLUMNS when it holds a sensible width, else 80.
size_t TerminalTableWidth();

// Characters as the terminal shows them (UTF-8 sequences count once).
size_t TextWidth(const std::string& text);

}  // namespace tx::term
