/*
 * Checks HtmlReplyText, which turns an HTML reply page into short readable text. The body's text
 * is preferred, and the title is used only when the body is empty. Scripts, styles and comments
 * are dropped and character references are decoded. Separate blocks and line breaks are joined
 * with CRLF. The second test checks how long text is cut.
 */
#include "net/ReplyText.h"

#include <gtest/gtest.h>

using namespace tx;

TEST(ReplyText, ReadableTextOfAReplyPage) {
  struct Case {
    const char* name;
    std::string html;
    std::string text;
  } cases[] = {
      {"body paragraphs, not the title",
       "<html><head><title>500 Internal Server Error</title></head><body><h1>Upload refused</h1>"
       "<p>Club HarbourBC: the password\r\n   is not correct.</p></body></html>",
       "Upload refused\r\nClub HarbourBC: the password is not correct."},
      {"scripts, styles and comments are no text",
       "<body><script>if (a < b) alert('x');</script><style>p { color: red }</style><!-- <p>hidden</p> -->"
       "<p>Shown</p></body>",
       "Shown"},
      {"references decoded",
       "<p>Tom &amp; Jerry &lt;club&gt; &quot;A&quot; caf&#233; &#x2013; &nbsp;x &bogus; a & b</p>",
       "Tom & Jerry <club> \"A\" caf\xC3\xA9 \xE2\x80\x93 x &bogus; a & b"},
      {"title when the body is empty", "<html><head><title>Service unavailable</title></head><body> </body></html>",
       "Service unavailable"},
      {"plain text keeps its lines", "Bad club name\r\nCheck FTP User\n", "Bad club name\r\nCheck FTP User"},
      {"script holding a tag", "<script>document.write('<p>x</p>')</script><p>After</p>", "After"},
      {"nothing", "<html><body><img src=x></body></html>", ""},
      {"control characters dropped", "<p>a\x1b[31mb\x07</p>", "a[31mb"},
      {"an unclosed tag ends the text", "<p>before</p><a href=\"x", "before"},
      {"line breaks", "one<br>two<br/>three", "one\r\ntwo\r\nthree"},
      {"references that are no character", "<p>a&#0;b&#xD800;c&#x110000;d&#9999999;e</p>",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\xEF\xBF\xBD"
       "d\xEF\xBF\xBD"
       "e"},
  };
  // The case name is attached to each failure, so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(HtmlReplyText(c.html), c.text) << c.name;
}

TEST(ReplyText, LongPagesAreCut) {
  std::string many;
  for (int i = 1; i <= 10; ++i) many += "<p>line " + std::to_string(i) + "</p>";
  // The second argument keeps three lines and the third allows up to 200 characters. Text past the
  // line limit ends in a final line of "...".
  EXPECT_EQ(HtmlReplyText(many, 3, 200), "line 1\r\nline 2\r\nline 3\r\n...");
  // Cut by characters: the two-byte letter is kept whole.
  EXPECT_EQ(HtmlReplyText("<p>ab\xC3\xA9"
                          "cd</p>",
                          6, 3),
            "ab\xC3\xA9...");
}
