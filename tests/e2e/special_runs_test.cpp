// Whole runs that a case folder under cases/ cannot hold: standard output into a broken pipe
// or into one file with standard error, an input file whose read fails after its open, the
// command line's answers (the version, the two ends of the help), and runs whose outcome
// differs on Windows. Everything a case folder can hold belongs in one (see e2e_test.cpp).
//
// Each runs the real binary in a fresh directory, in a new session without a terminal, as
// run_binary does. The screens they expect are those of case folders, read from there.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/run_support.hpp"

namespace {

using namespace e2e;

const fs::path CASES_DIR = CMATINV_E2E_CASES;

// What a case folder expects of its run: its standard output, or a file it leaves behind.
std::string expected_stdout(const std::string& name) {
    return read_file(CASES_DIR / name / "expect" / "stdout");
}
std::string expected_file(const std::string& name, const std::string& file) {
    return read_file(CASES_DIR / name / "expect" / "files" / file);
}

// diag(2, 4) as the input file "m", and the screen and result files of its run (the case
// folder explains the numbers; its CR LF line ends change nothing of them).
const std::string DIAG_2_4_FILE = "2 0 0 0\n0 0 4 0\n";
const std::string DIAG_2_4_CASE = "input_file_with_cr_lf_line_ends";
const std::string DIAG_2_4_RUN = expected_stdout(DIAG_2_4_CASE);

// [[1e200, 1e200], [1, 2]], whose squares overflow, as the input file "m", and the screen of
// its run, which completes with a NaN in the inverse.
const std::string OVERFLOWING_SQUARES_FILE = "1e200 0 1e200 0 1 0 2 0\n";
const std::string OVERFLOWING_SQUARES_RUN =
    expected_stdout("overflowing_squares_give_a_non_finite_inverse_and_status_one");

// The screen of a run whose input file cannot be opened, up to "Input file error".
const std::string INPUT_FILE_ERROR =
    expected_stdout("missing_input_file_leaves_old_results_untouched");

// The same screen up to the question for the file's name.
const std::string FROM_FILE =
    INPUT_FILE_ERROR.substr(0, INPUT_FILE_ERROR.rfind("Input file error \n"));

std::string cannot_open(const std::string& name, const std::string& reason) {
    return "cmatinv: cannot open " + name + ": " + reason + "\n";
}

// A broken pipe ends the program as it ends any filter, by the signal, before anything is
// written. Windows has no such signal: there the write fails, the run goes on, and the
// status and the last line of standard error say so.
TEST(StandardOutput, BrokenPipeEndsTheRunLikeAnyFilter) {
    TempRoot root;
    write_file(root.run() / "m", DIAG_2_4_FILE);
    const fs::path typed = root.capture() / "stdin";
    write_file(typed, "2 2 m\n");

    const RunResult result = run_binary(root.run(), typed, root.capture(), StdoutTo::BROKEN_PIPE);

    ASSERT_FALSE(result.timed_out) << "the run did not end";
    if (program_is_for_windows()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "cmatinv: cannot write standard output: Broken pipe\n");
    } else {
        EXPECT_EQ(result.status, 128 + SIGPIPE);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(snapshot(root.run()), (Snapshot{{"m", DIAG_2_4_FILE}}));
    }
}

// With standard output and standard error on one file, as `> both.txt 2>&1` gives them, the
// line about the inverse comes after the last line of the screen: standard output is flushed
// before anything is said on standard error. (The Windows program writes standard output in
// text mode and standard error in binary, so there the line's end is a bare line feed.)
TEST(StandardStreams, ErrorLinesFollowTheScreenInOneFile) {
    TempRoot root;
    write_file(root.run() / "m", OVERFLOWING_SQUARES_FILE);
    const fs::path typed = root.capture() / "stdin";
    write_file(typed, "2 2 m\n");

    const RunResult result =
        run_binary(root.run(), typed, root.capture(), StdoutTo::CAPTURE_WITH_STDERR);

    ASSERT_FALSE(result.timed_out) << "the run did not end";
    EXPECT_EQ(result.status, 1);
    const std::string line_end = program_is_for_windows() ? BARE_LINE_FEED + "\n" : "\n";
    EXPECT_EQ(result.out,
              OVERFLOWING_SQUARES_RUN + "cmatinv: the inverse is not finite" + line_end);
}

