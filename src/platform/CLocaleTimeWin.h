#pragma once
// strftime of the "C" locale as the GNU C library writes it, for the Windows build: the
// Microsoft runtime writes "%c" and "%x" its own way and stops the program on codes it lacks.
#include <ctime>
#include <string>

namespace tx {

std::string FormatTmInCLocale(const std::tm& tm, const char* format);

}  // namespace tx
