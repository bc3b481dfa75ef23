// Whole runs of the real binary, compared byte for byte with expected text kept next to
// this file. Each folder under cases/ is one run; adding a folder adds a test:
//   stdin            what is typed or piped (absent: standard input is /dev/null)
//   given/           files (and folders) laid into the fresh run directory
//   setup            what the run is given beyond those files, one thing a line (see below)
//   args             the command-line arguments, one a line (absent: none)
//   expect/status    the exit status
//   expect/stdout    everything printed on standard output
//   expect/stderr    everything printed on standard error (absent: must be empty)
//   expect/files/    files the run directory must hold afterwards, byte for byte
//   about            what the case shows and how its expected numbers were worked out; for
//                    the reader, the runner never looks at it
//   no_command_line_run
//                    why the case does not run once more as `cmatinv NAME` (see below)
// Afterwards the run directory holds exactly what was laid and made there, unchanged unless
// expect/files names it, plus the files of expect/files: nothing else.
// The program runs in a new session without a controlling terminal, so the final key
// wait ends at once, and with its address space limited to 12 MiB (see run_binary).
//
// `setup` holds what is made when the case runs rather than kept in git: links (one to a
// device never ends for a reader of the tree, and a Windows checkout holds none), folders,
// and large inputs, which are no large files in git. And where the standard streams go when
// that is not the default. A line is one of
//   link NAME -> TARGET     a symbolic link, such as one to /dev/full
//   folder NAME             an empty folder
//   file NAME = TEXT        a file holding TEXT
//   stdin = TEXT            standard input holds TEXT, instead of the file stdin
//   stdin closed            standard input is a closed descriptor
//   stdin piped             standard input comes through a pipe, filled from the file stdin
//                           (or TEXT) by a process of its own: `cat stdin | cmatinv`
//   stdout full             standard output is /dev/full
//   stdout closed           standard output is a closed descriptor (nothing is captured)
// and lines that are empty or start with # are comments. NAME, TARGET and TEXT are each one
// or more pieces joined by " + ": a word without blanks, taken as it is; a quoted text with
// the escapes \n \r \t \0 \\ \" and \xHH; or COUNT*PIECE, the piece COUNT times over. For
// instance a 1 MB line without a line end, and a file in a folder of 200 characters:
//   stdin = 1048575*0 + 2
//   folder 200*d
//   file 200*d + / + 58*f = "2 0 0 0\n0 0 4 0\n"
//
// Every folder whose answers choose an input file (n, 2 and the name) runs a second time as
// `cmatinv NAME`, with nothing on standard input: the same run when the file holds 2 x n x n
// numbers and nothing else; the refusal that quotes a text that is no number (or a broken
// entry in parentheses), wherever it stands; otherwise the refusal that names how many numbers
// it holds. A folder where that run cannot be the same (a file of another n's matrix, or of
// entries in parentheses, which only the command line takes) says why in no_command_line_run,
// and only the run above is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "support/run_support.hpp"

