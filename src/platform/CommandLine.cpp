// Windows command-line splitting and quoting, shared by every system.
#include "platform/AsciiText.h"
#include "platform/Process.h"

namespace tx {

// Leading blanks are skipped; an empty or all-blank line gives no arguments, otherwise the first
// entry is the program.
std::vector<std::string> SplitWindowsCommandLine(std::string_view cmd) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = cmd.size();
  while (i < n && IsAsciiBlank(cmd[i])) ++i;
  if (i >= n) return args;

  // The program: quotes group, backslashes are literal.
  std::string program;
  bool inQuote = false;
  // Example: "C:\Prog Files\a.exe" x gives the program C:\Prog Files\a.exe, backslashes untouched.
  for (; i < n; ++i) {
    const char c = cmd[i];
    if (c == '"') {
      inQuote = !inQuote;
      continue;
    }
    if (!inQuote && IsAsciiBlank(c)) break;
    program += c;
  }
  args.push_back(std::move(program));

  for (;;) {
    while (i < n && IsAsciiBlank(cmd[i])) ++i;
    if (i >= n) break;
    std::string arg;
    inQuote = false;
    while (i < n) {
      size_t slashes = 0;
      while (i < n && cmd[i] == '\\') {
        ++slashes;
        ++i;
      }
      // Backslashes count only before a quote: 2n+1 of them give n backslashes and a literal
      // quote, 2n give n backslashes and toggle quoting; so \\\" gives \" in the argument.
      if (i < n && cmd[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';  // escaped quote
        } else if (inQuote && i + 1 < n && cmd[i + 1] == '"') {
          arg += '"';  // "" inside quotes is one literal quote
          ++i;
        } else {
          inQuote = !inQuote;
        }
        ++i;
        continue;
      }
      arg.append(slashes, '\\');
      if (i >= n) break;
      if (!inQuote && IsAsciiBlank(cmd[i])) break;
      arg += cmd[i++];
    }
    // Pushed even when empty, so a bare "" becomes an empty argument.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string QuoteWindowsArgument(std::string_view arg) {
  // Empty arguments are quoted too, or they would vanish when split again.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(arg);
  return QuoteWindowsArgumentAlways(arg);
}

std::string QuoteWindowsArgumentAlways(std::string_view arg) {
  std::string out = "\"";
  // Backslash runs are doubled only before a quote or the closing quote, matching how
  // SplitWindowsCommandLine reads them back: x\"y becomes "x\\\"y".
  for (size_t i = 0;; ++i) {
    size_t slashes = 0;
    while (i < arg.size() && arg[i] == '\\') {
      ++slashes;
      ++i;
    }
    if (i == arg.size()) {
      out.append(slashes * 2, '\\');  // doubled so the closing quote stays a quote
      break;
    }
    if (arg[i] == '"') {
      out.append(slashes * 2 + 1, '\\');
      out += '"';
    } else {
      out.append(slashes, '\\');
      out += arg[i];
    }
  }
  out += '"';
  return out;
}

}  // namespace tx
