// The whole program on a pseudo-terminal that is its controlling terminal: the test plays the
// user at the master side, types the dialogue, and checks that the program waits for one key
// at the end, ends on it with the run's status (0, or 1 for an inverse that is not finite)
// and leaves the terminal's mode as it found it. Without a controlling terminal (answered
// through pipes), or with standard output in a file, a complete run must end at once. Every
// run happens in a fresh directory. Every wait is for something the program does (a prompt
// shown, the terminal's mode changed, its end), never for a time; each is bounded by a guard
// against a hang only, which a program that works never reaches, however loaded the machine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_support.hpp"
#include "support/read_file.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pty_support::EXEC_FAILED;
using pty_support::Exit;
using test_support::read_file;
using Clock = std::chrono::steady_clock;

// Guards against a hang, not measures of how fast: each wait ends as soon as its event has
// happened, and only a program that is stuck uses them up.
constexpr auto STEP_TIMEOUT = 60s;  // for one prompt or the start of the key wait
constexpr auto EXIT_TIMEOUT = 60s;  // from the key (or the end of input) to the exit

const std::string FINAL_PROMPT = "\n Calculation complete. \n Press any key to exit. \n\n";

// The 2 by 2 identity as "inv_data.out" must hold it: two lines of two entries, CR LF ends.
const std::string IDENTITY_FILE =
    "(1.00000e+000 , 0.00000e+000)\t(0.00000e+000 , 0.00000e+000)\r\n"
    "(0.00000e+000 , 0.00000e+000)\t(1.00000e+000 , 0.00000e+000)\r\n";

// The dialogue that types in the 2 by 2 identity entry by entry: each prompt as the program
// prints it, and the line that answers it.
struct Exchange {
    const char* prompt;
    const char* answer;
};
const Exchange IDENTITY_DIALOGUE[] = {
    {"Enter n \n", "2\n"},                                         // 2 by 2
    {"2=input file \n", "1\n"},                                    // keyboard
    {"Enter a[1][1].r \n", "1\n"}, {"Enter a[1][1].i \n", "0\n"},  // a[1][1] = 1
    {"Enter a[1][2].r \n", "0\n"}, {"Enter a[1][2].i \n", "0\n"},  // a[1][2] = 0
    {"Enter a[2][1].r \n", "0\n"}, {"Enter a[2][1].i \n", "0\n"},  // a[2][1] = 0
    {"Enter a[2][2].r \n", "1\n"}, {"Enter a[2][2].i \n", "0\n"},  // a[2][2] = 1
};

// The terminal's output is translated: every "\n" arrives as "\r\n".
std::string on_terminal(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\n') {
            shown += '\r';
        }
        shown += c;
    }
    return shown;
}

// The program in a fresh directory, removed once the fixture's child has been ended.
class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cmatinv-pty-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }

    ~WholeRun() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // In the child: the run directory, standard output in its file `stdout_file` and standard
    // input read from its file `stdin_file` when they are given, then the program, with
    // `arguments` on its command line. Returns only when one of them failed.
    void exec_program(const char* stdout_file = nullptr,
                      const std::vector<const char*>& arguments = {},
                      const char* stdin_file = nullptr) const {
        if (chdir(dir_.c_str()) != 0) {
            return;
        }
        if (stdout_file != nullptr) {
            const int file = open(stdout_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0 || dup2(file, STDOUT_FILENO) < 0) {
                return;
            }
            close(file);
        }
        if (stdin_file != nullptr) {
            const int in = open(stdin_file, O_RDONLY);
            if (in < 0 || dup2(in, STDIN_FILENO) < 0) {
                return;
            }
            close(in);
        }
        std::vector<char*> argv = {const_cast<char*>("cmatinv")};
        for (const char* argument : arguments) {
            argv.push_back(const_cast<char*>(argument));
        }
        argv.push_back(nullptr);
        execv(CMATINV_BINARY, argv.data());
    }

    fs::path dir_;
};

void expect_exit(const Exit& end, int status) {
    ASSERT_TRUE(end.in_time) << "the program did not end within the guard";
    ASSERT_TRUE(WIFEXITED(end.status)) << "killed by signal " << WTERMSIG(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), status);
}

