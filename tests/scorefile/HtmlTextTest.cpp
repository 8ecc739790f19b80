/*
 * Runs the three escapers on the same inputs. HtmlText escapes <, >, & and the double quote.
 * HtmlAttribute also escapes the single quote. UrlPathEncode percent-encodes spaces, quotes, %, #,
 * ?, &, backslash, tab and UTF-8 bytes, while keeping letters, digits, slash, comma, parentheses,
 * hyphen and dot.
 */
#include "scorefile/HtmlText.h"

#include <gtest/gtest.h>

TEST(HtmlText, EscapesForEachPlaceAndLeavesOrdinaryTextAlone) {
  struct Case {
    const char* in;
    const char* text;
    const char* attribute;
    const char* url;
  } cases[] = {
      {"Club Pairs, Monday (A-B) 1.5", "Club Pairs, Monday (A-B) 1.5", "Club Pairs, Monday (A-B) 1.5",
       "Club%20Pairs,%20Monday%20(A-B)%201.5"},
      {"2014/01/20140105anlma.htm", "2014/01/20140105anlma.htm", "2014/01/20140105anlma.htm",
       "2014/01/20140105anlma.htm"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;script&gt;alert(1)&lt;/script&gt;",
       "%3Cscript%3Ealert(1)%3C/script%3E"},
      {"a\"b&c'd", "a&quot;b&amp;c'd", "a&quot;b&amp;c&#39;d", "a%22b%26c%27d"},
      {"50% #1?x", "50% #1?x", "50% #1?x", "50%25%20%231%3Fx"},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf%C3%A9"},
      {"a\\b\tc", "a\\b\tc", "a\\b\tc", "a%5Cb%09c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tx::HtmlText(c.in), c.text) << c.in;
    EXPECT_EQ(tx::HtmlAttribute(c.in), c.attribute) << c.in;
    EXPECT_EQ(tx::UrlPathEncode(c.in), c.url) << c.in;
  }
}
