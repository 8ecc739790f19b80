#include "dialogs/ShortPath.h"

#include <vector>

namespace tx {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Start of the UTF-8 code point before position i.
size_t PreviousCodePoint(const std::string& s, size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The longest start of name that fits with the ellipsis after it.
std::string CutEnd(const std::string& name, int maxWidth, const std::function<int(std::string_view)>& measure) {
  size_t end = name.size();
  while (end > 0) {
    end = PreviousCodePoint(name, end);
    std::string candidate = name.substr(0, end) + PathEllipsis;
    if (measure(candidate) <= maxWidth) return candidate;
  }
  return PathEllipsis;
}

}  // namespace

std::string ShortenPath(const std::string& path, int maxWidth, const std::function<int(std::string_view)>& measure) {
  if (measure(path) <= maxWidth) return path;

  // The head is the root and first folder ("C:\", "/home/", "\\server\"), kept when there is room.
  size_t headEnd = 0;
  while (headEnd < path.size() && IsSeparator(path[headEnd])) ++headEnd;
  while (headEnd < path.size() && !IsSeparator(path[headEnd])) ++headEnd;
  if (headEnd < path.size()) ++headEnd;

  // Separators after the head, each the start of a tail that keeps the folders to its right.
  std::vector<size_t> tails;
  for (size_t i = headEnd; i < path.size(); ++i)
    if (IsSeparator(path[i])) tails.push_back(i);
  const std::string head = path.substr(0, headEnd);
  for (size_t t : tails) {
    std::string candidate = head + PathEllipsis + path.substr(t);
    if (measure(candidate) <= maxWidth) return candidate;
  }

  size_t lastSep = path.find_last_of("\\/");
  if (lastSep != std::string::npos && lastSep + 1 < path.size()) {
    std::string candidate = PathEllipsis + path.substr(lastSep);
    if (measure(candidate) <= maxWidth) return candidate;
    return CutEnd(path.substr(lastSep + 1), maxWidth, measure);
  }
  return CutEnd(path, maxWidth, measure);
}

}  // namespace tx
