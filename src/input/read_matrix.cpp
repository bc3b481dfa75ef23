#include "input/read_matrix.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "input/number_reader.hpp"
#include "output/matrix_text.hpp"
#include "output/print.hpp"
#include "workspace/error_stop.hpp"

namespace cmatinv {

namespace {

// "<before>[row + 1][col + 1].<part> \n": the fields are counted from 1, as the user sees
// them.
void print_field(ConsoleOutput& out, const char* before, int row, int col, char part) {
    char text[96];
    const int length =
        std::snprintf(text, sizeof text, "%s[%d][%d].%c \n", before, row + 1, col + 1, part);
    print(out, {text, static_cast<std::size_t>(length)});
}

// The input file's error end: why, on standard error at the end of the run, and the message.
// A file named on the command line fails before the dialogue begins, which it leaves unprinted.
[[noreturn]] void stop_input_file_error(Workspace& ws, std::string_view what,
                                        std::string_view name = {}, int reason = 0) {
    ws.error_lines.add(ErrorLines::Topic::CAUSE, what, name, reason);
    if (!ws.named_file.named) {
        print(ws.io.out, "Input file error \n");
    }
    throw ErrorStop{1};
}

// Why an entry got no number, on standard error at the end of the run: the field, where the
// read stopped (in an input file by its name, line and column) and what stands there.
// `file_name` is null for the keyboard.
void say_why_no_number(Workspace& ws, CharSource& in, const char* file_name, int row, int col,
                       char part, NumberRead read, Spot& spot) {
    char field[48];
    std::snprintf(field, sizeof field, "a[%d][%d].%c", row + 1, col + 1, part);
    const bool ended = read == NumberRead::NONE && in.peek() == CharSource::END;
    if (read == NumberRead::NONE && !ended) {
        spot.place = in.place();
        in.show_word(spot.word);
    }
    const char* const why = read == NumberRead::OUT_OF_RANGE ? "out of range" : "not a number";
    const auto shown_length = static_cast<int>(spot.word.length);
    char line[ErrorLines::TEXT_MAX];
    if (file_name == nullptr) {
        if (ended) {
            std::snprintf(line, sizeof line, "%s: no number before the end of input", field);
        } else {
            std::snprintf(line, sizeof line, "%s: %s: \"%.*s\"", field, why, shown_length,
                          spot.word.text);
        }
    } else if (ended) {
        std::snprintf(line, sizeof line, "%s: %s: no number before the end of the file", file_name,
                      field);
    } else {
        std::snprintf(line, sizeof line, "%s:%lld:%lld: %s: %s: \"%.*s\"", file_name,
                      spot.place.line, spot.place.column, field, why, shown_length, spot.word.text);
    }
    ws.error_lines.add(ErrorLines::Topic::CAUSE, line);
}

// Refused before any open, the same way on every platform: a name longer than its buffer
// holds (259 characters), or with a part between separators longer than 255.
bool name_too_long(std::string_view name) {
    if (name.size() > FILE_NAME_SIZE - 1) {
        return true;
    }
    constexpr std::size_t PART_MAX = 255;
#if defined(_WIN32)
    constexpr std::string_view SEPARATORS = "/\\";
#else
    constexpr std::string_view SEPARATORS = "/";
#endif
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of(SEPARATORS, start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (end - start > PART_MAX) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Keyboard entry: every entry goes to "inv_data.in" as soon as both its parts are read,
// so the record keeps what was typed even when a later entry ends the run.
void read_from_keyboard(Workspace& ws) {
    open_result_file(ws, ws.record_file_name, ws.record_file, "inv_data.in");
    Spot out_of_range;  // one for all: it is filled only where the run ends
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            Complex& entry = ws.a[row][col];
            for (const char part : {'r', 'i'}) {
                print_field(ws.io.out, "\n Enter a", row, col, part);
                double& field = part == 'r' ? entry.r : entry.i;
                const NumberRead read = read_number(ws.io.in, field, &out_of_range);
                if (read != NumberRead::NUMBER) {
                    say_why_no_number(ws, ws.io.in, nullptr, row, col, part, read, out_of_range);
                    print_field(ws.io.out, "\n Error:  no number given for a", row, col, part);
                    ws.record_file.close();
                    throw ErrorStop{1};
                }
            }
            char text[ENTRY_TEXT_MAX];
            const std::string_view tail = col < ws.n - 1 ? RECORD_LAYOUT.first : RECORD_LAYOUT.last;
            const char* end = format_entry(text, entry, tail);
            ws.record_file.write({text, static_cast<std::size_t>(end - text)});
            ws.record_file.flush();
        }
    }
    ws.record_file.close();
}

// Opens the input file `name`, as typed or as named on the command line. The file is read in
// binary: CR LF and LF line ends are both plain white space.
void open_input_file_named(Workspace& ws, std::string_view name, bool whole) {
    if (name.empty()) {
        stop_input_file_error(ws, "no input file name given");
    }
    if (!whole || name_too_long(name)) {
        stop_input_file_error(ws, "cannot open", name, ENAMETOOLONG);
    }
    set_file_name(ws.input_file_name, name.data());
    errno = 0;
    ws.input_file.stream.reset(std::fopen(ws.input_file_name, "rb"));
    if (!ws.input_file.stream) {
        stop_input_file_error(ws, "cannot open", name,
                              open_failure_reason(ws.input_file_name, errno));
    }
    // A directory opens for reading on some systems but holds no text.
    struct stat status {};
    if (fstat(fileno(ws.input_file.stream.get()), &status) != 0 || S_ISDIR(status.st_mode)) {
        stop_input_file_error(ws, "cannot open", name, EISDIR);
    }
    ws.input_file.reader.reset(ws.input_file.stream.get());
    ws.input_file.reader.skip_byte_order_mark();
}

// Whatever follows the last number needed is never used: the file is closed once they are read.
void close_input_file(Workspace& ws) {
    ws.input_file.reader.reset(nullptr);
    ws.input_file.stream.reset();
}

// A failing device may cut a number short as well as end the file early.
void stop_on_read_error(Workspace& ws) {
    if (ws.input_file.reader.read_error()) {
        const int reason = errno != 0 ? errno : EIO;
        stop_input_file_error(ws, "cannot read", ws.input_file_name, reason);
    }
}

// The next number of the input file, field `index` counted from 0: read from the file, or
// taken from the numbers read ahead when the command line named it.
NumberRead next_number(Workspace& ws, int index, double& field, Spot& out_of_range) {
    const NamedInputFile& named = ws.named_file;
    if (!named.named) {
        const NumberRead read = read_number(ws.input_file.reader, field, &out_of_range);
        stop_on_read_error(ws);
        return read;
    }
    // The count matched: every field has its number.
    if (index == named.out_of_range_at) {
        out_of_range = named.out_of_range;
        return NumberRead::OUT_OF_RANGE;
    }
    field = named.numbers[index];
    return NumberRead::NUMBER;
}

void read_from_file(Workspace& ws) {
    print(ws.io.out, "\n Input filename.  Format is free, but no header lines allowed. \n");
    if (!ws.named_file.named) {
        // Read with room to show a name longer than the name buffer when it is refused: such
        // a name is refused rather than cut to another name.
        char typed[ErrorLines::NAME_SHOWN_MAX + 2];
        const bool whole = read_word(ws.io.in, typed, sizeof typed);
        open_input_file_named(ws, typed, whole);
    }
    int index = 0;
    Spot out_of_range;  // one for all: it is filled only where the run ends
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            Complex& entry = ws.a[row][col];
            for (const char part : {'r', 'i'}) {
                double& field = part == 'r' ? entry.r : entry.i;
                const NumberRead read = next_number(ws, index++, field, out_of_range);
                if (read != NumberRead::NUMBER) {
                    say_why_no_number(ws, ws.input_file.reader, ws.input_file_name, row, col, part,
                                      read, out_of_range);
                    print_field(ws.io.out, "\n Error:  input file holds no number for a", row, col,
                                part);
                    throw ErrorStop{1};
                }
            }
        }
    }
    close_input_file(ws);
    print_matrix(ws.io.out, "\n\n  Input Matrix \n\n", ws.a, ws.n, SCREEN_ROW_BLANK_LAYOUT);
}