// The program on a pseudo-terminal (see PtyProgram) in its fresh directory.
class WholeRunOnPty : public WholeRun {
protected:
    void SetUp() override {
        WholeRun::SetUp();
        term_.open();
    }

    // The program with standard output in the file `stdout_file` of the run directory, or
    // standard input read from its file `stdin_file`, instead of the terminal, when given, and
    // `arguments` on its command line.
    void start(const char* stdout_file = nullptr, const std::vector<const char*>& arguments = {},
               const char* stdin_file = nullptr) {
        term_.start([this, stdout_file, arguments, stdin_file] {
            exec_program(stdout_file, arguments, stdin_file);
        });
    }

    bool shown(const std::string& text) const {
        return term_.shown().find(on_terminal(text)) != std::string::npos;
    }

    // Types `answer` once the screen shows `prompt` (beyond what was there before).
    void answer(const std::string& prompt, const std::string& answer) {
        const size_t from = term_.shown().size();
        const std::string wanted = on_terminal(prompt);
        ASSERT_TRUE(term_.show_until(
            [&] { return term_.shown().find(wanted, from) != std::string::npos; }, STEP_TIMEOUT))
            << "no prompt " << prompt << "; the screen shows:\n"
            << term_.shown();
        term_.type(answer);
    }

    // The key wait has begun once the screen shows `ending`, the terminal is no longer
    // canonical and the program sleeps in its read of the key; a program that ends instead
    // fails the test at once.
    void wait_for_key_wait(const std::string& ending = FINAL_PROMPT) {
        ASSERT_TRUE(term_.show_until(
            [&] {
                return !term_.still_running() ||
                       (shown(ending) && term_.raw() && term_.sleeps_in_read());
            },
            STEP_TIMEOUT))
            << "the key wait did not begin; the screen shows:\n"
            << term_.shown();
        ASSERT_TRUE(term_.still_running()) << "the program ended without a key; the screen shows:\n"
                                           << term_.shown();
    }

    // Types `key` while the program waits for it, then expects the end the key brings: the
    // exit `status`, the terminal's mode as before, the key taken whole (a program that had
    // ended without waiting would leave it in the terminal's input, and show its echo) and,
    // the screen read to its end, nothing shown after `ending`.
    void press_key_and_expect_end(const std::string& key, int status, const std::string& ending) {
        ASSERT_TRUE(term_.still_running()) << "the program ended without a key";
        term_.type(key);
        ASSERT_NO_FATAL_FAILURE(expect_end(status));
        EXPECT_EQ(term_.left_in_input(EXIT_TIMEOUT), "\n") << "the key was not taken";
        const std::string shown_ending = on_terminal(ending);
        const std::string& screen = term_.shown();
        ASSERT_GE(screen.size(), shown_ending.size()) << screen;
        EXPECT_EQ(screen.substr(screen.size() - shown_ending.size()), shown_ending)
            << "something was shown after the final prompt";
    }

    // Waits for the program to end or to begin a key wait, whichever comes first, and expects
    // the end, with `status`: the run needs no key. The screen is read to its end.
    void expect_end_without_key_wait(int status) {
        ASSERT_TRUE(
            term_.show_until([&] { return !term_.still_running() || term_.raw(); }, STEP_TIMEOUT))
            << "the program neither ended nor waited; the screen shows:\n"
            << term_.shown();
        ASSERT_FALSE(term_.raw()) << "the program waits for a key";
        expect_end(status);
    }

    // The program's end, with `status`, the screen read to its end and the terminal's mode as
    // before.
    void expect_end(int status) {
        ASSERT_NO_FATAL_FAILURE(expect_exit(term_.finish(EXIT_TIMEOUT), status));
        ASSERT_TRUE(term_.show_to_the_end(EXIT_TIMEOUT)) << "the terminal was not let go";
        term_.expect_mode_as_before();
    }

    pty_support::PtyProgram term_;
};

