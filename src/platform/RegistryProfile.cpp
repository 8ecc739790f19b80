/*
 * Stands in for the system's settings store on systems without one. Available() is false, so
 * CProfile keeps everything in its file; reads find nothing, and every change returns
 * err::NotSupported.
 */
#include "platform/RegistryProfile.h"

#include "platform/Errors.h"

// No system settings store here: CProfile keeps its settings in its file.
namespace tx::registry {

bool Available() { return false; }
std::optional<std::string> Get(std::string_view, std::string_view) { return std::nullopt; }
std::vector<std::string> SectionNames() { return {}; }
std::vector<std::string> ValueNames(std::string_view) { return {}; }
uint32_t SetText(std::string_view, std::string_view, std::string_view) { return err::NotSupported; }
uint32_t SetNumber(std::string_view, std::string_view, uint32_t) { return err::NotSupported; }
uint32_t DeleteValue(std::string_view, std::string_view) { return err::NotSupported; }
uint32_t DeleteSection(std::string_view) { return err::NotSupported; }

}  // namespace tx::registry
