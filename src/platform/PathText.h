#pragma once
// Parts of a file name or path as text, with "\" and "/" both taken as separators: score files,
// remote names and history entries come in either form. No file system is touched.
#include <string>
#include <string_view>

namespace tx {

// The file name: what follows the last separator.
constexpr std::string_view FileNamePart(std::string_view path) {
  size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// The file name's extension with its ".", or empty when the file name has none.
constexpr std::string_view ExtensionOf(std::string_view path) {
  std::string_view name = FileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The path without its file name's extension.
inline std::string WithoutExtension(std::string_view path) {
  return std::string(path.substr(0, path.size() - ExtensionOf(path).size()));
}

}  // namespace tx
