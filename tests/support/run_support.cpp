#include "support/run_support.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Twice what the program maps (about 6 MiB), too little to hold a 10 MB input beside it.
// Sanitizer builds reserve terabytes of address space up front and run without the limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool LIMIT_ADDRESS_SPACE = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool LIMIT_ADDRESS_SPACE = false;
#else
constexpr bool LIMIT_ADDRESS_SPACE = true;
#endif
#else
constexpr bool LIMIT_ADDRESS_SPACE = true;
#endif
constexpr rlim_t ADDRESS_SPACE_LIMIT = 12 * 1024 * 1024;

std::vector<std::string> words(const char* text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        found.push_back(word);
    }
    return found;
}

Program from_environment() {
    Program program;
    const char* runner = std::getenv("CMATINV_TEST_RUNNER");
    program.command = words(runner != nullptr ? runner : "");
    program.has_runner = !program.command.empty();
    const char* binary = std::getenv("CMATINV_TEST_BINARY");
    // Absolute: the program starts in the run directory.
    program.command.push_back(
        fs::absolute(binary != nullptr && *binary != '\0' ? binary : CMATINV_BINARY).string());
    return program;
}

}  // namespace

const Program& program_under_test() {
    static const Program program = from_environment();
    return program;
}

bool program_is_for_windows() {
    return fs::path(program_under_test().command.back()).extension() == ".exe";
}

std::string lf_from_crlf(const std::string& text) {
    std::string read;
    read.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
            continue;
        }
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) {
            read += BARE_LINE_FEED;
        }
        read += text[k];
    }
    return read;
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

Snapshot snapshot(const fs::path& dir) {
    Snapshot files;
    if (!fs::exists(dir)) {
        return files;
    }
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        // Lexically: fs::relative would follow a link and name its target instead.
        const std::string name = it->path().lexically_relative(dir).string();
        if (it->is_symlink()) {
            files[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            files[name] = "<folder>";
        } else {
            files[name] = read_file(it->path());
        }
    }
    return files;
}

std::string shown(const std::string& text) {
    return text.size() <= 4000
               ? text
               : text.substr(0, 2000) + "\n[... " + std::to_string(text.size() - 4000) +
                     " bytes ...]\n" + text.substr(text.size() - 2000);
}

void expect_same_files(const Snapshot& expected, const Snapshot& actual) {
    for (const auto& [name, content] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing " << name;
        } else {
            EXPECT_TRUE(found->second == content) << "content of " << name << ":\n"
                                                  << shown(found->second) << "\nexpected:\n"
                                                  << shown(content);
        }
    }
    for (const auto& [name, content] : actual) {
        EXPECT_TRUE(expected.count(name) != 0) << "unexpected " << name;
    }
}

namespace {

// In the child, before the program starts: a pipe in place of `in_fd` as its standard input,
// filled from `in_fd` by a process of its own, which closes its end when the file is done.
// The descriptor of the reading end, or -1.
int pipe_from(int in_fd) {
    int ends[2];
    if (in_fd < 0 || pipe(ends) != 0) {
        return -1;
    }
    const pid_t feeder = fork();
    if (feeder == 0) {
        close(ends[0]);
        char block[4096];
        for (ssize_t got = read(in_fd, block, sizeof block); got > 0;
             got = read(in_fd, block, sizeof block)) {
            if (write(ends[1], block, static_cast<std::size_t>(got)) != got) {
                break;
            }
        }
        _exit(0);
    }
    close(ends[1]);
    close(in_fd);
    return feeder < 0 ? -1 : ends[0];
}

}  // namespace

RunResult run_binary(const fs::path& work_dir, const fs::path& stdin_path,
                     const fs::path& capture_dir, StdoutTo stdout_to,
                     const std::vector<std::string>& arguments, StdinThrough stdin_through) {
    const fs::path out_path = capture_dir / "stdout";
    const fs::path err_path = capture_dir / "stderr";
    // Made before the fork: the child only calls what is safe there.
    const Program& program = program_under_test();
    std::vector<char*> argv;
    for (const std::string& word : program.command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    for (const std::string& word : arguments) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    const bool limit_address_space = LIMIT_ADDRESS_SPACE && !program.has_runner;
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // no controlling terminal
        int in_fd = stdin_path.empty() ? -1 : open(stdin_path.c_str(), O_RDONLY);
        if (stdin_through == StdinThrough::PIPE) {
            in_fd = pipe_from(in_fd);
        }
        int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (stdout_to == StdoutTo::FULL_DEVICE) {
            close(out_fd);
            out_fd = open("/dev/full", O_WRONLY);
        } else if (stdout_to == StdoutTo::BROKEN_PIPE) {
            int ends[2];
            if (pipe(ends) != 0) {
                _exit(126);
            }
            close(ends[0]);
            close(out_fd);
            out_fd = ends[1];
            // As in a shell's pipeline: whatever the test process does with the signal.
            signal(SIGPIPE, SIG_DFL);
        }
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out_fd < 0 || err_fd < 0 || chdir(work_dir.c_str()) != 0) {
            _exit(126);
        }
        if (stdin_path.empty()) {
            close(0);
        } else if (in_fd < 0 || dup2(in_fd, 0) < 0) {
            _exit(126);
        }
        if (stdout_to == StdoutTo::CLOSED) {
            close(1);
        } else {
            dup2(out_fd, 1);
        }
        dup2(stdout_to == StdoutTo::CAPTURE_WITH_STDERR ? out_fd : err_fd, 2);
        // Nothing else stays open: a closed standard input must stay closed.
        for (const int fd : {in_fd, out_fd, err_fd}) {
            if (fd > 2) {
                close(fd);
            }
        }
        if (limit_address_space) {
            const rlimit limit{ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT};
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                _exit(126);
            }
        }
        if (program.has_runner) {
            execvp(argv[0], argv.data());  // the runner may be a name on the PATH
        } else {
            execv(argv[0], argv.data());
        }
        _exit(127);
    }
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    // A Windows program writes standard output in text mode; the expectations hold LF.
    result.out = program_is_for_windows() ? lf_from_crlf(read_file(out_path)) : read_file(out_path);
    result.err = read_file(err_path);
    return result;
}

TempRoot::TempRoot() {
    char pattern[] = "/tmp/cmatinv-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    root_ = pattern;
    fs::create_directory(run());
    fs::create_directory(capture());
}

TempRoot::~TempRoot() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

}  // namespace e2e
