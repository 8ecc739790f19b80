// Arbitrary reply pages from a web service: the text taken for a message stays within its
// limits and holds no control characters but its CR LF line ends.
#include <cstdlib>
#include <string_view>

#include "net/ReplyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const size_t maxLines = 4, maxChars = 30;
  const std::string text = tx::HtmlReplyText(page, maxLines, maxChars);
  size_t lines = 1, chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') std::abort();
      ++i;
      ++lines;
      chars = 0;
      continue;
    }
    if (c < 0x20 || c == 0x7F) std::abort();
    if ((c & 0xC0) != 0x80) ++chars;
    // A cut line ends in "..."; the line after the last kept one is "..." alone.
    if (chars > maxChars + 3) std::abort();
  }
  if (lines > maxLines + 1) std::abort();
  return 0;
}
