// Arbitrary settings files: everything read back without fault, and any text written as a
// value (or a name) reads back exactly.
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Profile.h"
#include "support/Split.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scratch folder is named by process id and made once, so fuzz processes running side by
  // side never share a settings file.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tx-fuzz-profile-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  // Part one is the settings file text, part two a text written as both name and value, and part
  // three an optional section. SplitInput always yields at least one part, so front() is safe even
  // on empty input.
  std::vector<std::string> parts = tx::fuzz::SplitInput(data, size);
  const fs::path file = dir / "settings.ini";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // CProfile reads it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << parts.front();
  {
    tx::CProfile profile(file);
    for (const std::string& section : profile.GetSectionNames())
      for (const std::string& name : profile.GetValueNames(section)) {
        (void)profile.GetString(section, name);
        (void)profile.GetInt(section, name, 7);
      }
    if (parts.size() > 1) {
      const std::string& text = parts[1];
      const std::string section = parts.size() > 2 ? parts[2] : "Settings";
      // The read-back check runs only when the text is not empty, neither string holds a NUL, and
      // WriteString returns 0.
      if (!text.empty() && section.find('\0') == std::string::npos && text.find('\0') == std::string::npos &&
          profile.WriteString(section, text, text) == 0) {
        // A second profile reads the file anew, so the check goes through what was written to
        // disk, not what the first object holds.
        tx::CProfile again(file);
        std::optional<std::string> back = again.GetStringIf(section, text);
        if (!back || *back != text) std::abort();
      }
    }
  }
  // Each part must survive escaping and unescaping with the flag both false and true.
  for (const std::string& p : parts) {
    if (tx::CProfile::UnescapeText(tx::CProfile::EscapeText(p, false)) != p) std::abort();
    if (tx::CProfile::UnescapeText(tx::CProfile::EscapeText(p, true)) != p) std::abort();
  }
  return 0;
}
