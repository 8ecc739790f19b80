/*
 * Runs the page parser script through a shell pipe, with each page passed as a single-quoted
 * argument. It collects the script's whole standard output and splits it into lines. If the pipe
 * cannot be opened, the list is empty.
 */
#include "PageElements.h"

#include <cstdio>
#include <sstream>

namespace tx::test {

std::vector<std::string> PageElements(const std::vector<std::filesystem::path>& pages) {
  std::string command = "/usr/bin/python3 " + std::string(TX_SOURCE_DIR) + "/tests/site/page_elements.py";
  for (const std::filesystem::path& p : pages) command += " '" + p.string() + "'";
  std::vector<std::string> lines;
  if (FILE* f = popen(command.c_str(), "r")) {
    std::string all;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) all.append(buffer, n);
    pclose(f);
    std::istringstream in(all);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

}  // namespace tx::test
