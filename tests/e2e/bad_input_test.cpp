// Every kind of bad input, given to the real binary: end of input at each prompt, garbage,
// numbers at the edges of the double range, broken input files, result files that cannot
// be written. One table; each row runs the program once in a fresh directory, in a new
// session without a terminal (the final key wait ends at once), with standard input read
// from a file, /dev/null or a closed descriptor, under a limit of its address space, and
// compares standard output, standard error, exit status and the files left behind.
//
// The expected texts are put together from the dialogue's fixed texts. Numbers come from
// working the arithmetic through by hand (IEEE doubles). Every NaN prints as
// -1.#IND0e+000, whichever NaN the processor makes.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "run_support.hpp"

namespace {

using namespace e2e;

// ---------------------------------------------------------------------------------------
// The dialogue's fixed texts.

const std::string BANNER =
    "\n\n Inversion of a Complex Matrix via Gaussian Elimination with Partial Pivoting. \n"
    "\n Version 1.0,  May 17, 2002 \n"
    "\n by the cmatinv authors "
    "\n Email:  cmatinv@example.org \n";
const std::string ASK_N = "\n The input matrix has dimension n x n. \n\n Enter n \n";
const std::string ASK_METHOD = "\n\n Select data entry method:  1=keyboard  2=input file \n";
const std::string ASK_FILE = "\n Input filename.  Format is free, but no header lines allowed. \n";
const std::string FILE_ERROR = "Input file error \n";
const std::string MIN_DIM = "\n Error:  minimum dimension = 2 \n";

// Why an error end happened, where its message does not say.
const std::string NO_N = "cmatinv: no number given for n\n";
const std::string NO_METHOD = "cmatinv: the entry method must be 1 (keyboard) or 2 (input file)\n";
const std::string NO_FILE_NAME = "cmatinv: no input file name given\n";
std::string cannot_open(const std::string& name, const std::string& reason) {
    return "cmatinv: cannot open " + name + ": " + reason + "\n";
}
const std::string DIMENSION_RANGE = "cmatinv: the dimension n must be from 2 to 20\n";
const std::string SINGULAR = "cmatinv: the matrix is singular: its determinant is below 1e-200\n";
std::string zero_pivot_at(int pivot) {
    return "cmatinv: the matrix is singular: pivot " + std::to_string(pivot) +
           " is below 1e-200 (entries below 1e-10 count as zero)\n";
}
// Why a typed entry, or one of the input file "m", got no number.
std::string typed_entry(const std::string& field, const std::string& why) {
    return "cmatinv: " + field + ": " + why + "\n";
}
std::string file_entry(const std::string& place, const std::string& field, const std::string& why) {
    return "cmatinv: m:" + place + ": " + field + ": " + why + "\n";
}

const std::string KEYBOARD = BANNER + ASK_N + ASK_METHOD;
const std::string FROM_FILE = BANNER + ASK_N + ASK_METHOD + ASK_FILE;

std::string field(int row, int col, char part) {
    // Appended piece by piece: GCC 12 misreports a chain of + here (-Wrestrict).
    std::string text = "[";
    text += std::to_string(row);
    text += "][";
    text += std::to_string(col);
    text += "].";
    text += part;
    text += " \n";
    return text;
}
std::string no_number(int row, int col, char part) {
    return "\n Error:  no number given for a" + field(row, col, part);
}
std::string no_number_in_file(int row, int col, char part) {
    return "\n Error:  input file holds no number for a" + field(row, col, part);
}
// The first `count` entry prompts of a 2 x 2 matrix, in the order they are asked.
std::string prompts(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        const int entry = k / 2;
        text += "\n Enter a" + field(entry / 2 + 1, entry % 2 + 1, k % 2 == 0 ? 'r' : 'i');
    }
    return text;
}

// A 2 x 2 matrix as entry texts "re , im".
using Matrix = std::vector<std::vector<std::string>>;

const std::string ONE = "1.00000e+000 , 0.00000e+000";
const std::string ZERO = "0.00000e+000 , 0.00000e+000";
const std::string NAN_ENTRY = "-1.#IND0e+000 , -1.#IND0e+000";
const Matrix IDENTITY = {{ONE, ZERO}, {ZERO, ONE}};
const Matrix ALL_NAN = {{NAN_ENTRY, NAN_ENTRY}, {NAN_ENTRY, NAN_ENTRY}};

