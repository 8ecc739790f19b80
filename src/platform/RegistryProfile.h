#pragma once
// The system's own per-user settings store, where there is one: on Windows the user's key
// Software\Kestrova\Tabulonix in the registry, which CProfile uses in place of its file.
// Elsewhere Available() is false and nothing else is called.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tx::registry {

bool Available();
// Numbers (REG_DWORD) are given as decimal text.
std::optional<std::string> Get(std::string_view section, std::string_view name);
std::vector<std::string> SectionNames();
std::vector<std::string> ValueNames(std::string_view section);
uint32_t SetText(std::string_view section, std::string_view name, std::string_view value);
uint32_t SetNumber(std::string_view section, std::string_view name, uint32_t value);
// Missing values or sections are not an error.
uint32_t DeleteValue(std::string_view section, std::string_view name);
uint32_t DeleteSection(std::string_view section);

}  // namespace tx::registry
