// Whole runs of the real binary, compared byte for byte with expected text kept next to
// this file. Each folder under cases/ is one run:
//   stdin            what is typed or piped (absent: standard input is /dev/null)
//   arguments        the command line after the program's name, one argument a line
//                    (absent: none)
//   given/           files (and links, and folders) laid into the fresh run directory
//   expect/status    the exit status
//   expect/stdout    everything printed on standard output
//   expect/stderr    everything printed on standard error (absent: must be empty)
//   expect/files/    files the run directory must hold afterwards, byte for byte
// Afterwards the run directory holds exactly the given files, unchanged unless
// expect/files names them, plus the files of expect/files: nothing else.
// The program runs in a new session without a controlling terminal, so the final key
// wait ends at once.
//
// Every folder whose answers choose an input file (n, 2 and the name) runs a second time as
// `cmatinv NAME`, with nothing on standard input: the same run when the file holds 2 x n x n
// numbers and nothing else; the refusal that quotes a text that is no number (or a broken
// entry in parentheses), wherever it stands; otherwise the refusal that names how many numbers
// it holds. A file that makes another matrix than the folder's run reads (one of another n,
// or in parentheses, which only the command line takes) has no second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.hpp"

namespace {

using namespace e2e;

const fs::path CASES_DIR = CMATINV_E2E_CASES;

// What separates the numbers of an input file.
const char* const WHITE_SPACE = " \t\n\v\f\r";

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(CASES_DIR)) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

class EndToEnd : public ::testing::TestWithParam<std::string> {
protected:
    TempRoot root_;
};

// What a case folder expects: its given files with those of expect/files laid over them,
// and the run's status, standard output and standard error.
struct Expected {
    Snapshot files;
    int status = 0;
    std::string out;
    std::string err;
};

Expected expected_of(const fs::path& case_dir, const fs::path& run_dir) {
    Expected expected;
    expected.files = snapshot(run_dir);
    for (const auto& [name, content] : snapshot(case_dir / "expect/files")) {
        expected.files[name] = content;
    }
    expected.status = std::stoi(read_file(case_dir / "expect/status"));
    expected.out = read_file(case_dir / "expect/stdout");
    expected.err =
        fs::exists(case_dir / "expect/stderr") ? read_file(case_dir / "expect/stderr") : "";
    return expected;
}

