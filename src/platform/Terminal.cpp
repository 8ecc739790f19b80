/*
 * Terminal helpers for POSIX systems: isatty checks, and line reads from std::cin that hide typing
 * by clearing the termios ECHO flag.
 */
#include "platform/Terminal.h"

#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <iostream>

namespace tx {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool ReadStdinLine(std::string& line, bool echo) {
  line.clear();
  termios old{};
  bool restore = false;
  if (!echo && StdinIsTerminal() && tcgetattr(STDIN_FILENO, &old) == 0) {
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also drops typed-ahead input. The old settings are restored only if this change
    // took effect.
    restore = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  bool ok = bool(std::getline(std::cin, line));
  if (restore) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The Enter key was not echoed, so a newline on standard error ends the prompt line.
    std::fputc('\n', stderr);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return ok;
}

}  // namespace tx
