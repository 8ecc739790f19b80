#pragma once
// UTF-8 to and from the UTF-16 text of the Windows wide calls (wchar_t is 16 bits there).
#include <string>
#include <string_view>

#include "platform/Encoding.h"

namespace tx {

inline std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string Utf8FromWide(std::wstring_view wide) {
  return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

}  // namespace tx
