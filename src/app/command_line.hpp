#pragma once

#include <cstdio>
#include <string_view>

#include "workspace/options.hpp"

namespace cmatinv {

// What the command line asks for. --help (-h) and --version (-V) are answered at once, without
// reading standard input or opening a file; so is a command line that is refused. One operand
// names the input file, which then answers the dialogue (see NamedInputFile).
enum class Request { RUN, HELP, VERSION, UNKNOWN_OPTION, TWO_FILES };

struct CommandLine {
    Request request = Request::RUN;
    const char* file = nullptr;    // the operand, when there is one (RUN)
    bool standard_input = false;   // the operand is "-": the input file is standard input
    const char* option = nullptr;  // the option refused (UNKNOWN_OPTION)
    Options options;               // what the run is asked to do otherwise (RUN)
};

// What an option asks for.
enum class OptionMeaning { END_OF_OPTIONS, HELP, VERSION, NO_WAIT };

struct CommandLineOption {
    std::string_view name;  // as the user types it
    OptionMeaning meaning;
};

// Every option the command line takes: read_command_line knows no other, and --help, the manual
// page and the README name each one. A new option is a row here and a field of Options.
inline constexpr CommandLineOption COMMAND_LINE_OPTIONS[] = {
    {"--no-wait", OptionMeaning::NO_WAIT},  // an option of the run: a field of Options
    {"--help", OptionMeaning::HELP},        // answered at once
    {"-h", OptionMeaning::HELP},
#if defined(_WIN32)
    {"/?", OptionMeaning::HELP},
#endif
    {"--version", OptionMeaning::VERSION},  // answered at once
    {"-V", OptionMeaning::VERSION},
    {"--", OptionMeaning::END_OF_OPTIONS},  // every argument after it is a file
};

// The options are taken in order and the first that asks for help or the version, or is
// unknown, decides; an option of the run (--no-wait) is noted and the reading goes on. "--"
// ends the options, and every argument after it is an operand, as is every argument that does
// not begin with "-". "-" alone is an operand too, standard input, unless "--" came before it.
// On Windows "/?" asks for help as well. More than one operand is refused.
CommandLine read_command_line(int argc, const char* const* argv);

// Answers what the command line asked for other than a run: --help with the usage text, or
// --version with "cmatinv <version>" and the copyright and licence lines, on `out`; a refused
// command line with its reason on `err`. Returns the exit status: 0, or 1 when refused or the text
// could not be written (then said on `err`).
int answer(const CommandLine& command_line, std::FILE* out, std::FILE* err);

}  // namespace cmatinv
