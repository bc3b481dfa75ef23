// Whole runs of the real binary, compared byte for byte with expected text kept next to
// this file. Each folder under cases/ is one run:
//   stdin            what is typed or piped (absent: standard input is /dev/null)
//   given/           files (and folders) laid into the fresh run directory
//   made             what is made in the run directory when the case runs, rather than
//                    kept in git, one thing a line (a line starting with # is a comment):
//                      link NAME -> TARGET   a symbolic link, such as one to /dev/full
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
// numbers, and otherwise the refusal that names how many it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_support.hpp"

namespace {

using namespace e2e;

const fs::path CASES_DIR = CMATINV_E2E_CASES;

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

// The words of `line`, split at blanks.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Makes in `run_dir` what the case folder's `made` lists; a line it cannot read fails the
// test.
void make_listed(const fs::path& case_dir, const fs::path& run_dir) {
    if (!fs::exists(case_dir / "made")) {
        return;
    }
    std::istringstream lines(read_file(case_dir / "made"));
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> words = words_of(line);
        if (words.empty() || words[0].starts_with("#")) {
            continue;
        }
        if (words.size() == 4 && words[0] == "link" && words[2] == "->") {
            fs::create_symlink(words[3], run_dir / words[1]);
        } else {
            ADD_FAILURE() << case_dir / "made"
                          << ": cannot read the line: " << line;
        }
    }
}

// A symbolic link kept in git is made by `made` instead: one to a device never ends for a
// reader of the tree (`cat`, an archiver), and a Windows checkout cannot hold it.
void lay_given(const fs::path& case_dir, const fs::path& run_dir) {
    if (fs::exists(case_dir / "given")) {
        for (const auto& entry : fs::recursive_directory_iterator(case_dir / "given")) {
            EXPECT_FALSE(entry.is_symlink()) << entry.path() << ": list the link in `made`";
        }
        fs::copy(case_dir / "given", run_dir,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    make_listed(case_dir, run_dir);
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

    const RunResult result = run_binary(run_dir, stdin_path, root_.capture());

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

std::vector<std::string> case_names_with_input_file() {
    std::vector<std::string> names;
    for (const std::string& name : case_names()) {
        FileAnswers answers;
        if (file_answers(CASES_DIR / name, answers)) {
            names.push_back(name);
        }
    }
    return names;
}

// How many numbers `text` holds, up to the first text that is not one: a scan of the
// number's grammar of its own. A byte order mark at the start is passed over.
int numbers_held(std::string text) {
    if (text.starts_with("\xef\xbb\xbf")) {
        text.erase(0, 3);
    }
    const std::regex number("^[ \t\n\v\f\r]*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?");
    int count = 0;
    std::smatch found;
    auto from = text.cbegin();
    while (std::regex_search(from, text.cend(), found, number)) {
        ++count;
        from = found[0].second;
    }
    return count;
}

class FileNamedOnTheCommandLine : public ::testing::TestWithParam<std::string> {
protected:
    TempRoot root_;
};

TEST_P(FileNamedOnTheCommandLine, RunsAsTheAnswersWouldOrRefusesTheCount) {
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
    } else if (const int held = numbers_held(read_file(file)); held != 2 * answers.n * answers.n) {
        expected = {snapshot(run_dir), 1, "",
                    "cmatinv: " + answers.name + " holds " + std::to_string(held) +
                        (held == 1 ? " number" : " numbers") +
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
