#pragma once
// Text from score files, setups and server listings is data: these make it safe for the place
// in a page where it goes. Ordinary text (letters, digits, blanks, most punctuation) passes
// through unchanged, so pages of ordinary results keep their bytes.
#include <string>
#include <string_view>

namespace tx {

// Element text: & < > " become character references.
std::string HtmlText(std::string_view text);

// A value between double quotes of an attribute: as HtmlText, and ' as well.
std::string HtmlAttribute(std::string_view text);

// A path (or a URL's path part) for an href: every byte that may not stand in a URL as it is
// becomes %XX (UTF-8 bytes included); "/" stays. An existing %XX is not taken as an escape,
// since listed names are file names, not URLs.
std::string UrlPathEncode(std::string_view path);

}  // namespace tx