std::string layout(const Matrix& m, const std::string& first, const std::string& last) {
    std::string text;
    for (const auto& row : m) {
        for (std::size_t col = 0; col < row.size(); ++col) {
            text += "(" + row[col] + (col + 1 < row.size() ? first : last);
        }
    }
    return text;
}
std::string crlf(const std::string& text) {
    std::string stored;
    for (const char c : text) {
        stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return stored;
}

std::string input_echo(const Matrix& m) {
    return "\n\n  Input Matrix \n\n" + layout(m, ")\t", ") \n");
}
std::string record_file(const Matrix& m) {
    return crlf(layout(m, " )\t", " )\n"));
}
std::string result_file(const Matrix& m) {
    return crlf(layout(m, ")\t", ")\n"));
}
std::string refused(const std::string& det) {
    return "\n\n Error:  determinant of input matrix  = (" + det + ")\n";
}
// The determinant passes the gate, then the elimination meets a zero pivot.
std::string zero_pivot(const std::string& det) {
    return "\n\n Determinant of input matrix  = (" + det + ")\n\n Error:  zero in diagonal.\n";
}
// The one line of a completed run whose inverse holds an infinity or a NaN.
const std::string NOT_FINITE = "cmatinv: the inverse is not finite\n";
// The one line of a completed run whose finite inverse is not accurate.
const std::string NOT_ACCURATE = "cmatinv: the inverse is not accurate\n";

// The result files a closing summary names: all of them, or all but the one that failed.
enum Written { ALL_FILES, NOT_RECORD, NOT_INVERSE, NOT_ERROR };

// Everything a run prints from the determinant of the input to the closing summary.
std::string completed(int method, const std::string& det, const Matrix& inverse,
                      const std::string& det_inverse, const Matrix& error,
                      const std::string& det_error, Written written = ALL_FILES) {
    std::string text = "\n\n Determinant of input matrix  = (" + det + ")\n";
    text += "\n\n Inverse Matrix \n\n" + layout(inverse, ")\t", ") \n");
    text += "\n\n Determinant of inverse matrix  = (" + det_inverse + ") \n";
    text +=
        "\n Error Analysis: \n Input Matrix x Inverse Matrix (should equal identity matrix). "
        "\n\n" +
        layout(error, ")\t", ")\n");
    text += "\n Determinant of error matrix  = (" + det_error + ") \n\n";
    if (method == 1 && written != NOT_RECORD) {
        text += "\n Input data written to file:    inv_data.in ";
    }
    if (written != NOT_INVERSE) {
        text += "\n Output data written to file:   inv_data.out";
    }
    if (written != NOT_ERROR) {
        text += "\n Error matrix written to file:  inv_err.out ";
    }
    text += "\n\n Calculation complete. \n Press any key to exit. \n\n";
    return text;
}

// The identity, typed: every determinant is 1 and the inverse and the product are the
// identity.
const std::string IDENTITY_RUN = completed(1, ONE, IDENTITY, ONE, IDENTITY, ONE);
std::string identity_run(Written written) {
    return completed(1, ONE, IDENTITY, ONE, IDENTITY, ONE, written);
}

// diag(2, 4), read from a file. Every step is exact: the determinant is 2 x 4 = 8; the
// pivot 2 has a zero below it (multiplier 0); the back substitution gives 1 x 2 / 2^2 = 0.5
// and 1 x 4 / 4^2 = 0.25; their product is 0.125; the error product is the identity.
const std::string DIAG_2_4_FILE = "2 0 0 0\n0 0 4 0\n";
const Matrix DIAG_2_4 = {{"2.00000e+000 , 0.00000e+000", ZERO},
                         {ZERO, "4.00000e+000 , 0.00000e+000"}};
const Matrix DIAG_2_4_INVERSE = {{"5.00000e-001 , 0.00000e+000", ZERO},
                                 {ZERO, "2.50000e-001 , 0.00000e+000"}};
std::string diag_2_4_run(Written written) {
    return FROM_FILE + input_echo(DIAG_2_4) +
           completed(2, "8.00000e+000 , 0.00000e+000", DIAG_2_4_INVERSE,
                     "1.25000e-001 , 0.00000e+000", IDENTITY, ONE, written);
}
const std::string DIAG_2_4_RUN = diag_2_4_run(ALL_FILES);

// 1 + 2^-53, exactly halfway between 1 and the next double 1 + 2^-52, then 99,945 zeros and
// a 1: 100,000 digits in all. Only the last digit decides that the value rounds up.
std::string hundred_thousand_digits() {
    const std::string half_way = "1.00000000000000011102230246251565404236316680908203125";
    const std::size_t digits = half_way.size() - 1;
    return half_way + std::string(100'000 - digits - 1, '0') + "1";
}

// diag(1, x) from a file, x = 1e-11, 1e-150 or 1e-170: the determinant 1 x x passes the gate.
// The update of row 2 by the zero multiplier flushes x < 1e-10 to zero, and the last pivot
// is tested like every other.
std::string zero_last_pivot_from_file(const std::string& x_text) {
    return FROM_FILE + input_echo({{ONE, ZERO}, {ZERO, x_text + " , 0.00000e+000"}}) +
           zero_pivot(x_text + " , 0.00000e+000");
}

// diag(1, x) from a file, x with one part of magnitude 1e-200 or the next double beyond it
// (written 1.0000000000000001e-200, printed alike): the determinant's one step has a zero
// multiplier and its last pivot is never tested, so the determinant is exactly 1 x x = x.
// The gate is strict on each part: 1e-200 is refused; the next double passes, and then the
// flush zeroes x and the zero last pivot ends the run.
std::string gate_at_1e_minus_200(const std::string& x, bool passes) {
    return FROM_FILE + input_echo({{ONE, ZERO}, {ZERO, x}}) + (passes ? zero_pivot(x) : refused(x));
}

// [[1e200, 1e200], [1, 2]]: every pivot passes (the first has magnitude sqrt(inf) = inf),
// but the squares of 1e200 overflow. The multiplier is 1e200 / inf = 0, so the last pivot
// stays 2 and the determinant is 2e200. The back substitution gives row 2 = (0, 0.5); row 1
// becomes (1, -5e199) before its division by 1e200 through the divisor inf: 1e200 / inf = 0
// and -5e199 x 1e200 / inf = -inf / inf = NaN (0 x 1e200 - (-5e199) x 0 = 0 in the imaginary
// part). The inverse's first column is zero, so its determinant is 0 + 0i; the error
// product's right column picks up the NaN in both parts, its left column is zero, and so
// is its determinant.
const std::string OVERFLOWING_SQUARES_FILE = "1e200 0 1e200 0 1 0 2 0\n";
const std::string E200 = "1.00000e+200 , 0.00000e+000";
const Matrix OVERFLOWING_SQUARES_INVERSE = {{ZERO, "-1.#IND0e+000 , 0.00000e+000"},
                                            {ZERO, "5.00000e-001 , 0.00000e+000"}};
const Matrix OVERFLOWING_SQUARES_ERROR = {{ZERO, NAN_ENTRY}, {ZERO, NAN_ENTRY}};
std::string overflowing_squares_run(Written written) {
    return FROM_FILE + input_echo({{E200, E200}, {ONE, "2.00000e+000 , 0.00000e+000"}}) +
           completed(2, "2.00000e+200 , 0.00000e+000", OVERFLOWING_SQUARES_INVERSE, ZERO,
                     OVERFLOWING_SQUARES_ERROR, ZERO, written);
}
const std::string OVERFLOWING_SQUARES_RUN = overflowing_squares_run(ALL_FILES);

// The inverse and error product of [[2i, 1e308], [0, i]] (see the row that uses them).
const Matrix OVERFLOWED_INVERSE = {{"0.00000e+000 , -5.00000e-001", "1.#INF0e+000 , 0.00000e+000"},
                                   {ZERO, "0.00000e+000 , -1.00000e+000"}};
const Matrix OVERFLOWED_ERROR = {{ONE, "-1.#IND0e+000 , 1.#INF0e+000"}, {ZERO, NAN_ENTRY}};

// [[1, 0, 0], [0, 1, d], [0, 0, 1]] from a file, d below 1e-10: the elimination flushes d in
// the reduced row, so the inverse comes out the identity and the error product is the input.
// Its residual ||I - A X||_1 is d exactly, and the limit 30 x 3 x 2^-53 x ||A||_1 x ||X||_1 is
// 45 x 2^-52 x (1 + 45 x 2^-52), rounded: 45 x 2^-52 + 63 x 2^-99 (||A||_1 = 1 + d rounds to
// 1 + 45 x 2^-52; ||X||_1 = 1). With d that very double the residual is at the limit and
// passes; with the next double it does not.
const std::string AT_RESIDUAL_LIMIT = "9.992007221626508e-15";
const std::string ABOVE_RESIDUAL_LIMIT = "9.99200722162651e-15";
std::string residual_limit_file(const std::string& d) {
    return "1 0 0 0 0 0\n0 0 1 0 " + d + " 0\n0 0 0 0 1 0\n";
}
std::string residual_limit_run() {
    const std::string d = "9.99201e-015 , 0.00000e+000";
    const Matrix input = {{ONE, ZERO, ZERO}, {ZERO, ONE, d}, {ZERO, ZERO, ONE}};
    const Matrix identity = {{ONE, ZERO, ZERO}, {ZERO, ONE, ZERO}, {ZERO, ZERO, ONE}};
    return FROM_FILE + input_echo(input) + completed(2, ONE, identity, ONE, input, ONE);
}
std::string residual_limit_inverse() {
    return result_file({{ONE, ZERO, ZERO}, {ZERO, ONE, ZERO}, {ZERO, ZERO, ONE}});
}
std::string residual_limit_error() {
    return result_file(
        {{ONE, ZERO, ZERO}, {ZERO, ONE, "9.99201e-015 , 0.00000e+000"}, {ZERO, ZERO, ONE}});
}

// ---------------------------------------------------------------------------------------
// The table.

struct Stdin {
    enum Kind { BYTES, DEV_NULL, CLOSED } kind = BYTES;
    std::string bytes;
    std::string (*generate)() = nullptr;  // large input, made when the row runs
};
// A literal with its zero bytes, without the terminating one.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

Stdin typed(std::string text) {
    return {Stdin::BYTES, std::move(text), nullptr};
}
Stdin dev_null() {
    Stdin in;
    in.kind = Stdin::DEV_NULL;
    return in;
}
Stdin closed() {
    Stdin in;
    in.kind = Stdin::CLOSED;
    return in;
}
Stdin generated(std::string (*generate)()) {
    return {Stdin::BYTES, "", generate};
}

struct Given {
    enum Kind { FILE, FOLDER, LINK } kind = FILE;
    std::string name;
    std::string content;                  // a file's bytes, or a link's target
    std::string (*generate)() = nullptr;  // large content, made when the row runs
};
Given file(std::string name, std::string content) {
    return {Given::FILE, std::move(name), std::move(content), nullptr};
}
Given big_file(std::string name, std::string (*generate)()) {
    return {Given::FILE, std::move(name), "", generate};
}
Given folder(std::string name) {
    return {Given::FOLDER, std::move(name), "", nullptr};
}
Given symlink_to(std::string name, std::string target) {
    return {Given::LINK, std::move(name), std::move(target), nullptr};
}

struct Case {
    const char* name;
    Stdin in;
    std::vector<Given> given;
    std::string out;
    int status;
    // Files that the run creates or replaces, with their content. Every given file stays
    // as it was unless named here, and nothing else may appear.
    std::map<std::string, std::string> files_after;
    std::string err;
    StdoutTo stdout_to = StdoutTo::CAPTURE;
};

// Failure messages name the row, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const std::string OLD_RECORD = "(9.00000e+000 , 9.00000e+000 )\r\n";
const std::string OLD_INVERSE = "old inverse\r\n";
const std::string OLD_ERROR = "old error matrix\r\n";
const std::string IDENTITY_TYPED = "2\n1\n1 0\n0 0\n0 0\n1 0\n";

std::string million_zeros_then_two() {
    return std::string(1'048'575, '0') + "2";
}
std::string million_character_name() {
    return "2 2 " + std::string(1'048'576, 'a');
}
std::string hundred_thousand_digit_entry() {
    // [[x, 1], [1, 1]] with x the 100,000-digit number.
    return "2 1\n" + hundred_thousand_digits() + " 0\n1 0\n1 0\n1 0\n";
}
std::string ten_megabytes_numbers_first() {
    std::string text = DIAG_2_4_FILE;
    while (text.size() < 10'000'000) {
        text += "9 8 7 6 5 4 3 2 1 0\n";
    }
    return text;
}
std::string ten_million_digit_number() {
    return "2." + std::string(10'000'000, '0') + " 0 0 0 0 0 4 0\n";
}

// A path of 259 or 260 characters: a folder of 200 and a file name of 58 or 59.
const std::string LONG_FOLDER(200, 'd');
const std::string NAME_259 = LONG_FOLDER + "/" + std::string(58, 'f');
const std::string NAME_260 = LONG_FOLDER + "/" + std::string(59, 'f');

const Case CASES[] = {
    // End of input at every kind of prompt.
    {"EndOfInputAtDimension", typed(""), {}, BANNER + ASK_N + MIN_DIM, 1, {}, NO_N},
    {"StdinIsDevNull", dev_null(), {}, BANNER + ASK_N + MIN_DIM, 1, {}, NO_N},
    {"StdinClosed", closed(), {}, BANNER + ASK_N + MIN_DIM, 1, {}, NO_N},
    // A number outside 2 .. 20 was given.
    {"DimensionOfOneIsOutOfRange",
     typed("1\n"),
     {},
     BANNER + ASK_N + MIN_DIM,
     1,
     {},
     DIMENSION_RANGE},
    {"DimensionOfMinusThreeIsOutOfRange",
     typed("-3\n"),
     {},
     BANNER + ASK_N + MIN_DIM,
     1,
     {},
     DIMENSION_RANGE},
    {"EndOfInputAtMethodStopsSilently", typed("2\n"), {}, KEYBOARD, 1, {}, NO_METHOD},
    {"EndOfInputAtFileName", typed("2 2\n"), {}, FROM_FILE + FILE_ERROR, 1, {}, NO_FILE_NAME},
    // The record is created (an old one emptied) before the first prompt.
    {"EndOfInputAtFirstEntry",
     typed("2 1\n"),
     {file("inv_data.in", OLD_RECORD)},
     KEYBOARD + prompts(1) + no_number(1, 1, 'r'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].r", "no number before the end of input")},
    // The record keeps the one entry completed before input ended.
    {"EndOfInputInTheMiddleOfTheMatrix",
     typed("2 1\n1 2\n3\n"),
     {},
     KEYBOARD + prompts(4) + no_number(1, 2, 'i'),
     1,
     {{"inv_data.in", crlf("(1.00000e+000 , 2.00000e+000 )\t")}},
     typed_entry("a[1][2].i", "no number before the end of input")},

    // Garbage and very long lines.
    {"BinaryGarbageAtDimension",
     typed(bytes("\0\x01\xff\xfe\x80\x7f garbage\n")),
     {},
     BANNER + ASK_N + MIN_DIM,
     1,
     {},
     NO_N},
    // A megabyte of leading zeros is still the dimension 2; the method read meets the end.
    {"MegabyteLineOfZerosWithoutLineEnd",
     generated(million_zeros_then_two),
     {},
     KEYBOARD,
     1,
     {},
     NO_METHOD},
    // The name is shown up to 300 characters, cut where it goes on.
    {"MegabyteFileNameWithoutLineEnd",
     generated(million_character_name),
     {},
     FROM_FILE + FILE_ERROR,
     1,
     {},
     cannot_open(std::string(300, 'a') + "...", "File name too long")},

    // Numbers at the edges.
    // [[1e308, 0], [0, 1]]: the determinant is 1e308 x 1. The back substitution divides by
    // 1e308 through its square, which overflows: 1e308 / inf gives 0, so the inverse's
    // first entry is 0, not 1e-308; its determinant has a zero pivot, as has the product.
    // The residual test passes the inverse (||A||_1 ||X||_1 = 1e308), but no diagonal entry
    // of the product can be 1 where |a_11| |x_11| + |a_12| |x_21| = 0: not accurate.
    {"LargestDecimalExponentOverflowsInTheSquares",
     typed("2 1\n1e308 0\n0 0\n0 0\n1 0\n"),
     {},
     KEYBOARD + prompts(8) +
         completed(1, "1.00000e+308 , 0.00000e+000", {{ZERO, ZERO}, {ZERO, ONE}}, ZERO,
                   {{ZERO, ZERO}, {ZERO, ONE}}, ZERO),
     1,
     {{"inv_data.in", record_file({{"1.00000e+308 , 0.00000e+000", ZERO}, {ZERO, ONE}})},
      {"inv_data.out", result_file({{ZERO, ZERO}, {ZERO, ONE}})},
      {"inv_err.out", result_file({{ZERO, ZERO}, {ZERO, ONE}})}},
     NOT_ACCURATE},
    // A number beyond the largest double is refused, typed or in a file, like a word: the
    // record keeps the entries typed before it.
    {"OutOfRangeTypedEndsTheRun",
     typed("2 1\n1 0\n0 0\n0 0\n1e309 0\n"),
     {},
     KEYBOARD + prompts(7) + no_number(2, 2, 'r'),
     1,
     {{"inv_data.in", crlf("(1.00000e+000 , 0.00000e+000 )\t(0.00000e+000 , 0.00000e+000 )\n"
                           "(0.00000e+000 , 0.00000e+000 )\t")}},
     typed_entry("a[2][2].r", "out of range: \"1e309\"")},
    {"OutOfRangeInAFileEndsTheRun",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0\n  -2e308 0 1 0\n"), file("inv_data.out", OLD_INVERSE)},
     FROM_FILE + no_number_in_file(2, 1, 'r'),
     1,
     {},
     file_entry("2:3", "a[2][1].r", "out of range: \"-2e308\"")},
    // The largest double is 2^1024 - 2^971 = 1.7976931348623157081e308; halfway from it to
    // 2^1024 lies 1.7976931348623158079e308. Below that a text reads as the largest double,
    // from there on it is out of range: 1.7976931348623159e308 already is.
    {"JustAboveTheLargestDoubleIsOutOfRange",
     typed("2 2 m\n"),
     {file("m", "1.7976931348623158e308 0 0 0 0 0 1.7976931348623159e308 0\n")},
     FROM_FILE + no_number_in_file(2, 2, 'r'),
     1,
     {},
     file_entry("1:34", "a[2][2].r", "out of range: \"1.7976931348623159e3...\"")},
    {"UnderflowBecomesZero",
     typed("2 1\n1 0\n1e-400 0\n0 0\n1 0\n"),
     {},
     KEYBOARD + prompts(8) + IDENTITY_RUN,
     0,
     {{"inv_data.in", record_file(IDENTITY)},
      {"inv_data.out", result_file(IDENTITY)},
      {"inv_err.out", result_file(IDENTITY)}},
     ""},
    {"NegativeZeroPrintsAsZero",
     typed("2 1\n1 0\n-0 0\n0 0\n1 0\n"),
     {},
     KEYBOARD + prompts(8) + IDENTITY_RUN,
     0,
     {{"inv_data.in", record_file(IDENTITY)},
      {"inv_data.out", result_file(IDENTITY)},
      {"inv_err.out", result_file(IDENTITY)}},
     ""},
    // [[x, 1], [1, 1]] with x = 1 + 2^-52 (rounded up by the last of 100,000 digits): the
    // multiplier is x / x^2 = 1 - 2^-52, the reduced last entry 1 - (1 - 2^-52) = 2^-52, and
    // the determinant x 2^-52 = 2.22045e-16. Rounded down (x = 1) it would be 0 and refused.
    // The elimination flushes 2^-52 < 1e-10 to zero, and the zero last pivot ends the run.
    {"HundredThousandDigitsRoundCorrectly",
     generated(hundred_thousand_digit_entry),
     {},
     KEYBOARD + prompts(8) + zero_pivot("2.22045e-016 , 0.00000e+000"),
     1,
     {{"inv_data.in", record_file({{ONE, ONE}, {ONE, ONE}})}},
     zero_pivot_at(2)},
    // [[2i, 1e308], [0, i]]: the determinant is 2i x i = -2. The back substitution's
    // 1e308 x 2 overflows, so the inverse's upper right entry is inf + 0i instead of 5e307;
    // 0 x inf makes the determinant of the inverse NaN, and the error product's right column
    // NaN, and its determinant NaN + NaN i: two 13-character texts before ") \n\n".
    // The infinite entry makes the status 1.
    {"ErrorDeterminantOfTwoLongestTextsIsPrintedWhole",
     typed("2 1\n0 2\n1e308 0\n0 0\n0 1\n"),
     {},
     KEYBOARD + prompts(8) +
         completed(1, "-2.00000e+000 , 0.00000e+000", OVERFLOWED_INVERSE, NAN_ENTRY,
                   OVERFLOWED_ERROR, NAN_ENTRY),
     1,
     {{"inv_data.in", record_file({{"0.00000e+000 , 2.00000e+000", "1.00000e+308 , 0.00000e+000"},
                                   {ZERO, "0.00000e+000 , 1.00000e+000"}})},
      {"inv_data.out", result_file(OVERFLOWED_INVERSE)},
      {"inv_err.out", result_file(OVERFLOWED_ERROR)}},
     NOT_FINITE},

    // A zero last pivot ends the run like any other zero pivot: the old results stay.
    {"LastPivot1eMinus11FlushedEndsTheRun",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 1e-11 0\n"), file("inv_data.out", OLD_INVERSE),
      file("inv_err.out", OLD_ERROR)},
     zero_last_pivot_from_file("1.00000e-011"),
     1,
     {},
     zero_pivot_at(2)},
    // 1e-150 would pass the pivot test (its square 1e-300 is normal) and 1e-170 would not
    // (its square underflows); the flush zeroes both before the test.
    {"LastPivot1eMinus150FlushedEndsTheRun",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 1e-150 0\n"), file("inv_data.out", OLD_INVERSE),
      file("inv_err.out", OLD_ERROR)},
     zero_last_pivot_from_file("1.00000e-150"),
     1,
     {},
     zero_pivot_at(2)},
    {"LastPivot1eMinus170FlushedEndsTheRun",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 1e-170 0\n"), file("inv_data.out", OLD_INVERSE),
      file("inv_err.out", OLD_ERROR)},
     zero_last_pivot_from_file("1.00000e-170"),
     1,
     {},
     zero_pivot_at(2)},
    // The determinant gate's boundary, on either part.
    {"RealDeterminantOfExactly1eMinus200IsRefused",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 1e-200 0\n")},
     gate_at_1e_minus_200("1.00000e-200 , 0.00000e+000", false),
     1,
     {},
     SINGULAR},
    {"RealDeterminantOneDoubleAbove1eMinus200Passes",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 1.0000000000000001e-200 0\n")},
     gate_at_1e_minus_200("1.00000e-200 , 0.00000e+000", true),
     1,
     {},
     zero_pivot_at(2)},
    {"ImaginaryDeterminantOfExactlyMinus1eMinus200IsRefused",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 0 -1e-200\n")},
     gate_at_1e_minus_200("0.00000e+000 , -1.00000e-200", false),
     1,
     {},
     SINGULAR},
    {"ImaginaryDeterminantOneDoubleBelowMinus1eMinus200Passes",
     typed("2 2 m\n"),
     {file("m", "1 0 0 0 0 0 0 -1.0000000000000001e-200\n")},
     gate_at_1e_minus_200("0.00000e+000 , -1.00000e-200", true),
     1,
     {},
     zero_pivot_at(2)},
    // The residual test of the inverse at its limit and one double beyond, which it fails: it
    // decides nothing, and the inverse, its entry d lost to the flush, is right to 1e-14.
    {"ResidualExactlyAtTheLimitPasses",
     typed("3 2 m\n"),
     {file("m", residual_limit_file(AT_RESIDUAL_LIMIT))},
     residual_limit_run(),
     0,
     {{"inv_data.out", residual_limit_inverse()}, {"inv_err.out", residual_limit_error()}},
     ""},
    {"ResidualOneDoubleAboveTheLimitPasses",
     typed("3 2 m\n"),
     {file("m", residual_limit_file(ABOVE_RESIDUAL_LIMIT))},
     residual_limit_run(),
     0,
     {{"inv_data.out", residual_limit_inverse()}, {"inv_err.out", residual_limit_error()}},
     ""},
    // Every pivot passes, the squares overflow and the inverse holds a NaN: the run
    // completes as ever, writes what it computed, and fails.
    {"OverflowingSquaresGiveANonFiniteInverseAndStatusOne",
     typed("2 2 m\n"),
     {file("m", OVERFLOWING_SQUARES_FILE), file("inv_data.out", OLD_INVERSE)},
     OVERFLOWING_SQUARES_RUN,
     1,
     {{"inv_data.out", result_file(OVERFLOWING_SQUARES_INVERSE)},
      {"inv_err.out", result_file(OVERFLOWING_SQUARES_ERROR)}},
     NOT_FINITE},
    {"SignWithoutDigitsIsNoNumber",
     typed("2 1\n+ 1\n"),
     {},
     KEYBOARD + prompts(1) + no_number(1, 1, 'r'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].r", "not a number: \"+\"")},
    {"PointWithoutDigitsIsNoNumber",
     typed("2 1\n1 . 5\n"),
     {},
     KEYBOARD + prompts(2) + no_number(1, 1, 'i'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].i", "not a number: \".\"")},
    {"SignPointAndExponentWithoutDigitsIsNoNumber",
     typed("2 1\n-.e5\n"),
     {},
     KEYBOARD + prompts(1) + no_number(1, 1, 'r'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].r", "not a number: \"-.e5\"")},
    {"InfIsNoNumber",
     typed("2 1\ninf\n"),
     {},
     KEYBOARD + prompts(1) + no_number(1, 1, 'r'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].r", "not a number: \"inf\"")},
    {"NanIsNoNumber",
     typed("2 1\n1 nan\n"),
     {},
     KEYBOARD + prompts(2) + no_number(1, 1, 'i'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].i", "not a number: \"nan\"")},
    // The 0 of "0x1p3" is a number; the x that follows is not.
    {"HexadecimalIsNoNumber",
     typed("2 1\n0x1p3 0\n"),
     {},
     KEYBOARD + prompts(2) + no_number(1, 1, 'i'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].i", "not a number: \"x1p3\"")},
    {"DecimalCommaIsNoNumber",
     typed("2 1\n1,5 0\n"),
     {},
     KEYBOARD + prompts(2) + no_number(1, 1, 'i'),
     1,
     {{"inv_data.in", ""}},
     typed_entry("a[1][1].i", "not a number: \",5\"")},

    // Input files.
    {"EmptyInputFile",
     typed("2 2 m\n"),
     {file("m", "")},
     FROM_FILE + no_number_in_file(1, 1, 'r'),
     1,
     {},
     "cmatinv: m: a[1][1].r: no number before the end of the file\n"},
    {"InputFileWithHeaderWord",
     typed("2 2 m\n"),
     {file("m", "matrix\n" + DIAG_2_4_FILE)},
     FROM_FILE + no_number_in_file(1, 1, 'r'),
     1,
     {},
     file_entry("1:1", "a[1][1].r", "not a number: \"matrix\"")},
    {"InputFileWithCommas",
     typed("2 2 m\n"),
     {file("m", "2,0,0,0,0,0,4,0\n")},
     FROM_FILE + no_number_in_file(1, 1, 'i'),
     1,
     {},
     file_entry("1:2", "a[1][1].i", "not a number: \",0,0,0,0,0,4,0\"")},
    {"ResultFileGivenAsInputFile",
     typed("2 2 inv_data.out\n"),
     {file("inv_data.out", result_file(IDENTITY))},
     FROM_FILE + no_number_in_file(1, 1, 'r'),
     1,
     {},
     "cmatinv: inv_data.out:1:1: a[1][1].r: not a number: \"(1.00000e+000\"\n"},
    {"InputFileWithCrLfLineEnds",
     typed("2 2 m\n"),
     {file("m", crlf(DIAG_2_4_FILE))},
     DIAG_2_4_RUN,
     0,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}, {"inv_err.out", result_file(IDENTITY)}},
     ""},
    {"BinaryInputFile",
     typed("2 2 m\n"),
     {file("m", bytes("\x7f"
                      "ELF\x02\x01\x01\0\0\0"))},
     FROM_FILE + no_number_in_file(1, 1, 'r'),
     1,
     {},
     file_entry("1:1", "a[1][1].r", "not a number: \"\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00\"")},
    {"InputFileIsAFolder",
     typed("2 2 sub\n"),
     {folder("sub")},
     FROM_FILE + FILE_ERROR,
     1,
     {},
     cannot_open("sub", "Is a directory")},
    {"InputFileNameOf259Characters",
     typed("2 2 " + NAME_259 + "\n"),
     {folder(LONG_FOLDER), file(NAME_259, DIAG_2_4_FILE)},
     DIAG_2_4_RUN,
     0,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}, {"inv_err.out", result_file(IDENTITY)}},
     ""},
    // Refused even though the file is there: the name is not cut to another one.
    {"InputFileNameOf260CharactersIsRefused",
     typed("2 2 " + NAME_260 + "\n"),
     {folder(LONG_FOLDER), file(NAME_260, DIAG_2_4_FILE)},
     FROM_FILE + FILE_ERROR,
     1,
     {},
     cannot_open(NAME_260, "File name too long")},
    // Refused before any open, on every platform, although the whole name has 257 characters.
    {"InputFileNameWithAPartOf256CharactersIsRefused",
     typed("2 2 d/" + std::string(256, 'p') + "\n"),
     {},
     FROM_FILE + FILE_ERROR,
     1,
     {},
     cannot_open("d/" + std::string(256, 'p'), "File name too long")},
    // The longest part a name may have is opened like any other.
    {"InputFileNameWithAPartOf255CharactersIsOpened",
     typed("2 2 " + std::string(255, 'p') + "\n"),
     {file(std::string(255, 'p'), DIAG_2_4_FILE)},
     DIAG_2_4_RUN,
     0,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}, {"inv_err.out", result_file(IDENTITY)}},
     ""},
    {"MissingInputFileLeavesOldResultsUntouched",
     typed("2 2 nosuchfile\n"),
     {file("inv_data.out", OLD_INVERSE), file("inv_err.out", OLD_ERROR)},
     FROM_FILE + FILE_ERROR,
     1,
     {},
     cannot_open("nosuchfile", "No such file or directory")},
    // Only the numbers needed are read; the rest of the 10 MB never is.
    {"TenMegabyteInputFileWithTheNumbersFirst",
     typed("2 2 m\n"),
     {big_file("m", ten_megabytes_numbers_first)},
     DIAG_2_4_RUN,
     0,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}, {"inv_err.out", result_file(IDENTITY)}},
     ""},
    {"InputFileNumberOfTenMillionDigits",
     typed("2 2 m\n"),
     {big_file("m", ten_million_digit_number)},
     DIAG_2_4_RUN,
     0,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}, {"inv_err.out", result_file(IDENTITY)}},
     ""},

    // Result files that cannot be created or written: the run completes on the screen,
    // standard error names the file, and the status is 1.
    {"InverseFileBlockedByAFolder",
     typed(IDENTITY_TYPED),
     {folder("inv_data.out"), file("inv_err.out", OLD_ERROR)},
     KEYBOARD + prompts(8) + identity_run(NOT_INVERSE),
     1,
     {{"inv_data.in", record_file(IDENTITY)}, {"inv_err.out", result_file(IDENTITY)}},
     "cmatinv: cannot create inv_data.out: Is a directory\n"},
    {"ErrorFileOnAFullDevice",
     typed("2 2 m\n"),
     {file("m", DIAG_2_4_FILE), symlink_to("inv_err.out", "/dev/full")},
     diag_2_4_run(NOT_ERROR),
     1,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}},
     "cmatinv: cannot write inv_err.out: No space left on device\n"},
    // The record is flushed after every entry, so the full device shows at the first one.
    // Both failures are reported, each on its own line, in the order they happen.
    {"ErrorFileOnAFullDeviceAndANonFiniteInverse",
     typed("2 2 m\n"),
     {file("m", OVERFLOWING_SQUARES_FILE), symlink_to("inv_err.out", "/dev/full")},
     overflowing_squares_run(NOT_ERROR),
     1,
     {{"inv_data.out", result_file(OVERFLOWING_SQUARES_INVERSE)}},
     "cmatinv: cannot write inv_err.out: No space left on device\n" + NOT_FINITE},
    {"RecordFileOnAFullDevice",
     typed(IDENTITY_TYPED),
     {symlink_to("inv_data.in", "/dev/full")},
     KEYBOARD + prompts(8) + identity_run(NOT_RECORD),
     1,
     {{"inv_data.out", result_file(IDENTITY)}, {"inv_err.out", result_file(IDENTITY)}},
     "cmatinv: cannot write inv_data.in: No space left on device\n"},
    // Standard output that cannot be written: the run goes on, the result files are written
    // as ever, and the status is 1 with the reason as the last line on standard error.
    {"StandardOutputOnAFullDevice",
     typed("2 2 m\n"),
     {file("m", DIAG_2_4_FILE)},
     "",
     1,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}, {"inv_err.out", result_file(IDENTITY)}},
     "cmatinv: cannot write standard output: No space left on device\n",
     StdoutTo::FULL_DEVICE},
    {"StandardOutputAndAResultFileOnAFullDevice",
     typed("2 2 m\n"),
     {file("m", DIAG_2_4_FILE), symlink_to("inv_err.out", "/dev/full")},
     "",
     1,
     {{"inv_data.out", result_file(DIAG_2_4_INVERSE)}},
     "cmatinv: cannot write inv_err.out: No space left on device\n"
     "cmatinv: cannot write standard output: No space left on device\n",
     StdoutTo::FULL_DEVICE},
    // A closed standard output must not lend its descriptor to the first file the run
    // opens: the prompts would go into the record file.
    {"StandardOutputClosed",
     typed(IDENTITY_TYPED),
     {},
     "",
     1,
     {{"inv_data.in", record_file(IDENTITY)},
      {"inv_data.out", result_file(IDENTITY)},
      {"inv_err.out", result_file(IDENTITY)}},
     "cmatinv: cannot write standard output: Bad file descriptor\n",
     StdoutTo::CLOSED},
    // A zero matrix is refused at the gate; the old results of an earlier run stay.
    {"ErrorStopLeavesOldResultsUntouched",
     typed("2 1\n0 0 0 0 0 0 0 0\n"),
     {folder("inv_data.in"), file("inv_data.out", OLD_INVERSE), file("inv_err.out", OLD_ERROR)},
     KEYBOARD + prompts(8) + refused(ZERO),
     1,
     {},
     SINGULAR + "cmatinv: cannot create inv_data.in: Is a directory\n"},
};