TEST_F(WholeRunOnPty, WaitsForAKeyAfterATypedRunThenEndsWithModeRestored) {
    start();
    for (const Exchange& step : IDENTITY_DIALOGUE) {
        ASSERT_NO_FATAL_FAILURE(answer(step.prompt, step.answer));
    }
    ASSERT_NO_FATAL_FAILURE(wait_for_key_wait());
    EXPECT_TRUE(
        shown("\n\n Inverse Matrix \n\n"
              "(1.00000e+000 , 0.00000e+000)\t(0.00000e+000 , 0.00000e+000) \n"
              "(0.00000e+000 , 0.00000e+000)\t(1.00000e+000 , 0.00000e+000) \n"))
        << term_.shown();

    // The result files are complete while the program waits.
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);
    EXPECT_EQ(read_file(dir_ / "inv_err.out"), IDENTITY_FILE);
    EXPECT_EQ(read_file(dir_ / "inv_data.in"),
              "(1.00000e+000 , 0.00000e+000 )\t(0.00000e+000 , 0.00000e+000 )\r\n"
              "(0.00000e+000 , 0.00000e+000 )\t(1.00000e+000 , 0.00000e+000 )\r\n");

    press_key_and_expect_end("x", 0, FINAL_PROMPT);
}

// The lines typed after the answers are in the terminal's input when the wait begins; were
// they not thrown away, the wait's read would return them at once instead of sleeping, and
// the program would end without the key.
TEST_F(WholeRunOnPty, ExtraLinesTypedAheadDoNotEndTheWait) {
    start();
    term_.type("2 1 1 0 0 0 0 0 1 0\nx\n\n3 4\n");
    ASSERT_NO_FATAL_FAILURE(wait_for_key_wait());
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);

    press_key_and_expect_end("q", 0, FINAL_PROMPT);
}

// The input file named on the command line answers the dialogue: its prompts are shown and
// nothing is asked of the user but the final key, which is waited for as ever.
TEST_F(WholeRunOnPty, WaitsForAKeyAfterARunOfTheFileNamedOnTheCommandLine) {
    std::ofstream(dir_ / "m") << "1 0 0 0\n0 0 1 0\n";
    start(nullptr, {"m"});
    ASSERT_NO_FATAL_FAILURE(wait_for_key_wait());
    EXPECT_TRUE(
        shown("\n Input filename.  Format is free, but no header lines allowed. \n"
              "\n\n  Input Matrix \n\n"))
        << term_.shown();
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);

    press_key_and_expect_end("x", 0, FINAL_PROMPT);
}

// At a terminal with standard output in a file, "Press any key to exit." is not on the
// screen, so the program does not wait for a key it never asked for: it ends at once, and
// the terminal keeps its mode.
TEST_F(WholeRunOnPty, DoesNotWaitWhenStandardOutputIsAFile) {
    start("session.txt");
    term_.type("2 1 1 0 0 0 0 0 1 0\n");
    ASSERT_NO_FATAL_FAILURE(expect_end_without_key_wait(0));
    const std::string session = read_file(dir_ / "session.txt");
    ASSERT_GE(session.size(), FINAL_PROMPT.size());
    EXPECT_EQ(session.substr(session.size() - FINAL_PROMPT.size()), FINAL_PROMPT);
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);
}

// The key is read from the terminal itself, whatever standard input is: answers read from a
// file still end with the wait where "Press any key to exit." is on the screen.
TEST_F(WholeRunOnPty, WaitsForAKeyWhenOnlyTheAnswersComeFromAFile) {
    std::ofstream(dir_ / "answers") << "2 1 1 0 0 0 0 0 1 0\n";
    start(nullptr, {}, "answers");
    // The terminal is raw: the program sits in the key wait.
    ASSERT_NO_FATAL_FAILURE(wait_for_key_wait());
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);

    press_key_and_expect_end("x", 0, FINAL_PROMPT);
}

// --no-wait at a terminal: the run ends right after the closing summary, the same text as
// ever, without a key and with the terminal's mode untouched: the mode never leaves canonical,
// which ends the look as soon as it would happen.
struct NoWaitCase {
    const char* what;
    std::vector<const char*> arguments;
    const char* typed;  // at the terminal, before the run begins
};

void PrintTo(const NoWaitCase& c, std::ostream* out) {
    *out << c.what;
}

