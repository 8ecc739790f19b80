/*
 * Keeps CProfile's settings in the registry under HKEY_CURRENT_USER: each section is a subkey of
 * the program's key, and each setting is a value in it. Every call opens a Key for one section,
 * does one registry operation, and closes the handle when the Key leaves scope. Text crosses as
 * UTF-16, and results are Windows status codes, 0 on success.
 */
#include "platform/RegistryProfile.h"

#include <windows.h>

#include "platform/Environment.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/WideText.h"

namespace tx::registry {
namespace {

// An empty section gives the program's own key, whose subkeys are the sections; SectionNames and
// DeleteSection reach them through it.
std::wstring KeyPath(std::string_view section) {
  std::wstring path = L"Software\\" + WideFromUtf8(CompanyFolderName) + L"\\" + WideFromUtf8(ProgramFolderName);
  if (!section.empty()) path += L"\\" + WideFromUtf8(section);
  return path;
}

// Holds one open key for the length of a call. With create, any missing keys along the path are
// made. Without it, a missing key leaves get() null, and status() keeps the failure code that the
// Set functions return.
class Key {
 public:
  Key(std::string_view section, bool create) {
    const std::wstring path = KeyPath(section);
    status_ = create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                         &key_, nullptr)
                     : ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key_);
    if (status_ != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_) ::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }
  LONG status() const { return status_; }

 private:
  HKEY key_ = nullptr;
  LONG status_ = ERROR_SUCCESS;
};

}  // namespace

// The registry is used unless the TABULONIX_USER_DATA environment variable is present.
bool Available() { return !GetEnvironmentVariable("TABULONIX_USER_DATA").has_value(); }

std::optional<std::string> Get(std::string_view section, std::string_view name) {
  Key key(section, false);
  if (!key.get()) return std::nullopt;
  const std::wstring wname = WideFromUtf8(name);
  // The first query learns only the type and the byte size. The buffer gets one zeroed wide
  // character more, and the second query reads the data.
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return std::nullopt;
  std::vector<BYTE> data(size + sizeof(wchar_t));
  if (::RegQueryValueExW(key.get(), wname.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type == REG_DWORD && size == 4) {
    DWORD v;
    memcpy(&v, data.data(), 4);
    return std::to_string(v);
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    // size counts bytes, so halving it gives characters; any trailing nulls stored with the string
    // are stripped below.
    std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return Utf8FromWide(text);
  }
  return std::nullopt;
}

std::vector<std::string> SectionNames() {
  std::vector<std::string> names;
  Key key({}, false);
  if (!key.get()) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t buf[256];
    DWORD n = 256;
    // n goes in as the buffer capacity and comes back as the name's length. Enumeration stops at
    // the first failure, which is ERROR_NO_MORE_ITEMS past the last subkey.
    if (::RegEnumKeyExW(key.get(), i, buf, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(Utf8FromWide(std::wstring_view(buf, n)));
  }
  return names;
}

std::vector<std::string> ValueNames(std::string_view section) {
  std::vector<std::string> names;
  Key key(section, false);
  if (!key.get()) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t buf[16384];
    DWORD n = 16384;
    if (::RegEnumValueW(key.get(), i, buf, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(Utf8FromWide(std::wstring_view(buf, n)));
  }
  return names;
}

uint32_t SetText(std::string_view section, std::string_view name, std::string_view value) {
  Key key(section, true);
  if (!key.get()) return uint32_t(key.status());
  const std::wstring wname = WideFromUtf8(name), wvalue = WideFromUtf8(value);
  // The byte count includes the terminating null of the UTF-16 text, so "abc" is stored as 8
  // bytes.
  return uint32_t(::RegSetValueExW(key.get(), wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wvalue.c_str()),
                                   DWORD((wvalue.size() + 1) * sizeof(wchar_t))));
}

uint32_t SetNumber(std::string_view section, std::string_view name, uint32_t value) {
  Key key(section, true);
  if (!key.get()) return uint32_t(key.status());
  const std::wstring wname = WideFromUtf8(name);
  DWORD v = value;
  return uint32_t(::RegSetValueExW(key.get(), wname.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4));
}

uint32_t DeleteValue(std::string_view section, std::string_view name) {
  Key key(section, false);
  if (!key.get()) return 0;
  LONG r = ::RegDeleteValueW(key.get(), WideFromUtf8(name).c_str());
  // A value that is already missing counts as deleted.
  return r == ERROR_FILE_NOT_FOUND ? 0 : uint32_t(r);
}

uint32_t DeleteSection(std::string_view section) {
  Key key({}, false);
  if (!key.get()) return 0;
  // RegDeleteTreeW removes the section's subkey together with all its values and subkeys.
  LONG r = ::RegDeleteTreeW(key.get(), WideFromUtf8(section).c_str());
  return r == ERROR_FILE_NOT_FOUND ? 0 : uint32_t(r);
}

}  // namespace tx::registry
