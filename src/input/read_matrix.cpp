#include "input/read_matrix.hpp"

#include <cstdio>
#include <string_view>

#include "input/input_file.hpp"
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

// Where the numbers of the entries come from, taken one at a time in the order the entries
// take them: read in place, as each entry asks, from standard input (keyboard entry) or from
// the input file whose name was typed; or, for the file named on the command line, taken from
// its numbers, read ahead of the dialogue to count them (read_named_input_file).
struct NumberSource {
    CharSource* in;               // read in place here; null: taken from `ahead`
    const char* file_name;        // the input file's, as error lines name it; null: the keyboard
    const NamedInputFile* ahead;  // the numbers read ahead, when `in` is null
    int taken;                    // how many of them were taken

    bool keyboard() const { return file_name == nullptr; }
};

NumberSource keyboard_numbers(Workspace& ws) {
    return {&ws.io.in, nullptr, nullptr, 0};
}

// The input file whose name is typed at its prompt, opened and read in place.
NumberSource typed_file_numbers(Workspace& ws) {
    // Read with room to show a name longer than the name buffer when it is refused: such
    // a name is refused rather than cut to another name.
    char typed[ErrorLines::NAME_SHOWN_MAX + 2];
    const bool whole = read_word(ws.io.in, typed, sizeof typed);
    open_input_file(ws, typed, whole);
    return {&ws.input_file.reader, ws.input_file_name, nullptr, 0};
}

// The file named on the command line, whose count matched: every field has its number.
NumberSource named_file_numbers(Workspace& ws) {
    return {nullptr, ws.input_file_name, &ws.named_file, 0};
}

// The next number of `source` into `field`; where it is out of range, `out_of_range` tells
// where it began and its word. No number is taken when none begins where the read stands.
NumberRead take_number(Workspace& ws, NumberSource& source, double& field, Spot& out_of_range) {
    if (source.in == nullptr) {
        const int index = source.taken++;
        if (index == source.ahead->out_of_range_at) {
            out_of_range = source.ahead->out_of_range;
            return NumberRead::OUT_OF_RANGE;
        }
        field = source.ahead->numbers[index];
        return NumberRead::NUMBER;
    }
    const NumberRead read = read_number(*source.in, field, &out_of_range);
    if (!source.keyboard()) {
        stop_on_read_error(ws, *source.in);
    }
    return read;
}

// Where `in` stands, as an error line gives it: the place and the word there.
Spot spot_here(CharSource& in) {
    Spot spot;
    spot.place = in.place();
    in.show_word(spot.word);
    return spot;
}

// The cause of an error end at a place in the input file `file_name`, as standard error shows
// it: "<file>:<line>:<column>: <what>: "<word>"".
void place_line(char (&line)[ErrorLines::TEXT_MAX], const char* file_name, const char* what,
                const Spot& spot) {
    std::snprintf(line, sizeof line, "%s:%lld:%lld: %s: \"%.*s\"", file_name, spot.place.line,
                  spot.place.column, what, static_cast<int>(spot.word.length), spot.word.text);
}

// An entry part that got no number ends the run. Why goes to standard error at the end of the
// run: the field, where the read stopped (in an input file by its name, line and column) and
// what stands there. The numbers read ahead are all numbers: only one out of range stops there.
[[noreturn]] void stop_without_number(Workspace& ws, NumberSource& source, int row, int col,
                                      char part, NumberRead read, Spot& spot) {
    char field[48];
    std::snprintf(field, sizeof field, "a[%d][%d].%c", row + 1, col + 1, part);
    const bool ended = read == NumberRead::NONE && source.in->peek() == CharSource::END;
    if (read == NumberRead::NONE && !ended) {
        spot = spot_here(*source.in);
    }
    const char* const why = read == NumberRead::OUT_OF_RANGE ? "out of range" : "not a number";
    const auto shown_length = static_cast<int>(spot.word.length);
    char line[ErrorLines::TEXT_MAX];
    if (source.keyboard()) {
        if (ended) {
            std::snprintf(line, sizeof line, "%s: no number before the end of input", field);
        } else {
            std::snprintf(line, sizeof line, "%s: %s: \"%.*s\"", field, why, shown_length,
                          spot.word.text);
        }
    } else if (ended) {
        std::snprintf(line, sizeof line, "%s: %s: no number before the end of the file",
                      source.file_name, field);
    } else {
        char what[64];
        std::snprintf(what, sizeof what, "%s: %s", field, why);
        place_line(line, source.file_name, what, spot);
    }
    ws.error_lines.add(ErrorLines::Topic::CAUSE, line);
    if (source.keyboard()) {
        print_field(ws.io.out, "\n Error:  no number given for a", row, col, part);
        ws.record_file.close();
    } else {
        print_field(ws.io.out, "\n Error:  input file holds no number for a", row, col, part);
    }
    throw ErrorStop{1};
}

