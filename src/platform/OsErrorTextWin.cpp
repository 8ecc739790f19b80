/*
 * Looks up the system's text for an error code: errno-range codes use the C runtime's strerror_s,
 * others FormatMessageW, with WinINet's message table loaded as data for the internet range.
 */
#include "platform/OsErrorText.h"

#include <windows.h>

#include <cstring>

#include "platform/Errors.h"
#include "platform/WideText.h"

namespace tx {

std::string OsErrorText(uint32_t code) {
  if ((code & 0xFFFF0000u) == ErrnoCodeBase) {
    char buf[256];
    if (strerror_s(buf, sizeof buf, int(code & 0xFFFF)) != 0) return {};
    std::string t = TrimErrorText(buf);
    if (t.empty() || t.rfind("Unknown error", 0) == 0) return {};
    return t + ".";
  }
  // Internet codes come from WinINet's message table, the others from the system's.
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  // Stays null outside the internet range or when loading fails; the lookup then uses the system
  // table alone.
  HMODULE wininet = nullptr;
  if (code >= err::InternetBase && code < err::InternetBase + 1000) {
    wininet = ::LoadLibraryExW(L"wininet.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (wininet) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  wchar_t* text = nullptr;
  DWORD n = ::FormatMessageW(flags, wininet, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                             reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // n counts UTF-16 units, so no terminator is needed.
  std::string out = n && text ? Utf8FromWide(std::wstring_view(text, n)) : std::string();
  if (text) ::LocalFree(text);
  if (wininet) ::FreeLibrary(wininet);
  return out;
}

}  // namespace tx
