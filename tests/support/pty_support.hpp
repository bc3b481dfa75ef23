// What the pseudo-terminal tests share: the terminal-mode helpers, and a program run on a
// pseudo-terminal with the test as its user (PtyProgram), for the whole runs on Linux and
// under Wine.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace pty_support {

// Compares two terminal modes field by field, so a failure names the field.
inline void expect_same_mode(const termios& expected, const termios& actual) {
    EXPECT_EQ(expected.c_iflag, actual.c_iflag) << "c_iflag";
    EXPECT_EQ(expected.c_oflag, actual.c_oflag) << "c_oflag";
    EXPECT_EQ(expected.c_cflag, actual.c_cflag) << "c_cflag";
    EXPECT_EQ(expected.c_lflag, actual.c_lflag) << "c_lflag";
    EXPECT_EQ(expected.c_line, actual.c_line) << "c_line";
    for (unsigned k = 0; k < NCCS; ++k) {
        EXPECT_EQ(expected.c_cc[k], actual.c_cc[k]) << "c_cc[" << k << "]";
    }
    EXPECT_EQ(cfgetispeed(&expected), cfgetispeed(&actual)) << "input speed";
    EXPECT_EQ(cfgetospeed(&expected), cfgetospeed(&actual)) << "output speed";
}

// The terminal's mode now; a failed read is a test failure.
inline termios mode_of(int fd) {
    termios now{};
    EXPECT_EQ(tcgetattr(fd, &now), 0);
    return now;
}

// Puts the terminal at `fd` in a canonical, echoing mode unlike the line discipline's
// defaults, so that a wait which puts back "sane" settings instead of the saved ones shows.
// Returns false when the mode could not be set.
inline bool set_unusual_mode(int fd) {
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) {
        return false;
    }
    mode.c_iflag |= IXANY;
    mode.c_iflag &= ~IMAXBEL;
    mode.c_lflag &= ~ECHOE;
    mode.c_cc[VERASE] = 0x08;
    mode.c_cc[VKILL] = 0x0b;
    mode.c_cc[VMIN] = 4;  // unused while canonical; a raw mode left behind would keep 1
    mode.c_cc[VTIME] = 7;
    cfsetispeed(&mode, B9600);
    cfsetospeed(&mode, B9600);
    return tcsetattr(fd, TCSANOW, &mode) == 0;
}

// The status of a child whose start failed before it ran the program.
constexpr int EXEC_FAILED = 127;

// How a child the test started ended.
struct Exit {
    bool in_time = false;  // false: killed after the timeout
    int status = 0;        // as waitpid gives it
};

// Kills and reaps `child` if it is still there to reap (a test that failed may leave it
// running); `child` becomes -1.
inline void kill_child(pid_t& child) {
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    child = -1;
}

// Waits up to `timeout` for `child` to end, calling `meanwhile()` between looks, and kills it
// when the time is up. The child is reaped either way, and `child` becomes -1.
inline Exit finish(pid_t& child, std::chrono::milliseconds timeout,
                   const std::function<void()>& meanwhile) {
    Exit end;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (waitpid(child, &end.status, WNOHANG) == child) {
            end.in_time = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &end.status, 0);
            break;
        }
        meanwhile();
    }
    child = -1;
    return end;
}

