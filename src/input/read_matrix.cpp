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

// The input file's error end: the message, and why on standard error at the end of the run.
[[noreturn]] void stop_input_file_error(Workspace& ws, std::string_view what,
                                        std::string_view name = {}, int reason = 0) {
    ws.error_lines.add(ErrorLines::Topic::CAUSE, what, name, reason);
    print(ws.io.out, "Input file error \n");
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

// The input file is read in binary: CR LF and LF line ends are both plain white space.
void open_input_file(Workspace& ws) {
    print(ws.io.out, "\n Input filename.  Format is free, but no header lines allowed. \n");
    // Read with room to show a name longer than the name buffer when it is refused: such a
    // name is refused rather than cut to another name.
    char typed[ErrorLines::NAME_SHOWN_MAX + 2];
    const bool whole = read_word(ws.io.in, typed, sizeof typed);
    const std::string_view name = typed;
    if (name.empty()) {
        stop_input_file_error(ws, "no input file name given");
    }
    if (!whole || name_too_long(name)) {
        stop_input_file_error(ws, "cannot open", name, ENAMETOOLONG);
    }
    set_file_name(ws.input_file_name, typed);
    errno = 0;
    ws.input_file.stream.reset(std::fopen(ws.input_file_name, "rb"));
    if (!ws.input_file.stream) {
        stop_input_file_error(ws, "cannot open", name, open_failure_reason(typed, errno));
    }
    // A directory opens for reading on some systems but holds no text.
    struct stat status {};
    if (fstat(fileno(ws.input_file.stream.get()), &status) != 0 || S_ISDIR(status.st_mode)) {
        stop_input_file_error(ws, "cannot open", name, EISDIR);
    }
    ws.input_file.reader.reset(ws.input_file.stream.get());
    ws.input_file.reader.skip_byte_order_mark();
}

void read_from_file(Workspace& ws) {
    open_input_file(ws);
    CharSource& in = ws.input_file.reader;
    Spot out_of_range;  // one for all: it is filled only where the run ends
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            Complex& entry = ws.a[row][col];
            for (const char part : {'r', 'i'}) {
                double& field = part == 'r' ? entry.r : entry.i;
                const NumberRead read = read_number(in, field, &out_of_range);
                // A failing device may cut a number short as well as end the file early.
                if (in.read_error()) {
                    const int reason = errno != 0 ? errno : EIO;
                    stop_input_file_error(ws, "cannot read", ws.input_file_name, reason);
                }
                if (read != NumberRead::NUMBER) {
                    say_why_no_number(ws, in, ws.input_file_name, row, col, part, read,
                                      out_of_range);
                    print_field(ws.io.out, "\n Error:  input file holds no number for a", row, col,
                                part);
                    throw ErrorStop{1};
                }
            }
        }
    }
    // Whatever follows the last number needed is never used: the file is closed here.
    ws.input_file.reader.reset(nullptr);
    ws.input_file.stream.reset();
    print_matrix(ws.io.out, "\n\n  Input Matrix \n\n", ws.a, ws.n, SCREEN_ROW_BLANK_LAYOUT);
}

}  // namespace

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
