#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "input/number_reader.hpp"
#include "input/read_matrix.hpp"
#include "test_support.hpp"
#include "workspace/error_stop.hpp"

namespace cmatinv {
namespace {

const std::string FILE_PROMPT =
    "\n Input filename.  Format is free, but no header lines allowed. \n";
const std::string INPUT_FILE_ERROR = "Input file error \n";
const std::string ECHO_HEADING = "\n\n  Input Matrix \n\n";
constexpr const char* MISSING = "<no such file>";

// The keyboard prompts of an n x n matrix, in the order they are printed, first `count` only.
std::string keyboard_prompts(int n, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const int field = k / 2;
        // Appended piece by piece: GCC 12 misreports a chain of + here (-Wrestrict).
        text += "\n Enter a[";
        text += std::to_string(field / n + 1);
        text += "][";
        text += std::to_string(field % n + 1);
        text += k % 2 == 0 ? "].r \n" : "].i \n";
    }
    return text;
}

std::string read_bytes(const std::string& name) {
    return test_support::read_file(name, MISSING);
}

void write_bytes(const std::string& name, std::string_view bytes) {
    std::ofstream file(name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs read_matrix in a fresh temporary directory, with `answers` on standard input and
// standard output and the error stream kept in memory.
class ReadMatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/cmatinv-input-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
        ASSERT_NE(nullptr, getcwd(previous_dir_, sizeof previous_dir_));
        ASSERT_EQ(0, chdir(dir_.c_str()));
    }

    void TearDown() override {
        ws_.reset();  // closes whatever the stage left open
        close_streams();
        EXPECT_EQ(0, chdir(previous_dir_));
        std::filesystem::remove_all(dir_);
    }

    // A cleared workspace of dimension n with `answers` waiting on standard input.
    void prepare(int n, int method, std::string_view answers) {
        close_streams();
        in_ = std::tmpfile();
        std::fwrite(answers.data(), 1, answers.size(), in_);
        std::rewind(in_);
        out_ = open_memstream(&out_text_, &out_size_);
        err_ = open_memstream(&err_text_, &err_size_);
        ws_ = std::make_unique<Workspace>(in_, out_, err_);
        clear_workspace(*ws_);
        ws_->n = n;
        ws_->method = method;
    }

    void run(int n, int method, std::string_view answers) {
        prepare(n, method, answers);
        call_read_matrix();
    }

    void call_read_matrix() {
        stopped_ = false;
        try {
            read_matrix(*ws_);
        } catch (const ErrorStop& stop) {
            stopped_ = true;
            status_ = stop.status;
        }
    }

    // Reads "m.txt", holding `file`, as the input file named on the command line, ahead of
    // the dialogue; false when that ended the run (with status 1).
    bool read_named(const std::string& file) {
        write_bytes("m.txt", file);
        prepare(0, 0, "");
        ws_->named_file.named = true;
        ws_->named_file.name = "m.txt";
        try {
            read_named_input_file(*ws_);
        } catch (const ErrorStop& stop) {
            EXPECT_EQ(1, stop.status);
            return false;
        }
        return true;
    }

    std::string out() {
        std::fflush(out_);
        return {out_text_, out_size_};
    }
    // What the run would say on standard error at its end.
    std::string err() {
        ws_->error_lines.print(err_);
        return {err_text_, err_size_};
    }
    // What the stage left unread on standard input.
    std::string unread() {
        std::string text;
        for (int c = ws_->io.in.get(); c != CharSource::END; c = ws_->io.in.get()) {
            text += static_cast<char>(c);
        }
        return text;
    }

    void expect_matrix(int n, const std::vector<Complex>& entries) {
        for (int row = 0; row < n; ++row) {
            for (int col = 0; col < n; ++col) {
                const Complex expected = entries[static_cast<std::size_t>(row) * n + col];
                EXPECT_EQ(expected.r, ws_->a[row][col].r) << "a[" << row << "][" << col << "].r";
                EXPECT_EQ(expected.i, ws_->a[row][col].i) << "a[" << row << "][" << col << "].i";
            }
        }
    }

    std::unique_ptr<Workspace> ws_;
    bool stopped_ = false;
    int status_ = 0;

private:
    void close_streams() {
        ws_.reset();
        for (std::FILE** f : {&in_, &out_, &err_}) {
            if (*f != nullptr) {
                std::fclose(*f);
                *f = nullptr;
            }
        }
        std::free(out_text_);
        std::free(err_text_);
        out_text_ = err_text_ = nullptr;
        out_size_ = err_size_ = 0;
    }

    std::string dir_;
    char previous_dir_[PATH_MAX] = {};
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    std::FILE* err_ = nullptr;
    char* out_text_ = nullptr;
    std::size_t out_size_ = 0;
    char* err_text_ = nullptr;
    std::size_t err_size_ = 0;
};

// ---- keyboard entry ----

// 1 + 2i, 3 + 4i / 5 + 6i, 7 + 8i as the record file holds them.
const std::string RECORD_1_TO_8 =
    "(1.00000e+000 , 2.00000e+000 )\t(3.00000e+000 , 4.00000e+000 )\r\n"
    "(5.00000e+000 , 6.00000e+000 )\t(7.00000e+000 , 8.00000e+000 )\r\n";

TEST_F(ReadMatrixTest, KeyboardPromptsEveryPartInRowOrderWhateverTheLineLayout) {
    const char* const layouts[] = {
        "1\n2\n3\n4\n5\n6\n7\n8\n",
        "1 2\n3 4\n5 6\n7 8\n",
        "1 2 3 4 5 6 7 8\n",
        "\n\n  1\t2\r\n\r\n3 4 5\n6 7 8",
        "1.0 2e0 +3 .4e1 5. 60e-1 7 8 9 10 words after\n",
    };
    for (const char* answers : layouts) {
        run(2, 1, answers);
        EXPECT_FALSE(stopped_) << answers;
        // Every prompt is printed, also for parts that were typed ahead; the matrix itself
        // is not shown.
        EXPECT_EQ(keyboard_prompts(2, 8), out()) << answers;
        expect_matrix(2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
        // The record is complete while the run goes on.
        EXPECT_EQ(RECORD_1_TO_8, read_bytes("inv_data.in")) << answers;
    }
}

TEST_F(ReadMatrixTest, KeyboardRecordKeepsSignsExponentsAndReplacesAnOldRecord) {
    write_bytes("inv_data.in", std::string(1000, 'x'));
    run(3, 1,
        "1 0 -0.5 2 0.0025 -1e300\n -0 0 1e-400 -1.7976931348623158e308 123456.5 7\n 1 1 1 1 1 1");
    EXPECT_FALSE(stopped_);
    expect_matrix(3, {{1, 0},
                      {-0.5, 2},
                      {0.0025, -1e300},
                      {-0.0, 0},
                      {0.0, -DBL_MAX},
                      {123456.5, 7},
                      {1, 1},
                      {1, 1},
                      {1, 1}});
    EXPECT_EQ(
        "(1.00000e+000 , 0.00000e+000 )\t(-5.00000e-001 , 2.00000e+000 )\t"
        "(2.50000e-003 , -1.00000e+300 )\r\n"
        "(0.00000e+000 , 0.00000e+000 )\t(0.00000e+000 , -1.79769e+308 )\t"
        "(1.23457e+005 , 7.00000e+000 )\r\n"
        "(1.00000e+000 , 1.00000e+000 )\t(1.00000e+000 , 1.00000e+000 )\t"
        "(1.00000e+000 , 1.00000e+000 )\r\n",
        read_bytes("inv_data.in"));
}

// Feeds a stream one line per read request and notes, when `shown` is given, what the user saw
// on the screen at each request: a prompt must be on the screen before its answer is waited
// for. After the last line comes the end of input, or a read that fails as a failing device's
// does.
struct LineFeeder {
    std::vector<std::string> lines;
    std::size_t next = 0;
    char** shown = nullptr;
    std::size_t* shown_size = nullptr;
    std::vector<std::string> seen;
    bool fails_after_lines = false;
};

ssize_t feed_line(void* cookie, char* buffer, std::size_t size) {
    auto* feeder = static_cast<LineFeeder*>(cookie);
    if (feeder->shown != nullptr) {
        feeder->seen.emplace_back(*feeder->shown != nullptr ? *feeder->shown : "",
                                  *feeder->shown_size);
    }
    if (feeder->next == feeder->lines.size()) {
        if (feeder->fails_after_lines) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    const std::string& line = feeder->lines[feeder->next++];
    const std::size_t length = line.size() < size ? line.size() : size;
    std::memcpy(buffer, line.data(), length);
    return static_cast<ssize_t>(length);
}

TEST_F(ReadMatrixTest, KeyboardPromptIsOnTheScreenBeforeItsAnswerIsRead) {
    char* shown = nullptr;
    std::size_t shown_size = 0;
    std::FILE* screen = open_memstream(&shown, &shown_size);
    LineFeeder feeder;
    feeder.lines = {"1\n", "2\n", "3\n", "4\n", "5\n", "6\n", "7\n", "8\n"};
    feeder.shown = &shown;
    feeder.shown_size = &shown_size;
    std::FILE* in = fopencookie(&feeder, "r", {feed_line, nullptr, nullptr, nullptr});
    ASSERT_NE(nullptr, in);

    Workspace ws(in, screen, screen);
    clear_workspace(ws);
    ws.n = 2;
    ws.method = 1;
    read_matrix(ws);

    ASSERT_GE(feeder.seen.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(keyboard_prompts(2, k + 1), feeder.seen[static_cast<std::size_t>(k)])
            << "at the read of answer " << k + 1;
    }
    std::fclose(in);
    std::fclose(screen);
    std::free(shown);
}

struct KeyboardStopCase {
    const char* answers;
    int prompts;  // printed before the stop, the failing one included
    const char* message;
    const char* record;
    const char* err;  // why, on standard error
};

TEST_F(ReadMatrixTest, KeyboardEntryWithoutANumberEndsTheRunKeepingTheRecord) {
    const KeyboardStopCase cases[] = {
        {"1 2\nx 4 5 6 7 8\n", 3, "\n Error:  no number given for a[1][2].r \n",
         "(1.00000e+000 , 2.00000e+000 )\t", "cmatinv: a[1][2].r: not a number: \"x\"\n"},
        {"1 2 3 y\n", 4, "\n Error:  no number given for a[1][2].i \n",
         "(1.00000e+000 , 2.00000e+000 )\t", "cmatinv: a[1][2].i: not a number: \"y\"\n"},
        // "1e+x" gives 1, and the imaginary part then meets "e+x".
        {"1 2 1e+x\n", 4, "\n Error:  no number given for a[1][2].i \n",
         "(1.00000e+000 , 2.00000e+000 )\t", "cmatinv: a[1][2].i: not a number: \"e+x\"\n"},
        {"1 2 3 4 5 6 7\n", 8, "\n Error:  no number given for a[2][2].i \n",
         "(1.00000e+000 , 2.00000e+000 )\t(3.00000e+000 , 4.00000e+000 )\r\n"
         "(5.00000e+000 , 6.00000e+000 )\t",
         "cmatinv: a[2][2].i: no number before the end of input\n"},
        {"1 2 3 4 5,6 7 8\n", 6, "\n Error:  no number given for a[2][1].i \n",
         "(1.00000e+000 , 2.00000e+000 )\t(3.00000e+000 , 4.00000e+000 )\r\n",
         "cmatinv: a[2][1].i: not a number: \",6\"\n"},
        {"", 1, "\n Error:  no number given for a[1][1].r \n", "",
         "cmatinv: a[1][1].r: no number before the end of input\n"},
        {"-\n", 1, "\n Error:  no number given for a[1][1].r \n", "",
         "cmatinv: a[1][1].r: not a number: \"-\"\n"},
        // Beyond the largest double: the number is refused like a word, and named.
        {"1 2 3 1e400 5 6 7 8\n", 4, "\n Error:  no number given for a[1][2].i \n",
         "(1.00000e+000 , 2.00000e+000 )\t", "cmatinv: a[1][2].i: out of range: \"1e400\"\n"},
        {"-2e308\n", 1, "\n Error:  no number given for a[1][1].r \n", "",
         "cmatinv: a[1][1].r: out of range: \"-2e308\"\n"},
    };
    for (const KeyboardStopCase& c : cases) {
        SCOPED_TRACE(c.answers);
        prepare(2, 1, c.answers);
        const auto before = test_support::open_descriptors();
        call_read_matrix();
        EXPECT_TRUE(stopped_);
        EXPECT_EQ(1, status_);
        EXPECT_EQ(keyboard_prompts(2, c.prompts) + c.message, out());
        // Flushed and closed at the stop, before anything else ends the run.
        EXPECT_EQ(c.record, read_bytes("inv_data.in"));
        EXPECT_EQ(before, test_support::open_descriptors());
        EXPECT_EQ(c.err, err());
    }
}

TEST_F(ReadMatrixTest, KeyboardEntryGoesOnWhenTheRecordCannotBeCreated) {
    ASSERT_EQ(0, mkdir("inv_data.in", 0700));
    run(2, 1, "1 2 3 4 5 6 7 8");
    EXPECT_FALSE(stopped_);
    EXPECT_EQ(keyboard_prompts(2, 8), out());
    expect_matrix(2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    EXPECT_TRUE(ws_->record_file.failed());
    EXPECT_EQ("cmatinv: cannot create inv_data.in: Is a directory\n", err());
}

// ---- any other method ----

TEST_F(ReadMatrixTest, MethodOtherThanKeyboardOrFileStopsSilently) {
    for (const int method : {0, 3, -1, 7, 2147483647}) {
        run(2, method, "m.txt 1 2 3 4 5 6 7 8\n");
        EXPECT_TRUE(stopped_) << method;
        EXPECT_EQ(1, status_) << method;
        EXPECT_EQ("", out()) << method;
        EXPECT_EQ(MISSING, read_bytes("inv_data.in")) << method;
        EXPECT_FALSE(ws_->input_file.stream) << method;
        // Not even the file name was read.
        EXPECT_EQ("m.txt 1 2 3 4 5 6 7 8\n", unread()) << method;
    }
}

// ---- the input file ----

// 1 - 2i, 3.5 + 0i / -0.25 + 1000i, 0 - 7i as the input echo shows them.
const std::string ECHO_OF_SAMPLE =
    ECHO_HEADING +
    "(1.00000e+000 , -2.00000e+000)\t(3.50000e+000 , 0.00000e+000) \n"
    "(-2.50000e-001 , 1.00000e+003)\t(0.00000e+000 , -7.00000e+000) \n";

TEST_F(ReadMatrixTest, InputFileLayoutInLinesCarriesNoMeaning) {
    const char* const files[] = {
        "1 -2 3.5 0 -0.25 1e3 0 -7\n",
        "1 -2 3.5 0\n-0.25 1e3 0 -7\n",
        "1 -2 3.5 0\r\n-0.25 1e3 0 -7\r\n",
        "1\n-2\n3.5\n0\n-0.25\n1e3\n0\n-7\n",
        "1\r\n-2\r\n3.5\r\n0\r\n-0.25\r\n1e3\r\n0\r\n-7",
        "\n\n \t1\v-2\f3.5\r0 \n\n -.25 1000. 0e5 -7.0e0",
        // White space after the last number is no more than the matrix.
        "1 -2 3.5 0 -0.25 1e3 0 -7 \t\r\n\n\v\f  \n",
    };
    for (const char* file : files) {
        write_bytes("m.txt", file);
        run(2, 2, "m.txt\n");
        EXPECT_FALSE(stopped_) << file;
        expect_matrix(2, {{1, -2}, {3.5, 0}, {-0.25, 1000}, {0, -7}});
        EXPECT_EQ(FILE_PROMPT + ECHO_OF_SAMPLE, out()) << file;
        EXPECT_EQ(MISSING, read_bytes("inv_data.in")) << file;
        // The rest of the answer line stays for a later read.
        EXPECT_EQ("\n", unread()) << file;
    }
}

// The file holds the matrix and nothing else. Whatever follows its last number but white
// space ends the run where it begins, before the matrix is shown: more numbers (the file of a
// larger matrix), a word, a note, a number out of range, a byte of any kind.
TEST_F(ReadMatrixTest, InputFileHoldingMoreThanTheMatrixEndsTheRunBeforeTheEcho) {
    using namespace std::string_literals;
    struct Case {
        int n;
        std::string file;
        std::string err;
    };
    const Case cases[] = {
        {2, "1 0 2 0 3 0\n4 0 5 0 6 0\n7 0 8 0 10 0\n",
         "m.txt:2:5: more than a 2 x 2 matrix: \"5\""},
        {2, "1 -2 3.5 0 -0.25 1e3 0 -7 8 9 10 end of file\n",
         "m.txt:1:27: more than a 2 x 2 matrix: \"8\""},
        {2, "1 0 0 0\n0 0 1 0\nend\n", "m.txt:3:1: more than a 2 x 2 matrix: \"end\""},
        {2, "1 0 0 0\r\n0 0 1 0\r\n\r\n  N/A 1 2\r\n",
         "m.txt:4:3: more than a 2 x 2 matrix: \"N/A\""},
        // Straight after the last number, with no white space between.
        {2, "1 0 0 0 0 0 1 0x", "m.txt:1:16: more than a 2 x 2 matrix: \"x\""},
        {2, "1 0 0 0 0 0 1 0.5.5", "m.txt:1:18: more than a 2 x 2 matrix: \".5\""},
        {2, "1 0 0 0 0 0 1 0 1e400", "m.txt:1:17: more than a 2 x 2 matrix: \"1e400\""},
        {2, "1 0 0 0 0 0 1 0 \x1a", "m.txt:1:17: more than a 2 x 2 matrix: \"\\x1a\""},
        {2, "1 0 0 0 0 0 1 0\n\0"s, "m.txt:2:1: more than a 2 x 2 matrix: \"\\x00\""},
        {3, "1 0 0 0 0 0\n0 0 1 0 0 0\n0 0 0 0 1 0 # the identity\n",
         "m.txt:3:13: more than a 3 x 3 matrix: \"#\""},
        // Far past the reader's block, after lines of white space.
        {2, "1 0 0 0 0 0 1 0" + std::string(3000, ' ') + "\n" + std::string(3000, '\n') + "\t;",
         "m.txt:3002:2: more than a 2 x 2 matrix: \";\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        write_bytes("m.txt", c.file);
        run(c.n, 2, "m.txt\n");
        EXPECT_TRUE(stopped_);
        EXPECT_EQ(1, status_);
        EXPECT_EQ(FILE_PROMPT + "\n Error:  input file holds more than the matrix.\n", out());
        EXPECT_EQ("cmatinv: " + c.err + "\n", err());
        EXPECT_EQ(MISSING, read_bytes("inv_data.in"));
    }
}

struct FileStopCase {
    std::string file;
    const char* field;  // where the message stops the run
    std::string err;    // why, on standard error
};

std::string no_number_message(const char* field) {
    return std::string("\n Error:  input file holds no number for ") + field + " \n";
}

TEST_F(ReadMatrixTest, InputFileRunningOutOfNumbersEndsTheRunWithoutEcho) {
    const FileStopCase cases[] = {
        {"1 2 3 4 5\n", "a[2][1].i",
         "cmatinv: m.txt: a[2][1].i: no number before the end of the file\n"},
        {"1 2 3 4 5 6 7\n", "a[2][2].i",
         "cmatinv: m.txt: a[2][2].i: no number before the end of the file\n"},
        {"1 2 3 4 5 6 7 x\n", "a[2][2].i", "cmatinv: m.txt:1:15: a[2][2].i: not a number: \"x\"\n"},
        {"", "a[1][1].r", "cmatinv: m.txt: a[1][1].r: no number before the end of the file\n"},
        {"matrix\n1 2 3 4 5 6 7 8\n", "a[1][1].r",
         "cmatinv: m.txt:1:1: a[1][1].r: not a number: \"matrix\"\n"},
        {"1,2,3,4,5,6,7,8\n", "a[1][1].i",
         "cmatinv: m.txt:1:2: a[1][1].i: not a number: \",2,3,4,5,6,7,8\"\n"},
        {"1;2 3 4 5 6 7 8\n", "a[1][1].i", "cmatinv: m.txt:1:2: a[1][1].i: not a number: \";2\"\n"},
        {"1 2 3 4 nan 6 7 8\n", "a[2][1].r",
         "cmatinv: m.txt:1:9: a[2][1].r: not a number: \"nan\"\n"},
        {"1.0D+00 2 3 4 5 6 7 8\n", "a[1][1].i",
         "cmatinv: m.txt:1:4: a[1][1].i: not a number: \"D+00\"\n"},
        {"1+1j 0 0 0 0 0 1 0\n", "a[1][2].r",
         "cmatinv: m.txt:1:4: a[1][2].r: not a number: \"j\"\n"},
        {"# a 2 x 2 matrix\n1 2 3 4 5 6 7 8\n", "a[1][1].r",
         "cmatinv: m.txt:1:1: a[1][1].r: not a number: \"#\"\n"},
        // A record file of keyboard entry begins with a parenthesis.
        {"(1.00000e+000 , 2.00000e+000 )\t(3.00000e+000 , 4.00000e+000 )\r\n", "a[1][1].r",
         "cmatinv: m.txt:1:1: a[1][1].r: not a number: \"(1.00000e+000\"\n"},
    };
    for (const FileStopCase& c : cases) {
        SCOPED_TRACE(c.file);
        write_bytes("m.txt", c.file);
        run(2, 2, "m.txt\n");
        EXPECT_TRUE(stopped_);
        EXPECT_EQ(1, status_);
        EXPECT_EQ(FILE_PROMPT + no_number_message(c.field), out());
        EXPECT_EQ(c.err, err());
    }
}

// Where the read stopped, as compilers and grep give a place: line and column from 1, in
// bytes, a tab one column and a CR LF one line end; and what stands there, up to the next
// white space, cut after 20 bytes, with bytes that would not show as themselves written \xHH.
TEST_F(ReadMatrixTest, InputFileErrorSaysWhereAndWhatStandsThere) {
    using namespace std::string_literals;
    const std::string long_line = "1 2 3" + std::string(2000, ' ') + "4 5 x";
    std::string twenty_quotes;
    for (int k = 0; k < 20; ++k) {
        twenty_quotes += "\\x22";
    }
    const std::string across_the_block =
        "1 2 3" + std::string(1010, ' ') + "abcdefghijklmnopqrstuvwxyz";
    const FileStopCase cases[] = {
        {"1 2 3 4\nx 6 7 8\n", "a[2][1].r", "m.txt:2:1: a[2][1].r: not a number: \"x\""},
        {"1 2 3 4 5\t\ty 7 8\n", "a[2][1].i", "m.txt:1:12: a[2][1].i: not a number: \"y\""},
        {"1 2\r\n3 4\r\n5 6\r\n7 ,8\r\n", "a[2][2].i",
         "m.txt:4:3: a[2][2].i: not a number: \",8\""},
        {"1\r\n\r\n\r\n\t\tz", "a[1][1].i", "m.txt:4:3: a[1][1].i: not a number: \"z\""},
        // A number that runs straight into a word: the word begins after it.
        {"1 2 3 4 5x", "a[2][1].i", "m.txt:1:10: a[2][1].i: not a number: \"x\""},
        {"1 2 3 abcdefghijklmnopqrstuvwxyz 5", "a[1][2].i",
         "m.txt:1:7: a[1][2].i: not a number: \"abcdefghijklmnopqrst...\""},
        {"1 2 3 abcdefghijklmnopqrst 5", "a[1][2].i",
         "m.txt:1:7: a[1][2].i: not a number: \"abcdefghijklmnopqrst\""},
        // Cut after 20 bytes, each then written as it shows.
        {"1 \"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"\"", "a[1][1].i",
         "m.txt:1:3: a[1][1].i: not a number: \"" + twenty_quotes + "...\""},
        {"1 2 3 4 5 6 7 \x01\xff\"\\z~\x7f", "a[2][2].i",
         "m.txt:1:15: a[2][2].i: not a number: \"\\x01\\xff\\x22\\x5cz~\\x7f\""},
        {"1 2 3\0 5"s, "a[1][2].i", "m.txt:1:6: a[1][2].i: not a number: \"\\x00\""},
        // The byte order mark at the very start is skipped; columns count from after it.
        {"\xef\xbb\xbf"
         "1 2 3 x",
         "a[1][2].i", "m.txt:1:7: a[1][2].i: not a number: \"x\""},
        {"\xef\xbb\xbfx", "a[1][1].r", "m.txt:1:1: a[1][1].r: not a number: \"x\""},
        // As a file holds it: the first line ends in a line end.
        {"\xef\xbb\xbf"
         "1 2 3 x\n5 6 7 8\n",
         "a[1][2].i", "m.txt:1:7: a[1][2].i: not a number: \"x\""},
        {"\xef\xbb\xbf\n1 x", "a[1][1].i", "m.txt:2:3: a[1][1].i: not a number: \"x\""},
        // Anywhere else it is no number.
        {"1 \xef\xbb\xbf"
         "2",
         "a[1][1].i", "m.txt:1:3: a[1][1].i: not a number: \"\\xef\\xbb\\xbf2\""},
        {"\xef\xbb\xbf", "a[1][1].r", "m.txt: a[1][1].r: no number before the end of the file"},
        {"1 2 3 4 5 6 7 \n \n", "a[2][2].i",
         "m.txt: a[2][2].i: no number before the end of the file"},
        // Lines longer than the reader's block.
        {long_line, "a[2][1].i", "m.txt:1:2010: a[2][1].i: not a number: \"x\""},
        {std::string(3000, ' ') + "\n" + std::string(3000, ' ') + "\n  ?", "a[1][1].r",
         "m.txt:3:3: a[1][1].r: not a number: \"?\""},
        {across_the_block, "a[1][2].i",
         "m.txt:1:1016: a[1][2].i: not a number: \"abcdefghijklmnopqrst...\""},
        // A number beyond the largest double, named where it begins.
        {"1 2 3\n\t-2e308, 5", "a[1][2].i", "m.txt:2:2: a[1][2].i: out of range: \"-2e308,\""},
        {"1 2 3 4 5 6 7 1e400", "a[2][2].i", "m.txt:1:15: a[2][2].i: out of range: \"1e400\""},
        {"\xef\xbb\xbf"
         "1e400",
         "a[1][1].r", "m.txt:1:1: a[1][1].r: out of range: \"1e400\""},
        {"1 " + std::string(1500, ' ') + "1" + std::string(2000, '0') + "e-1000 5", "a[1][1].i",
         "m.txt:1:1503: a[1][1].i: out of range: \"10000000000000000000...\""},
    };
    for (const FileStopCase& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        write_bytes("m.txt", c.file);
        run(2, 2, "m.txt\n");
        EXPECT_TRUE(stopped_);
        EXPECT_EQ(FILE_PROMPT + no_number_message(c.field), out());
        EXPECT_EQ("cmatinv: " + c.err + "\n", err());
    }
}

TEST_F(ReadMatrixTest, InputFileThatCannotBeReadEndsTheRun) {
    ASSERT_EQ(0, mkdir("dir", 0700));
    const char* const answers[] = {
        "missing.txt\n",
        "dir\n",
        "",  // end of input at the file-name prompt: an empty name
        "\n \n",
    };
    for (const char* answer : answers) {
        run(2, 2, answer);
        EXPECT_TRUE(stopped_) << answer;
        EXPECT_EQ(1, status_) << answer;
        EXPECT_EQ(FILE_PROMPT + INPUT_FILE_ERROR, out()) << answer;
        EXPECT_EQ(MISSING, read_bytes("inv_data.in")) << answer;
    }
}

TEST_F(ReadMatrixTest, InputFileNameOfMoreThan259CharactersIsRefused) {
    write_bytes("m.txt", "1 2 3 4 5 6 7 8\n");
    // "././.../m.txt": 127 times "./" and "m.txt" make 259 characters.
    std::string name;
    for (int k = 0; k < 127; ++k) {
        name += "./";
    }
    const std::string name_259 = name + "m.txt";
    const std::string name_260 = name + "/m.txt";  // the same file
    ASSERT_EQ(259u, name_259.size());
    ASSERT_EQ(260u, name_260.size());

    run(2, 2, name_259 + "\n");
    EXPECT_FALSE(stopped_);
    expect_matrix(2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});

    run(2, 2, name_260 + "\n");
    EXPECT_TRUE(stopped_);
    EXPECT_EQ(1, status_);
    EXPECT_EQ(FILE_PROMPT + INPUT_FILE_ERROR, out());
    EXPECT_FALSE(ws_->input_file.stream);

    // A 259-character name that does not exist is tried, and fails to open.
    const std::string missing_259 = name + "nope.";
    ASSERT_EQ(259u, missing_259.size());
    run(2, 2, missing_259 + "\n");
    EXPECT_TRUE(stopped_);
    EXPECT_EQ(FILE_PROMPT + INPUT_FILE_ERROR, out());
}

TEST_F(ReadMatrixTest, InputFileNameTypedAheadAtTheMethodPromptIsUsed) {
    write_bytes("m.txt", "1 2 3 4 5 6 7 8\n");
    prepare(2, 0, "2 m.txt\n");
    ASSERT_TRUE(read_integer(ws_->io.in, ws_->method));
    ASSERT_EQ(2, ws_->method);
    call_read_matrix();
    EXPECT_FALSE(stopped_);
    expect_matrix(2, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
    EXPECT_EQ(FILE_PROMPT + ECHO_HEADING +
                  "(1.00000e+000 , 2.00000e+000)\t(3.00000e+000 , 4.00000e+000) \n"
                  "(5.00000e+000 , 6.00000e+000)\t(7.00000e+000 , 8.00000e+000) \n",
              out());
}

TEST_F(ReadMatrixTest, InputEchoIsShownUpToDimensionSix) {
    // n = 6: every entry 1 - 1i.
    std::string six;
    for (int k = 0; k < 36; ++k) {
        six += "1 -1\n";
    }
    write_bytes("six.txt", six);
    run(6, 2, "six.txt");
    EXPECT_FALSE(stopped_);
    std::string row;
    for (int col = 0; col < 5; ++col) {
        row += "(1.00000e+000 , -1.00000e+000)\t";
    }
    row += "(1.00000e+000 , -1.00000e+000) \n";
    std::string expected = FILE_PROMPT + ECHO_HEADING;
    for (int r = 0; r < 6; ++r) {
        expected += row;
    }
    EXPECT_EQ(expected, out());

    // n = 7: the entry at row r, column c is (2k) + (2k + 1)i with k = 7r + c.
    std::string seven;
    std::vector<Complex> entries;
    for (int k = 0; k < 49; ++k) {
        seven +=
            std::to_string(2 * k) + " " + std::to_string(2 * k + 1) + (k % 7 == 6 ? "\n" : " ");
        entries.push_back({2.0 * k, 2.0 * k + 1});
    }
    write_bytes("seven.txt", seven);
    run(7, 2, "seven.txt");
    EXPECT_FALSE(stopped_);
    expect_matrix(7, entries);
    EXPECT_EQ(FILE_PROMPT, out());
}

// ---- the input file named on the command line ----

// The numbers 1 to `count`, eight to a line.
std::string numbers(int count) {
    std::string text;
    for (int k = 1; k <= count; ++k) {
        text += std::to_string(k) + (k % 8 == 0 ? "\n" : " ");
    }
    return text;
}

const char* const NEEDS =
    "; an n x n complex matrix needs 2 x n x n of them (8, 18, 32, ..., 800)\n";

struct CountCase {
    std::string file;
    int n;  // 0: refused
    std::string err;
};

TEST_F(ReadMatrixTest, NamedInputFileGivesNFromHowManyNumbersItHoldsOrRefusesIt) {
    const CountCase cases[] = {
        {numbers(8), 2, ""},
        {numbers(18), 3, ""},
        {numbers(32), 4, ""},
        {numbers(800), 20, ""},
        {"\xef\xbb\xbf" + numbers(8), 2, ""},
        {numbers(8) + "\n \t\r\n\v\f", 2, ""},
        {numbers(7), 0, std::string("cmatinv: m.txt holds 7 numbers") + NEEDS},
        {numbers(9), 0, std::string("cmatinv: m.txt holds 9 numbers") + NEEDS},
        {numbers(798), 0, std::string("cmatinv: m.txt holds 798 numbers") + NEEDS},
        {"", 0, std::string("cmatinv: m.txt holds 0 numbers") + NEEDS},
        {"1", 0, std::string("cmatinv: m.txt holds 1 number") + NEEDS},
        {numbers(801), 0, std::string("cmatinv: m.txt holds more than 800 numbers") + NEEDS},
        {numbers(5000), 0, std::string("cmatinv: m.txt holds more than 800 numbers") + NEEDS},
        // Counting stops at the 801st number: what follows is never read.
        {numbers(801) + "N/A", 0,
         std::string("cmatinv: m.txt holds more than 800 numbers") + NEEDS},
        // A text that is no number, wherever it stands among the numbers counted, and whatever
        // their count: the place and the word as in the lines of an entry, but no field.
        {"1 0 2 0\n3 0 4 0\nN/A 5 6\n", 0, "cmatinv: m.txt:3:1: not a number: \"N/A\"\n"},
        {numbers(7) + "N/A", 0, "cmatinv: m.txt:1:15: not a number: \"N/A\"\n"},
        {numbers(8) + "nan 1", 0, "cmatinv: m.txt:2:1: not a number: \"nan\"\n"},
        {numbers(8) + ")", 0, "cmatinv: m.txt:2:1: not a number: \")\"\n"},
        {numbers(8) + "end", 0, "cmatinv: m.txt:2:1: not a number: \"end\"\n"},
        {numbers(16) + "# a note", 0, "cmatinv: m.txt:3:1: not a number: \"#\"\n"},
        {"1 2 3 4 5 6 7 8x 9 10", 0, "cmatinv: m.txt:1:16: not a number: \"x\"\n"},
        {"1,2,3,4,5,6,7,8", 0, "cmatinv: m.txt:1:2: not a number: \",2,3,4,5,6,7,8\"\n"},
        {"matrix\n" + numbers(8), 0, "cmatinv: m.txt:1:1: not a number: \"matrix\"\n"},
        {"\xef\xbb\xbf"
         "1 2 x",
         0, "cmatinv: m.txt:1:5: not a number: \"x\"\n"},
        // The count does not look at values: a number out of range before it is counted.
        {"1 0 1e400 0\n0 0 1 0\nN/A\n", 0, "cmatinv: m.txt:3:1: not a number: \"N/A\"\n"},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.file.substr(0, 40));
        EXPECT_EQ(c.n != 0, read_named(c.file));
        EXPECT_EQ(c.n, ws_->named_file.n);
        EXPECT_EQ("", out()) << "printed before the dialogue";
        EXPECT_EQ(c.err, err());
        EXPECT_FALSE(ws_->input_file.stream) << "left open";
        if (c.n != 0) {
            EXPECT_EQ(1.0, ws_->named_file.numbers[0]);
            EXPECT_EQ(2.0 * c.n * c.n, ws_->named_file.numbers[2 * c.n * c.n - 1]);
        }
    }
}

// inv_data.out and inv_data.in hold their entries as "(re , im)", and a file named on the
// command line may too: entry by entry, mixed with bare numbers, with white space around each
// of the five parts. n is counted in entries.
TEST_F(ReadMatrixTest, NamedInputFileTakesEntriesWrittenInParentheses) {
    struct Case {
        std::string file;
        int n;
        std::vector<double> numbers;
    };
    const std::vector<double> one_to_eight = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        // As inv_data.in and inv_data.out hold them.
        {RECORD_1_TO_8, 2, one_to_eight},
        {"(1.00000e+000 , 2.00000e+000)\t(3.00000e+000 , 4.00000e+000)\r\n"
         "(5.00000e+000 , 6.00000e+000)\t(7.00000e+000 , 8.00000e+000)\r\n",
         2, one_to_eight},
        {"(1,2)(3,4)(5,6)(7,8)", 2, one_to_eight},
        {"( 1 , 2 )\n3 4\n5 6 (7,8)", 2, one_to_eight},
        {"(\n1\t,\r\n2\v)\f(  3  ,4  )5 6(7\n,\n8)\n", 2, one_to_eight},
        {"\xef\xbb\xbf(1,2) 3 4 5 6 7 8", 2, one_to_eight},
        {"(-1.5e-3,+.25) ( 1E2 , -0 ) 5. 6 (-7 , 8e0)", 2, {-1.5e-3, 0.25, 100, -0.0, 5, 6, -7, 8}},
        {"(1,2) (3,4) (5,6)\n(7,8) (9,10) (11,12)\n13 14 15 16 (17,18)\n",
         3,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(read_named(c.file)) << err();
        EXPECT_EQ(c.n, ws_->named_file.n);
        for (std::size_t k = 0; k < c.numbers.size(); ++k) {
            EXPECT_EQ(c.numbers[k], ws_->named_file.numbers[k]) << "number " << k + 1;
            EXPECT_EQ(std::signbit(c.numbers[k]), std::signbit(ws_->named_file.numbers[k]));
        }
    }
}

// An entry that begins with "(" and breaks the form is no number at the first byte that
// breaks it; a comma or a parenthesis anywhere else is no number, as ever; a file that ends
// inside an entry says so.
TEST_F(ReadMatrixTest, NamedInputFileRefusesABrokenEntryWhereItBreaks) {
    const char* const cut_short = "cmatinv: m.txt: no \")\" before the end of the file\n";
    const CountCase cases[] = {
        {"1,5 0 0 0 0 0 1 0", 0, "cmatinv: m.txt:1:2: not a number: \",5\"\n"},
        {"(1 2) (3,4) 5 6 7 8", 0, "cmatinv: m.txt:1:4: not a number: \"2)\"\n"},
        {"(1;2) (3,4) 5 6 7 8", 0, "cmatinv: m.txt:1:3: not a number: \";2)\"\n"},
        {"(1.2.3, 4) 5 6 7 8", 0, "cmatinv: m.txt:1:5: not a number: \".3,\"\n"},
        {"( , 2) (3,4) 5 6 7 8", 0, "cmatinv: m.txt:1:3: not a number: \",\"\n"},
        {"(1, ) (3,4) 5 6 7 8", 0, "cmatinv: m.txt:1:5: not a number: \")\"\n"},
        {"(1,2 3) 5 6 7 8", 0, "cmatinv: m.txt:1:6: not a number: \"3)\"\n"},
        {"((1,2),(3,4)) 5 6 7 8", 0, "cmatinv: m.txt:1:2: not a number: \"(1,2),(3,4))\"\n"},
        {"(+ 1, 2)", 0, "cmatinv: m.txt:1:2: not a number: \"+\"\n"},
        // Never after a bare real part.
        {"1 (2,3) 4 5 6 7 8", 0, "cmatinv: m.txt:1:3: not a number: \"(2,3)\"\n"},
        {"(1,2) 3 (4,5) 6 7 8 9", 0, "cmatinv: m.txt:1:9: not a number: \"(4,5)\"\n"},
        // Nothing joins two entries.
        {"(1,2),(3,4) 5 6 7 8", 0, "cmatinv: m.txt:1:6: not a number: \",(3,4)\"\n"},
        {"(1,2)) 3 4 5 6 7 8", 0, "cmatinv: m.txt:1:6: not a number: \")\"\n"},
        {"(1 , 2 )\n(3 , 4 )\n(5 , 6 )\n(7 , x )\n", 0,
         "cmatinv: m.txt:4:6: not a number: \"x\"\n"},
        {"(1,2) (3,4) (5,6) (7,8", 0, cut_short},
        {"(1,2) (3,4) (5,6) (7,\n", 0, cut_short},
        {"(1,2) (3,4) (5,6) (", 0, cut_short},
        {"(", 0, cut_short},
        // A count that fits no n, in entries as in numbers.
        {"(1,2) (3,4) (5,6)", 0, std::string("cmatinv: m.txt holds 6 numbers") + NEEDS},
        {"(1,2) (3,4) (5,6) 7", 0, std::string("cmatinv: m.txt holds 7 numbers") + NEEDS},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(read_named(c.file));
        EXPECT_EQ("", out()) << "printed before the dialogue";
        EXPECT_EQ(c.err, err());
        EXPECT_FALSE(ws_->input_file.stream) << "left open";
    }
}

// The named file then answers the dialogue: the prompts are printed, nothing is read from
// standard input, and the matrix is the file's.
TEST_F(ReadMatrixTest, NamedInputFileServesTheInputStage) {
    write_bytes("my matrix.txt", "1 -2 3.5 0\n-0.25 1e3 0 -7\n");
    prepare(2, 2, "other.txt\n");
    ws_->named_file.named = true;
    ws_->named_file.name = "my matrix.txt";
    read_named_input_file(*ws_);
    call_read_matrix();
    EXPECT_FALSE(stopped_);
    expect_matrix(2, {{1, -2}, {3.5, 0}, {-0.25, 1000}, {0, -7}});
    EXPECT_EQ(FILE_PROMPT + ECHO_OF_SAMPLE, out());
    EXPECT_EQ("other.txt\n", unread());

    // A number out of range among them is counted, and refused where the field takes it.
    write_bytes("m.txt", "1 2 3\n  -1e400 5 6 7 8\n");
    prepare(2, 2, "");
    ws_->named_file.named = true;
    ws_->named_file.name = "m.txt";
    read_named_input_file(*ws_);
    call_read_matrix();
    EXPECT_TRUE(stopped_);
    EXPECT_EQ(FILE_PROMPT + no_number_message("a[1][2].i"), out());
    EXPECT_EQ("cmatinv: m.txt:2:3: a[1][2].i: out of range: \"-1e400\"\n", err());

    // So is one in parentheses.
    ASSERT_TRUE(read_named("(1, 2) (3, 1e400)\n(5,6)(7,8)\n"));
    ws_->n = 2;
    ws_->method = 2;
    call_read_matrix();
    EXPECT_TRUE(stopped_);
    EXPECT_EQ(FILE_PROMPT + no_number_message("a[1][2].i"), out());
    EXPECT_EQ("cmatinv: m.txt:1:12: a[1][2].i: out of range: \"1e400)\"\n", err());
}

TEST_F(ReadMatrixTest, NamedInputFileThatCannotBeOpenedEndsTheRunBeforeTheDialogue) {
    ASSERT_EQ(0, mkdir("dir", 0700));
    const std::string long_name = std::string(260, 'n');
    struct Case {
        const char* name;
        std::string err;
    };
    const Case cases[] = {
        {"missing.txt", "cmatinv: cannot open missing.txt: No such file or directory\n"},
        {"dir", "cmatinv: cannot open dir: Is a directory\n"},
        {"", "cmatinv: no input file name given\n"},
        {long_name.c_str(), "cmatinv: cannot open " + long_name + ": File name too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(0, 0, "");
        ws_->named_file.named = true;
        ws_->named_file.name = c.name;
        EXPECT_THROW(read_named_input_file(*ws_), ErrorStop);
        EXPECT_EQ("", out());
        EXPECT_EQ(c.err, err());
    }
}

// A read that fails after the first line, as a failing device's may: the run ends with the
// read error, not with a count of the numbers before it, which here make a whole 2 x 2 matrix.
// A stream that gives the eight numbers of a whole 2 x 2 matrix, and then fails.
std::FILE* failing_after_a_matrix(LineFeeder& feeder) {
    feeder.lines = {"1 2 3 4 5 6 7 8\n"};
    feeder.fails_after_lines = true;
    return fopencookie(&feeder, "r", {feed_line, nullptr, nullptr, nullptr});
}

TEST_F(ReadMatrixTest, NamedInputFileWhoseReadFailsMidwayEndsTheRunWithTheReadError) {
    LineFeeder feeder;
    std::FILE* failing = failing_after_a_matrix(feeder);
    ASSERT_NE(nullptr, failing);
    prepare(0, 0, "");
    ws_->named_file.named = true;
    ws_->named_file.name = "m.txt";
    set_file_name(ws_->input_file_name, "m.txt");
    // In the input file slot, as read_named_input_file opens a file: closed with the workspace.
    ws_->input_file.stream.reset(failing);
    ws_->input_file.reader.reset(failing);
    EXPECT_THROW(read_numbers_ahead(*ws_, ws_->input_file.reader), ErrorStop);
    EXPECT_EQ("", out()) << "printed before the dialogue";
    EXPECT_EQ("cmatinv: cannot read m.txt: Input/output error\n", err());
    ws_.reset();  // closes the stream while its feeder lives
}

// "-" on the command line: the numbers come from standard input, read as a file is, and the
// lines on standard error name it "-".
TEST_F(ReadMatrixTest, NamedStandardInputIsReadAsAFileIs) {
    struct Case {
        std::string input;
        bool serves;
        std::string err;
    };
    const Case cases[] = {
        {"1 -2 3.5 0\n-0.25 1e3 0 -7\n", true, ""},
        {"\xef\xbb\xbf(1, -2) (3.5, 0)\r\n(-0.25, 1e3) (0, -7)\r\n", true, ""},
        {"1 -2 3.5 0\n-0.25 1e3 0 N/A\n", false, "cmatinv: -:2:13: not a number: \"N/A\"\n"},
        {"\xef\xbb\xbf"
         "1 x",
         false, "cmatinv: -:1:3: not a number: \"x\"\n"},
        {"1 -2 3.5 0 (1, 2) (3", false, "cmatinv: -: no \")\" before the end of the file\n"},
        {"1 2 3 4 5 6 7", false, std::string("cmatinv: - holds 7 numbers") + NEEDS},
        {"", false, std::string("cmatinv: - holds 0 numbers") + NEEDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        prepare(0, 0, c.input);
        ws_->named_file.named = true;
        ws_->named_file.name = "-";
        ws_->named_file.standard_input = true;
        bool served = true;
        try {
            read_named_input_file(*ws_);
        } catch (const ErrorStop& stop) {
            served = false;
            EXPECT_EQ(1, stop.status);
        }
        EXPECT_EQ(c.serves, served);
        EXPECT_EQ("", out()) << "printed before the dialogue";
        EXPECT_EQ(c.err, err());
        if (served) {
            EXPECT_EQ(2, ws_->named_file.n);
            ws_->n = 2;
            ws_->method = 2;
            call_read_matrix();
            EXPECT_FALSE(stopped_);
            expect_matrix(2, {{1, -2}, {3.5, 0}, {-0.25, 1000}, {0, -7}});
            EXPECT_EQ(FILE_PROMPT + ECHO_OF_SAMPLE, out());
        }
    }
}

TEST_F(ReadMatrixTest, NamedStandardInputWhoseReadFailsEndsTheRunWithTheReadError) {
    LineFeeder feeder;
    std::FILE* failing = failing_after_a_matrix(feeder);
    ASSERT_NE(nullptr, failing);
    test_support::MemoryStream out;
    test_support::MemoryStream err;
    {
        Workspace ws(failing, out.stream(), err.stream());
        ws.named_file.named = true;
        ws.named_file.name = "-";
        ws.named_file.standard_input = true;
        EXPECT_THROW(read_named_input_file(ws), ErrorStop);
        ws.error_lines.print(err.stream());
    }
    std::fclose(failing);
    EXPECT_EQ("", out.text());
    EXPECT_EQ("cmatinv: cannot read -: Input/output error\n", err.text());
}

// Writes `text` into the FIFO `name` `times` times, or until the reader has gone; the write
// that finds it gone fails instead of ending the process, and sets `reader_gone`.
void feed_fifo(const char* name, std::string text, int times, bool& reader_gone) {
    const int fd = open(name, O_WRONLY);
    if (fd < 0) {
        return;
    }
    for (int k = 0; k < times && !reader_gone; ++k) {
        reader_gone = write(fd, text.data(), text.size()) < 0;
    }
    close(fd);
}

// A pipe is read once: its numbers are kept from the count. One that goes on far beyond the
// most a matrix takes (as one that never ends would) is not read to its end.
TEST_F(ReadMatrixTest, NamedInputFileMayBeAPipeThatNeverEnds) {
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(0, mkfifo("endless", 0600));
    prepare(0, 0, "");
    ws_->named_file.named = true;
    ws_->named_file.name = "endless";
    bool reader_gone = false;
    std::thread writer(feed_fifo, "endless", "1 2 3 4 5 6 7 8\n", 100'000, std::ref(reader_gone));
    EXPECT_THROW(read_named_input_file(*ws_), ErrorStop);
    writer.join();
    EXPECT_EQ(std::string("cmatinv: endless holds more than 800 numbers") + NEEDS, err());
    EXPECT_TRUE(reader_gone) << "the pipe was read to its end";

    ASSERT_EQ(0, mkfifo("once", 0600));
    prepare(2, 2, "");
    ws_->named_file.named = true;
    ws_->named_file.name = "once";
    reader_gone = false;
    writer =
        std::thread(feed_fifo, "once", "1 -2 3.5 0\n-0.25 1e3 0 -7\n", 1, std::ref(reader_gone));
    read_named_input_file(*ws_);
    writer.join();
    EXPECT_EQ(2, ws_->named_file.n);
    call_read_matrix();
    EXPECT_FALSE(stopped_);
    expect_matrix(2, {{1, -2}, {3.5, 0}, {-0.25, 1000}, {0, -7}});
    std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace cmatinv
