/*
 * Reads a layout file of [Name "value"] lines into a map keyed by lower-cased name, then turns
 * that map into HTML or PDF page settings. ReadLayout runs first. MakeHtmlLayout and MakePdfLayout
 * take its result, or null to get the defaults. When a known setting has a value they cannot use,
 * they raise Failure(Layout) through BadValue, citing the setting's line. Unknown names and lines
 * that are not settings only add warnings.
 */
#include "Layout.h"

#include <cstdlib>

#include <fmt/format.h>

#include "Failure.h"
#include "FileIo.h"
#include "Text.h"

namespace dw {
namespace {

// These are the names the two makers read; a name in neither list draws a warning from
// WarnUnknown, and "doubledummy" is in both because both layouts use it.
const char* const kHtmlKeys[] = {"stylesheet", "handrecords", "doubledummy"};
const char* const kPdfKeys[] = {"boardsperpage", "papersize", "title", "highcardpoints", "doubledummy"};

// Callers reach this only after finding the name in Values, so at() finds it here.
[[noreturn]] void BadValue(const LayoutSettings& s, const std::string& name, const std::string& expected) {
  const auto& [value, line] = s.Values.at(name);
  throw Failure(ExitCode::Layout, fmt::format("The layout file \"{}\", line {}: \"{}\" is not a value for {}; use {}.",
                                              s.Path.string(), line, value, name, expected));
}

// A missing setting keeps the fallback, which callers pass as the struct's current default; any
// word outside the eight listed raises Failure.
bool YesNo(const LayoutSettings& s, const std::string& name, bool fallback) {
  auto it = s.Values.find(name);
  if (it == s.Values.end()) return fallback;
  const std::string v = Lower(Trim(it->second.first));
  if (v == "yes" || v == "on" || v == "true" || v == "1") return true;
  if (v == "no" || v == "off" || v == "false" || v == "0") return false;
  BadValue(s, name, "yes or no");
}

void WarnUnknown(const LayoutSettings& s, std::vector<std::string>& warnings) {
  for (const auto& [name, v] : s.Values) {
    bool known = false;
    for (const char* k : kHtmlKeys) known = known || name == k;
    for (const char* k : kPdfKeys) known = known || name == k;
    if (!known)
      warnings.push_back(fmt::format("The layout file \"{}\", line {}: the setting {} is not known; it is ignored.",
                                     s.Path.string(), v.second, name));
  }
}

}  // namespace

LayoutSettings ReadLayout(const std::filesystem::path& path, std::vector<std::string>& warnings) {
  LayoutSettings s;
  s.Path = path;
  const std::string data =
      ReadWholeFile(path, fmt::format("layout file \"{}\"", path.string()), ExitCode::Layout, 1u << 20);
  const std::vector<std::string> lines = SplitLines(data);
  int ignored = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trim(ToUtf8(lines[i]));
    // Blank and comment lines are skipped without being counted as ignored.
    if (line.empty() || line[0] == '%' || line[0] == ';') continue;
    const size_t q1 = line.find('"'), q2 = line.rfind('"');
    // The value lies between the first and the last quote, so inner quotes stay in it: [Title "A
    // "B" C"] gives A "B" C.
    if (line[0] != '[' || line.back() != ']' || q1 == std::string::npos || q2 <= q1) {
      ++ignored;
      continue;
    }
    // The name is everything between '[' and the first quote, so [ TITLE "x"] and [title "x"] both
    // give "title".
    const std::string name = Lower(Trim(line.substr(1, q1 - 1)));
    if (name.empty()) {
      ++ignored;
      continue;
    }
    // try_emplace keeps the first line for a repeated name; later lines with that name have no
    // effect and draw no warning.
    s.Values.try_emplace(name, line.substr(q1 + 1, q2 - q1 - 1), int(i + 1));
  }
  // All ignored lines share one warning giving their count.
  if (ignored > 0)
    warnings.push_back(fmt::format("The layout file \"{}\" has {} line(s) that are not settings; they are ignored.",
                                   path.string(), ignored));
  WarnUnknown(s, warnings);
  return s;
}