void lay_given(const fs::path& case_dir, const fs::path& run_dir) {
    if (fs::exists(case_dir / "given")) {
        fs::copy(case_dir / "given", run_dir,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}

void expect_run(const RunResult& result, const Expected& expected, const fs::path& run_dir) {
    ASSERT_FALSE(result.timed_out) << "the run did not end";
    EXPECT_EQ(result.status, expected.status);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
    expect_same_files(expected.files, snapshot(run_dir));
}

TEST_P(EndToEnd, MatchesExpectedOutputAndFiles) {
    const fs::path case_dir = CASES_DIR / GetParam();
    const fs::path run_dir = root_.run();
    lay_given(case_dir, run_dir);
    const Expected expected = expected_of(case_dir, run_dir);
    const fs::path stdin_path =
        fs::exists(case_dir / "stdin") ? case_dir / "stdin" : fs::path("/dev/null");
    std::vector<std::string> arguments;
    if (fs::exists(case_dir / "arguments")) {
        std::istringstream lines(read_file(case_dir / "arguments"));
        for (std::string line; std::getline(lines, line);) {
            arguments.push_back(line);
        }
    }

    const RunResult result =
        run_binary(run_dir, stdin_path, root_.capture(), StdoutTo::CAPTURE, arguments);

    expect_run(result, expected, run_dir);
}

// The answers n, 2 and a file name, as a case folder's stdin gives them (whatever follows is
// never read); none when it chooses no input file.
struct FileAnswers {
    int n = 0;
    std::string name;
};

bool file_answers(const fs::path& case_dir, FileAnswers& answers) {
    if (!fs::exists(case_dir / "stdin")) {
        return false;
    }
    std::istringstream words(read_file(case_dir / "stdin"));
    std::string n;
    std::string method;
    if (!(words >> n >> method >> answers.name) || method != "2" ||
        !std::regex_match(n, std::regex("[0-9]+"))) {
        return false;
    }
    answers.n = std::stoi(n);
    return answers.n >= 2 && answers.n <= 20;
}

// What `cmatinv NAME` makes of a file's text, by a scan of the number's grammar of its own:
// how many numbers it holds (counted up to one past 800), and the first text among them that
// is no number, with its place and its word as an error line quotes them.
struct Scanned {
    int numbers = 0;
    std::string refused;       // ":LINE:COLUMN: not a number: "WORD"", or empty
    bool parentheses = false;  // some entry is written "(re , im)"
};

// Line and column of byte `at`, both from 1, in bytes.
std::string place_of(const std::string& text, std::size_t at) {
    const std::size_t line_end = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    const std::size_t line_start = line_end == std::string::npos ? 0 : line_end + 1;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    return std::to_string(line) + ":" + std::to_string(at - line_start + 1);
}

// The word at byte `at` up to the next white space: 20 bytes of it at most and then "...",
// each byte outside printable ASCII, and '"' and '\\', written \xHH.
std::string word_at(const std::string& text, std::size_t at) {
    const std::size_t end = std::min(text.find_first_of(WHITE_SPACE, at), text.size());
    std::string shown;
    for (std::size_t k = at; k < end && k < at + 20; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x20 || byte > 0x7e || byte == '"' || byte == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return end - at > 20 ? shown + "..." : shown;
}

// An entry may also be written "(re , im)", with white space around each of the five parts,
// where an entry begins: after an even count.
Scanned scan(std::string text) {
    if (text.starts_with("\xef\xbb\xbf")) {
        text.erase(0, 3);  // columns count from the byte after it
    }
    const std::regex number("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    Scanned scanned;
    std::size_t at = 0;
    // Past white space; false at the end of the text.
    const auto more = [&] {
        at = std::min(text.find_first_not_of(WHITE_SPACE, at), text.size());
        return at < text.size();
    };
    const auto take_number = [&] {
        std::smatch found;
        if (!std::regex_search(text.cbegin() + static_cast<long>(at), text.cend(), found, number)) {
            return false;
        }
        at += static_cast<std::size_t>(found.length(0));
        ++scanned.numbers;
        return true;
    };
    const auto take = [&](char mark) {
        if (at == text.size() || text[at] != mark) {
            return false;
        }
        ++at;
        return true;
    };
    const auto refuse_here = [&] {
        scanned.refused =
            ":" + place_of(text, at) + ": not a number: \"" + word_at(text, at) + "\"";
    };
    while (scanned.numbers <= 800 && more()) {
        if (scanned.numbers % 2 == 0 && take('(')) {
            if (!(more() && take_number() && more() && take(',') && more() && take_number() &&
                  more() && take(')'))) {
                if (at == text.size()) {
                    scanned.refused = ": no \")\" before the end of the file";
                } else {
                    refuse_here();
                }
                break;
            }
            scanned.parentheses = true;
        } else if (!take_number()) {
            refuse_here();
            break;
        }
    }
    return scanned;
}

// False when `cmatinv NAME` inverts a matrix the folder's run does not: the file holds the
// numbers of a matrix of another n than its answers give, or entries written "(re , im)",
// which the dialogue refuses. Such files have folders of their own that run the command line.
bool twin_expectation_known(const fs::path& case_dir, const FileAnswers& answers) {
    const fs::path file = case_dir / "given" / answers.name;
    if (!fs::is_regular_file(file)) {
        return true;
    }
    const Scanned scanned = scan(read_file(file));
    for (int n = 2; n <= 20; ++n) {
        if (scanned.refused.empty() && scanned.numbers == 2 * n * n &&
            (n != answers.n || scanned.parentheses)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> case_names_with_input_file() {
    std::vector<std::string> names;
    for (const std::string& name : case_names()) {
        FileAnswers answers;
        if (file_answers(CASES_DIR / name, answers) &&
            twin_expectation_known(CASES_DIR / name, answers)) {
            names.push_back(name);
        }
    }
    return names;
}

class FileNamedOnTheCommandLine : public ::testing::TestWithParam<std::string> {
protected:
    TempRoot root_;
};

TEST_P(FileNamedOnTheCommandLine, RunsAsTheAnswersWouldOrRefusesTheFile) {
    const fs::path case_dir = CASES_DIR / GetParam();
    const fs::path run_dir = root_.run();
    lay_given(case_dir, run_dir);
    FileAnswers answers;
    ASSERT_TRUE(file_answers(case_dir, answers));
    Expected expected = expected_of(case_dir, run_dir);
    const fs::path file = run_dir / answers.name;
    if (!fs::exists(file) || fs::is_directory(file)) {
        // It cannot be opened: the same cause, and the dialogue is never begun.
        expected.out = "";
        expected.files = snapshot(run_dir);
    } else if (const Scanned scanned = scan(read_file(file)); !scanned.refused.empty()) {
        // Wherever it stands: what the file holds is not the matrix, whatever its count.
        expected = {snapshot(run_dir), 1, "", "cmatinv: " + answers.name + scanned.refused + "\n"};
    } else if (const int held = scanned.numbers; held != 2 * answers.n * answers.n) {
        const std::string holds = held > 800  ? "more than 800 numbers"
                                  : held == 1 ? "1 number"
                                              : std::to_string(held) + " numbers";
        expected = {snapshot(run_dir), 1, "",
                    "cmatinv: " + answers.name + " holds " + holds +
                        "; an n x n complex matrix needs 2 x n x n of them (8, 18, "
                        "32, ..., 800)\n"};
    }

    const RunResult result =
        run_binary(run_dir, "/dev/null", root_.capture(), StdoutTo::CAPTURE, {answers.name});

    expect_run(result, expected, run_dir);
}

// The Windows program's standard output is compared through this reading: every line end
// must have come as CR LF, and nothing else may change.
TEST(StdoutLineEnds, ReadsCrLfAsLfAndShowsALineFeedWithoutCr) {
    EXPECT_EQ(lf_from_crlf("\r\n Enter n \r\n"), "\n Enter n \n");
    EXPECT_EQ(lf_from_crlf("a\r\r\nb\rc"), "a\r\nb\rc");
    EXPECT_EQ(lf_from_crlf("a\nb\r\n"), "a" + BARE_LINE_FEED + "\nb\n");
    EXPECT_EQ(lf_from_crlf("\n"), BARE_LINE_FEED + "\n");
    EXPECT_EQ(lf_from_crlf(""), "");
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()), test_name);
INSTANTIATE_TEST_SUITE_P(Cases, FileNamedOnTheCommandLine,
                         ::testing::ValuesIn(case_names_with_input_file()), test_name);

}  // namespace