// The dimension whose matrix takes `count` numbers, 2 x n x n; 0 when there is none.
int dimension_for(int count) {
    for (int n = 2; n <= MAX_DIM; ++n) {
        if (2 * n * n == count) {
            return n;
        }
    }
    return 0;
}

}  // namespace

void read_named_input_file(Workspace& ws) {
    NamedInputFile& named = ws.named_file;
    open_input_file_named(ws, named.name, true);
    // One number past the most a matrix takes decides: a file of endless numbers, or a pipe
    // that never ends, is not read to its end.
    int count = 0;
    Spot out_of_range;
    while (count <= NamedInputFile::NUMBERS_MAX) {
        double number = 0.0;
        const NumberRead read = read_number(ws.input_file.reader, number, &out_of_range);
        stop_on_read_error(ws);
        if (read == NumberRead::NONE) {
            break;
        }
        if (read == NumberRead::OUT_OF_RANGE && named.out_of_range_at < 0) {
            named.out_of_range_at = count;
            named.out_of_range = out_of_range;
        }
        if (count < NamedInputFile::NUMBERS_MAX) {
            named.numbers[count] = number;
        }
        ++count;
    }
    close_input_file(ws);
    named.n = dimension_for(count);
    if (named.n == 0) {
        char line[ErrorLines::TEXT_MAX];
        const char* const needs =
            "an n x n complex matrix needs 2 x n x n of them (8, 18, 32, ..., 800)";
        if (count > NamedInputFile::NUMBERS_MAX) {
            std::snprintf(line, sizeof line, "%s holds more than %d numbers; %s",
                          ws.input_file_name, NamedInputFile::NUMBERS_MAX, needs);
        } else {
            std::snprintf(line, sizeof line, "%s holds %d number%s; %s", ws.input_file_name, count,
                          count == 1 ? "" : "s", needs);
        }
        ws.error_lines.add(ErrorLines::Topic::CAUSE, line);
        throw ErrorStop{1};
    }
}

void read_matrix(Workspace& ws) {
    if (ws.method == 1) {
        read_from_keyboard(ws);
    }
    if (ws.method == 2) {
        read_from_file(ws);
    }
    // Any other method ends the run before any file is opened, with no message on standard
    // output; standard error says why at the end of the run.
    if (ws.method != 1 && ws.method != 2) {
        ws.error_lines.add(ErrorLines::Topic::CAUSE,
                           "the entry method must be 1 (keyboard) or 2 (input file)");
        throw ErrorStop{1};
    }
}

}  // namespace cmatinv