// ---------------------------------------------------------------------------------------
// Running one row.

// Where the row's standard input comes from: a file in the capture folder, /dev/null, or
// nothing (closed).
fs::path stdin_path(const Stdin& in, const fs::path& capture_dir) {
    switch (in.kind) {
        case Stdin::BYTES: {
            const fs::path path = capture_dir / "stdin";
            write_file(path, in.generate != nullptr ? in.generate() : in.bytes);
            return path;
        }
        case Stdin::DEV_NULL:
            return "/dev/null";
        case Stdin::CLOSED:
            break;
    }
    return {};
}

void lay(const fs::path& dir, const Given& given) {
    const fs::path path = dir / given.name;
    switch (given.kind) {
        case Given::FILE:
            write_file(path, given.generate != nullptr ? given.generate() : given.content);
            break;
        case Given::FOLDER:
            fs::create_directory(path);
            break;
        case Given::LINK:
            fs::create_symlink(given.content, path);
            break;
    }
}

class BadInput : public ::testing::TestWithParam<Case> {
protected:
    TempRoot root_;
};

TEST_P(BadInput, EndsAsExpected) {
    const Case& c = GetParam();
    const fs::path run_dir = root_.run();
    for (const Given& given : c.given) {
        lay(run_dir, given);
    }
    auto expected_files = snapshot(run_dir);
    for (const auto& [name, content] : c.files_after) {
        expected_files[name] = content;
    }

    const RunResult result =
        run_binary(run_dir, stdin_path(c.in, root_.capture()), root_.capture(), c.stdout_to);

    ASSERT_FALSE(result.timed_out) << "the run did not end";
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.out == c.out) << "standard output:\n"
                                     << shown(result.out) << "\nexpected:\n"
                                     << shown(c.out);
    EXPECT_EQ(result.err, c.err);
    expect_same_files(expected_files, snapshot(run_dir));
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInput, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// A broken pipe ends the program as it ends any filter, by the signal, before anything is
// written. Windows has no such signal: there the write fails, the run goes on, and the
// status and the last line of standard error say so.
TEST(StandardOutput, BrokenPipeEndsTheRunLikeAnyFilter) {
    TempRoot root;
    write_file(root.run() / "m", DIAG_2_4_FILE);
    const fs::path typed = root.capture() / "stdin";
    write_file(typed, "2 2 m\n");

    const RunResult result = run_binary(root.run(), typed, root.capture(), StdoutTo::BROKEN_PIPE);

    ASSERT_FALSE(result.timed_out) << "the run did not end";
    if (program_is_for_windows()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "cmatinv: cannot write standard output: Broken pipe\n");
    } else {
        EXPECT_EQ(result.status, 128 + SIGPIPE);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(snapshot(root.run()), (Snapshot{{"m", DIAG_2_4_FILE}}));
    }
}

