#pragma once
// A report list whose cells show their whole text in a tooltip when the mouse rests on them,
// with sort marks in the header (its columns are kept in the profile by the dialog's size
// box). A list made virtual takes its cell texts from CellText; its owner asks
// FetchingTooltip() to give the full text instead of a shortened one.
#include <wx/listctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/HistoryModel.h"

namespace tx::wxui {

struct ListCell {
  long Row = -1;  // -1 unless the point lies on a row
  int Column = -1;
};

class CTBListCtrl : public wxListCtrl {
 public:
  CTBListCtrl(wxWindow* parent, int id, long style);

  // Texts of a virtual list's cells.
  std::function<std::string(long row, int column)> CellText;

  // Appends a column at least as wide as its heading and the sample text (widths are given
  // for a 96-dpi screen).
  long AppendColumnFitted(const std::string& heading, wxListColumnFormat format, int width,
                          const std::string& sample = {});

  // Widens every column to its heading and the whole texts of its cells (of a virtual list,
  // the first rows), at most maxWidth (for a 96-dpi screen); a column never gets narrower.
  // extra: more room for one column (the check boxes of the first).
  void FitColumnsToContent(int maxWidth = 360, int extraColumn = -1, int extra = 0);
  // The column that takes the room the others leave when the list grows (-1: none); set it
  // before fitting.
  void SetStretchColumn(int column);
  // The width of the columns with the stretching one only as wide as its texts.
  int NeededWidth() const;

  // Whole texts of a virtual list's cells, for fitting, when CellText gives them shortened.
  std::function<std::string(long row, int column)> FullCellText;

  // True while a cell's text is being fetched for its tooltip.
  bool FetchingTooltip() const { return tooltip_ > 0; }

  // The row and column under a point of the list's client area, in the columns' display order.
  ListCell CellAt(const wxPoint& point) const;
  // The cell's rectangle in the list's client area (the row's bounds from the left edge of the
  // column as displayed).
  wxRect CellRect(long row, int column) const;
  // The whole text of the cell under the point, as its tooltip shows it; empty for none.
  std::string TooltipTextAt(const wxPoint& point);
  const std::string& LastTooltip() const { return lastTip_; }

  void SetSortMark(int column, SortMark mark);
  SortMark GetSortMark(int column) const;

  // The window that gets the mouse over the rows (the list itself where the platform's list
  // has no inner window).
  wxWindow* RowWindow() const;

 protected:
  wxString OnGetItemText(long item, long column) const override;

 private:
  void OnMotion(wxMouseEvent& e);
  std::string CellTextOf(long row, int column) const;

  void StretchToFit();

  int stretchColumn_ = -1;
  int stretchNatural_ = 0;  // its width before it was stretched
  int tooltip_ = 0;
  std::string lastTip_;
  ListCell tipCell_;
  int sortColumn_ = -1;
  SortMark sortMark_ = SortMark::None;
};

}  // namespace tx::wxui