namespace {

using namespace e2e;

const fs::path CASES_DIR = CMATINV_E2E_CASES;

// The case's command-line arguments, one a line of its `args`.
std::vector<std::string> arguments_of(const fs::path& case_dir) {
    std::vector<std::string> arguments;
    if (fs::exists(case_dir / "args")) {
        std::istringstream lines(read_file(case_dir / "args"));
        for (std::string line; std::getline(lines, line);) {
            arguments.push_back(line);
        }
    }
    return arguments;
}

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

// ---------------------------------------------------------------------------------------
// The setup file.

// What a case's `setup` says.
struct CaseSetup {
    struct Made {
        enum Kind { LINK, FOLDER, FILE } kind;
        std::string name;
        std::string text;  // a file's content, a link's target
    };
    std::vector<Made> made;  // in the order listed
    enum class In { CASE_FILE, CLOSED, MADE } in = In::CASE_FILE;
    std::string in_text;  // when MADE
    StdinThrough in_through = StdinThrough::FILE;
    StdoutTo out = StdoutTo::CAPTURE;
    std::vector<std::string> errors;  // the lines that could not be read
};

// The words of `line`: runs of characters between blanks, where a quoted text, escaped
// quotes and all, belongs to its word.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
            continue;
        }
        word += c;
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted && c == '\\' && k + 1 < line.size()) {
            word += line[++k];
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// The bytes of one piece (see the header), or nothing when it is not one.
std::optional<std::string> piece(const std::string& word) {
    std::size_t digits = 0;
    while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits]))) {
        ++digits;
    }
    if (digits > 0 && digits < word.size() && word[digits] == '*') {
        const std::optional<std::string> once = piece(word.substr(digits + 1));
        if (!once) {
            return std::nullopt;
        }
        std::string text;
        for (unsigned long count = std::stoul(word.substr(0, digits)); count > 0; --count) {
            text += *once;
        }
        return text;
    }
    if (word.empty() || word.front() != '"') {
        return word;
    }
    if (word.size() < 2 || word.back() != '"') {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t k = 1; k + 1 < word.size(); ++k) {
        if (word[k] != '\\') {
            text += word[k];
            continue;
        }
        const char code = word[++k];
        switch (code) {
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case '0':
                text += '\0';
                break;
            case '\\':
            case '"':
                text += code;
                break;
            case 'x':
                if (k + 3 > word.size() - 1 ||
                    !std::isxdigit(static_cast<unsigned char>(word[k + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(word[k + 2]))) {
                    return std::nullopt;
                }
                text += static_cast<char>(std::stoi(word.substr(k + 1, 2), nullptr, 16));
                k += 2;
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

// The text of words[from, to): pieces joined by "+", or nothing when it is not one.
std::optional<std::string> text_of(const std::vector<std::string>& words, std::size_t from,
                                   std::size_t to) {
    if (from >= to || (to - from) % 2 == 0) {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t k = from; k < to; k += 2) {
        const std::optional<std::string> bytes = piece(words[k]);
        if (!bytes || (k + 1 < to && words[k + 1] != "+")) {
            return std::nullopt;
        }
        text += *bytes;
    }
    return text;
}

// Reads one line of `setup` into `setup`; false when it is none of the forms of the header.
bool read_setup_line(const std::vector<std::string>& words, CaseSetup& setup) {
    const auto is = [&](std::initializer_list<const char*> form) {
        return std::equal(form.begin(), form.end(), words.begin(), words.end());
    };
    if (is({"stdin", "closed"})) {
        setup.in = CaseSetup::In::CLOSED;
        return true;
    }
    if (is({"stdin", "piped"})) {
        setup.in_through = StdinThrough::PIPE;
        return true;
    }
    if (is({"stdout", "full"}) || is({"stdout", "closed"})) {
        setup.out = words[1] == "full" ? StdoutTo::FULL_DEVICE : StdoutTo::CLOSED;
        return true;
    }
    if (words.size() >= 3 && words[0] == "stdin" && words[1] == "=") {
        const std::optional<std::string> text = text_of(words, 2, words.size());
        setup.in = CaseSetup::In::MADE;
        setup.in_text = text.value_or("");
        return text.has_value();
    }
    if (words.size() >= 2 && words[0] == "folder") {
        const std::optional<std::string> name = text_of(words, 1, words.size());
        setup.made.push_back({CaseSetup::Made::FOLDER, name.value_or(""), ""});
        return name.has_value();
    }
    const char* between = words.empty()        ? ""
                          : words[0] == "link" ? "->"
                          : words[0] == "file" ? "="
                                               : "";
    const auto at = std::find(words.begin(), words.end(), between);
    if (*between == '\0' || at == words.end()) {
        return false;
    }
    const auto split = static_cast<std::size_t>(at - words.begin());
    const std::optional<std::string> name = text_of(words, 1, split);
    const std::optional<std::string> text = text_of(words, split + 1, words.size());
    const auto kind = words[0] == "link" ? CaseSetup::Made::LINK : CaseSetup::Made::FILE;
    setup.made.push_back({kind, name.value_or(""), text.value_or("")});
    return name.has_value() && text.has_value();
}

// The case's setup; with `streams_only`, only its lines about the standard streams, which
// the test list reads for every case, without making a large input file each time.
CaseSetup setup_of(const fs::path& case_dir, bool streams_only = false) {
    CaseSetup setup;
    if (!fs::exists(case_dir / "setup")) {
        return setup;
    }
    std::istringstream lines(read_file(case_dir / "setup"));
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> words = words_of(line);
        if (words.empty() || words[0].starts_with("#") ||
            (streams_only && words[0] != "stdin" && words[0] != "stdout")) {
            continue;
        }
        if (!read_setup_line(words, setup)) {
            setup.errors.push_back(line);
        }
    }
    return setup;
}

// Lays the case's given files into `run_dir` and makes there what its setup lists. A link
// kept in given/ fails the test: it belongs in the setup.
void lay_given(const fs::path& case_dir, const CaseSetup& setup, const fs::path& run_dir) {
    for (const std::string& line : setup.errors) {
        ADD_FAILURE() << case_dir / "setup"
                      << ": cannot read the line: " << line;
    }
    if (fs::exists(case_dir / "given")) {
        for (const auto& entry : fs::recursive_directory_iterator(case_dir / "given")) {
            EXPECT_FALSE(entry.is_symlink()) << entry.path() << ": list the link in `setup`";
        }
        fs::copy(case_dir / "given", run_dir,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    for (const CaseSetup::Made& made : setup.made) {
        const fs::path path = run_dir / made.name;
        switch (made.kind) {
            case CaseSetup::Made::LINK:
                fs::create_symlink(made.text, path);
                break;
            case CaseSetup::Made::FOLDER:
                fs::create_directory(path);
                break;
            case CaseSetup::Made::FILE:
                write_file(path, made.text);
                break;
        }
    }
}

// What the program reads from standard input: the case's stdin file, the text its setup
// makes (written to `capture_dir`), /dev/null, or nothing at all (an empty path: closed).
fs::path stdin_of(const fs::path& case_dir, const CaseSetup& setup, const fs::path& capture_dir) {
    switch (setup.in) {
        case CaseSetup::In::CLOSED:
            return {};
        case CaseSetup::In::MADE:
            write_file(capture_dir / "stdin", setup.in_text);
            return capture_dir / "stdin";
        case CaseSetup::In::CASE_FILE:
            break;
    }
    return fs::exists(case_dir / "stdin") ? case_dir / "stdin" : fs::path("/dev/null");
}

// ---------------------------------------------------------------------------------------
// The run as the case folder gives it.

// What a case folder expects: what was laid and made in the run directory with the files of
// expect/files laid over it, and the run's status, standard output and standard error.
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

void expect_run(const RunResult& result, const Expected& expected, const fs::path& run_dir) {
    ASSERT_FALSE(result.timed_out) << "the run did not end";
    EXPECT_EQ(result.status, expected.status);
    EXPECT_TRUE(result.out == expected.out) << "standard output:\n"
                                            << shown(result.out) << "\nexpected:\n"
                                            << shown(expected.out);
    EXPECT_EQ(result.err, expected.err);
    expect_same_files(expected.files, snapshot(run_dir));
}

class EndToEnd : public ::testing::TestWithParam<std::string> {
protected:
    TempRoot root_;
};

TEST_P(EndToEnd, MatchesExpectedOutputAndFiles) {
    const fs::path case_dir = CASES_DIR / GetParam();
    const fs::path run_dir = root_.run();
    const CaseSetup setup = setup_of(case_dir);
    lay_given(case_dir, setup, run_dir);
    const Expected expected = expected_of(case_dir, run_dir);

    const RunResult result =
        run_binary(run_dir, stdin_of(case_dir, setup, root_.capture()), root_.capture(), setup.out,
                   arguments_of(case_dir), setup.in_through);

    expect_run(result, expected, run_dir);
}

// ---------------------------------------------------------------------------------------
// The same run with the input file named on the command line.

// The answers n, 2 and a file name, as a case folder's standard input gives them (whatever
// follows is never read); none when it chooses no input file.
struct FileAnswers {
    int n = 0;
    std::string name;
};

bool file_answers(const fs::path& case_dir, FileAnswers& answers) {
    const CaseSetup setup = setup_of(case_dir, /*streams_only=*/true);
    std::string typed;
    if (setup.in == CaseSetup::In::MADE) {
        typed = setup.in_text;
    } else if (setup.in == CaseSetup::In::CASE_FILE && fs::exists(case_dir / "stdin")) {
        typed = read_file(case_dir / "stdin");
    }
    std::istringstream words(typed);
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
        if (!fs::exists(CASES_DIR / name / "no_command_line_run") &&
            file_answers(CASES_DIR / name, answers)) {
            names.push_back(name);
        }
    }
    return names;
}

// What `cmatinv NAME` makes of a file's text, by a scan of its own: how many numbers it holds
// (counted up to one past 800), and the first text among them that is no number, with its
// place and its word as an error line quotes them. A number is, after blanks,
// [+-]?(D+.?D*|.D+)([eE][+-]?D+)? with D a digit. An entry may also be written "(re , im)",
// with blanks around each of the five parts, where an entry begins: after an even count.
struct Scanned {
    int numbers = 0;
    std::string refused;  // ":LINE:COLUMN: not a number: "WORD"", or another refusal, or empty
};

// Line and column of byte `at`, both from 1, in bytes.
std::string place_of(std::string_view text, std::size_t at) {
    const std::size_t line_end = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t line_start = line_end == std::string_view::npos ? 0 : line_end + 1;
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
    return std::to_string(line) + ":" + std::to_string(at - line_start + 1);
}

// The word at byte `at` up to the next blank: 20 bytes of it at most and then "...", each
// byte outside printable ASCII, and '"' and '\\', written \xHH.
std::string word_at(std::string_view text, std::size_t at) {
    const std::size_t end = std::min(text.find_first_of(" \t\n\v\f\r", at), text.size());
    std::string shown;
    for (std::size_t k = at; k < end && k < at + 20; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte < 0x20 || byte > 0x7e || byte == '"' || byte == '\\') {
            const char* const hex = "0123456789abcdef";
            shown += std::string("\\x") + hex[byte >> 4U] + hex[byte & 0xfU];
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return end - at > 20 ? shown + "..." : shown;
}

Scanned scan(std::string_view text) {
    if (text.starts_with("\xef\xbb\xbf")) {
        text.remove_prefix(3);  // columns count from the byte after it
    }
    const auto is_digit = [&](std::size_t k) {
        return k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) != 0;
    };
    const auto is_one_of = [&](std::size_t k, std::string_view chars) {
        return k < text.size() && chars.find(text[k]) != std::string_view::npos;
    };
    const auto past_digits = [&](std::size_t k) {
        while (is_digit(k)) {
            ++k;
        }
        return k;
    };
    Scanned scanned;
    std::size_t k = 0;
    // Past blanks; false at the end of the text.
    const auto more = [&] {
        while (is_one_of(k, " \t\n\v\f\r")) {
            ++k;
        }
        return k < text.size();
    };
    // Takes a number at k, and counts it.
    const auto take_number = [&] {
        std::size_t end = is_one_of(k, "+-") ? k + 1 : k;
        if (is_digit(end)) {
            end = past_digits(end);
            end = is_one_of(end, ".") ? past_digits(end + 1) : end;
        } else if (is_one_of(end, ".") && is_digit(end + 1)) {
            end = past_digits(end + 1);
        } else {
            return false;
        }
        const std::size_t exponent = is_one_of(end + 1, "+-") ? end + 2 : end + 1;
        if (is_one_of(end, "eE") && is_digit(exponent)) {
            end = past_digits(exponent);
        }
        k = end;
        ++scanned.numbers;
        return true;
    };
    const auto take = [&](char mark) {
        if (k == text.size() || text[k] != mark) {
            return false;
        }
        ++k;
        return true;
    };
    while (scanned.numbers <= 800 && more()) {
        if (take_number()) {
            continue;
        }
        if (scanned.numbers % 2 == 0 && take('(') && more() && take_number() && more() &&
            take(',') && more() && take_number() && more() && take(')')) {
            continue;
        }
        scanned.refused = k == text.size() ? ": no \")\" before the end of the file"
                                           : ":" + place_of(text, k) + ": not a number: \"" +
                                                 word_at(text, k) + "\"";
        break;
    }
    return scanned;
}

class FileNamedOnTheCommandLine : public ::testing::TestWithParam<std::string> {
protected:
    TempRoot root_;
};

TEST_P(FileNamedOnTheCommandLine, RunsAsTheAnswersWouldOrRefusesTheFile) {
    const fs::path case_dir = CASES_DIR / GetParam();
    const fs::path run_dir = root_.run();
    const CaseSetup setup = setup_of(case_dir);
    lay_given(case_dir, setup, run_dir);
    FileAnswers answers;
    ASSERT_TRUE(file_answers(case_dir, answers));
    Expected expected = expected_of(case_dir, run_dir);
    const fs::path file = run_dir / answers.name;
    // A name is taken up to 259 characters, the longest path Windows takes; a longer one is
    // not opened.
    if (!fs::exists(file) || fs::is_directory(file) || answers.name.size() > 259) {
        // It cannot be opened: the same cause, and the dialogue is never begun.
        expected.out = "";
        expected.files = snapshot(run_dir);
    } else if (const Scanned scanned = scan(read_file(file)); !scanned.refused.empty()) {
        // Wherever it stands: what the file holds is not the matrix, whatever its count.
        expected = {snapshot(run_dir), 1, "", "cmatinv: " + answers.name + scanned.refused + "\n"};
    } else if (const int held = scanned.numbers; held != 2 * answers.n * answers.n) {
        // Counting stops at the 801st number, so that endless input ends too.
        const std::string count = held > 800 ? "more than 800" : std::to_string(held);
        expected = {snapshot(run_dir), 1, "",
                    "cmatinv: " + answers.name + " holds " + count +
                        (held == 1 ? " number" : " numbers") +
                        "; an n x n complex matrix needs 2 x n x n of them (8, 18, "
                        "32, ..., 800)\n"};
    }

    // The case's options stay, and the file is named after them.
    std::vector<std::string> arguments = arguments_of(case_dir);
    arguments.push_back(answers.name);
    const RunResult result =
        run_binary(run_dir, "/dev/null", root_.capture(), setup.out, arguments);

    expect_run(result, expected, run_dir);
}

// ---------------------------------------------------------------------------------------
// The runner's own readings.

// The Windows program's standard output is compared through this reading: every line end
// must have come as CR LF, and nothing else may change.
TEST(StdoutLineEnds, ReadsCrLfAsLfAndShowsALineFeedWithoutCr) {
    EXPECT_EQ(lf_from_crlf("\r\n Enter n \r\n"), "\n Enter n \n");
    EXPECT_EQ(lf_from_crlf("a\r\r\nb\rc"), "a\r\nb\rc");
    EXPECT_EQ(lf_from_crlf("a\nb\r\n"), "a" + BARE_LINE_FEED + "\nb\n");
    EXPECT_EQ(lf_from_crlf("\n"), BARE_LINE_FEED + "\n");
    EXPECT_EQ(lf_from_crlf(""), "");
}

// The setup's lines as a case folder writes them, and lines that must be refused rather than
// read as something else.
TEST(SetupFile, ReadsEveryFormAndRefusesOthers) {
    const auto read = [](const std::string& line) {
        CaseSetup setup;
        const bool ok = read_setup_line(words_of(line), setup);
        return std::make_pair(ok, setup);
    };
    auto [ok, setup] = read("link inv_err.out -> /dev/full");
    ASSERT_TRUE(ok);
    ASSERT_EQ(setup.made.size(), 1U);
    EXPECT_EQ(setup.made[0].kind, CaseSetup::Made::LINK);
    EXPECT_EQ(setup.made[0].name, "inv_err.out");
    EXPECT_EQ(setup.made[0].text, "/dev/full");

    std::tie(ok, setup) = read(R"(file 3*d + / + "a b" = "1\t2\r\n" + 2*"\x7f\0" + 3*0)");
    ASSERT_TRUE(ok);
    ASSERT_EQ(setup.made.size(), 1U);
    EXPECT_EQ(setup.made[0].kind, CaseSetup::Made::FILE);
    EXPECT_EQ(setup.made[0].name, "ddd/a b");
    EXPECT_EQ(setup.made[0].text, std::string("1\t2\r\n\x7f\0\x7f\0"
                                              "000",
                                              12));

    std::tie(ok, setup) = read("folder 200*d");
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.made.at(0).kind, CaseSetup::Made::FOLDER);
    EXPECT_EQ(setup.made.at(0).name, std::string(200, 'd'));

    std::tie(ok, setup) = read(R"(stdin = "2 2 " + 4*a)");
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.in, CaseSetup::In::MADE);
    EXPECT_EQ(setup.in_text, "2 2 aaaa");

    std::tie(ok, setup) = read("stdin closed");
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.in, CaseSetup::In::CLOSED);
    std::tie(ok, setup) = read("stdin piped");
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.in, CaseSetup::In::CASE_FILE);
    EXPECT_EQ(setup.in_through, StdinThrough::PIPE);

    std::tie(ok, setup) = read("stdout full");
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.out, StdoutTo::FULL_DEVICE);
    std::tie(ok, setup) = read("stdout closed");
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.out, StdoutTo::CLOSED);

    for (const char* line :
         {"link a /dev/full", "link a ->", "file m", "file m = a b", "file m = a +",
          "file m = \"open", "file m = \"\\q\"", "file m = \"\\xg0\"", "stdin closed now",
          "stdout pipe", "make m", "folder", "stdin piped now"}) {
        SCOPED_TRACE(line);
        CaseSetup refused;
        EXPECT_FALSE(read_setup_line(words_of(line), refused));
    }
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
