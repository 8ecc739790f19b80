#pragma once
// What Python's HTML parser finds in pages (tests/site/page_elements.py): "E tag" and
// "A tag attribute" lines, then "T text" lines.
#include <filesystem>
#include <string>
#include <vector>

namespace tx::test {

std::vector<std::string> PageElements(const std::vector<std::filesystem::path>& pages);

}  // namespace tx::test