// The input file holds the matrix and nothing else: past its last number only white space may
// follow. Anything else (more numbers, a word, a note) ends the run where it begins, before
// the matrix is shown: a file that holds more than the matrix was not written for this n, and
// the run would go on with a matrix nobody gave. The numbers read ahead are the whole file.
void stop_on_more_than_the_matrix(Workspace& ws, NumberSource& source) {
    if (source.in == nullptr) {
        return;
    }
    skip_white_space(*source.in);
    stop_on_read_error(ws, *source.in);
    if (source.in->peek() == CharSource::END) {
        return;
    }
    char what[48];
    std::snprintf(what, sizeof what, "more than a %d x %d matrix", ws.n, ws.n);
    char line[ErrorLines::TEXT_MAX];
    place_line(line, source.file_name, what, spot_here(*source.in));
    ws.error_lines.add(ErrorLines::Topic::CAUSE, line);
    print(ws.io.out, "\n Error:  input file holds more than the matrix.\n");
    throw ErrorStop{1};
}

// The typed entry in "inv_data.in", in the record's layout.
void record_entry(Workspace& ws, const Complex& entry, int col) {
    char text[ENTRY_TEXT_MAX];
    const std::string_view tail = col < ws.n - 1 ? RECORD_LAYOUT.first : RECORD_LAYOUT.last;
    const char* end = format_entry(text, entry, tail);
    ws.record_file.write({text, static_cast<std::size_t>(end - text)});
    ws.record_file.flush();
}

// One part of an entry from `source`, asked for at the keyboard; none ends the run.
void take_part(Workspace& ws, NumberSource& source, int row, int col, char part, double& field,
               Spot& out_of_range) {
    if (source.keyboard()) {
        print_field(ws.io.out, "\n Enter a", row, col, part);
    }
    const NumberRead read = take_number(ws, source, field, out_of_range);
    if (read != NumberRead::NUMBER) {
        stop_without_number(ws, source, row, col, part, read, out_of_range);
    }
}

// The one entry loop, for the keyboard and an input file alike: every entry row by row, its
// real part then its imaginary part, each from `source`. At the keyboard each part is asked
// for, and each entry goes to "inv_data.in" as soon as both its parts are read, so the record
// keeps what was typed even when a later entry ends the run.
void read_entries(Workspace& ws, NumberSource& source) {
    Spot out_of_range;  // one for all: it is filled only where the run ends
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            Complex& entry = ws.a[row][col];
            take_part(ws, source, row, col, 'r', entry.r, out_of_range);
            take_part(ws, source, row, col, 'i', entry.i, out_of_range);
            if (source.keyboard()) {
                record_entry(ws, entry, col);
            }
        }
    }
}

void read_from_keyboard(Workspace& ws) {
    open_result_file(ws, ws.record_file_name, ws.record_file, "inv_data.in");
    NumberSource keyboard = keyboard_numbers(ws);
    read_entries(ws, keyboard);
    ws.record_file.close();
}

