#pragma once

#include <cstdio>
#include <memory>

#include "workspace/char_source.hpp"
#include "workspace/complex.hpp"
#include "workspace/console_output.hpp"
#include "workspace/error_lines.hpp"
#include "workspace/options.hpp"
#include "workspace/result_file.hpp"

namespace cmatinv {

// Room for a file name of 259 characters and its terminating zero.
constexpr int FILE_NAME_SIZE = 260;

// The console of a run: answers come from `in`, prompts and reports go to `out` (flushed
// before every read), and the run's error lines go to `err` at the end. Injected, so that
// tests can run whole dialogues through in-memory streams.
struct ConsoleIo {
    ConsoleIo(std::FILE* in_stream, std::FILE* out_stream, std::FILE* err_stream)
        : out(out_stream), in(in_stream, &out), err(err_stream) {}
    ConsoleIo(const ConsoleIo&) = delete;
    ConsoleIo& operator=(const ConsoleIo&) = delete;

    ConsoleOutput out;
    CharSource in;
    std::FILE* err;
};

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The input file: the stream and the reader over it.
struct InputFile {
    FilePtr stream;
    CharSource reader;
};

// The input file named on the command line (`cmatinv FILE`). It answers the dialogue in place
// of standard input: n from how many numbers it holds, the method 2 and its name. Its numbers
// are read once, ahead of the dialogue, to count them, and kept here for the input stage, so
// that a pipe serves as well as a file. Plain data, kept in the workspace because it outlives
// the reading (input/read_matrix): filled before the banner, it gives n to the set-up dialogue
// and the matrix to the input stage.
struct NamedInputFile {
    static constexpr int NUMBERS_MAX = 2 * MAX_DIM * MAX_DIM;

    bool named = false;
    const char* name = "";  // as given, blanks and all
    // "-" on the command line: the numbers come from standard input, read to its end, and
    // error lines name it "-".
    bool standard_input = false;

    int n = 0;
    double numbers[NUMBERS_MAX] = {};
    // The first number out of range, where it stood, and its index (-1: none).
    int out_of_range_at = -1;
    Spot out_of_range;
};

// The whole state of one run. Fixed size: nothing is allocated while the run proceeds.
struct Workspace {
    Workspace(std::FILE* in, std::FILE* out, std::FILE* err) : io(in, out, err) {}

    ConsoleIo io;
    // What the command line asked of the run.
    Options options;
    // What the run will say on standard error at its end; any line makes the status 1.
    ErrorLines error_lines;

    int n = 0;
    int method = 0;

    ComplexMatrix a{};
    ComplexMatrix a_copy{};
    ComplexMatrix inv{};
    ComplexMatrix err_mat{};

    // The determinant last computed and printed, (det_r + i det_i) x 2^det_exponent: the
    // input's as the gate decides on it, with the exponent 0, unless it is not finite; the
    // carried ones with their power of two apart (numeric/complex_det.hpp).
    double det_r = 0.0;
    double det_i = 0.0;
    int det_exponent = 0;

    char record_file_name[FILE_NAME_SIZE] = {};
    ResultFile record_file;
    char input_file_name[FILE_NAME_SIZE] = {};
    InputFile input_file;
    NamedInputFile named_file;
    char inverse_file_name[FILE_NAME_SIZE] = {};
    ResultFile inverse_file;
    char error_file_name[FILE_NAME_SIZE] = {};
    ResultFile error_file;
};

// Zeroes all four matrices over their full extent and makes `inv` the identity.
void clear_workspace(Workspace& ws);
// Keeps the input matrix in `a_copy` before the elimination overwrites `a`.
void save_input_copy(Workspace& ws);
// Copies a fixed file name into a name buffer, right before the file is opened.
void set_file_name(char (&buffer)[FILE_NAME_SIZE], const char* name);
// Creates the result file `name` in the file slot (`buffer`, `file`).
void open_result_file(Workspace& ws, char (&buffer)[FILE_NAME_SIZE], ResultFile& file,
                      const char* name);

}  // namespace cmatinv
