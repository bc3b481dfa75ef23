// The Windows program's final key wait in a real console: cmatinv.exe under Wine on a
// pseudo-terminal, where Wine gives the program a console and draws it on the terminal with
// escape sequences. The test plays the user at the master side: it answers the dialogue,
// sees the results and "Press any key to exit.", sees the program still running two seconds
// later, presses one key, and expects status 0, nothing more on the screen and the terminal's
// mode as it found it. The screen is compared as text once the escape sequences are taken out.
// The console itself dies with the program, except under a command interpreter: run twice
// by one, the second run shows whether the first left the console's mode as it found it.
//
// Runs only on the Windows program, named by CMATINV_TEST_BINARY (a .exe) and run by
// CMATINV_TEST_RUNNER (Wine), as .ci/windows does; otherwise every test is skipped. Every
// wait is bounded: a program that does not end in time is killed and the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/run_support.hpp"
#include "../pty/pty_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Deadlines for what must happen, not measures of how fast. Wine starts the program in a
// few seconds and draws the console one character at a time (some 3 s for a 2 x 2 run), so
// they are generous; a waiting loop ends as soon as its condition holds.
constexpr auto STEP_TIMEOUT = 90s;  // for one prompt, or for the results and the key wait
constexpr auto EXIT_TIMEOUT = 30s;  // from the key to the exit
constexpr auto STILL_WAITING = 2s;  // how long the program must keep waiting for the key
constexpr auto AFTER_EXIT = 500ms;  // for whatever is still on its way to the screen
constexpr int EXEC_FAILED = 127;

// The case whose matrix the dialogue names and whose results the screen must show.
const fs::path CASE_DIR = fs::path(CMATINV_E2E_CASES) / "file_lf_2x2";

// The text on the screen: what Wine writes with its escape sequences taken out. A cursor
// move forward (CSI n C) is how it draws n blanks, and stands for them; every other
// sequence (cursor shown or hidden, erase to the end of the line) has no text. Carriage
// returns go; line feeds stay.
std::string screen_text(const std::string& bytes) {
    std::string text;
    for (size_t k = 0; k < bytes.size(); ++k) {
        const char c = bytes[k];
        if (c == '\x1b' && k + 1 < bytes.size() && bytes[k + 1] == '[') {
            size_t end = k + 2;
            while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) {
                ++end;
            }
            if (end == bytes.size()) {
                break;  // the rest of the sequence is still on its way
            }
            if (bytes[end] == 'C') {
                const std::string count = bytes.substr(k + 2, end - k - 2);
                text.append(count.empty() ? 1 : std::stoul(count), ' ');
            }
            k = end;
        } else if (c == '\x1b') {
            ++k;  // a two-character sequence
        } else if (c != '\r') {
            text += c;
        }
    }
    return text;
}