void read_from_file(Workspace& ws) {
    print(ws.io.out, "\n Input filename.  Format is free, but no header lines allowed. \n");
    NumberSource file = ws.named_file.named ? named_file_numbers(ws) : typed_file_numbers(ws);
    read_entries(ws, file);
    stop_on_more_than_the_matrix(ws, file);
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

// A text that is no number in the input file named on the command line, wherever it stands:
// what the file holds is not the matrix, whatever its count. Nothing is printed yet, and no
// field takes it, so the line names none.
[[noreturn]] void stop_not_a_number_ahead(Workspace& ws, CharSource& in) {
    char line[ErrorLines::TEXT_MAX];
    place_line(line, ws.input_file_name, "not a number", spot_here(in));
    ws.error_lines.add(ErrorLines::Topic::CAUSE, line);
    close_input_file(ws);
    throw ErrorStop{1};
}

// The named file ends inside an entry written "(re , im)".
[[noreturn]] void stop_entry_cut_short(Workspace& ws) {
    char line[ErrorLines::TEXT_MAX];
    std::snprintf(line, sizeof line, "%s: no \")\" before the end of the file", ws.input_file_name);
    ws.error_lines.add(ErrorLines::Topic::CAUSE, line);
    close_input_file(ws);
    throw ErrorStop{1};
}

// What stood where the next number of the named file was looked for.
enum class Ahead {
    NUMBER,  // taken, and kept
    END,     // the end of the file
    OTHER,   // no number begins here: nothing was taken
};

// The next number of the named file, kept as its `count`-th, with the first that is out of
// range. `out_of_range` is room for where one stood, made once for all the numbers (made for
// each, its zeroed word cost 8,000 instructions of a whole run of a 20 x 20 file, callgrind).
Ahead take_number_ahead(Workspace& ws, CharSource& in, int count, Spot& out_of_range) {
    NamedInputFile& named = ws.named_file;
    double number = 0.0;
    const NumberRead read = read_number(in, number, &out_of_range);
    stop_on_read_error(ws, in);
    if (read == NumberRead::NONE) {
        return in.peek() == CharSource::END ? Ahead::END : Ahead::OTHER;
    }
    if (read == NumberRead::OUT_OF_RANGE && named.out_of_range_at < 0) {
        named.out_of_range_at = count;
        named.out_of_range = out_of_range;
    }
    if (count < NamedInputFile::NUMBERS_MAX) {
        named.numbers[count] = number;
    }
    return Ahead::NUMBER;
}

// A part of an entry written "(re , im)": a number must stand here. Where the file ends
// instead, the mark that follows finds the end.
void take_part_in_parentheses(Workspace& ws, CharSource& in, int count, Spot& out_of_range) {
    if (take_number_ahead(ws, in, count, out_of_range) == Ahead::OTHER) {
        stop_not_a_number_ahead(ws, in);
    }
}

// Takes `mark`, the "," or the ")" of an entry written "(re , im)", past white space. Anything
// else there breaks the entry, and is no number.
void take_entry_mark(Workspace& ws, CharSource& in, char mark) {
    skip_white_space(in);
    stop_on_read_error(ws, in);
    if (in.peek() == CharSource::END) {
        stop_entry_cut_short(ws);
    }
    if (in.peek() != mark) {
        stop_not_a_number_ahead(ws, in);
    }
    in.get();
}

}  // namespace

int read_numbers_ahead(Workspace& ws, CharSource& in) {
    // One number past the most a matrix takes decides: a file of endless numbers, or a pipe
    // that never ends, is not read to its end.
    int count = 0;
    Spot out_of_range;
    while (count <= NamedInputFile::NUMBERS_MAX) {
        const Ahead ahead = take_number_ahead(ws, in, count, out_of_range);
        if (ahead == Ahead::NUMBER) {
            ++count;
        } else if (ahead == Ahead::END) {
            break;
        } else if (count % 2 == 0 && in.peek() == '(') {
            // An entry written as inv_data.out and inv_data.in hold theirs, "(re , im)", where
            // an entry begins: never after a bare real part. Looked for only where no number
            // stands, so that bare numbers cost what they did: looked for before each entry,
            // it took 20,000 instructions more of a whole run of a 20 x 20 file (1.15 M).
            in.get();
            take_part_in_parentheses(ws, in, count++, out_of_range);
            take_entry_mark(ws, in, ',');
            take_part_in_parentheses(ws, in, count++, out_of_range);
            take_entry_mark(ws, in, ')');
        } else {
            stop_not_a_number_ahead(ws, in);
        }
    }
    return count;
}

void read_named_input_file(Workspace& ws) {
    NamedInputFile& named = ws.named_file;
    int count = 0;
    if (named.standard_input) {
        // As a file is read, from its first byte past a byte order mark; its name is "-".
        set_file_name(ws.input_file_name, "-");
        ws.io.in.skip_byte_order_mark();
        count = read_numbers_ahead(ws, ws.io.in);
    } else {
        open_input_file(ws, named.name, true);
        count = read_numbers_ahead(ws, ws.input_file.reader);
        close_input_file(ws);
    }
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
