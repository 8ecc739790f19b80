/*
 * Checks the viewer's text helpers (CRLF line ends, window caption, placement key) and
 * CBrowserState, which enables browser commands from the download state and CanGoBack. It also
 * covers TrimPageSource, which drops trailing text after the page's last line end or tag.
 */
#include "dialogs/TextViewer.h"

#include <gtest/gtest.h>

#include "dialogs/BrowserState.h"

using namespace tx;

TEST(TextViewer, LineEndsBecomeCrLf) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\rb\r", "a\r\nb\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n"},
      {"\n\n\r\r", "\r\n\r\n\r\n\r\n"},
      {"mixed\r\nlf\ncr\rend", "mixed\r\nlf\r\ncr\r\nend"},
      {"", ""},
  };
  // Each lone \n or \r becomes \r\n and an existing \r\n stays; "\n\n\r\r" gives four line ends,
  // so neither \n\r nor \r\r is read as a pair.
  for (const Case& c : cases) EXPECT_EQ(UniformLineEnds(c.in), c.want) << c.in;
}

TEST(TextViewer, CaptionAndPlacementKey) {
  EXPECT_EQ(TextViewerCaption("/var/log/x.txt"), "/var/log/x.txt - Tabulonix");
  EXPECT_EQ(TextViewerCaption(""), "Tabulonix");
  // An empty key falls back to "TextDialog".
  EXPECT_EQ(TextViewerPlacementKey(""), "TextDialog");
  EXPECT_EQ(TextViewerPlacementKey("ViewLogfile"), "ViewLogfile");
}

TEST(BrowserState, CommandsFollowThePageState) {
  CBrowserState s;
  for (auto c : {BrowserCommand::Back, BrowserCommand::Forward, BrowserCommand::Stop, BrowserCommand::Refresh,
                 BrowserCommand::Source})
    EXPECT_FALSE(s.IsEnabled(c)) << int(c);
  s.DownloadBegin();
  EXPECT_TRUE(s.IsEnabled(BrowserCommand::Stop));
  EXPECT_FALSE(s.IsEnabled(BrowserCommand::Source));
  EXPECT_FALSE(s.IsEnabled(BrowserCommand::Refresh));
  s.DownloadComplete();
  EXPECT_FALSE(s.IsEnabled(BrowserCommand::Stop));
  EXPECT_TRUE(s.IsEnabled(BrowserCommand::Source));
  EXPECT_TRUE(s.IsEnabled(BrowserCommand::Refresh));
  // Refresh stays enabled once a page has finished loading; Source waits for the new page.
  s.DownloadBegin();  // a second page: Refresh stays, Source waits for it
  EXPECT_TRUE(s.IsEnabled(BrowserCommand::Refresh));
  EXPECT_FALSE(s.IsEnabled(BrowserCommand::Source));
  s.CanGoBack = true;
  EXPECT_TRUE(s.IsEnabled(BrowserCommand::Back));
  EXPECT_FALSE(s.IsEnabled(BrowserCommand::Forward));
}

TEST(BrowserState, PageSourceIsCutAfterTheLastLineEndOrTag) {
  EXPECT_EQ(TrimPageSource("<html></html>   "), "<html></html>");
  // Text after the last newline is dropped when it holds no tag; text with neither newline nor tag
  // is kept whole.
  EXPECT_EQ(TrimPageSource("<p>a</p>\nxyz"), "<p>a</p>\n");
  EXPECT_EQ(TrimPageSource("<b>x</b>\n  </html>\t "), "<b>x</b>\n  </html>");
  EXPECT_EQ(TrimPageSource("no tags"), "no tags");
  EXPECT_EQ(TrimPageSource(""), "");
}
