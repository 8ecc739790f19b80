#include "site/PhoneViewport.h"

#include "platform/AsciiText.h"

namespace tx {

namespace {

// Position of the first "<name" tag at or after from (letter case ignored, "<header" is not
// "<head"), or npos.
size_t FindTag(const std::string& lower, std::string_view name, size_t from) {
  const std::string open = "<" + std::string(name);
  for (size_t at = lower.find(open, from); at != std::string::npos; at = lower.find(open, at + 1)) {
    const size_t next = at + open.size();
    if (next >= lower.size()) return std::string::npos;
    const char c = lower[next];
    if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n') return at;
  }
  return std::string::npos;
}

}  // namespace

std::string WithPhoneViewport(std::string_view templ) {
  const std::string text(templ);
  const std::string lower = AsciiLower(text);
  const size_t head = FindTag(lower, "head", 0);
  if (head == std::string::npos) return text;
  const size_t headEnd = lower.find('>', head);
  if (headEnd == std::string::npos) return text;
  size_t close = lower.find("</head", headEnd);
  if (close == std::string::npos) close = FindTag(lower, "body", headEnd);
  if (close == std::string::npos) close = lower.size();
  for (size_t meta = FindTag(lower, "meta", headEnd); meta != std::string::npos && meta < close;
       meta = FindTag(lower, "meta", meta + 1)) {
    const size_t end = lower.find('>', meta);
    if (lower.substr(meta, end == std::string::npos ? std::string::npos : end - meta).find("viewport") !=
        std::string::npos)
      return text;
  }
  const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string out = text.substr(0, headEnd + 1);
  out += lineEnd;
  out += kPhoneViewportMeta;
  // A head tag that ends its line keeps the rest as it was; otherwise the rest starts a new line.
  const bool atLineEnd = headEnd + 1 < text.size() && (text[headEnd + 1] == '\r' || text[headEnd + 1] == '\n');
  if (!atLineEnd) out += lineEnd;
  out += text.substr(headEnd + 1);
  return out;
}

}  // namespace tx
