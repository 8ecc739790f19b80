#pragma once
// The system's own text for a code the program's table does not know; empty when it has none.
#include <cstdint>
#include <string>

namespace tx {

std::string OsErrorText(uint32_t code);

}  // namespace tx