HtmlLayout MakeHtmlLayout(const LayoutSettings* s, std::vector<std::string>&) {
  HtmlLayout l;
  if (!s) return l;
  if (auto it = s->Values.find("stylesheet"); it != s->Values.end()) {
    const std::string v = Lower(Trim(it->second.first));
    if (v == "inline")
      l.Stylesheet = StylesheetMode::Inline;
    else if (v == "external" || v == "file")
      l.Stylesheet = StylesheetMode::External;
    else if (v == "none")
      l.Stylesheet = StylesheetMode::None;
    else
      BadValue(*s, "stylesheet", "inline, external or none");
  }
  l.HandRecords = YesNo(*s, "handrecords", l.HandRecords);
  l.DoubleDummy = YesNo(*s, "doubledummy", l.DoubleDummy);
  return l;
}

PaperSize PaperOfLocale() {
  std::string locale;
  // Only the first variable that is set and non-empty is used; an empty LC_ALL falls through to
  // LC_PAPER.
  for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  // "en_US.UTF-8@euro": the country is between "_" and "." or "@".
  const size_t underscore = locale.find('_');
  // Values without '_', such as "C" or "POSIX", or no variable at all, give Letter.
  if (underscore == std::string::npos) return PaperSize::Letter;
  // The country ends at the first '.' or '@' after '_', or at the end: "de_DE.UTF-8" gives "DE";
  // with "pt_BR" find_first_of returns npos and substr stops at the string's end, giving "BR".
  const std::string country = locale.substr(underscore + 1, locale.find_first_of(".@", underscore) - underscore - 1);
  static const char* const kLetter[] = {"US", "CA", "MX", "CL", "CO", "VE", "PH", "PR", "CR", "GT", "PA", "SV", "NI"};
  for (const char* c : kLetter)
    if (country == c) return PaperSize::Letter;
  // The comparison is case sensitive, so "en_us" gets A4.
  return PaperSize::A4;
}

PdfLayout MakePdfLayout(const LayoutSettings* s, std::vector<std::string>&) {
  PdfLayout l;
  // The locale's paper is only the default; a papersize setting below replaces it.
  l.Paper = PaperOfLocale();
  if (!s) return l;
  if (auto it = s->Values.find("boardsperpage"); it != s->Values.end()) {
    const std::string v = Trim(it->second.first);
    int n = 0;
    // A non-digit, or a digit arriving once n has reached 100, sets n to 1000, which the range
    // check refuses, so n cannot overflow: "12" gives 12, "1234" gives 1000, "7x" gives 1000.
    for (char c : v) n = (c >= '0' && c <= '9' && n < 100) ? n * 10 + (c - '0') : 1000;
    if (v.empty() || n < 1 || n > 12) BadValue(*s, "boardsperpage", "a number from 1 to 12");
    l.BoardsPerPage = n;
  }
  if (auto it = s->Values.find("papersize"); it != s->Values.end()) {
    const std::string v = Lower(Trim(it->second.first));
    if (v == "letter")
      l.Paper = PaperSize::Letter;
    else if (v == "a4")
      l.Paper = PaperSize::A4;
    else if (v == "legal")
      l.Paper = PaperSize::Legal;
    else
      BadValue(*s, "papersize", "Letter, A4 or Legal");
  }
  // An empty value leaves Title empty, the same as having no setting.
  if (auto it = s->Values.find("title"); it != s->Values.end()) l.Title = Trim(it->second.first);
  l.HighCardPoints = YesNo(*s, "highcardpoints", l.HighCardPoints);
  l.DoubleDummy = YesNo(*s, "doubledummy", l.DoubleDummy);
  return l;
}

}  // namespace dw
