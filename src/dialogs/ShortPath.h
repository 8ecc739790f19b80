#pragma once
// Shortening a path to fit a list column: an ellipsis replaces the middle folders first, so
// the start of the path and the file name stay readable; a name that still does not fit is
// cut at its end.
#include <functional>
#include <string>
#include <string_view>

namespace tx {

inline constexpr const char* PathEllipsis = "...";

// measure gives the width of a text (in pixels of the list's font, or any unit maxWidth uses).
// The text is returned as it is when it fits; "\\" and "/" both separate folders.
std::string ShortenPath(const std::string& path, int maxWidth, const std::function<int(std::string_view)>& measure);

}  // namespace tx
