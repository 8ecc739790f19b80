/*
 * Reads and changes the process environment through the C library; GetEnvironmentText returns an
 * empty string for an unset variable, so it cannot tell unset from empty.
 */
#include "platform/Environment.h"

#include <cstdlib>

namespace tx {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  // Copied at once, since a later setenv or unsetenv may overwrite the text getenv points to.
  return std::string(v);
}

std::string GetEnvironmentText(const std::string& name) { return GetEnvironmentVariable(name).value_or(std::string()); }

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
  // The 1 replaces a value that is already set.
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnvironmentVariable(const std::string& name) { return ::unsetenv(name.c_str()) == 0; }

}  // namespace tx
