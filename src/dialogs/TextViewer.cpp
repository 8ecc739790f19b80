/*
 * Turns every line end into CR LF and builds the viewer's caption and placement key, falling back
 * to fixed texts for an empty input.
 */
#include "dialogs/TextViewer.h"

namespace tx {

std::string UniformLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32 + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A CR LF pair passes unchanged: the CR sees the LF after it and the LF sees the CR before it.
    if (c == '\n') {
      if (i == 0 || text[i - 1] != '\r') out += '\r';
      out += '\n';
    } else if (c == '\r') {
      out += '\r';
      if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    } else {
      out += c;
    }
  }
  return out;
}

std::string TextViewerCaption(std::string_view title) {
  if (title.empty()) return "Tabulonix";
  return std::string(title) + " - Tabulonix";
}

std::string TextViewerPlacementKey(std::string_view key) {
  return key.empty() ? std::string(DefaultTextPlacementKey) : std::string(key);
}

}  // namespace tx
