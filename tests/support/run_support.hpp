// Running the real binary for the end-to-end tests: a fresh directory, a new session
// without a controlling terminal (so the final key wait ends at once), captured output and
// a snapshot of every file left behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/read_file.hpp"

namespace e2e {

namespace fs = std::filesystem;

using test_support::read_file;
void write_file(const fs::path& path, const std::string& content);

// What a directory holds: relative name -> content ("<folder>" for a folder, "-> target"
// for a symbolic link, which is never followed).
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& dir);

// A short view of a long text for failure messages.
std::string shown(const std::string& text);

// Adds a test failure for every file missing from `actual`, differing from `expected`,
// or not expected at all.
void expect_same_files(const Snapshot& expected, const Snapshot& actual);

// Whether the program under test is a Windows program (CMATINV_TEST_BINARY names a .exe,
// run under Wine): its standard output has CR LF line ends, and Windows refuses some names.
bool program_is_for_windows();

// Standard output as the expectations hold it, from a program that writes every line end as
// CR LF: each CR LF becomes LF. A line feed without its carriage return is marked with
// BARE_LINE_FEED, so that it shows as a difference where it stands.
inline const std::string BARE_LINE_FEED = "<LF without CR>";
std::string lf_from_crlf(const std::string& text);

struct RunResult {
    int status = -1;
    bool timed_out = false;
    std::string out;
    std::string err;
};

// The program the tests run, and how: two environment variables let the same expectations
// hold another build of it, for instance one for another processor under an emulator.
//   CMATINV_TEST_BINARY  the path of the program to run instead of the one built with the
//                        tests (a relative path counts from where the tests start)
//   CMATINV_TEST_RUNNER  a command put before the program, split on blanks
//                        (e.g. "qemu-aarch64-static"), looked up on the PATH; empty or
//                        unset: none
struct Program {
    std::vector<std::string> command;  // the runner's words, then the program
    bool has_runner = false;
};
const Program& program_under_test();

// Where a run's standard output goes: a file in the capture folder (read back as the run's
// output), the full device /dev/full, nowhere (the descriptor closed), a pipe whose reading
// end is closed, or the capture file shared with standard error (`2>&1`: both streams
// write at one file offset, so the file holds their bytes in the order they were written,
// and the run's `err` stays empty).
enum class StdoutTo { CAPTURE, FULL_DEVICE, CLOSED, BROKEN_PIPE, CAPTURE_WITH_STDERR };

// How standard input reaches the run: the file itself (`cmatinv < file`), or a pipe that a
// process of its own fills from the file and then closes (`cat file | cmatinv`).
enum class StdinThrough { FILE, PIPE };

// Runs the program in `work_dir` with standard input read from `stdin_path`, or closed
// when `stdin_path` is empty; standard output (unless `stdout_to` sends it elsewhere) and
// error are kept in `capture_dir` (standard output read through lf_from_crlf when the
// program is a Windows program). The address
// space is limited to 12 MiB, so huge inputs must be read in bounded memory; not in sanitizer
// builds, which reserve terabytes up front, and not under a runner, since an emulator maps
// far more than the program itself. A run still going after 60 s is killed and reported as
// timed out.
// `arguments` follow the program's name on its command line.
RunResult run_binary(const fs::path& work_dir, const fs::path& stdin_path,
                     const fs::path& capture_dir, StdoutTo stdout_to = StdoutTo::CAPTURE,
                     const std::vector<std::string>& arguments = {},
                     StdinThrough stdin_through = StdinThrough::FILE);

// A fresh directory under /tmp with the folders "run" and "capture", removed at the end.
class TempRoot {
public:
    TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    ~TempRoot();

    fs::path run() const { return root_ / "run"; }
    fs::path capture() const { return root_ / "capture"; }

private:
    fs::path root_;
};

}  // namespace e2e
