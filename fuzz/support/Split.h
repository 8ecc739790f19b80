#pragma once
// Inputs made of several texts hold them one after another with this line between.
#include <string>
#include <string_view>
#include <vector>

namespace tx::fuzz {

inline constexpr std::string_view kSplit = "\n--tx-split--\n";

inline std::vector<std::string> SplitInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (;;) {
    size_t at = all.find(kSplit);
    parts.emplace_back(all.substr(0, at));
    if (at == std::string_view::npos) return parts;
    all.remove_prefix(at + kSplit.size());
  }
}

}  // namespace tx::fuzz
