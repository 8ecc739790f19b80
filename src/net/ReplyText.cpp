#include "net/ReplyText.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/Encoding.h"

namespace tx {

namespace {

// Tags that end a line of text where they stand.
bool BreaksLine(const std::string& name) {
  static const char* const kBlocks[] = {"br", "p",  "div", "h1",  "h2", "h3",    "h4", "h5", "h6",    "li",
                                        "tr", "ul", "ol",  "pre", "hr", "table", "dt", "dd", "title", "blockquote"};
  for (const char* b : kBlocks)
    if (name == b) return true;
  return false;
}

// Decodes the reference at html[i] ('&') into out; returns the index after it, or i + 1 with
// the '&' kept when it is none the page could mean.
size_t DecodeReference(std::string_view html, size_t i, std::string& out) {
  const size_t end = html.find(';', i);
  if (end == std::string_view::npos || end - i > 10) {
    out += '&';
    return i + 1;
  }
  const std::string name(html.substr(i + 1, end - i - 1));
  static const struct {
    const char* Name;
    uint32_t Code;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
  for (const auto& n : kNamed)
    if (name == n.Name) {
      AppendUtf8(out, n.Code);
      return end + 1;
    }
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    char* stop = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
    if (!digits.empty() && *stop == '\0') {
      // A page's "&#0;" is no character either.
      AppendUtf8(out, code == 0 || code > 0x10FFFF ? ReplacementChar : char32_t(code));
      return end + 1;
    }
  }
  out += '&';
  return i + 1;
}

// Collapses blanks, drops empty lines, and keeps what fits.
std::string Tidy(const std::string& text, size_t maxLines, size_t maxLineChars) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      flush();
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
      line += c;
    }
  }
  flush();
  std::string out;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (n == maxLines) {
      out += "\r\n...";
      break;
    }
    std::string l = lines[n];
    // Characters, not bytes: a cut must not split a UTF-8 sequence.
    size_t chars = 0, cut = std::string::npos;
    for (size_t i = 0; i < l.size(); ++i)
      if ((static_cast<unsigned char>(l[i]) & 0xC0) != 0x80 && chars++ == maxLineChars) {
        cut = i;
        break;
      }
    if (cut != std::string::npos) l = l.substr(0, cut) + "...";
    if (n > 0) out += "\r\n";
    out += l;
  }
  return out;
}

// Where the element's end tag starts, letter case ignored; npos when it never ends.
size_t FindEndTag(std::string_view html, size_t from, const std::string& name) {
  const std::string lower = AsciiLower(std::string(html.substr(from)));
  const size_t at = lower.find("</" + name);
  return at == std::string::npos ? std::string_view::npos : from + at;
}

}  // namespace

std::string HtmlReplyText(std::string_view html, size_t maxLines, size_t maxLineChars) {
  // A page without markup keeps its lines; in HTML a line end is only a blank.
  const bool markup = html.find('<') != std::string_view::npos;
  std::string body, title;
  bool inTitle = false;
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      if (html.substr(i, 4) == "<!--") {
        const size_t end = html.find("-->", i + 4);
        i = end == std::string_view::npos ? html.size() : end + 3;
        continue;
      }
      const size_t end = html.find('>', i + 1);
      if (end == std::string_view::npos) break;
      std::string_view tag = html.substr(i + 1, end - i - 1);
      i = end + 1;
      const bool closing = !tag.empty() && tag[0] == '/';
      if (closing) tag.remove_prefix(1);
      size_t n = 0;
      while (n < tag.size() && std::isalnum(static_cast<unsigned char>(tag[n]))) ++n;
      const std::string name = AsciiLower(std::string(tag.substr(0, n)));
      // Script and style hold no text, and may hold a '<' of their own.
      if (!closing && (name == "script" || name == "style")) {
        i = FindEndTag(html, i, name);
        if (i == std::string_view::npos) break;
        continue;
      }
      if (name == "title") inTitle = !closing;
      if (BreaksLine(name)) (name == "title" ? title : body) += '\n';
      continue;
    }
    std::string& out = inTitle ? title : body;
    if (c == '&') {
      i = DecodeReference(html, i, out);
    } else {
      out += markup && (c == '\n' || c == '\r') ? ' ' : c;
      ++i;
    }
  }
  std::string text = Tidy(body, maxLines, maxLineChars);
  return text.empty() ? Tidy(title, maxLines, maxLineChars) : text;
}

}  // namespace tx
