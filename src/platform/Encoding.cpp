/*
 * Converts text between UTF-8, UTF-16, Windows-1252 and one-byte Latin-1 forms. UTF-8 input beyond
 * ASCII is decoded by DecodeOne, which checks one sequence and consumes a maximal ill-formed part.
 * Most converters walk the text with ForEachChar, which hands each code point, or U+FFFD, to a
 * callback. Non-ASCII UTF-8 output goes through AppendUtf8, so surrogates and values beyond
 * U+10FFFF are never written. ASCII-only input takes shortcuts in IsAscii, Utf8ToUtf16 and
 * Utf8FromUtf16Le.
 */
#include "platform/Encoding.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tx {
namespace {

// Lies above every Unicode value, so it never matches a decoded character; IsLatin1 relies on it
// being greater than 0xFF.
constexpr char32_t InvalidCodePoint = 0xFFFFFFFF;

// Decodes one character at p (p < end) and advances p. Returns InvalidCodePoint for an ill-formed
// part, having consumed exactly that maximal part (at least one byte).
char32_t DecodeOne(const unsigned char*& p, const unsigned char* end) {
  unsigned b = *p++;
  if (b < 0x80) return b;
  int more;
  char32_t cp;
  // Narrowing the first continuation byte's range per lead byte is what shuts out overlong forms,
  // encoded surrogates and values above U+10FFFF.
  unsigned lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  // C0 and C1 could only start overlong two-byte forms, so the range begins at C2; stray
  // continuation bytes 80..BF and F5..FF fall to the last branch.
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    cp = b & 0x0F;
    // E0 followed by 80..9F would encode a value below U+0800 in three bytes.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    cp = b & 0x07;
    // F0 followed by 80..8F would be an overlong form of a value below U+10000.
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return InvalidCodePoint;
  }
  // p moves past a continuation byte only after it passes the check, so a bad byte is left for the
  // next call: E2 82 41 gives one invalid result for E2 82, then 'A'.
  for (int i = 0; i < more; ++i) {
    if (p == end) return InvalidCodePoint;
    unsigned c = *p;
    if (c < lo || c > hi) return InvalidCodePoint;
    // Only the first continuation byte has the narrowed range; later ones accept any of 80..BF.
    lo = 0x80;
    hi = 0xBF;
    cp = (cp << 6) | (c & 0x3F);
    ++p;
  }
  return cp;
}

// Calls f(code point) for every character, U+FFFD for ill-formed parts.
template <class F>
void ForEachChar(std::string_view utf8, F&& f) {
  auto p = reinterpret_cast<const unsigned char*>(utf8.data());
  auto end = p + utf8.size();
  while (p < end) {
    if (*p < 0x80) {
      f(char32_t(*p++));
      continue;
    }
    char32_t cp = DecodeOne(p, end);
    f(cp == InvalidCodePoint ? ReplacementChar : cp);
  }
}

// Unicode values of Windows-1252 bytes 0x80..0x9F.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Bytes below 0x80 and 0xA0..0xFF equal their code point; other characters are found by a linear
// search of Cp1252High, and -1 means no byte holds the character.
int Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
  for (int i = 0; i < 32; ++i)
    if (Cp1252High[i] == cp) return 0x80 + i;
  return -1;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  // Example: U+00E9 gives C3 A9, the top bits 3 with lead marker C0 and the low six bits 29 with
  // continuation marker 80.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = ReplacementChar;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