// A program on a pseudo-terminal that is its controlling terminal and its standard input,
// output and error. The test plays the user at the master side: it types, and reads the screen
// into shown(). It keeps the slave side open too, to read the terminal's mode at any time.
// A program still running at the end is killed and reaped before the terminal closes.
class PtyProgram {
public:
    PtyProgram() = default;
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;
    ~PtyProgram() {
        kill_child(child_);  // first: the program must not outlive its terminal
        for (const int fd : {master_, slave_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    // Opens the terminal in set_unusual_mode's mode, the one the program must leave behind.
    // Called from SetUp, where a failure ends the test.
    void open() {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0) << strerror(errno);
        slave_name_ = ptsname(master_);
        ASSERT_TRUE(set_unusual_mode(slave_));
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        ASSERT_TRUE(before_.c_lflag & ICANON);
    }

    // Forks the child: a session of its own with the terminal as controlling terminal and as
    // standard input, output and error, the signals at their default action whatever the test
    // runner set, then `exec()`: whatever else the run needs (its directory, a file for
    // standard output), then the program in place of the child. Should it return, the child
    // ends with EXEC_FAILED.
    void start(const std::function<void()>& exec) {
        child_ = fork();
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            close(master_);
            if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) {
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
            exec();
            _exit(EXEC_FAILED);
        }
    }

    void type(const std::string& bytes) const {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads what the terminal shows into shown() until `done()` holds (true) or `timeout` has
    // passed (false); reading also keeps the program from blocking on a full terminal.
    bool show_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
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

    // Keeps the screen read for `time`, as a user's terminal would.
    void keep_showing(std::chrono::milliseconds time) {
        show_until([] { return false; }, time);
    }

    // Once the terminal has been read to its end and its mode checked: what the terminal
    // still holds as input for a reader, up to a line end the test types itself ("\n" alone
    // when the program took every key typed). Echo is turned off first, so that the line end
    // is not shown on the screen. The read returns as soon as the line is complete; `guard`
    // only keeps a broken terminal from hanging the test.
    std::string left_in_input(std::chrono::milliseconds guard) {
        termios quiet = mode_of(slave_);
        quiet.c_lflag &= ~(ECHO | ECHONL);
        quiet.c_lflag |= ICANON;
        if (tcsetattr(slave_, TCSANOW, &quiet) != 0) {
            return "<mode not set>";
        }
        type("\n");
        pollfd ready{slave_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(guard.count())) <= 0) {
            return "<no line within the guard>";
        }
        char line[256];
        const ssize_t got = read(slave_, line, sizeof line);
        return got < 0 ? "<read failed>" : std::string(line, static_cast<size_t>(got));
    }

    // Once the program has ended: reads the screen to its end, which the terminal reports once
    // nothing holds its other side open any more (the program, and whatever it started that
    // kept the terminal, such as Wine's console) and everything sent has been read. So
    // whatever was written last is in shown(), however late it comes through, and the
    // terminal's mode is the one they left. The test's own hold on that side is let go for
    // this and taken again afterwards, by name; the mode and the input stay with the terminal.
    // False when the end has not come within `guard`, a bound against a hang only.
    bool show_to_the_end(std::chrono::milliseconds guard) {
        using namespace std::chrono_literals;
        close(slave_);
        const auto deadline = std::chrono::steady_clock::now() + guard;
        bool ended = false;
        while (!ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms) {
                break;
            }
            pollfd ready{master_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t got = read(master_, chunk, sizeof chunk);
            if (got > 0) {
                shown_.append(chunk, static_cast<size_t>(got));
            } else {
                ended = got == 0 || errno != EINTR;  // EIO: nothing holds the other side
            }
        }
        slave_ = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY);
        return ended && slave_ >= 0;
    }

    // Whether the program has not ended yet; an ended one is left for finish() to reap.
    bool still_running() const {
        siginfo_t info{};
        return waitid(P_PID, child_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Waits for the end as pty_support::finish does, the screen read meanwhile.
    Exit finish(std::chrono::milliseconds timeout) {
        return pty_support::finish(child_, timeout,
                                   [this] { keep_showing(std::chrono::milliseconds(10)); });
    }

    // Whether the program sleeps in read(), as the kernel shows it in /proc/<pid>/syscall: the
    // number of the call a sleeping process is in, "running" while it runs. On a raw terminal
    // that is the key wait's read of the key: whatever was typed before has been thrown away,
    // or the read would have returned it, so the key typed next is the one it gets.
    bool sleeps_in_read() const {
        std::ifstream call("/proc/" + std::to_string(child_) + "/syscall");
        long number = -1;
        return static_cast<bool>(call >> number) && number == SYS_read;
    }

    // Whether the terminal has left canonical mode, as a wait for one key does (and Wine's
    // console, once it reads the terminal). A mode that cannot be read counts as canonical.
    bool raw() const {
        termios now{};
        return tcgetattr(slave_, &now) == 0 && (now.c_lflag & ICANON) == 0;
    }

    // The terminal's mode must be the one open() set.
    void expect_mode_as_before() const { expect_same_mode(before_, mode_of(slave_)); }

    // Every byte the terminal has shown, as the program and the line discipline sent it.
    const std::string& shown() const { return shown_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_name_;
    termios before_{};
    pid_t child_ = -1;
    std::string shown_;
};

}  // namespace pty_support
