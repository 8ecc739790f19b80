#include "platform/Terminal.h"

#include <io.h>
#include <shellapi.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "platform/WideText.h"

namespace tx {

namespace {

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Output of the program is UTF-8 whatever code page the console starts with.
struct ConsoleSetUp {
  ConsoleSetUp() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
  }
} consoleSetUp;

}  // namespace

// argv holds the arguments in the system's code page; the wide command line has every letter.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return args;
  }
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : args;
}

bool StdinIsTerminal() { return _isatty(_fileno(stdin)) != 0 && IsConsole(STD_INPUT_HANDLE); }
bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool ReadStdinLine(std::string& line, bool echo) {
  line.clear();
  const HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (!::GetConsoleMode(in, &mode)) {
    // A pipe or a file: bytes as they come (UTF-8).
    bool ok = bool(std::getline(std::cin, line));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ok;
  }
  // A console: wide characters, so any typed letter arrives intact.
  if (!echo) ::SetConsoleMode(in, mode & ~DWORD(ENABLE_ECHO_INPUT));
  std::wstring wide;
  bool ok = false;
  for (;;) {
    wchar_t buf[256];
    DWORD got = 0;
    if (!::ReadConsoleW(in, buf, 256, &got, nullptr) || got == 0) break;
    wide.append(buf, got);
    if (!wide.empty() && wide.back() == L'\n') {
      ok = true;
      break;
    }
    // Ctrl-Z at the start of a line is the end of input.
    if (wide.size() >= 1 && wide.front() == L'\x1a') break;
  }
  if (!echo) {
    ::SetConsoleMode(in, mode);
    std::fputc('\n', stderr);
  }
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
  if (!wide.empty() && wide.front() == L'\x1a') return false;
  line = Utf8FromWide(wide);
  return ok || !line.empty();
}

}  // namespace tx
