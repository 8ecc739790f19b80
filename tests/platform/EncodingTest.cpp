/*
 * Tests the text encoding helpers. They cover UTF-8 to and from UTF-16, with one replacement per
 * ill-formed part, and little-endian UTF-16 bytes. They also cover Windows-1252 and Latin-1
 * conversion, which report when a default character was used, and Latin-1 HTML that writes numeric
 * references. Each decode case also checks that Utf16Length agrees with the decoded size. It
 * checks that encoding the result back equals SanitizeUtf8 of the input.
 */
#include "platform/Encoding.h"

#include <gtest/gtest.h>

namespace tx {
namespace {

struct DecodeCase {
  const char* why;
  std::string in;
  std::u16string out;
};

TEST(Encoding, Utf8ToUtf16ReplacesEachIllFormedPart) {
  // A truncated sequence that could still have become valid gives one replacement. Bytes of an
  // overlong, surrogate or out-of-range sequence each give their own replacement.
  const DecodeCase cases[] = {
      {"ascii", "abc", u"abc"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x82\xA1", u"\u00E9\u20AC\U0001F0A1"},
      {"stray continuation byte",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"lead byte at the end", "a\xE2", u"a\uFFFD"},
      {"truncated three-byte sequence counts once", "\xE2\x82z", u"\uFFFDz"},
      {"overlong two-byte", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bytes never used", "\xFE\xFF", u"\uFFFD\uFFFD"},
      {"embedded zero kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::u16string got = Utf8ToUtf16(c.in);
    EXPECT_EQ(got, c.out);
    EXPECT_EQ(Utf16Length(c.in), c.out.size());
    // Encoding the decoded text must give exactly what SanitizeUtf8 makes of the input.
    EXPECT_EQ(Utf16ToUtf8(got), SanitizeUtf8(c.in));
  }
}

TEST(Encoding, Utf16ToUtf8PairsAndLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F0A1x"), "\xF0\x9F\x82\xA1x");
  // An unpaired surrogate is replaced, and so is a trail before a lead, each on its own.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00, 0xD800}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Encoding, AppendUtf8AtEachLengthAndNoScalarValueReplaced) {
  const struct {
    char32_t cp;
    const char* utf8;
  } cases[] = {
      {U'A', "A"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0xE000, "\xEE\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << uint32_t(c.cp);
  }
}

TEST(Encoding, LittleEndianUtf16Bytes) {
  // Each character is two bytes, low byte first, and a surrogate pair is decoded into one
  // character.
  EXPECT_EQ(Utf8FromUtf16Le(std::string("a\0\xE9\0\x3C\xD8\xA1\xDC", 8)), "a\xC3\xA9\xF0\x9F\x82\xA1");
  EXPECT_EQ(Utf8FromUtf16Le(std::string("\x00\xD8x\0", 4)), "\xEF\xBF\xBDx");  // lone high surrogate
  // A trailing odd byte is dropped.
  EXPECT_EQ(Utf8FromUtf16Le(std::string("b\0\x01", 3)), "b");
}

// The ASCII shortcuts look at several bytes at a time: a character outside ASCII at any
// position of texts of every length up to a few blocks must still be seen.
TEST(Encoding, NonAsciiCharacterAtAnyPositionIsSeen) {
  // Every length from 0 to 70 and every position are tried, so each block of the ASCII shortcuts
  // is crossed.
  for (size_t length = 0; length <= 70; ++length) {
    const std::string plain(length, 'a');
    EXPECT_TRUE(IsAscii(plain)) << length;
    std::u16string units = Utf8ToUtf16(plain);
    EXPECT_EQ(units, std::u16string(length, u'a'));
    for (size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
      for (const char* other : {"\xC3\xA9", "\xE2\x82\xAC", "\x7F", "\xC4\x80"}) {
        std::string text = plain;
        text.replace(at, 1, other);
        // Only 0x7F is still ASCII among the replacements.
        EXPECT_EQ(IsAscii(text), std::string(other) == "\x7F");
        units = Utf8ToUtf16(text);
        // Each replacement is one character in the basic plane, so the unit count stays equal to
        // the length.
        ASSERT_EQ(units.size(), length);
        std::string le;
        for (char16_t u : units) {
          // The units are rebuilt as little-endian bytes, low byte first, to test decoding back to
          // the same UTF-8.
          le += char(u & 0xFF);
          le += char(u >> 8);
        }
        EXPECT_EQ(Utf8FromUtf16Le(le), text);
      }
    }
  }
}

TEST(Encoding, Windows1252BothWaysForEveryByte) {
  // Every byte maps to a character and back to the same byte.
  for (int b = 0; b < 256; ++b) {
    std::string one(1, char(b));
    std::string utf8 = Utf8FromWindows1252(one);
    bool usedDefault = true;
    EXPECT_EQ(Windows1252FromUtf8(utf8, &usedDefault), one) << b;
    EXPECT_FALSE(usedDefault) << b;
  }
  EXPECT_EQ(Utf8FromWindows1252("\x80\x85\x8A\x99\x9F\xE9"), "€…Š™Ÿé");
  // These two bytes come back as the code point with the same value, which keeps the round trip
  // for every byte.
  EXPECT_EQ(Utf8FromWindows1252("\x81\x9D"), "\xC2\x81\xC2\x9D");
}

TEST(Encoding, Windows1252ReportsDefaultCharacter) {
  bool usedDefault = false;
  EXPECT_EQ(Windows1252FromUtf8("Caf\xC3\xA9 \xE2\x80\x93 Zoë", &usedDefault), "Caf\xE9 \x96 Zo\xEB");
  EXPECT_FALSE(usedDefault);
  // Each of the four pieces that cannot be mapped gives one '?', the stray byte included, and the
  // flag is set.
  EXPECT_EQ(Windows1252FromUtf8("\xC4\x80\xE2\x99\xA0\xF0\x9F\x82\xA1\x80", &usedDefault), "????");
  EXPECT_TRUE(usedDefault);
  // The flag pointer can be omitted.
  EXPECT_EQ(Windows1252FromUtf8("x"), "x");  // no flag wanted
}

TEST(Encoding, Latin1OneBytePerCharacter) {
  // True only when the text is well-formed UTF-8 and every character fits in one byte.
  EXPECT_TRUE(IsLatin1("plain \xC3\xBF \xC2\x80"));
  EXPECT_FALSE(IsLatin1("\xE2\x82\xAC"));  // euro sign is U+20AC
  EXPECT_FALSE(IsLatin1("\xFF"));          // ill-formed
  bool usedDefault = false;
  EXPECT_EQ(Latin1FromUtf8("\xC3\xA9\xC2\x85", &usedDefault), "\xE9\x85");
  EXPECT_FALSE(usedDefault);
  EXPECT_EQ(Latin1FromUtf8("a\xE2\x82\xAC", &usedDefault), "a?");
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(Utf8FromLatin1("\xE9\x85"), "\xC3\xA9\xC2\x85");
}

// Pages are one byte per character: what a byte cannot hold goes as a character reference,
// including characters outside the basic plane.
TEST(Encoding, Latin1HtmlWritesReferencesBeyondLatin1) {
  // A character above one byte becomes a decimal reference of its code point. An existing "&amp;"
  // is left as it is.
  EXPECT_EQ(Latin1HtmlFromUtf8("\xC5\x81ukasz Cup \xC3\xA9"), "&#321;ukasz Cup \xE9");
  EXPECT_EQ(Latin1HtmlFromUtf8("\xE2\x82\xAC 5 \xE4\xB8\xAD"), "&#8364; 5 &#20013;");
  EXPECT_EQ(Latin1HtmlFromUtf8("\xF0\x9F\x82\xA1"), "&#127137;");
  EXPECT_EQ(Latin1HtmlFromUtf8("plain <b>&amp;</b>"), "plain <b>&amp;</b>");
}

}  // namespace
}  // namespace tx
