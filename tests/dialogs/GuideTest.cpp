// The user's guide as the terminal prints it, and the sections the programs open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dialogs/Guide.h"

using namespace tx;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Reads the guide from the source tree; a missing file gives an empty string, which the test that
// uses it asserts against.
std::string ShippedGuide() {
  std::ifstream in(std::string(TX_SOURCE_DIR) + "/docs/guide/guide.html", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The expected text: a heading underlined with one '=' per character (12 for "Fish & Chips"),
// entities decoded, paragraph whitespace collapsed, links reduced to their words, "  - " bullets,
// "  1. " numbering, definitions indented four, and pre lines kept as they are, indented four. An
// unknown id gives "", and GuideTopics lists sections in order with their heading as title.
TEST(Guide, SectionRendersAsText) {
  const std::string html =
      "<section id=\"a\"><h2>Fish &amp; Chips</h2>\n<p>One two\n three <b>four</b>.</p>"
      "<ul><li>first</li><li>second <a href=\"#b\">link</a></li></ul>"
      "<ol><li>step</li><li>next</li></ol>"
      "<dl><dt>Term</dt><dd>Its meaning.</dd></dl>"
      "<pre>&lt;!--mark--&gt;\n  kept</pre></section><section id=\"b\"><h2>B</h2></section>";
  EXPECT_EQ(GuideSectionText(html, "a"),
            "Fish & Chips\n"
            "============\n"
            "\n"
            "One two three four.\n"
            "\n"
            "  - first\n"
            "  - second link\n"
            "\n"
            "  1. step\n"
            "  2. next\n"
            "\n"
            "Term\n"
            "    Its meaning.\n"
            "\n"
            "    <!--mark-->\n"
            "      kept\n");
  EXPECT_EQ(GuideSectionText(html, "missing"), "");
  const auto topics = GuideTopics(html);
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].Id, "a");
  EXPECT_EQ(topics[0].Title, "Fish & Chips");
}

TEST(Guide, LongParagraphsWrapWithTheirIndent) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  // Forty words in one list item, rendered at width 40, must wrap into more than five lines.
  const std::string text = GuideSectionText("<section id=\"x\"><ul><li>" + words + "</li></ul></section>", "x", 40);
  std::istringstream in(text);
  int lines = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    EXPECT_LE(line.size(), 40u) << line;
    // rfind with position 0 is a prefix test: the first line starts with the bullet, every other
    // line with its four-space indent.
    EXPECT_EQ(line.rfind(lines == 0 ? "  - " : "    ", 0), 0u) << line;
  }
  EXPECT_GT(lines, 5);
}

// Every section a Help button opens is in the guide, and every section prints as clean text.
TEST(Guide, ShippedGuideHasEverySectionTheProgramsOpen) {
  const std::string html = ShippedGuide();
  ASSERT_FALSE(html.empty());
  std::vector<std::string> ids;
  for (const GuideTopic& t : GuideTopics(html)) {
    ids.push_back(t.Id);
    EXPECT_FALSE(t.Title.empty()) << t.Id;
    const std::string text = GuideSectionText(html, t.Id);
    EXPECT_THAT(text, Not(HasSubstr("&lt;"))) << t.Id;
    EXPECT_THAT(text, Not(HasSubstr("&amp;"))) << t.Id;
    EXPECT_THAT(text, Not(HasSubstr("<a "))) << t.Id;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.find(' ', line.find_first_not_of(' ')) != std::string::npos) {
        EXPECT_LE(line.size(), 78u) << line;
      }
  }
  for (const char* section : guide::All) EXPECT_THAT(ids, ::testing::Contains(section));
  for (const char* topic :
       {"getting-started", "templates", "posting", "identify", "index", "bridgewebs", "troubleshooting"})
    EXPECT_THAT(ids, ::testing::Contains(topic));
  // The templates section keeps its marker comment literally, so entity decoding turns the escaped
  // form back into the marker.
  EXPECT_THAT(GuideSectionText(html, "templates"), HasSubstr("<!--tabulonix:insert-->"));
}

}  // namespace
