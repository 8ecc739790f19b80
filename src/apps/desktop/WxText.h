/*
 * Converts between the core's UTF-8 strings and wxString, and between CRect edges and wxRect
 * position and size.
 */
#pragma once
// Conversions between the core's UTF-8 texts and rectangles and wx's.
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string>

#include "dialogs/SizeLayout.h"

namespace tx::wxui {

inline wxString Wx(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
inline wxString Wx(const char* utf8) { return wxString::FromUTF8(utf8); }
inline std::string Utf8(const wxString& s) {
  const wxScopedCharBuffer b = s.utf8_str();
  return std::string(b.data(), b.length());
}
// Right and bottom are the edges past the area: wxRect(10, 20, 30, 40) gives edges 10, 20, 40, 60.
inline CRect ToRect(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }
inline wxRect ToWx(const CRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

}  // namespace tx::wxui
