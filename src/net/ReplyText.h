#pragma once
// The readable text of a web server's reply page, for a message: what a person would read in
// the page, without its markup.
#include <cstddef>
#include <string>
#include <string_view>

namespace tx {

// The page's body text (its title when the body has none): tags, scripts and styles left out,
// character references decoded, one line per paragraph or line break, blanks collapsed. At
// most maxLines lines of at most maxLineChars characters each; a cut ends with "...". Lines
// are joined with CR LF.
std::string HtmlReplyText(std::string_view html, size_t maxLines = 6, size_t maxLineChars = 200);

}  // namespace tx
