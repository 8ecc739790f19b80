/*
 * Checks ProductVersion, which packs a.b into High and c.d into Low as 16-bit halves, and its text
 * form and parser.
 */
#include <gtest/gtest.h>

#include "platform/Version.h"

namespace tx {

TEST(ProductVersion, TextShowsBuildAndRevisionOnlyWhenLowWordIsSet) {
  struct Row {
    unsigned a, b, c, d;
    const char* text;
  };
  const Row rows[] = {
      {5, 21, 0, 0, "5.21"},     {5, 21, 3, 0, "5.21.3"}, {5, 21, 0, 7, "5.21.0.7"},
      {5, 20, 9, 9, "5.20.9.9"}, {0, 0, 0, 0, "0.0"},
  };
  // Build and revision show only when Low is non-zero. A build of 0 is still shown when the
  // revision is set, as in 5.21.0.7.
  for (const Row& r : rows) EXPECT_EQ(FormatProductVersion(ProductVersion::Make(r.a, r.b, r.c, r.d)), r.text) << r.text;
}

TEST(ProductVersion, ParsesVersionTexts) {
  ProductVersion v;
  // Text before the first digit is skipped.
  ASSERT_TRUE(ParseProductVersion("dealwright 5.21.3.0", v));
  // Major 5 sits in the upper half and minor 21 (0x15) in the lower half.
  EXPECT_EQ(v.High, 0x00050015u);
  EXPECT_EQ(v.Low, 0x00030000u);
  EXPECT_FALSE(ParseProductVersion("no digits", v));
}

}  // namespace tx