// /proc/self/mem opens for reading, and its first read fails with EIO: the run ends with the
// input file's error and says why, instead of taking the failed read for the end of the file.
// Named on the command line, it ends the run before anything is printed, not with a count of
// the numbers read before the failure.
TEST(InputFile, ReadThatFailsAfterTheOpenIsReported) {
    if (program_is_for_windows()) {
        GTEST_SKIP() << "Windows has no /proc/self/mem";
    }
    struct Case {
        std::vector<std::string> arguments;
        std::string typed;
        std::string out;
    };
    const Case cases[] = {
        {{}, "2 2 /proc/self/mem\n", INPUT_FILE_ERROR},
        {{"/proc/self/mem"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "name typed" : "name on the command line");
        TempRoot root;
        const fs::path typed = root.capture() / "stdin";
        write_file(typed, c.typed);

        const RunResult result =
            run_binary(root.run(), typed, root.capture(), StdoutTo::CAPTURE, c.arguments);

        ASSERT_FALSE(result.timed_out) << "the run did not end";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "cmatinv: cannot read /proc/self/mem: Input/output error\n");
        EXPECT_EQ(snapshot(root.run()), Snapshot{});
    }
}

// The command line: --help and --version answer at once, whatever waits on standard input;
// an unknown option or a second file is refused with nothing read or written; one file
// answers the dialogue, whose run is the one the piped answers n, 2 and the name give.
TEST(CommandLine, AnswersRefusesOrRunsWithTheFileNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;      // exactly, or its start when `out_end` is given
        std::string out_end;  // the end of a long text
        int status;
        std::string err;
        bool writes_results;  // inv_data.out and inv_err.out of diag(2, 4)
    };
    const std::string help_start =
        "Usage: cmatinv [--no-wait] [--] [FILE]\n  or:  cmatinv --help | --version\n\n";
    const std::string help_end =
        "  --             end of the options: FILE may begin with -\n\n"
        "See cmatinv(1).\n";
    const std::string version =
        "cmatinv " CMATINV_PROJECT_VERSION
        "\n"
        "Copyright (C) 2026 the cmatinv authors.\n"
        "License MIT: <https://opensource.org/licenses/MIT>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n";
    const std::string try_help = "Try 'cmatinv --help' for more information.\n";
    const std::string needs =
        "; an n x n complex matrix needs 2 x n x n of them (8, 18, 32, ..., 800)\n";
    // An option is shown up to 300 bytes, and "..." tells that it goes on. Made without a
    // chain of +, which GCC 12 misreports here (-Wrestrict).
    std::string option_300(300, 'x');
    option_300[0] = '-';
    const std::string option_301 = option_300 + "y";
    const Case cases[] = {
        {{"--help"}, help_start, help_end, 0, "", false},
        {{"-h"}, help_start, help_end, 0, "", false},
        {{"--version"}, version, "", 0, "", false},
        {{"-V"}, version, "", 0, "", false},
        {{"m", "--version", "--help"}, version, "", 0, "", false},
        {{"--foo"}, "", "", 1, "cmatinv: unknown option '--foo'\n" + try_help, false},
        {{"-x", "m"}, "", "", 1, "cmatinv: unknown option '-x'\n" + try_help, false},
        {{"m", "-"}, "", "", 1, "cmatinv: one input file at most\n", false},
        {{option_300},
         "",
         "",
         1,
         "cmatinv: unknown option '" + option_300 + "'\n" + try_help,
         false},
        {{option_301},
         "",
         "",
         1,
         "cmatinv: unknown option '" + option_300 + "...'\n" + try_help,
         false},
        {{"m", "m"}, "", "", 1, "cmatinv: one input file at most\n", false},
        {{"m"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"--", "-m"}, DIAG_2_4_RUN, "", 0, "", true},
        // "-" is standard input, which here holds the ten numbers of a dialogue's answers;
        // after "--" it is a file of that name.
        {{"-"}, "", "", 1, "cmatinv: - holds 10 numbers" + needs, false},
        {{"--", "-"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"m", "--no-wait"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"my m"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"seven"}, "", "", 1, "cmatinv: seven holds 7 numbers" + needs, false},
        // Two numbers are a count like any other, not a matrix of dimension 1.
        {{"two"}, "", "", 1, "cmatinv: two holds 2 numbers" + needs, false},
        // Of two numbers out of range, the first ends the run, at the field that takes it.
        {{"far"},
         FROM_FILE + "\n Error:  input file holds no number for a[1][2].i \n",
         "",
         1,
         "cmatinv: far:1:7: a[1][2].i: out of range: \"1e400\"\n",
         false},
        {{"nosuch"}, "", "", 1, cannot_open("nosuch", "No such file or directory"), false},
        // Help on Windows; elsewhere a name like any other.
        {{"/?"},
         program_is_for_windows() ? help_start : "",
         program_is_for_windows() ? help_end : "",
         program_is_for_windows() ? 0 : 1,
         program_is_for_windows() ? "" : cannot_open("/?", "No such file or directory"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        TempRoot root;
        for (const char* name : {"m", "-m", "my m", "-"}) {
            write_file(root.run() / name, DIAG_2_4_FILE);
        }
        write_file(root.run() / "seven", "1 2 3 4 5 6 7\n");
        write_file(root.run() / "two", "1 2\n");
        write_file(root.run() / "far", "1 2 3 1e400\n5 6 7 -1e999\n");
        Snapshot expected_files = snapshot(root.run());
        if (c.writes_results) {
            expected_files["inv_data.out"] = expected_file(DIAG_2_4_CASE, "inv_data.out");
            expected_files["inv_err.out"] = expected_file(DIAG_2_4_CASE, "inv_err.out");
        }
        // What a dialogue would take: the command line must leave it unread.
        const fs::path typed = root.capture() / "stdin";
        write_file(typed, "2 1\n1 0 0 0 0 0 1 0\n");

        const RunResult result =
            run_binary(root.run(), typed, root.capture(), StdoutTo::CAPTURE, c.arguments);

        ASSERT_FALSE(result.timed_out) << "the run did not end";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        if (c.out_end.empty()) {
            EXPECT_EQ(result.out, c.out);
        } else {
            EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
            EXPECT_TRUE(result.out.ends_with(c.out_end)) << result.out;
        }
        expect_same_files(expected_files, snapshot(root.run()));
    }
}

// Names with characters that Windows refuses in a file name and Linux takes as they are. The
// file is laid under each name and the run names it: the Windows program ends with "Input
// file error" and leaves the folder as it was, the Linux program reads the matrix.
TEST(InputFileName, NameWindowsRefusesIsAnInputFileErrorThere) {
    for (const std::string name : {"m?", "m*", "a<b", "a>b", "a|b", "a\"b"}) {
        SCOPED_TRACE(name);
        TempRoot root;
        write_file(root.run() / name, DIAG_2_4_FILE);
        const Snapshot before = snapshot(root.run());
        const fs::path typed = root.capture() / "stdin";
        write_file(typed, "2 2 " + name + "\n");

        const RunResult result = run_binary(root.run(), typed, root.capture());

        ASSERT_FALSE(result.timed_out) << "the run did not end";
        if (program_is_for_windows()) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, INPUT_FILE_ERROR);
            EXPECT_EQ(result.err, cannot_open(name, "No such file or directory"));
            expect_same_files(before, snapshot(root.run()));
        } else {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, DIAG_2_4_RUN);
            EXPECT_EQ(result.err, "");
        }
    }
}

}  // namespace
