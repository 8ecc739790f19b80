/*
 * Finds the program's HTML guide on disk and turns it into plain text. GuideTopics lists each
 * section that has an id, with its h2 title. GuideSectionText renders one section with a small tag
 * scanner rather than a full HTML parser. It gathers text into Blocks split at headings,
 * paragraphs, list items, definition parts and pre blocks, and tracks list nesting for indents and
 * numbers. Wrap then lays out each Block to the width, and blocks are joined with blank lines
 * except inside one list or a term and its description.
 */
#include "dialogs/Guide.h"

#include <system_error>

#include "platform/Process.h"

namespace tx {

namespace fs = std::filesystem;

namespace {

// Only ASCII letters are lowered; other bytes pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Each entity is decoded once: "&amp;lt;" gives "&lt;". An unknown '&' sequence is kept as it is.
std::string DecodeEntities(std::string_view s) {
  static const struct {
    const char* Name;
    const char* Text;
  } kEntities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&')
      for (const auto& e : kEntities)
        if (s.substr(i).starts_with(e.Name)) {
          out += e.Text;
          i += std::string_view(e.Name).size();
          done = true;
          break;
        }
    if (!done) out += s[i++];
  }
  return out;
}

// The id of a <section ...> tag's attributes, or empty.
std::string SectionId(std::string_view tag) {
  // Only a double-quoted id="..." is found.
  const size_t at = tag.find("id=\"");
  if (at == std::string_view::npos) return {};
  const size_t end = tag.find('"', at + 4);
  return end == std::string_view::npos ? std::string() : std::string(tag.substr(at + 4, end - at - 4));
}

// The HTML of a section (between its tags), or npos-begin when absent.
bool FindSection(std::string_view html, std::string_view id, std::string_view& body) {
  // The first section with a matching id wins; its body ends at the first "</section>" after it,
  // or at the end of the text.
  for (size_t at = html.find("<section"); at != std::string_view::npos; at = html.find("<section", at + 1)) {
    const size_t close = html.find('>', at);
    // A section tag without its '>' stops the search.
    if (close == std::string_view::npos) return false;
    if (SectionId(html.substr(at, close - at)) != id) continue;
    size_t end = html.find("</section>", close);
    if (end == std::string_view::npos) end = html.size();
    body = html.substr(close + 1, end - close - 1);
    return true;
  }
  return false;
}

// One output unit: a heading, paragraph, list item, term, description or pre block.
struct Block {
  std::string First, Rest;  // prefix of the first line and of the others
  std::string Text;
  bool Pre = false;
  // Zero for none, otherwise the character repeated under the text ('=' for h2, '-' for h3).
  char Underline = 0;
  bool Item = false;       // a list item
  bool FirstItem = false;  // the first of its list
};

void Wrap(const Block& b, size_t width, std::string& out) {
  // Pre text keeps its own line breaks, each line prefixed by First; leading line feeds and
  // trailing line feeds and spaces are dropped.
  if (b.Pre) {
    size_t start = 0;
    std::string_view t = b.Text;
    while (!t.empty() && t.front() == '\n') t.remove_prefix(1);
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.remove_suffix(1);
    // The <= test also emits the part after the last line feed.
    while (start <= t.size()) {
      size_t nl = t.find('\n', start);
      if (nl == std::string_view::npos) nl = t.size();
      out += b.First + std::string(t.substr(start, nl - start)) + "\n";
      start = nl + 1;
    }
    return;
  }
  std::vector<std::string> words;
  std::string word;
  for (char c : b.Text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty()) return;
  std::string line = b.First;
  size_t lineWords = 0, textLength = 0;
  for (const std::string& w : words) {
    // The first word of a line is always placed, so a word longer than the width gets a line of
    // its own, unbroken.
    if (lineWords > 0 && line.size() + 1 + w.size() > width) {
      out += line + "\n";
      line = b.Rest;
      lineWords = 0;
    }
    if (lineWords > 0) line += ' ';
    line += w;
    ++lineWords;
  }
  out += line + "\n";
  textLength = line.size() - b.First.size();
  // The underline matches the last line's text length, at least 3: "Getting started" gets 15 '='.
  if (b.Underline) out += std::string(std::max<size_t>(textLength, 3), b.Underline) + "\n";
}

}  // namespace

fs::path FindGuide() {
  const fs::path exe = GetOwnExecutablePath();
  // Without the program's own path no place is searched.
  if (exe.empty()) return {};
  std::error_code ec;
  fs::path dir = exe.parent_path();
  std::vector<fs::path> candidates = {dir.parent_path() / "share" / "tabulonix" / "guide" / kGuideFileName,
                                      dir / "guide" / kGuideFileName};
  // A program run from the build tree (build/src/apps/cli/...) finds the copy in build/guide.
  for (fs::path up = dir; up.has_relative_path() && candidates.size() < 8; up = up.parent_path())
    candidates.push_back(up / "guide" / kGuideFileName);
  for (const fs::path& p : candidates)
    if (fs::is_regular_file(p, ec)) return p;
  return {};
}

