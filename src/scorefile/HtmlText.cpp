/*
 * Escapes text for HTML element content and for double-quoted attribute values, and
 * percent-encodes file paths for href values. All three work byte by byte and never decode
 * existing entities or escapes.
 */
#include "scorefile/HtmlText.h"

namespace tx {

namespace {

std::string Escape(std::string_view text, bool apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // The apostrophe is escaped only for attributes; in element text it falls through and is
      // copied.
      case '\'':
        if (apostrophe) {
          out += "&#39;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

bool UrlSafe(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Unreserved marks and the path separator; the sub-delimiters that change nothing in a path.
  // "&", "'", "%", "#", "?" and blanks are encoded.
  switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case '/':
    case '!':
    case '$':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@': return true;
    default: return false;
  }
}

}  // namespace

std::string HtmlText(std::string_view text) { return Escape(text, false); }

std::string HtmlAttribute(std::string_view text) { return Escape(text, true); }

std::string UrlPathEncode(std::string_view path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(path.size());
  // Each unsafe byte becomes "%" and two upper-case hex digits. A blank gives "%20", "%" itself
  // gives "%25", and each byte of a multi-byte UTF-8 character is encoded on its own.
  for (unsigned char c : path) {
    if (UrlSafe(c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace tx
