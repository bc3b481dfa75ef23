#pragma once

#include <cstdio>

namespace cmatinv {

// What the command line asks for. The program takes no arguments for its work: --help (-h)
// and --version (-V) are answered at once, without reading standard input or opening a file;
// every other argument is ignored, as it always was.
enum class Request { RUN, HELP, VERSION };

// The first of the arguments after the program's name that asks for help or the version
// decides; with none, the run.
Request read_command_line(int argc, const char* const* argv);

// Answers --help with the usage text, or --version with "cmatinv <version>", on `out`.
// Returns the exit status: 0, or 1 when the text could not be written (then said on `err`).
int answer(Request request, std::FILE* out, std::FILE* err);

}  // namespace cmatinv
