#pragma once
// The one conversion between UTF-8 text and file system paths. A std::filesystem::path made
// from a std::string, or read with .string(), uses the system's narrow code page on Windows
// (not UTF-8), so every such conversion goes through these two.
#include <filesystem>
#include <string>
#include <string_view>

namespace tx {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string u = path.u8string();
  return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

}  // namespace tx
