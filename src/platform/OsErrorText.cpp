/*
 * Gives the C library's text for an errno-range code, trimmed, with a final period; other codes
 * and unknown errors give empty text.
 */
#include "platform/OsErrorText.h"

#include <cstring>

#include "platform/Errors.h"

namespace tx {

std::string OsErrorText(uint32_t code) {
  if ((code & 0xFFFF0000u) != ErrnoCodeBase) return {};
  char buf[256];
  const char* s = ::strerror_r(int(code & 0xFFFF), buf, sizeof buf);  // GNU form
  std::string t = TrimErrorText(s ? s : "");
  if (t.empty() || t.rfind("Unknown error", 0) == 0) return {};
  return t + ".";
}

}  // namespace tx