// Lines with every run of blanks and tabs made one blank and none at the end, without the
// blank lines at the end: a tab is drawn as blanks up to the next tab stop, and blanks at a
// line's end are not drawn at all.
std::string normalized(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && c != '\n') {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

// Everything the program prints once it has read the file name: the case's expected
// standard output from the echo of the matrix read to the final prompt.
std::string expected_results() {
    const std::string out = e2e::read_file(CASE_DIR / "expect" / "stdout");
    const size_t from = out.find("  Input Matrix");
    return from == std::string::npos ? out : out.substr(from);
}

struct Exit {
    bool in_time = false;  // false: killed after the timeout
    int status = 0;
};

class WineConsole : public ::testing::Test {
protected:
    void SetUp() override {
        const e2e::Program& program = e2e::program_under_test();
        if (!program.has_runner || !e2e::program_is_for_windows()) {
            GTEST_SKIP() << "needs the Windows program under Wine: CMATINV_TEST_BINARY=.../"
                            "cmatinv.exe CMATINV_TEST_RUNNER=wine (as .ci/windows sets them)";
        }
        fs::copy_file(CASE_DIR / "given" / "m.txt", root_.run() / "m.txt");
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0) << strerror(errno);
        // A mode unlike the line discipline's defaults, so that one put back as "sane"
        // settings instead of the saved ones shows.
        ASSERT_TRUE(pty_support::set_unusual_mode(slave_));
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        ASSERT_TRUE(before_.c_lflag & ICANON);
    }

    void TearDown() override {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        for (const int fd : {master_, slave_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // Wine and the program in the run directory, with the pseudo-terminal as controlling
    // terminal and as standard input, output and error.
    void start() { start(e2e::program_under_test().command); }

    // Wine's command interpreter running the program twice, one run after the other, in the
    // one console it keeps; its status is the second run's.
    void start_twice_in_one_console() {
        std::vector<std::string> command = e2e::program_under_test().command;
        std::string program = "Z:" + command.back();  // Wine's drive Z: is the root
        std::replace(program.begin(), program.end(), '/', '\\');
        command.back() = "cmd";
        command.insert(command.end(), {"/c", program + " & " + program});
        start(command);
    }

    void start(const std::vector<std::string>& command) {
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            close(master_);
            if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0 ||
                chdir(root_.run().c_str()) != 0) {
                _exit(EXEC_FAILED);
            }
            for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
                if (dup2(slave_, fd) < 0) {
                    _exit(EXEC_FAILED);
                }
            }
            close(slave_);
            for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
                signal(sig, SIG_DFL);
            }
            std::vector<char*> argv;
            for (const std::string& word : command) {
                argv.push_back(const_cast<char*>(word.c_str()));
            }
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(EXEC_FAILED);
        }
    }

    void type(const std::string& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads what the terminal shows into `shown_` until `done()` holds or `timeout` has
    // passed; reading also keeps Wine from blocking on a full terminal.
    bool show_until(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = STEP_TIMEOUT) {
        const auto deadline = Clock::now() + timeout;
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left <= 0ms) {
                return false;
            }
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(std::min(left, 10ms).count())) > 0 &&
                (ready.revents & POLLIN) != 0) {
                char chunk[4096];
                const ssize_t got = read(master_, chunk, sizeof chunk);
                if (got > 0) {
                    shown_.append(chunk, static_cast<size_t>(got));
                }
            }
        }
        return true;
    }

    std::string screen() const { return screen_text(shown_); }

    // Wine's console reads the terminal in raw mode once the program reads its input; a key
    // typed before that would go through the line discipline's translations first.
    bool console_reads() const { return (pty_support::mode_of(slave_).c_lflag & ICANON) == 0; }

    // Types `answer` once the screen shows `prompt` beyond what it showed before and Wine's
    // console reads the terminal.
    void answer(const std::string& prompt, const std::string& answer) {
        const size_t from = screen().size();
        ASSERT_TRUE(show_until([&] {
            return screen().find(prompt, from) != std::string::npos && console_reads();
        })) << "no prompt "
            << prompt << "; the screen shows:\n"
            << screen();
        type(answer);
    }

    void wait_for_final_prompt() {
        ASSERT_TRUE(show_until([&] {
            return normalized(screen()).find(normalized(expected_results())) != std::string::npos;
        })) << "no results and final prompt; the screen shows:\n"
            << screen();
    }

    bool still_running() const {
        siginfo_t info{};
        return waitid(P_PID, child_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Keeps the screen read while waiting, as a user's terminal would.
    void keep_waiting(std::chrono::milliseconds time) {
        show_until([] { return false; }, time);
    }

    Exit finish() {
        Exit end;
        const auto deadline = Clock::now() + EXIT_TIMEOUT;
        for (;;) {
            if (waitpid(child_, &end.status, WNOHANG) == child_) {
                end.in_time = true;
                break;
            }
            if (Clock::now() >= deadline) {
                kill(child_, SIGKILL);
                waitpid(child_, &end.status, 0);
                break;
            }
            keep_waiting(10ms);
        }
        child_ = -1;
        return end;
    }

    // One key ends the wait: status 0, the key not echoed and nothing else shown after the
    // final prompt, and the terminal in the mode it had before the run.
    void press_key_and_expect_clean_end(const std::string& key) {
        keep_waiting(STILL_WAITING);
        ASSERT_TRUE(still_running()) << "the program ended without a key";
        const std::string before_key = normalized(screen());
        type(key);
        const Exit end = finish();
        ASSERT_TRUE(end.in_time) << "the program did not end in time after the key";
        ASSERT_TRUE(WIFEXITED(end.status)) << "killed by signal " << WTERMSIG(end.status);
        EXPECT_EQ(WEXITSTATUS(end.status), 0);
        keep_waiting(AFTER_EXIT);
        EXPECT_EQ(normalized(screen()), before_key) << "something was shown after the key";
        pty_support::expect_same_mode(before_, pty_support::mode_of(slave_));
    }

    e2e::TempRoot root_;
    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    pid_t child_ = -1;
    std::string shown_;  // every byte the terminal has shown, escape sequences included
};

// A key as the terminal sends it: a letter, or a cursor key's escape sequence, which Wine's
// console reads as one key without a character.
struct Key {
    const char* name;
    const char* bytes;
};

// Named in the test's name and messages; its bytes would not print.
void PrintTo(const Key& key, std::ostream* out) {
    *out << key.name;
}

class WineConsoleKey : public WineConsole, public ::testing::WithParamInterface<Key> {};

TEST_P(WineConsoleKey, WaitsForOneKeyThenLeavesTheTerminalAsItWas) {
    start();
    answer("Enter n", "2\r");
    answer("2=input file", "2\r");
    answer("Input filename.", "m.txt\r");
    wait_for_final_prompt();
    EXPECT_EQ(e2e::read_file(root_.run() / "inv_data.out"),
              e2e::read_file(CASE_DIR / "expect" / "files" / "inv_data.out"));
    press_key_and_expect_clean_end(GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Keys, WineConsoleKey,
                         ::testing::Values(Key{"Letter", "x"}, Key{"CursorUp", "\x1b[A"}),
                         [](const ::testing::TestParamInfo<Key>& key) { return key.param.name; });

// The answers and two more lines typed at once, before the program has read any: the first
// line serves all three prompts, and the lines still queued when the wait begins are
// discarded, not taken for the key.
TEST_F(WineConsole, LinesTypedAheadDoNotEndTheWait) {
    start();
    answer("Enter n", "2 2 m.txt\rx\r\r");
    wait_for_final_prompt();
    press_key_and_expect_clean_end("q");
}

// The first run's key wait puts the console into a mode without line input and echo; the
// second run in the same console must find it as the first did: its answers echoed as they
// are typed, and its dialogue carried through to its own key wait.
TEST_F(WineConsole, LeavesTheConsoleInTheModeItFound) {
    start_twice_in_one_console();
    answer("Enter n", "2 2 m.txt\r");
    wait_for_final_prompt();
    keep_waiting(STILL_WAITING);
    type("k");
    const size_t second_run = screen().size();
    answer("Enter n", "2\r");
    ASSERT_TRUE(show_until([&] {
        return normalized(screen().substr(second_run)).find("Enter n\n2\n") != std::string::npos;
    })) << "the answer to the second run was not echoed; the screen shows:\n"
        << screen().substr(second_run);
    answer("2=input file", "2\r");
    answer("Input filename.", "m.txt\r");
    ASSERT_TRUE(show_until([&] {
        return normalized(screen().substr(second_run)).find(normalized(expected_results())) !=
               std::string::npos;
    })) << "the second run did not end at its final prompt; the screen shows:\n"
        << screen().substr(second_run);
    press_key_and_expect_clean_end("x");
}

}  // namespace
