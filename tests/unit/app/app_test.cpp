// The set-up dialogue and the run's sequence, driven through in-memory streams.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/read_setup.hpp"
#include "app/run.hpp"
#include "test_support.hpp"
#include "workspace/error_stop.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {
namespace {

const std::string ASK_N = "\n The input matrix has dimension n x n. \n\n Enter n \n";
const std::string ASK_METHOD = "\n\n Select data entry method:  1=keyboard  2=input file \n";
const std::string TOO_LARGE = "\n Error:  maximum dimension = 20 \n";
const std::string TOO_SMALL = "\n Error:  minimum dimension = 2 \n";

// Why the dialogue ended, on standard error.
const std::string OUT_OF_RANGE = "cmatinv: the dimension n must be from 2 to 20\n";
const std::string NO_N = "cmatinv: no number given for n\n";

struct SetupCase {
    const char* what;
    std::string typed;
    bool stops;
    int n;
    int method;
    std::string printed;
    std::string err;
};

const SetupCase SETUP_CASES[] = {
    {"largest dimension", "20\n1\n", false, 20, 1, ASK_N + ASK_METHOD, ""},
    {"smallest dimension", "2\n2\n", false, 2, 2, ASK_N + ASK_METHOD, ""},
    {"one above the largest", "21\n", true, 21, 0, ASK_N + TOO_LARGE, OUT_OF_RANGE},
    {"digits beyond 32 bits clamp, never wrap", "99999999999\n", true, 2147483647, 0,
     ASK_N + TOO_LARGE, OUT_OF_RANGE},
    {"4294967298 does not wrap to 2", "4294967298\n1\n", true, 2147483647, 0, ASK_N + TOO_LARGE,
     OUT_OF_RANGE},
    {"one", "1\n", true, 1, 0, ASK_N + TOO_SMALL, OUT_OF_RANGE},
    {"zero", "0\n", true, 0, 0, ASK_N + TOO_SMALL, OUT_OF_RANGE},
    {"negative", "-5\n", true, -5, 0, ASK_N + TOO_SMALL, OUT_OF_RANGE},
    {"very negative clamps", "-99999999999\n", true, -2147483647 - 1, 0, ASK_N + TOO_SMALL,
     OUT_OF_RANGE},
    {"letters leave n at zero", "abc\n", true, 0, 0, ASK_N + TOO_SMALL, NO_N},
    {"end of input", "", true, 0, 0, ASK_N + TOO_SMALL, NO_N},
    {"empty lines are passed over", "\n\n  \n3\n\n1\n", false, 3, 1, ASK_N + ASK_METHOD, ""},
    {"3.5 gives n 3 and no method", "3.5\n1\n", false, 3, 0, ASK_N + ASK_METHOD, ""},
    {"answers typed ahead on one line", "4 2\n", false, 4, 2, ASK_N + ASK_METHOD, ""},
    {"method of 7 passes unchanged", "2\n7\n", false, 2, 7, ASK_N + ASK_METHOD, ""},
    {"method clamps too", "2\n99999999999\n", false, 2, 2147483647, ASK_N + ASK_METHOD, ""},
    {"explicit plus sign", "+2\n+1\n", false, 2, 1, ASK_N + ASK_METHOD, ""},
};

TEST(SetupDialogue, AsksForDimensionAndMethodAndRefusesBadDimensions) {
    for (const SetupCase& c : SETUP_CASES) {
        std::string typed = c.typed;
        std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
        if (typed.empty()) {
            in = std::fopen("/dev/null", "r");
        }
        char* printed = nullptr;
        std::size_t printed_size = 0;
        std::FILE* out = open_memstream(&printed, &printed_size);
        test_support::MemoryStream err;
        bool stopped = false;
        {
            Workspace ws(in, out, nullptr);
            try {
                read_setup(ws);
            } catch (const ErrorStop& stop) {
                stopped = true;
                EXPECT_EQ(stop.status, 1) << c.what;
            }
            EXPECT_EQ(ws.n, c.n) << c.what;
            EXPECT_EQ(ws.method, c.method) << c.what;
            ws.error_lines.print(err.stream());
        }
        std::fclose(out);
        std::fclose(in);
        EXPECT_EQ(stopped, c.stops) << c.what;
        EXPECT_EQ(std::string(printed, printed_size), c.printed) << c.what;
        EXPECT_EQ(err.text(), c.err) << c.what;
        std::free(printed);
    }
}

// The input file named on the command line answers both questions: nothing is read.
TEST(SetupDialogue, TakesTheAnswersOfTheFileNamedOnTheCommandLine) {
    std::string typed = "7\n1\n";
    std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
    test_support::MemoryStream out;
    {
        Workspace ws(in, out.stream(), nullptr);
        ws.named_file.named = true;
        ws.named_file.n = 3;
        read_setup(ws);
        EXPECT_EQ(ws.n, 3);
        EXPECT_EQ(ws.method, 2);
        EXPECT_EQ(ws.io.in.get(), '7') << "standard input was read";
    }
    std::fclose(in);
    EXPECT_EQ(out.text(), ASK_N + ASK_METHOD);
}

// A determinant report writes a NaN part as x86's NaN of an invalid operation, also the NaN
// with the sign bit clear that aarch64 makes. The NaN passes the gate's test on neither part,
// so the input is refused with the report.
TEST(DeterminantGate, ReportsANaNDeterminantAsTheNaNOfAnInvalidOperation) {
    const double positive_nan = std::bit_cast<double>(std::uint64_t{0x7ff8'0000'0000'0000});
    for (const bool exchanged : {false, true}) {
        SCOPED_TRACE(exchanged ? "after an exchange" : "without exchange");
        char* printed = nullptr;
        std::size_t printed_size = 0;
        std::FILE* out = open_memstream(&printed, &printed_size);
        int status = 0;
        test_support::MemoryStream err;
        {
            Workspace ws(nullptr, out, nullptr);
            clear_workspace(ws);
            ws.n = 2;
            // [[1, 0], [0, NaN]], or its rows exchanged: the one exchange past the zero
            // pivot changes the sign of a number, never of a NaN.
            ws.a[exchanged ? 1 : 0][0] = {1, 0};
            ws.a[exchanged ? 0 : 1][1] = {positive_nan, 0};
            save_input_copy(ws);
            try {
                invert_and_report(ws);
            } catch (const ErrorStop& stop) {
                status = stop.status;
            }
            ws.error_lines.print(err.stream());
        }
        std::fclose(out);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(std::string(printed, printed_size),
                  "\n\n Error:  determinant of input matrix  = (-1.#IND0e+000 , -1.#IND0e+000)\n");
        EXPECT_EQ(err.text(), "cmatinv: the matrix is singular: its determinant is below 1e-200\n");
        std::free(printed);
    }
}

// ---- the command line ----

TEST(CommandLine, TakesHelpVersionNoWaitAndOneFileOrStandardInputAndRefusesEverythingElse) {
    struct Case {
        std::vector<const char*> arguments;  // after the program's name
        Request request;
        const char* file;             // the operand taken, or none
        const char* option;           // the option refused, or none
        bool no_wait = false;         // --no-wait taken for the run
        bool standard_input = false;  // the file is standard input
    };
    const Case cases[] = {
        {{}, Request::RUN, nullptr, nullptr},
        {{"--help"}, Request::HELP, nullptr, nullptr},
        {{"-h"}, Request::HELP, nullptr, nullptr},
        {{"--version"}, Request::VERSION, nullptr, nullptr},
        {{"-V"}, Request::VERSION, nullptr, nullptr},
        {{"m.txt"}, Request::RUN, "m.txt", nullptr},
        {{"my matrix.txt"}, Request::RUN, "my matrix.txt", nullptr},
        {{"-v"}, Request::UNKNOWN_OPTION, nullptr, "-v"},
        {{"--HELP"}, Request::UNKNOWN_OPTION, nullptr, "--HELP"},
        {{"--help=x"}, Request::UNKNOWN_OPTION, nullptr, "--help=x"},
        // "-" alone is standard input, a file like any other: one at most, and after "--" a
        // file of that name.
        {{"-"}, Request::RUN, "-", nullptr, false, true},
        {{"-", "--no-wait"}, Request::RUN, "-", nullptr, true, true},
        {{"--no-wait", "-"}, Request::RUN, "-", nullptr, true, true},
        {{"-", "m.txt"}, Request::TWO_FILES, nullptr, nullptr},
        {{"m.txt", "-"}, Request::TWO_FILES, nullptr, nullptr},
        {{"-", "-"}, Request::TWO_FILES, nullptr, nullptr},
        {{"-", "--help"}, Request::HELP, nullptr, nullptr},
        {{"--", "-"}, Request::RUN, "-", nullptr},
        {{"-", "--", "m.txt"}, Request::TWO_FILES, nullptr, nullptr},
        {{"---"}, Request::UNKNOWN_OPTION, nullptr, "---"},
        {{"m.txt", "-x", "--help"}, Request::UNKNOWN_OPTION, nullptr, "-x"},
        // The first option that decides, decides.
        {{"m.txt", "-V", "--help"}, Request::VERSION, nullptr, nullptr},
        {{"--help", "-x"}, Request::HELP, nullptr, nullptr},
        // Operands are counted to the end, after every option.
        {{"a", "b"}, Request::TWO_FILES, nullptr, nullptr},
        {{"a", "b", "--help"}, Request::HELP, nullptr, nullptr},
        {{"a", "--", "b"}, Request::TWO_FILES, nullptr, nullptr},
        // "--" ends the options: whatever follows is a file.
        {{"--", "--help"}, Request::RUN, "--help", nullptr},
        {{"--", "-x"}, Request::RUN, "-x", nullptr},
        {{"--", "--"}, Request::RUN, "--", nullptr},
        {{"--"}, Request::RUN, nullptr, nullptr},
        {{"help"}, Request::RUN, "help", nullptr},
        // An empty argument is a file's name like any other, which the run then refuses.
        {{""}, Request::RUN, "", nullptr},
        // --no-wait is an option of the run, before or after the file, and decides nothing.
        {{"--no-wait"}, Request::RUN, nullptr, nullptr, true},
        {{"--no-wait", "m.txt"}, Request::RUN, "m.txt", nullptr, true},
        {{"m.txt", "--no-wait"}, Request::RUN, "m.txt", nullptr, true},
        {{"--no-wait", "--no-wait"}, Request::RUN, nullptr, nullptr, true},
        {{"--no-wait", "--help"}, Request::HELP, nullptr, nullptr},
        {{"--no-wait", "-x"}, Request::UNKNOWN_OPTION, nullptr, "-x"},
        {{"--no-wait", "a", "b"}, Request::TWO_FILES, nullptr, nullptr},
        {{"--", "--no-wait"}, Request::RUN, "--no-wait", nullptr},
        {{"--no-wait=1"}, Request::UNKNOWN_OPTION, nullptr, "--no-wait=1"},
        {{"--nowait"}, Request::UNKNOWN_OPTION, nullptr, "--nowait"},
    // "/?" is help on Windows alone; elsewhere a name like any other.
#if defined(_WIN32)
        {{"/?"}, Request::HELP, nullptr, nullptr},
#else
        {{"/?"}, Request::RUN, "/?", nullptr},
#endif
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"cmatinv"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string shown;
        for (const char* argument : c.arguments) {
            shown += std::string(argument) + " ";
        }
        SCOPED_TRACE(shown);
        const CommandLine got = read_command_line(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(got.request, c.request);
        EXPECT_EQ(got.file == nullptr ? "<none>" : std::string(got.file),
                  c.file == nullptr ? "<none>" : std::string(c.file));
        EXPECT_EQ(got.option == nullptr ? "<none>" : std::string(got.option),
                  c.option == nullptr ? "<none>" : std::string(c.option));
        EXPECT_EQ(got.options.no_wait, c.no_wait);
        EXPECT_EQ(got.standard_input, c.standard_input);
    }
}

TEST(CommandLine, AnswerEndsWithStatusOneWhenItCannotBeWritten) {
    CommandLine version;
    version.request = Request::VERSION;
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    test_support::MemoryStream err;
    EXPECT_EQ(answer(version, full, err.stream()), 1);
    std::fclose(full);
    EXPECT_EQ(err.text(), "cmatinv: cannot write standard output: No space left on device\n");

    test_support::MemoryStream out;
    EXPECT_EQ(answer(version, out.stream(), err.stream()), 0);
    EXPECT_TRUE(out.text().starts_with("cmatinv ")) << out.text();
}

// The part of `text` from `heading` up to the next `next`, or to its end; empty without the
// heading.
std::string section(const std::string& text, const std::string& heading, const std::string& next) {
    const std::size_t start = text.find(heading);
    if (start == std::string::npos) {
        return "";
    }
    return text.substr(start, text.find(next, start + heading.size()) - start);
}

// Whether `text` names `name` as a word of its own, not as a part of a longer option such as
// "--" of "--help", nor of a word.
bool names_option(std::string_view text, std::string_view name) {
    const auto part_of_option = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '\\';
    };
    for (std::size_t at = text.find(name); at != std::string_view::npos;
         at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !part_of_option(text[at - 1])) &&
            (end == text.size() || !part_of_option(text[end]))) {
            return true;
        }
    }
    return false;
}

// An option as the manual page's source writes it: every "-" as "\-".
std::string in_roff(std::string_view name) {
    std::string written;
    for (const char c : name) {
        written += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return written;
}

// An option that --help, the manual page's OPTIONS or the README's "The command line" leaves
// out is one a user cannot find.
TEST(CommandLine, EveryOptionIsNamedInTheHelpTheManualPageAndTheReadme) {
    CommandLine help;
    help.request = Request::HELP;
    test_support::MemoryStream out;
    test_support::MemoryStream err;
    ASSERT_EQ(answer(help, out.stream(), err.stream()), 0);
    const std::string help_text = out.text();
    const std::string page =
        section(test_support::read_file(CMATINV_MANUAL_PAGE), "\n.SH OPTIONS\n", "\n.SH ");
    const std::string readme =
        section(test_support::read_file(CMATINV_README), "\n## The command line\n", "\n## ");
    ASSERT_FALSE(page.empty()) << "no OPTIONS in " << CMATINV_MANUAL_PAGE;
    ASSERT_FALSE(readme.empty()) << "no \"The command line\" in " << CMATINV_README;
    for (const CommandLineOption& option : COMMAND_LINE_OPTIONS) {
        SCOPED_TRACE(option.name);
        EXPECT_TRUE(names_option(help_text, option.name)) << "not in --help";
        EXPECT_TRUE(names_option(page, in_roff(option.name))) << "not in the manual page";
        EXPECT_TRUE(names_option(readme, option.name)) << "not in the README";
    }
}

// A name is given to the system as it is: one that ends in "/" asks for a folder. On the
// command line it ends the run before anything is printed, with its cause on standard error; in
// the dialogue it gets "Input file error" after the prompt for the name.
TEST(NamedInputFile, NameEndingInASlashAsksForAFolder) {
    const std::string file_error =
        "\n Input filename.  Format is free, but no header lines allowed. "
        "\nInput file error \n";
    struct Case {
        const char* name;
        std::string err;
    };
    const Case cases[] = {
        {"m.txt/", "cmatinv: cannot open m.txt/: Not a directory\n"},
        {"d/", "cmatinv: cannot open d/: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.name + "'");
        for (const bool on_command_line : {true, false}) {
            SCOPED_TRACE(on_command_line ? "on the command line" : "typed");
            const test_support::InTempDir dir;
            std::FILE* file = std::fopen("m.txt", "w");
            ASSERT_NE(file, nullptr);
            std::fputs("1 0 0 0 0 0 1 0\n", file);
            std::fclose(file);
            std::filesystem::create_directory("d");
            std::string answers = on_command_line ? "" : std::string("2 2 ") + c.name + "\n";
            std::FILE* in = answers.empty() ? std::fopen("/dev/null", "r")
                                            : fmemopen(answers.data(), answers.size(), "r");
            test_support::MemoryStream out;
            test_support::MemoryStream err;
            RunEnd end{};
            {
                Workspace ws(in, out.stream(), err.stream());
                if (on_command_line) {
                    ws.named_file.named = true;
                    ws.named_file.name = c.name;
                }
                end = run_to_end(ws);
            }
            std::fclose(in);
            EXPECT_FALSE(end.completed);
            EXPECT_EQ(end.status, 1);
            EXPECT_EQ(err.text(), c.err);
            if (on_command_line) {
                EXPECT_EQ(out.text(), "");
            } else {
                EXPECT_TRUE(out.text().ends_with(ASK_METHOD + file_error)) << out.text();
            }
        }
    }
}

// ---- the end of a run ----

constexpr std::string_view SUMMARY_END = "\n Calculation complete. \n Press any key to exit. \n\n";

// The record cannot be created when the run begins; its line comes after the closing
// summary all the same, the last thing a user reads.
TEST(RunToEnd, SaysWhatWentWrongAfterTheClosingSummary) {
    const test_support::InTempDir dir;
    std::filesystem::create_directory("inv_data.in");
    test_support::MemoryStream both;
    std::string answers = "2 1\n1 0 0 0\n0 0 1 0\n";
    std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
    RunEnd end{};
    {
        Workspace ws(in, both.stream(), both.stream());
        end = run_to_end(ws);
    }
    std::fclose(in);
    EXPECT_TRUE(end.completed);
    EXPECT_EQ(end.status, 1);
    const std::string printed = both.text();
    const std::string line = "cmatinv: cannot create inv_data.in: Is a directory\n";
    ASSERT_GE(printed.size(), line.size());
    EXPECT_EQ(printed.substr(printed.size() - line.size()), line);
    EXPECT_EQ(printed.find(line), printed.size() - line.size()) << "said once, at the end";
    EXPECT_EQ(printed.substr(printed.size() - line.size() - SUMMARY_END.size(), SUMMARY_END.size()),
              SUMMARY_END);
}

TEST(RunToEnd, DecidesTheStatusFromHowTheRunEndedAndWhatWentWrong) {
    struct Case {
        const char* what;
        std::string answers;
        bool completed;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"completed, nothing wrong", "2 1\n1 0 0 0\n0 0 1 0\n", true, 0, ""},
        {"error end with its cause", "2 7\n", false, 1,
         "cmatinv: the entry method must be 1 (keyboard) or 2 (input file)\n"},
        {"error end at the dimension", "21\n", false, 1,
         "cmatinv: the dimension n must be from 2 to 20\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test_support::InTempDir dir;
        test_support::MemoryStream out;
        test_support::MemoryStream err;
        std::string answers = c.answers;
        std::FILE* in = fmemopen(answers.data(), answers.size(), "r");
        RunEnd end{};
        {
            Workspace ws(in, out.stream(), err.stream());
            end = run_to_end(ws);
        }
        std::fclose(in);
        EXPECT_EQ(end.completed, c.completed);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(err.text(), c.err);
    }
}

}  // namespace
}  // namespace cmatinv
