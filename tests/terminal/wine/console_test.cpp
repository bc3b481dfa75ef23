// The Windows program's final key wait in a real console: cmatinv.exe under Wine on a
// pseudo-terminal, where Wine gives the program a console and draws it on the terminal with
// escape sequences. The test plays the user at the master side: it answers the dialogue,
// sees the results and "Press any key to exit.", sees the program still running two seconds
// later, presses one key, and expects status 0, nothing more on the screen, the key taken and
// the terminal's mode as it found it. The screen is compared as text once the escape
// sequences are taken out.
// The console itself dies with the program, except under a command interpreter: run twice
// by one, the second run shows whether the first left the console's mode as it found it.
//
// Runs only on the Windows program, named by CMATINV_TEST_BINARY (a .exe) and run by
// CMATINV_TEST_RUNNER (Wine), as .ci/windows does; otherwise every test is skipped. Every
// wait is for something shown, the terminal's mode or the program's end; each is bounded by a
// guard against a hang only, after which the program is killed and the test fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/pty_support.hpp"
#include "support/run_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pty_support::Exit;

// Guards against a hang, not measures of how fast. Wine starts the program in a few seconds
// and draws the console one character at a time (some 3 s for a 2 x 2 run), so they are
// generous; a waiting loop ends as soon as its event has happened.
constexpr auto STEP_TIMEOUT = 90s;  // for one prompt, or for the results and the key wait
constexpr auto EXIT_TIMEOUT = 60s;  // from the key to the exit, and to the terminal let go

// Wine shows nothing on the terminal when the program's key wait begins: the console's mode
// is its own. So there is no event to wait for, and two times stand in for one, neither of
// which a slow machine can make a working program fail:
// - STILL_WAITING: the program must not end by itself this long after the final prompt (a
//   wait that took a key typed ahead would). A slow machine only makes that look less keen.
// - PRESS_AGAIN: a key that reaches the console before the wait has begun is thrown away with
//   whatever was typed ahead, and the program goes on waiting; so the key is pressed again
//   each time the program has gone on this long after the last press. A press more that
//   comes after the key was taken stays in the console's input, which goes with the program.
constexpr auto STILL_WAITING = 2s;
constexpr auto PRESS_AGAIN = 5s;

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

class WineConsole : public ::testing::Test {
protected:
    void SetUp() override {
        const e2e::Program& program = e2e::program_under_test();
        if (!program.has_runner || !e2e::program_is_for_windows()) {
            GTEST_SKIP() << "needs the Windows program under Wine: CMATINV_TEST_BINARY=.../"
                            "cmatinv.exe CMATINV_TEST_RUNNER=wine (as .ci/windows sets them)";
        }
        fs::copy_file(CASE_DIR / "given" / "m.txt", root_.run() / "m.txt");
        term_.open();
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
        term_.start([&] {
            std::vector<char*> argv;
            argv.reserve(command.size() + 1);
            for (const std::string& word : command) {
                argv.push_back(const_cast<char*>(word.c_str()));
            }
            argv.push_back(nullptr);
            if (chdir(root_.run().c_str()) == 0) {
                execvp(argv[0], argv.data());
            }
        });
    }

    // Reads the screen until `done()` holds, for one step at the most.
    bool show_until(const std::function<bool()>& done) {
        return term_.show_until(done, STEP_TIMEOUT);
    }

    std::string screen() const { return screen_text(term_.shown()); }

    // Wine's console reads the terminal in raw mode once the program reads its input; a key
    // typed before that would go through the line discipline's translations first.
    bool console_reads() const { return term_.raw(); }

    // Types `answer` once the screen shows `prompt` beyond what it showed when the last
    // answer was typed and Wine's console reads the terminal.
    void answer(const std::string& prompt, const std::string& answer) {
        const size_t from = answered_at_;
        ASSERT_TRUE(show_until([&] {
            return screen().find(prompt, from) != std::string::npos && console_reads();
        })) << "no prompt "
            << prompt << "; the screen shows:\n"
            << screen();
        type_answer(answer);
    }

    // Types an answer, noting how much the screen showed before it: the next prompt comes
    // after that, although the screen may have been read beyond it since.
    void type_answer(const std::string& answer) {
        answered_at_ = screen().size();
        term_.type(answer);
    }

    void wait_for_final_prompt() {
        ASSERT_TRUE(show_until([&] {
            return normalized(screen()).find(normalized(expected_results())) != std::string::npos;
        })) << "no results and final prompt; the screen shows:\n"
            << screen();
    }

    // Presses `key` until `done()` holds, again after each PRESS_AGAIN (see there); false when
    // it has not come about within STEP_TIMEOUT.
    bool press_until(const std::string& key, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + STEP_TIMEOUT;
        while (std::chrono::steady_clock::now() < deadline) {
            term_.type(key);
            if (term_.show_until(done, PRESS_AGAIN)) {
                return true;
            }
        }
        return false;
    }

    // One key ends the wait: status 0, the key taken, not echoed and nothing else shown after
    // the final prompt, and the terminal in the mode it had before the run, once Wine's
    // console has let it go.
    void press_key_and_expect_clean_end(const std::string& key) {
        term_.keep_showing(STILL_WAITING);
        ASSERT_TRUE(term_.still_running()) << "the program ended without a key";
        const std::string before_key = normalized(screen());
        ASSERT_TRUE(press_until(key, [&] { return !term_.still_running(); }))
            << "the program did not end after the key";
        const Exit end = term_.finish(EXIT_TIMEOUT);
        ASSERT_TRUE(end.in_time) << "the program did not end in time after the key";
        ASSERT_TRUE(WIFEXITED(end.status)) << "killed by signal " << WTERMSIG(end.status);
        EXPECT_EQ(WEXITSTATUS(end.status), 0);
        ASSERT_TRUE(term_.show_to_the_end(EXIT_TIMEOUT)) << "the terminal was not let go";
        EXPECT_EQ(normalized(screen()), before_key) << "something was shown after the key";
        term_.expect_mode_as_before();
        EXPECT_EQ(term_.left_in_input(EXIT_TIMEOUT), "\n") << "the key was not taken";
    }

    size_t answered_at_ = 0;
    e2e::TempRoot root_;
    pty_support::PtyProgram term_;  // after root_: the program ends before its directory goes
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
// are typed, and its dialogue carried through to its own key wait. The first run's key is
// Enter, so that a press more (see PRESS_AGAIN) that reaches the second run is an empty line,
// which its reading of n passes over.
TEST_F(WineConsole, LeavesTheConsoleInTheModeItFound) {
    start_twice_in_one_console();
    answer("Enter n", "2 2 m.txt\r");
    wait_for_final_prompt();
    const size_t second_run = screen().size();
    ASSERT_TRUE(press_until("\r",
                            [&] {
                                return screen().find("Enter n", second_run) != std::string::npos &&
                                       console_reads();
                            }))
        << "the second run did not ask for n; the screen shows:\n"
        << screen().substr(second_run);
    type_answer("2\r");
    // The answer echoed on the line after the prompt, after the empty lines of any press more.
    const std::regex echoed("Enter n\n\n*2\n");
    ASSERT_TRUE(show_until([&] {
        return std::regex_search(normalized(screen().substr(second_run)), echoed);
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