std::vector<GuideTopic> GuideTopics(std::string_view html) {
  std::vector<GuideTopic> topics;
  for (size_t at = html.find("<section"); at != std::string_view::npos; at = html.find("<section", at + 1)) {
    const size_t close = html.find('>', at);
    if (close == std::string_view::npos) break;
    GuideTopic t{SectionId(html.substr(at, close - at)), {}};
    // h2 and its close are searched from the section tag onward.
    const size_t h = html.find("<h2", close), he = html.find("</h2>", close);
    if (h != std::string_view::npos && he != std::string_view::npos) {
      const size_t hc = html.find('>', h);
      if (hc < he) {
        std::string title;
        bool inTag = false;
        // Tags inside the heading are dropped: "<code>x</code> y" gives "x y".
        for (char c : html.substr(hc + 1, he - hc - 1)) {
          if (c == '<') inTag = true;
          if (!inTag) title += c;
          if (c == '>') inTag = false;
        }
        t.Title = DecodeEntities(title);
      }
    }
    // Sections without an id are left out.
    if (!t.Id.empty()) topics.push_back(std::move(t));
  }
  return topics;
}

std::string GuideSectionText(std::string_view html, std::string_view id, size_t width) {
  std::string_view body;
  if (!FindSection(html, id, body)) return {};
  std::vector<Block> blocks;
  Block cur;
  std::vector<int> lists;  // 0: bullets; n > 0: the next number
  bool pre = false, listStart = false;
  // Blank text makes no block; the next block starts indented 4 spaces per open list.
  auto flush = [&] {
    bool blank = true;
    for (char c : cur.Text)
      if (c != ' ' && c != '\n' && c != '\t') blank = false;
    if (!blank) blocks.push_back(cur);
    cur = Block{};
    const std::string indent(lists.size() * 4, ' ');
    cur.First = cur.Rest = indent;
  };
  for (size_t i = 0; i < body.size();) {
    if (body[i] != '<') {
      const size_t next = body.find('<', i);
      std::string_view text = body.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
      cur.Text += DecodeEntities(text);
      i = next == std::string_view::npos ? body.size() : next;
      continue;
    }
    const size_t close = body.find('>', i);
    if (close == std::string_view::npos) break;
    std::string tag = Lower(body.substr(i + 1, close - i - 1));
    i = close + 1;
    const bool end = !tag.empty() && tag[0] == '/';
    if (end) tag.erase(0, 1);
    // Attributes are ignored; only the name before the first whitespace counts.
    const std::string name = tag.substr(0, tag.find_first_of(" \t\n"));
    if (name == "h2" || name == "h3") {
      flush();
      if (end) continue;
      cur.Underline = name == "h2" ? '=' : '-';
    } else if (name == "p" || name == "dl" || name == "nav") {
      flush();
    } else if (name == "ul" || name == "ol") {
      flush();
      if (end) {
        if (!lists.empty()) lists.pop_back();
      } else {
        lists.push_back(name == "ol" ? 1 : 0);
        listStart = true;
      }
      // The second flush re-indents the new block for the list depth just changed.
      flush();
    } else if (name == "li") {
      flush();
      if (end || lists.empty()) continue;
      // The marker sits one level out: at depth 1 a numbered item gets First "  1. " and Rest of 5
      // spaces, so wrapped lines align after "1. ".
      const std::string indent((lists.size() - 1) * 4, ' ');
      cur.Item = true;
      cur.FirstItem = listStart;
      listStart = false;
      if (lists.back() > 0) {
        const std::string number = std::to_string(lists.back()++) + ". ";
        cur.First = indent + "  " + number;
        cur.Rest = indent + std::string(2 + number.size(), ' ');
      } else {
        cur.First = indent + "  - ";
        cur.Rest = indent + "    ";
      }
    } else if (name == "dt") {
      flush();
    } else if (name == "dd") {
      flush();
      if (end) continue;
      // Descriptions sit 4 spaces deeper than the current list level.
      cur.First = cur.Rest = std::string(lists.size() * 4 + 4, ' ');
    } else if (name == "pre") {
      flush();
      pre = !end;
      if (pre) {
        cur.Pre = true;
        cur.First = cur.Rest = std::string(lists.size() * 4 + 4, ' ');
      }
    } else if (name == "br") {
      // A line break inside pre stays a line break; elsewhere it is only a space for Wrap to
      // reflow.
      cur.Text += pre ? "\n" : " ";
    }
  }
  flush();
  std::string out;
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (b > 0) {
      // Items of one list and a term with its description stay together.
      const bool item = blocks[b].Item && !blocks[b].FirstItem;
      // A description is a block prefixed only by spaces, deeper than the block before it, and not
      // pre, such as a dd after its dt.
      const bool description = !blocks[b].First.empty() &&
                               blocks[b].First.find_first_not_of(' ') == std::string::npos &&
                               blocks[b].First.size() > blocks[b - 1].First.size() && !blocks[b].Pre;
      if (!item && !description) out += "\n";
    }
    Wrap(blocks[b], width, out);
  }
  return out;
}

}  // namespace tx