class NoWaitOnPty : public WholeRunOnPty, public ::testing::WithParamInterface<NoWaitCase> {};

TEST_P(NoWaitOnPty, EndsAfterTheSummaryWithoutAKey) {
    std::ofstream(dir_ / "m") << "1 0 0 0\n0 0 1 0\n";
    start(nullptr, GetParam().arguments);
    term_.type(GetParam().typed);
    ASSERT_NO_FATAL_FAILURE(expect_end_without_key_wait(0));
    // The summary as ever, "Press any key to exit." included, and nothing after it.
    const std::string ending = on_terminal(FINAL_PROMPT);
    const std::string& screen = term_.shown();
    ASSERT_GE(screen.size(), ending.size()) << screen;
    EXPECT_EQ(screen.substr(screen.size() - ending.size()), ending) << screen;
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NoWaitOnPty,
    ::testing::Values(NoWaitCase{"FileNamed", {"--no-wait", "m"}, ""},
                      NoWaitCase{"FileNamedBeforeTheOption", {"m", "--no-wait"}, ""},
                      NoWaitCase{"Typed", {"--no-wait"}, "2 1 1 0 0 0 0 0 1 0\n"}),
    [](const ::testing::TestParamInfo<NoWaitCase>& info) { return info.param.what; });

// [[1e200, 1e200], [1, 2]]: the squares of 1e200 overflow and the inverse holds a NaN. On the
// terminal, where standard output and error meet, the one line about it comes right after
// the closing summary; then the program waits for the key as ever, and ends with status 1.
TEST_F(WholeRunOnPty, ReportsANonFiniteInverseAfterTheSummaryAndEndsWithStatusOne) {
    std::ofstream(dir_ / "m") << "1e200 0 1e200 0 1 0 2 0\n";
    start();
    term_.type("2 2 m\n");
    const std::string ending = FINAL_PROMPT + "cmatinv: the inverse is not finite\n";
    ASSERT_NO_FATAL_FAILURE(wait_for_key_wait(ending));

    press_key_and_expect_end("x", 1, ending);
}

// An error end waits for no key, although the screen is a terminal: the answers come from a
// file, the dimension 1 ends the run, and the program ends at once with status 1. Were it to
// wait, the terminal would leave canonical mode, which ends the look as soon as it happens.
// The message may reach the screen after the program has ended: it is looked for once the
// screen has been read to its end.
TEST_F(WholeRunOnPty, DoesNotWaitForAKeyAfterAnErrorEnd) {
    std::ofstream(dir_ / "answers") << "1\n";
    start(nullptr, {}, "answers");
    ASSERT_NO_FATAL_FAILURE(expect_end_without_key_wait(1));
    EXPECT_TRUE(shown("\n Error:  minimum dimension = 2 \n")) << term_.shown();
}

