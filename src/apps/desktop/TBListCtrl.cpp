#include "apps/desktop/TBListCtrl.h"

#include <algorithm>

#include "apps/desktop/WxText.h"

namespace tx::wxui {

CTBListCtrl::CTBListCtrl(wxWindow* parent, int id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style | wxLC_REPORT) {
  RowWindow()->Bind(wxEVT_MOTION, &CTBListCtrl::OnMotion, this);
  RowWindow()->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    tipCell_ = {};
    e.Skip();
  });
}

wxWindow* CTBListCtrl::RowWindow() const {
#if defined(__WXMSW__) || defined(__WXOSX__)
  return const_cast<CTBListCtrl*>(this);
#else
  // The generic list draws its rows in a child window of its own, below the header window.
  for (wxWindow* child : GetChildren())
    if (static_cast<const void*>(child) == static_cast<const void*>(m_mainWin)) return child;
  return const_cast<CTBListCtrl*>(this);
#endif
}

long CTBListCtrl::AppendColumnFitted(const std::string& heading, wxListColumnFormat format, int width,
                                     const std::string& sample) {
  const int margin = FromDIP(16);
  int w = FromDIP(width);
  w = std::max(w, GetTextExtent(Wx(heading)).x + margin);
  if (!sample.empty()) w = std::max(w, GetTextExtent(Wx(sample)).x + margin);
  return AppendColumn(Wx(heading), format, w);
}

void CTBListCtrl::FitColumnsToContent(int maxWidth, int extraColumn, int extra) {
  const int margin = FromDIP(16);
  const int cap = FromDIP(maxWidth);
  // Measuring every row of a long history would be slow; its first rows show the kind of text.
  const long rows = std::min<long>(GetItemCount(), 200);
  for (int c = 0; c < GetColumnCount(); ++c) {
    wxListItem header;
    header.SetMask(wxLIST_MASK_TEXT);
    GetColumn(c, header);
    int want = GetTextExtent(header.GetText()).x + margin;
    for (long r = 0; r < rows; ++r) {
      const std::string text = FullCellText ? FullCellText(r, c) : CellTextOf(r, c);
      if (!text.empty()) want = std::max(want, std::min(cap, GetTextExtent(Wx(text)).x + margin));
    }
    if (c == extraColumn) want += FromDIP(extra);
    // The stretching column is as wide as its texts or the room left, whatever it was before.
    if (c == stretchColumn_)
      stretchNatural_ = want;
    else if (want > GetColumnWidth(c))
      SetColumnWidth(c, want);
  }
  StretchToFit();
}

int CTBListCtrl::NeededWidth() const {
  int width = 0;
  for (int c = 0; c < GetColumnCount(); ++c) width += c == stretchColumn_ ? stretchNatural_ : GetColumnWidth(c);
  return width;
}

void CTBListCtrl::SetStretchColumn(int column) {
  if (stretchColumn_ < 0 && column >= 0)
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      // After the list has its new size.
      CallAfter([this] { StretchToFit(); });
    });
  stretchColumn_ = column;
  stretchNatural_ = column >= 0 ? GetColumnWidth(column) : 0;
  StretchToFit();
}

void CTBListCtrl::StretchToFit() {
  if (stretchColumn_ < 0 || stretchColumn_ >= GetColumnCount()) return;
  int others = 0;
  for (int c = 0; c < GetColumnCount(); ++c)
    if (c != stretchColumn_) others += GetColumnWidth(c);
  // Leaves room for a vertical scroll bar, so that a grown list does not scroll sideways.
  const int room = GetClientSize().x - others - FromDIP(4);
  const int width = std::max(stretchNatural_, room);
  if (width != GetColumnWidth(stretchColumn_)) SetColumnWidth(stretchColumn_, width);
}

ListCell CTBListCtrl::CellAt(const wxPoint& point) const {
  ListCell cell;
  int flags = 0;
  const long row = HitTest(point, flags);
  if (row < 0 || !(flags & wxLIST_HITTEST_ONITEM)) return cell;
#ifdef __WXMSW__
  // The native list view scrolls by pixels in report view.
  const int x = point.x + GetScrollPos(wxHORIZONTAL);
#else
  const int x = CalcUnscrolledPosition(point).x;
#endif
  // Columns in the order they are displayed, from the unscrolled left edge.
  int left = 0;
  const int count = GetColumnCount();
  for (int order = 0; order < count; ++order) {
    const int column = GetColumnIndexFromOrder(order);
    const int width = GetColumnWidth(column);
    if (x >= left && x < left + width) {
      cell.Row = row;
      cell.Column = column;
      return cell;
    }
    left += width;
  }
  return cell;
}

wxRect CTBListCtrl::CellRect(long row, int column) const {
  wxRect bounds;
  if (!GetItemRect(row, bounds, wxLIST_RECT_BOUNDS)) return {};
  // Item rectangles are given in the list's client area; the rows' window sits below the header.
  if (RowWindow() != this) bounds.y -= RowWindow()->GetPosition().y;
  int left = bounds.x;
  const int order = GetColumnOrder(column);
  for (int k = 0; k < order; ++k) left += GetColumnWidth(GetColumnIndexFromOrder(k));
  return {left, bounds.y, GetColumnWidth(column), bounds.height};
}

std::string CTBListCtrl::CellTextOf(long row, int column) const {
  if (row < 0 || column < 0 || row >= GetItemCount() || column >= GetColumnCount()) return {};
  if (IsVirtual()) return CellText ? CellText(row, column) : std::string();
  return Utf8(GetItemText(row, column));
}

std::string CTBListCtrl::TooltipTextAt(const wxPoint& point) {
  const ListCell cell = CellAt(point);
  ++tooltip_;
  std::string text = CellTextOf(cell.Row, cell.Column);
  --tooltip_;
  if (text.empty()) return {};
  lastTip_ = text;
  return lastTip_;
}

void CTBListCtrl::OnMotion(wxMouseEvent& e) {
  e.Skip();
  const ListCell cell = CellAt(e.GetPosition());
  if (cell.Row == tipCell_.Row && cell.Column == tipCell_.Column) return;
  tipCell_ = cell;
  const std::string text = TooltipTextAt(e.GetPosition());
  if (text.empty())
    RowWindow()->UnsetToolTip();
  else
    RowWindow()->SetToolTip(Wx(text));
}

wxString CTBListCtrl::OnGetItemText(long item, long column) const {
  return CellText ? Wx(CellText(item, int(column))) : wxString();
}

void CTBListCtrl::SetSortMark(int column, SortMark mark) {
  if (mark == SortMark::None) {
    if (column == sortColumn_ || column < 0) {
      sortColumn_ = -1;
      sortMark_ = SortMark::None;
      RemoveSortIndicator();
    }
    return;
  }
  sortColumn_ = column;
  sortMark_ = mark;
  // The up-arrow mark is the header's "ascending" arrow.
  ShowSortIndicator(column, mark == SortMark::Up);
}

SortMark CTBListCtrl::GetSortMark(int column) const { return column == sortColumn_ ? sortMark_ : SortMark::None; }

}  // namespace tx::wxui