// With standard output and standard error on one file, as `> both.txt 2>&1` gives them, the
// line about the inverse comes after the last line of the screen: standard output is flushed
// before anything is said on standard error. (The Windows program writes standard output in
// text mode and standard error in binary, so there the line's end is a bare line feed.)
TEST(StandardStreams, ErrorLinesFollowTheScreenInOneFile) {
    TempRoot root;
    write_file(root.run() / "m", OVERFLOWING_SQUARES_FILE);
    const fs::path typed = root.capture() / "stdin";
    write_file(typed, "2 2 m\n");

    const RunResult result =
        run_binary(root.run(), typed, root.capture(), StdoutTo::CAPTURE_WITH_STDERR);

    ASSERT_FALSE(result.timed_out) << "the run did not end";
    EXPECT_EQ(result.status, 1);
    const std::string line_end = program_is_for_windows() ? BARE_LINE_FEED + "\n" : "\n";
    EXPECT_EQ(result.out,
              OVERFLOWING_SQUARES_RUN + "cmatinv: the inverse is not finite" + line_end);
}

// /proc/self/mem opens for reading, and its first read fails with EIO: the run ends with the
// input file's error and says why, instead of taking the failed read for the end of the file.
TEST(InputFile, ReadThatFailsAfterTheOpenIsReported) {
    if (program_is_for_windows()) {
        GTEST_SKIP() << "Windows has no /proc/self/mem";
    }
    TempRoot root;
    const fs::path typed = root.capture() / "stdin";
    write_file(typed, "2 2 /proc/self/mem\n");

    const RunResult result = run_binary(root.run(), typed, root.capture());

    ASSERT_FALSE(result.timed_out) << "the run did not end";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, FROM_FILE + FILE_ERROR);
    EXPECT_EQ(result.err, "cmatinv: cannot read /proc/self/mem: Input/output error\n");
    EXPECT_EQ(snapshot(root.run()), Snapshot{});
}

