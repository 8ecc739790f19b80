/*
 * Runs the program on its arguments, writing to standard output and error, then releases the
 * drawing libraries and returns Run's exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "FileIo.h"
#include "HandPdf.h"
#include "Run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = dw::ProgramArguments(argc, argv);
  const int code = dw::Run(args, std::cout, std::cerr);
  dw::ReleaseDrawingLibraries();
  return code;
}
