/*
 * Tests WithPhoneViewport, which puts the phone viewport meta tag right after the opening head
 * tag. A head tag followed by CRLF gets CRLF around the tag; one with no break after it gets LF.
 * Text with no head, or whose head already holds a viewport in any case or quoting, is left
 * unchanged. The second test checks that CreateIndexPage adds the tag to every index page only
 * while AddPhoneViewport is set.
 */
#include "site/PhoneViewport.h"

#include <gtest/gtest.h>

#include "IndexTestSupport.h"
#include "site/CreateIndexPage.h"

using namespace tx;
using namespace tx::test;

namespace {

// Copied into a std::string so it can be joined with + in the expected rows.
const std::string kMeta(kPhoneViewportMeta);

}  // namespace

TEST(PhoneViewport, GoesIntoAHeadWithoutOne) {
  struct Row {
    std::string Template, Expected;
  };
  const Row rows[] = {
      {"<html>\r\n<head>\r\n<title>T</title>\r\n</head>\r\n<body></body></html>",
       "<html>\r\n<head>\r\n" + kMeta + "\r\n<title>T</title>\r\n</head>\r\n<body></body></html>"},
      {"<HTML><HEAD lang=\"en\"><TITLE>T</TITLE></HEAD><BODY>",
       "<HTML><HEAD lang=\"en\">\n" + kMeta + "\n<TITLE>T</TITLE></HEAD><BODY>"},
      // "<header>" in the body is not a head.
      {"<html>\n<header>x</header>\n</html>", "<html>\n<header>x</header>\n</html>"},
      {"<p>no head at all</p>\n", "<p>no head at all</p>\n"},
      // A viewport of the club's own stays alone, in any letter case and quoting.
      {"<head>\n<META NAME=viewport CONTENT=\"width=400\">\n</head>",
       "<head>\n<META NAME=viewport CONTENT=\"width=400\">\n</head>"},
      // A viewport outside the head does not count.
      {"<head>\n</head>\n<body><meta name=\"viewport\" content=\"x\">",
       "<head>\n" + kMeta + "\n</head>\n<body><meta name=\"viewport\" content=\"x\">"},
  };
  for (const Row& r : rows) EXPECT_EQ(WithPhoneViewport(r.Template), r.Expected) << r.Template;
}

TEST(PhoneViewport, IndexPagesGetItOnlyWithTheOption) {
  for (const bool on : {false, true}) {
    IndexFixture f;
    f.Template =
        "<html>\r\n<head>\r\n<title>Results</title>\r\n</head>\r\n<body>\r\n<table>\r\n<!--tabulonix:index-->\r\n</"
        "table>\r\n</body>\r\n</html>\r\n";
    f.Setup.SetFlag(setupflag::AddPhoneViewport, on);
    // A multi-page index makes several pages, and each one is checked.
    f.Setup.SetFlag(setupflag::MultiPageIndex, true);
    ASSERT_TRUE(CreateIndexPage(f.Ctx));
    for (const CIndexPage& p : f.Index.IndexPages) {
      const std::string page = f.Page(p.FileName);
      // The first check requires the exact spot after the head tag; the second requires that no
      // viewport text appears at all when the option is off.
      EXPECT_EQ(page.find("<head>\r\n" + kMeta + "\r\n<title>") != std::string::npos, on) << p.FileName << page;
      EXPECT_EQ(page.find("viewport") != std::string::npos, on) << p.FileName;
    }
  }
}
