/*
 * Computes control rectangles for a resizable window from their design-time rectangles and stretch
 * flags. It also searches for the smallest client size at which the laid-out controls stay inside
 * the window and apart. In addition, it reads and writes the window rectangle and list column
 * settings in a profile. CStretchLayout keeps one entry per control, and Layout rewrites each
 * existing entry's LayoutRect from its InitialRect. IsValidAt leaves the entries at the size it
 * tried, while MinimumClientSize restores the design size at the end. The profile readers parse
 * text with their own number readers, then KeepOnScreen or ColumnDisplayOrder fit the stored
 * values to the present monitors or list.
 */
#include "dialogs/SizeLayout.h"

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Profile.h"

namespace tx {

// Empty rectangles never intersect, and the strict comparison means edges that only touch, e.g.
// Right 10 against Left 10, share no area.
bool CRect::Intersects(const CRect& o) const {
  if (IsEmpty() || o.IsEmpty()) return false;
  return std::max(Left, o.Left) < std::min(Right, o.Right) && std::max(Top, o.Top) < std::min(Bottom, o.Bottom);
}

// On each axis moving takes precedence over stretching, so StretchX is ignored when MoveX is set.
// With HalfX the left edge moves by dx/2 and the right edge by the rest: an odd dx of 5 moves left
// by 2 and right by 3, which widens the control by 1.
CRect StretchRect(const CRect& in, uint32_t flags, int dx, int dy) {
  using namespace StretchFlags;
  CRect r = in;
  if (flags & MoveX) {
    if (flags & HalfX) {
      r.Left += dx / 2;
      r.Right += dx - dx / 2;
    } else {
      r.Left += dx;
      r.Right += dx;
    }
  } else if (flags & StretchX) {
    r.Right += dx;
  }
  if (flags & MoveY) {
    if (flags & HalfY) {
      r.Top += dy / 2;
      r.Bottom += dy - dy / 2;
    } else {
      r.Top += dy;
      r.Bottom += dy;
    }
  } else if (flags & StretchY) {
    r.Bottom += dy;
  }
  return r;
}

CStretchLayout::CStretchLayout(CRect designClient) : design_(designClient) {}

// A control without a rectangle is still listed, so Find returns it, but Exists false keeps it out
// of Layout and IsValidAt.
void CStretchLayout::Add(int controlId, uint32_t flags, std::optional<CRect> initialRect) {
  CStretchEntry e;
  e.ControlId = controlId;
  e.StretchFlags = flags;
  e.Exists = initialRect.has_value();
  e.InitialRect = initialRect.value_or(CRect{});
  e.LayoutRect = e.InitialRect;
  entries_.push_back(e);
}

const CStretchEntry* CStretchLayout::Find(int controlId) const {
  for (const CStretchEntry& e : entries_)
    if (e.ControlId == controlId) return &e;
  return nullptr;
}

// dx and dy are measured against the design size, not the previous layout, so repeated calls do
// not add up.
void CStretchLayout::Layout(int w, int h) {
  const int dx = w - design_.Width(), dy = h - design_.Height();
  for (CStretchEntry& e : entries_)
    if (e.Exists) e.LayoutRect = StretchRect(e.InitialRect, e.StretchFlags, dx, dy);
}

// Each pair of existing controls is tested once, with j starting after i.
bool CStretchLayout::IsValidAt(int w, int h) {
  Layout(w, h);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CStretchEntry& a = entries_[i];
    if (!a.Exists) continue;
    const CRect& r = a.LayoutRect;
    if (r.Left < 0 || r.Top < 0 || r.Right > w || r.Bottom > h) return false;
    // A control squeezed past zero size would be turned inside out.
    if (r.Right < r.Left || r.Bottom < r.Top) return false;
    for (size_t j = i + 1; j < entries_.size(); ++j)
      if (entries_[j].Exists && r.Intersects(entries_[j].LayoutRect)) return false;
  }
  return true;
}