bool IsAscii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  uint64_t high = 0;
  // Takes 32 bytes per step; memcpy reads them without alignment demands. high keeps only bits
  // from blocks that passed, so the final test also covers the tail bytes ORed into its low byte.
  for (; n >= 32; p += 32, n -= 32) {
    uint64_t w[4];
    std::memcpy(w, p, 32);
    high |= w[0] | w[1] | w[2] | w[3];
    if (high & 0x8080808080808080ull) return false;
  }
  for (; n > 0; ++p, --n) high |= uint8_t(*p);
  return !(high & 0x8080808080808080ull);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // UTF-16 never needs more units than the UTF-8 has bytes: two- and three-byte sequences give one
  // unit, four-byte ones two, and each ill-formed part, one byte or more, one U+FFFD.
  out.reserve(utf8.size());
  if (IsAscii(utf8)) {
    out.resize(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) out[i] = char16_t(utf8[i]);
    return out;
  }
  ForEachChar(utf8, [&](char32_t cp) {
    if (cp < 0x10000) {
      out += char16_t(cp);
    } else {
      // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give D83D and its low ten
      // bits 0x200 give DE00.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    }
  });
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    // A high surrogate counts only when a low one follows; the pair is joined into one code point
    // and the low unit skipped.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = ReplacementChar;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string Utf8FromUtf16Le(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Whole code units only; the halving drops a final odd byte.
  size_t n = bytes.size() / 2;
  auto unit = [p](size_t i) { return char32_t(p[2 * i] | (p[2 * i + 1] << 8)); };
  std::string out;
  // Stored texts are nearly always ASCII: take the low bytes without growing the string byte
  // by byte (a history of many records is mostly such texts).
  size_t ascii = 0;
  // Four code units at a time: no high byte, no low byte of 0x80 or more.
  constexpr uint64_t NonAscii =
      std::endian::native == std::endian::little ? 0xFF80FF80FF80FF80ull : 0x80FF80FF80FF80FFull;
  // Stops at the first block holding a non-ASCII unit; the unit-by-unit loop after it then takes
  // the ASCII units at the start of that block or of a remainder shorter than four.
  for (; ascii + 4 <= n; ascii += 4) {
    uint64_t w;
    std::memcpy(&w, p + 2 * ascii, 8);
    if (w & NonAscii) break;
  }
  while (ascii < n && p[2 * ascii] < 0x80 && p[2 * ascii + 1] == 0) ++ascii;
  // One resize and a direct copy of the low bytes for the whole ASCII prefix.
  out.resize(ascii);
  char* o = out.data();
  for (size_t i = 0; i < ascii; ++i) o[i] = char(p[2 * i]);
  if (ascii == n) return out;
  // Only a lower bound: each non-ASCII unit takes two or three bytes, a surrogate pair four.
  out.reserve(n);
  for (size_t i = ascii; i < n; ++i) {
    char32_t u = unit(i);
    if (u < 0x80) {
      out += char(u);
      continue;
    }
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = ReplacementChar;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::string SanitizeUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Each ill-formed part arrives as U+FFFD and is written as EF BF BD.
  ForEachChar(utf8, [&](char32_t cp) { AppendUtf8(out, cp); });
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  // U+FFFD counts one unit, matching what Utf8ToUtf16 writes for an ill-formed part.
  ForEachChar(utf8, [&](char32_t cp) { n += cp < 0x10000 ? 1 : 2; });
  return n;
}

std::string Utf8FromWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // 0x80..0x9F are looked up in Cp1252High; every other byte is its own code point.
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b < 0xA0)
      AppendUtf8(out, Cp1252High[b - 0x80]);
    else
      AppendUtf8(out, b);
  }
  return out;
}

std::string Windows1252FromUtf8(std::string_view utf8, bool* usedDefault) {
  std::string out;
  out.reserve(utf8.size());
  bool used = false;
  ForEachChar(utf8, [&](char32_t cp) {
    // Ill-formed input arrives as U+FFFD, which has no byte, so it too becomes DefaultChar and
    // sets the flag.
    int b = Cp1252Byte(cp);
    if (b < 0) {
      used = true;
      b = DefaultChar;
    }
    out += char(b);
  });
  // usedDefault may be null; it is written once, after the whole text.
  if (usedDefault) *usedDefault = used;
  return out;
}

bool IsLatin1(std::string_view utf8) {
  auto p = reinterpret_cast<const unsigned char*>(utf8.data());
  auto end = p + utf8.size();
  while (p < end) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    char32_t cp = DecodeOne(p, end);
    if (cp > 0xFF) return false;  // InvalidCodePoint included
  }
  return true;
}

std::string Latin1FromUtf8(std::string_view utf8, bool* usedDefault) {
  std::string out;
  out.reserve(utf8.size());
  bool used = false;
  ForEachChar(utf8, [&](char32_t cp) {
    // A U+FFFD here stands for ill-formed input, which has no byte either.
    if (cp > 0xFF) {
      used = true;
      cp = char32_t(DefaultChar);
    }
    out += char(cp);
  });
  if (usedDefault) *usedDefault = used;
  return out;
}

std::string Latin1HtmlFromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  ForEachChar(utf8, [&](char32_t cp) {
    // Example: U+0141 becomes "&#321;" and an ill-formed part, arriving as U+FFFD, becomes
    // "&#65533;"; characters up to U+00FF go out as their single byte.
    if (cp > 0xFF) {
      out += "&#" + std::to_string(uint32_t(cp)) + ";";
      return;
    }
    out += char(cp);
  });
  return out;
}

std::string Utf8FromLatin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Bytes 0x80..0xFF become two-byte sequences, so the output can be twice the input's length.
  for (unsigned char b : bytes) AppendUtf8(out, b);
  return out;
}

}  // namespace tx