// The command line: --help and --version answer at once, whatever waits on standard input;
// an unknown option or a second file is refused with nothing read or written; one file
// answers the dialogue, whose run is the one the piped answers n, 2 and the name give.
TEST(CommandLine, AnswersRefusesOrRunsWithTheFileNamed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;      // exactly, or its start when `out_end` is given
        std::string out_end;  // the end of a long text
        int status;
        std::string err;
        bool writes_results;  // inv_data.out and inv_err.out of diag(2, 4)
    };
    const std::string help_start = "Usage: cmatinv [FILE]\n  or:  cmatinv --help | --version\n\n";
    const std::string help_end =
        "  --             end of the options: FILE may begin with -\n\n"
        "See cmatinv(1).\n";
    const std::string version = "cmatinv " CMATINV_PROJECT_VERSION "\n";
    const std::string try_help = "Try 'cmatinv --help' for more information.\n";
    const std::string needs =
        "; an n x n complex matrix needs 2 x n x n of them (8, 18, 32, ..., 800)\n";
    const Case cases[] = {
        {{"--help"}, help_start, help_end, 0, "", false},
        {{"-h"}, help_start, help_end, 0, "", false},
        {{"--version"}, version, "", 0, "", false},
        {{"-V"}, version, "", 0, "", false},
        {{"m", "--version", "--help"}, version, "", 0, "", false},
        {{"--foo"}, "", "", 1, "cmatinv: unknown option '--foo'\n" + try_help, false},
        {{"-x", "m"}, "", "", 1, "cmatinv: unknown option '-x'\n" + try_help, false},
        {{"m", "-"}, "", "", 1, "cmatinv: unknown option '-'\n" + try_help, false},
        {{"m", "m"}, "", "", 1, "cmatinv: one input file at most\n", false},
        {{"m"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"--", "-m"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"my m"}, DIAG_2_4_RUN, "", 0, "", true},
        {{"seven"}, "", "", 1, "cmatinv: seven holds 7 numbers" + needs, false},
        {{"nosuch"}, "", "", 1, cannot_open("nosuch", "No such file or directory"), false},
        // Help on Windows; elsewhere a name like any other.
        {{"/?"},
         program_is_for_windows() ? help_start : "",
         program_is_for_windows() ? help_end : "",
         program_is_for_windows() ? 0 : 1,
         program_is_for_windows() ? "" : cannot_open("/?", "No such file or directory"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        TempRoot root;
        for (const char* name : {"m", "-m", "my m"}) {
            write_file(root.run() / name, DIAG_2_4_FILE);
        }
        write_file(root.run() / "seven", "1 2 3 4 5 6 7\n");
        Snapshot expected_files = snapshot(root.run());
        if (c.writes_results) {
            expected_files["inv_data.out"] = result_file(DIAG_2_4_INVERSE);
            expected_files["inv_err.out"] = result_file(IDENTITY);
        }
        // What a dialogue would take: the command line must leave it unread.
        const fs::path typed = root.capture() / "stdin";
        write_file(typed, "2 1\n1 0 0 0 0 0 1 0\n");

        const RunResult result =
            run_binary(root.run(), typed, root.capture(), StdoutTo::CAPTURE, c.arguments);

        ASSERT_FALSE(result.timed_out) << "the run did not end";
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        if (c.out_end.empty()) {
            EXPECT_EQ(result.out, c.out);
        } else {
            EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
            EXPECT_TRUE(result.out.ends_with(c.out_end)) << result.out;
        }
        expect_same_files(expected_files, snapshot(root.run()));
    }
}

// Names with characters that Windows refuses in a file name and Linux takes as they are. The
// file is laid under each name and the run names it: the Windows program ends with "Input
// file error" and leaves the folder as it was, the Linux program reads the matrix.
TEST(InputFileName, NameWindowsRefusesIsAnInputFileErrorThere) {
    for (const std::string name : {"m?", "m*", "a<b", "a>b", "a|b", "a\"b"}) {
        SCOPED_TRACE(name);
        TempRoot root;
        write_file(root.run() / name, DIAG_2_4_FILE);
        const Snapshot before = snapshot(root.run());
        const fs::path typed = root.capture() / "stdin";
        write_file(typed, "2 2 " + name + "\n");

        const RunResult result = run_binary(root.run(), typed, root.capture());

        ASSERT_FALSE(result.timed_out) << "the run did not end";
        if (program_is_for_windows()) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, FROM_FILE + FILE_ERROR);
            EXPECT_EQ(result.err, cannot_open(name, "No such file or directory"));
            expect_same_files(before, snapshot(root.run()));
        } else {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, DIAG_2_4_RUN);
            EXPECT_EQ(result.err, "");
        }
    }
}

}  // namespace
