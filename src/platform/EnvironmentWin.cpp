#include "platform/Environment.h"

#include <windows.h>

#include "platform/WideText.h"

namespace tx {

// The process environment through the wide calls, so values outside the code page survive.
std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
  const std::wstring wname = WideFromUtf8(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(0);
    DWORD n = ::GetEnvironmentVariableW(wname.c_str(), value.data(), DWORD(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return Utf8FromWide(value);
    }
    value.resize(n);
  }
}

std::string GetEnvironmentText(const std::string& name) { return GetEnvironmentVariable(name).value_or(std::string()); }

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
  const std::wstring wname = WideFromUtf8(name), wvalue = WideFromUtf8(value);
  // Both the system's block (child processes) and the C runtime's copy (getenv in libraries).
  return ::SetEnvironmentVariableW(wname.c_str(), wvalue.c_str()) && _wputenv_s(wname.c_str(), wvalue.c_str()) == 0;
}

bool UnsetEnvironmentVariable(const std::string& name) {
  const std::wstring wname = WideFromUtf8(name);
  _wputenv_s(wname.c_str(), L"");
  return ::SetEnvironmentVariableW(wname.c_str(), nullptr) || ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
}

}  // namespace tx
