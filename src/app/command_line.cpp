#include "app/command_line.hpp"

#include <algorithm>
#include <cstdio>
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
    "Usage: cmatinv [--no-wait] [--] [FILE]\n"
    "  or:  cmatinv --help | --version\n"
    "\n"
    "Inverts a square complex matrix of dimension 2 to 20 by Gaussian elimination\n"
    "with partial pivoting, and checks the inverse. It asks for all it needs on\n"
    "standard output and reads the answers from standard input: the dimension n,\n"
    "the entry method (1 keyboard, 2 input file), then the matrix or a file name.\n"
    "\n"
    "With FILE the dialogue runs as if n, 2 and FILE were typed, without reading\n"
    "answers from standard input: n is counted from the file, which must hold\n"
    "2 x n x n numbers (8, 18, 32, ..., 800) for an n from 2 to 20. FILE - reads\n"
    "the matrix from standard input instead, to its end: cat m.txt | cmatinv -\n"
    "\n"
    "Input file: 2 x n x n numbers and nothing else, row by row, each entry real\n"
    "part then imaginary part, separated by white space: \"1 1  2 0  3 0  4 -1\".\n"
    "Given as FILE, it may also write an entry as inv_data.out does, \"(1 , 1)\",\n"
    "so that a result file is read back.\n"
    "\n"
    "Writes in the current directory, with CR LF line ends: inv_data.out (the\n"
    "inverse), inv_err.out (input x inverse, the error check) and, with keyboard\n"
    "entry, inv_data.in (the typed matrix). When the run is complete and standard\n"
    "output is a terminal, it waits for one key, unless --no-wait is given.\n"
    "\n"
    "Exit status: 0 when the inverse is right and everything was written;\n"
    "1 otherwise, with the reason on standard error.\n"
    "\n"
    "  --no-wait      end a complete run without waiting for a key\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"
    "  --             end of the options: FILE may begin with -\n"
    "\n"
    "See cmatinv(1).\n";

// As the GNU tools give theirs: the name and version, then who holds the copyright and under
// which licence. No address: the program is not a way to reach anyone.
constexpr std::string_view VERSION_TEXT =
    "cmatinv " CMATINV_VERSION
    "\n"
    "Copyright (C) 2026 the cmatinv authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The option `argument` names, or none.
const CommandLineOption* option_named(std::string_view argument) {
    for (const CommandLineOption& option : COMMAND_LINE_OPTIONS) {
        if (option.name == argument) {
            return &option;
        }
    }
    return nullptr;
}

// The refusal of a command line on `err`, as the GNU tools word theirs.
int refuse(const CommandLine& command_line, std::FILE* err) {
    if (command_line.request == Request::TWO_FILES) {
        std::fputs("cmatinv: one input file at most\n", err);
    } else {
        // Shown whole up to the length of a file name shown, as every argument may be long.
        const std::string_view option = command_line.option;
        const std::size_t shown = std::min(option.size(), ErrorLines::NAME_SHOWN_MAX);
        std::fprintf(err, "cmatinv: unknown option '%.*s%s'\n", static_cast<int>(shown),
                     option.data(), shown < option.size() ? "..." : "");
        std::fputs("Try 'cmatinv --help' for more information.\n", err);
    }
    std::fflush(err);
    return 1;
}

// A command line answered without a run: no file, no options of the run.
CommandLine answered_at_once(Request request, const char* option = nullptr) {
    CommandLine command_line;
    command_line.request = request;
    command_line.option = option;
    return command_line;
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
    CommandLine command_line;
    int operands = 0;
    bool options_ended = false;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        const CommandLineOption* option = options_ended ? nullptr : option_named(argument);
        if (option != nullptr) {
            switch (option->meaning) {
                case OptionMeaning::END_OF_OPTIONS:
                    options_ended = true;
                    break;
                case OptionMeaning::HELP:
                    return answered_at_once(Request::HELP);
                case OptionMeaning::VERSION:
                    return answered_at_once(Request::VERSION);
                case OptionMeaning::NO_WAIT:
                    command_line.options.no_wait = true;
                    break;
            }
        } else if (!options_ended && argument.starts_with('-') && argument != "-") {
            return answered_at_once(Request::UNKNOWN_OPTION, argv[k]);
        } else if (++operands == 1) {
            command_line.file = argv[k];
            // As for cat and sort; after "--" a file of that name.
            command_line.standard_input = !options_ended && argument == "-";
        }
    }
    // Counted to the end: an option after the operands still decides.
    if (operands > 1) {
        return answered_at_once(Request::TWO_FILES);
    }
    return command_line;
}

int answer(const CommandLine& command_line, std::FILE* out, std::FILE* err) {
    if (command_line.request == Request::UNKNOWN_OPTION ||
        command_line.request == Request::TWO_FILES) {
        return refuse(command_line, err);
    }
    ConsoleOutput console(out);
    console.write(command_line.request == Request::HELP ? HELP : VERSION_TEXT);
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