// Searches downward one pixel at a time. For example, with a design width of 400, if widths 399 to
// 250 are valid and 249 is not, minW becomes 250 and the height is then searched at width 250.
// When every size down to 0 is valid, the minimum stays 0.
CSize CStretchLayout::MinimumClientSize() {
  const int dw = design_.Width(), dh = design_.Height();
  int minW = 0;
  for (int w = dw - 1; w >= 0; --w)
    if (!IsValidAt(w, dh)) {
      minW = w + 1;
      break;
    }
  int minH = 0;
  for (int h = dh - 1; h >= 0; --h)
    if (!IsValidAt(minW, h)) {
      minH = h + 1;
      break;
    }
  // IsValidAt left the entries at the last size tried; this puts them back at the design size.
  Layout(dw, dh);
  return {minW, minH};
}

// ---- window rectangle

std::string FormatWindowRect(const CRect& r) { return fmt::format("{}:{}:{}:{}", r.Left, r.Right, r.Top, r.Bottom); }

namespace {

// One "%d" the way the C library reads it: blanks, a sign and decimal digits.
bool ReadInt(std::string_view& s, int& out) {
  // Skips space and tab through carriage return, as the C library does. A text with no digit after
  // the optional sign fails without consuming anything.
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  const size_t digits = i;
  long long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    // Capping while reading keeps a long digit run from overflowing, e.g. "99999999999" reads as
    // INT_MAX.
    if (v > INT_MAX) v = INT_MAX;
    ++i;
  }
  if (i == digits) return false;
  out = int(neg ? -v : v);
  s.remove_prefix(i);
  return true;
}

// Squared gap, 0 on an axis where the rectangles overlap or touch; e.g. a gap of 3 across and 4
// down gives 25, which is only ever compared.
long long Distance(const CRect& a, const CRect& b) {
  const long long gx = std::max({0, b.Left - a.Right, a.Left - b.Right});
  const long long gy = std::max({0, b.Top - a.Bottom, a.Top - b.Bottom});
  return gx * gx + gy * gy;
}

// Shared area; 0 when the rectangles only touch or lie apart.
long long Overlap(const CRect& a, const CRect& b) {
  const long long w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  const long long h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

std::optional<CRect> ParseWindowRect(std::string_view text) {
  int v[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != ':') return std::nullopt;
      text.remove_prefix(1);
    }
    if (!ReadInt(text, v[i])) return std::nullopt;
  }
  // The text stores left, right, top, bottom, so v[1] and v[2] trade places for CRect's left, top,
  // right, bottom order; characters after the fourth number are not examined.
  return CRect{v[0], v[2], v[1], v[3]};
}

const CMonitor* NearestMonitor(const CRect& r, const std::vector<CMonitor>& monitors) {
  const CMonitor* best = nullptr;
  long long bestOverlap = 0, bestDistance = 0;
  for (const CMonitor& m : monitors) {
    const long long o = Overlap(r, m.Area), d = Distance(r, m.Area);
    // The first monitor is always taken to start. Overlap decides after that, and distance breaks
    // a tie only when neither overlaps, so equal overlaps keep the earlier monitor.
    if (!best || o > bestOverlap || (o == bestOverlap && o == 0 && d < bestDistance)) {
      best = &m;
      bestOverlap = o;
      bestDistance = d;
    }
  }
  return best;
}

// Only the top-left corner is pulled in and the size never changes. For example, with a work area
// from 0 to 1920 a saved left of 1900 becomes 1820. The right-edge limit is applied before the
// left one, so the left limit wins in a work area narrower than 100.
CRect KeepOnScreen(const CRect& r, const std::vector<CMonitor>& monitors) {
  const CMonitor* m = NearestMonitor(r, monitors);
  if (!m) return r;
  const CRect& work = m->WorkArea;
  int left = r.Left, top = r.Top;
  if (left > work.Right - 100) left = work.Right - 100;
  if (left < work.Left) left = work.Left;
  if (top < work.Top) top = work.Top;
  if (top > work.Bottom - 100) top = work.Bottom - 100;
  return {left, top, left + r.Width(), top + r.Height()};
}

std::optional<CRect> LoadWindowRect(const CProfile& profile, std::string_view section,
                                    const std::vector<CMonitor>& monitors) {
  if (section.empty()) return std::nullopt;
  const std::optional<std::string> text = profile.GetStringIf(section, WindowRectValue);
  // A missing value yields nothing here, and so does an empty one, because it fails to parse.
  if (!text) return std::nullopt;
  const std::optional<CRect> r = ParseWindowRect(*text);
  if (!r) return std::nullopt;
  return KeepOnScreen(*r, monitors);
}

