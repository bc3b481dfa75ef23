#include "app/command_line.hpp"

#include <string_view>

#include "workspace/console_output.hpp"
#include "workspace/error_lines.hpp"

namespace cmatinv {

namespace {

// Set by the build from the project's version.
#if !defined(CMATINV_VERSION)
#define CMATINV_VERSION "unknown"
#endif

constexpr std::string_view HELP =
    "Usage: cmatinv [--help | --version]\n"
    "\n"
    "Inverts a square complex matrix of dimension 2 to 20 by Gaussian elimination\n"
    "with partial pivoting, and checks the inverse. It asks for all it needs on\n"
    "standard output and reads the answers from standard input: the dimension n,\n"
    "the entry method (1 keyboard, 2 input file), then the matrix or a file name.\n"
    "\n"
    "Input file: 2 x n x n numbers and nothing else, row by row, each entry real\n"
    "part then imaginary part, separated by white space: \"1 1  2 0  3 0  4 -1\".\n"
    "\n"
    "Writes in the current directory, with CR LF line ends: inv_data.out (the\n"
    "inverse), inv_err.out (input x inverse, the error check) and, with keyboard\n"
    "entry, inv_data.in (the typed matrix). At a terminal it waits for one key.\n"
    "\n"
    "Exit status: 0 when the inverse is right and everything was written;\n"
    "1 otherwise, with the reason on standard error.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "See cmatinv(1).\n";

}  // namespace

Request read_command_line(int argc, const char* const* argv) {
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument == "--help" || argument == "-h") {
            return Request::HELP;
        }
        if (argument == "--version" || argument == "-V") {
            return Request::VERSION;
        }
    }
    return Request::RUN;
}

int answer(Request request, std::FILE* out, std::FILE* err) {
    ConsoleOutput console(out);
    console.write(request == Request::HELP ? HELP : "cmatinv " CMATINV_VERSION "\n");
    console.flush();
    if (console.error() == 0) {
        return 0;
    }
    ErrorLines lines;
    lines.add(ErrorLines::Topic::OUTPUT, "cannot write standard output", {}, console.error());
    lines.print(err);
    return 1;
}

}  // namespace cmatinv