// The program as a script starts it: in a session of its own without a controlling terminal,
// standard input and output through pipes the test holds the other ends of.
class WholeRunOnPipes : public WholeRun {
protected:
    void TearDown() override {
        pty_support::kill_child(child_);
        for (const int fd : {to_program_, from_program_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void start() {
        int in[2];
        int out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            if (setsid() < 0 || dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
                dup2(out[1], STDERR_FILENO) < 0) {
                _exit(EXEC_FAILED);
            }
            for (const int fd : {in[0], in[1], out[0], out[1]}) {
                close(fd);
            }
            for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
                signal(sig, SIG_DFL);  // whatever the test runner set
            }
            exec_program();
            _exit(EXEC_FAILED);
        }
        close(in[0]);
        close(out[1]);
        to_program_ = in[1];
        from_program_ = out[0];
    }

    Exit finish(std::chrono::milliseconds timeout) {
        return pty_support::finish(child_, timeout, [] { std::this_thread::sleep_for(2ms); });
    }

    void write_answer(const std::string& text) const {
        ASSERT_EQ(write(to_program_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Reads what the program prints into `printed_` until `wanted` shows beyond what was
    // there before; false when the program's output ends without it, or when it has not come
    // within STEP_TIMEOUT, a guard against a hang.
    bool printed_next(const std::string& wanted) {
        const size_t from = printed_.size();
        const auto deadline = Clock::now() + STEP_TIMEOUT;
        while (printed_.find(wanted, from) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) {
                return false;
            }
            pollfd ready{from_program_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) > 0 && !read_some()) {
                return false;  // the program has closed its output
            }
        }
        return true;
    }

    // Everything the program still prints, once it has ended.
    void printed_rest() {
        while (read_some()) {
        }
    }

    pid_t child_ = -1;
    int to_program_ = -1;
    int from_program_ = -1;
    std::string printed_;

private:
    bool read_some() {
        char chunk[4096];
        const ssize_t got = read(from_program_, chunk, sizeof chunk);
        if (got > 0) {
            printed_.append(chunk, static_cast<size_t>(got));
        }
        return got > 0;
    }
};

// A script: the dialogue from a pipe that stays open with nothing more in it, so a wait that
// fell back to standard input would block. The run must end at once with status 0.
TEST_F(WholeRunOnPipes, EndsAtOnceWithoutAControllingTerminal) {
    start();
    write_answer("2\n1\n1 0 0 0\n0 0 1 0\n");

    // The output fits in the pipe, so the program never blocks on it before the end.
    const Exit end = finish(EXIT_TIMEOUT);
    printed_rest();
    expect_exit(end, 0);
    ASSERT_GE(printed_.size(), FINAL_PROMPT.size());
    EXPECT_EQ(printed_.substr(printed_.size() - FINAL_PROMPT.size()), FINAL_PROMPT);
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);
}

// A script that writes each answer only once its prompt has come, as one driving the program
// through pipes must: every prompt is out before the program waits (standard output is a pipe
// here, not line-buffered), and a read takes the line written and does not wait for more.
TEST_F(WholeRunOnPipes, AnswersEachPromptAsItComes) {
    start();
    for (const Exchange& step : IDENTITY_DIALOGUE) {
        ASSERT_TRUE(printed_next(step.prompt)) << printed_;
        write_answer(step.answer);
    }
    ASSERT_TRUE(printed_next(FINAL_PROMPT)) << printed_;
    expect_exit(finish(EXIT_TIMEOUT), 0);
    EXPECT_EQ(read_file(dir_ / "inv_data.out"), IDENTITY_FILE);
}

// A word that is not a number at the end of a typed line is quoted from that line alone: the
// run ends and says why while the pipe that brings the answers stays open with nothing more in
// it. Reading on for more of the word would wait for a line that may never come.
TEST_F(WholeRunOnPipes, QuotesAWordEndingATypedLineWithoutWaitingForTheNextLine) {
    start();
    write_answer("2 1\n1 x\n");
    const std::string ending =
        "\n Enter a[1][1].i \n\n Error:  no number given for a[1][1].i \n"
        "cmatinv: a[1][1].i: not a number: \"x\"\n";
    ASSERT_TRUE(printed_next(ending)) << printed_;
    const Exit end = finish(EXIT_TIMEOUT);
    ASSERT_TRUE(end.in_time) << "the program did not end in time";
    ASSERT_TRUE(WIFEXITED(end.status)) << "killed by signal " << WTERMSIG(end.status);
    EXPECT_EQ(WEXITSTATUS(end.status), 1);
    printed_rest();
    EXPECT_TRUE(printed_.ends_with(ending)) << printed_;
}

// Keyboard entry keeps each entry in "inv_data.in" as soon as both its parts are read: while
// the program waits for the next number, and after it is killed there, the record holds the
// first entry, although the pipe that brings the answers never ends.
TEST_F(WholeRunOnPipes, RecordHoldsEachEntryAsSoonAsBothPartsAreRead) {
    const std::string first_entry = "(1.00000e+000 , 2.00000e+000 )\t";
    start();
    write_answer("2 1\n1 2\n");
    ASSERT_TRUE(printed_next("Enter a[1][2].r \n")) << printed_;
    EXPECT_EQ(read_file(dir_ / "inv_data.in"), first_entry);

    kill(child_, SIGKILL);
    const Exit end = finish(EXIT_TIMEOUT);
    ASSERT_TRUE(end.in_time);
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(read_file(dir_ / "inv_data.in"), first_entry);
}

}  // namespace
