#pragma once
// The text of the text viewer window (logfile, page source): uniform line ends, caption and
// placement name.
#include <string>
#include <string_view>

namespace tx {

inline constexpr const char* DefaultTextPlacementKey = "TextDialog";
inline constexpr int TextViewerEditId = 1066;

// Every line ends in CR LF: a bare LF gets a CR before it, a bare CR an LF after it.
std::string UniformLineEnds(std::string_view text);
// "title - Tabulonix", or "Tabulonix" for an empty title.
std::string TextViewerCaption(std::string_view title);
// The key, or "TextDialog" when it is empty.
std::string TextViewerPlacementKey(std::string_view key);

}  // namespace tx
