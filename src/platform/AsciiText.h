#pragma once
// Letter case of ASCII letters only: file names, extensions, keywords and headings are compared
// the same way whatever the locale, and bytes above 0x7F are never changed.
#include <string>
#include <string_view>

namespace tx {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

inline std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

// Space or tab: what separates the fields of a line.
constexpr bool IsAsciiBlank(char c) { return c == ' ' || c == '\t'; }
// Space, tab, line ends, vertical tab and form feed: what trimming removes.
constexpr bool IsAsciiSpace(char c) { return IsAsciiBlank(c) || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

}  // namespace tx