uint32_t SaveWindowRect(CProfile& profile, std::string_view section, const CRect& r) {
  if (section.empty()) return 0;
  return profile.WriteString(section, WindowRectValue, FormatWindowRect(r));
}

// ---- list columns

std::string FormatNumberList(const std::vector<int>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i) out += ',';
    out += fmt::format("{}", numbers[i]);
  }
  return out;
}

namespace {

// The next number of a list, in the C library's base-0 form; false once the text has run out
// (or holds no number where one should be).
bool NextNumber(std::string& rest, int& out) {
  // strtol with base 0 reads decimal, 0x hexadecimal or leading-0 octal, and the value is clamped
  // into int range. Exactly one character after the number is dropped as a separator, whatever it
  // is. So "140, 40" still reads 140 then 40, because strtol skips the blank.
  if (rest.empty()) return false;
  const char* p = rest.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 0);
  if (end == p) {
    // Clearing the text makes every later call return false at once.
    rest.clear();
    return false;
  }
  out = int(std::clamp<long>(v, INT_MIN, INT_MAX));
  size_t used = size_t(end - p);
  if (used < rest.size()) ++used;  // the separator
  rest.erase(0, used);
  return true;
}

}  // namespace

// Both lists are read in step, and a column is kept while either list still has a number; e.g.
// widths "100,50" and orders "1" give {100, 1} and {50, none}.
std::vector<RestoredColumn> ParseColumnLists(std::string_view widths, std::string_view orders) {
  std::string w(widths), o(orders);
  std::vector<RestoredColumn> out;
  for (;;) {
    RestoredColumn c;
    int v;
    if (NextNumber(w, v)) c.Width = v;
    if (NextNumber(o, v)) c.Order = v;
    if (!c.Width && !c.Order) break;
    out.push_back(c);
  }
  return out;
}

uint32_t SaveListColumns(CProfile& profile, std::string_view section, const std::vector<ListColumn>& columns,
                         ListViewType type) {
  if (section.empty()) return 0;
  std::vector<int> widths, orders;
  for (const ListColumn& c : columns) {
    widths.push_back(c.Width);
    orders.push_back(c.Order);
  }
  // The first failing write returns its error code and the later values are not written.
  if (uint32_t rc = profile.WriteString(section, "Width", FormatNumberList(widths))) return rc;
  if (uint32_t rc = profile.WriteString(section, "Order", FormatNumberList(orders))) return rc;
  return profile.WriteString(section, "Type", fmt::format("{}", int(type)));
}

SavedListColumns LoadListColumns(const CProfile& profile, std::string_view section) {
  SavedListColumns out;
  if (section.empty()) return out;
  out.Columns = ParseColumnLists(profile.GetString(section, "Width"), profile.GetString(section, "Order"));
  std::string type = profile.GetString(section, "Type");
  int v;
  // Only the first number of Type counts, masked to its two low bits, so 5 reads as 1.
  if (!type.empty() && NextNumber(type, v)) out.Type = v & 3;
  return out;
}

// Starts from the indices sorted by current position; the sort is stable, so ties keep index
// order. For example, positions {0,1,2} with saved orders {2, none, 0}: column 0 moves to the end,
// giving 1,2,0. Column 2 then moves to the front, giving 2,1,0. Saved entries beyond the column
// count are ignored.
std::vector<int> ColumnDisplayOrder(const std::vector<int>& currentPositions,
                                    const std::vector<RestoredColumn>& saved) {
  const int n = int(currentPositions.size());
  std::vector<int> shown(size_t(n), 0);
  for (int i = 0; i < n; ++i) shown[size_t(i)] = i;
  std::stable_sort(shown.begin(), shown.end(),
                   [&](int a, int b) { return currentPositions[size_t(a)] < currentPositions[size_t(b)]; });
  // Each saved position moves its column there, in column order, shifting the others.
  for (int i = 0; i < n && size_t(i) < saved.size(); ++i) {
    if (!saved[size_t(i)].Order) continue;
    shown.erase(std::find(shown.begin(), shown.end(), i));
    const int at = std::clamp(*saved[size_t(i)].Order, 0, n - 1);
    shown.insert(shown.begin() + at, i);
  }
  return shown;
}

}  // namespace tx
