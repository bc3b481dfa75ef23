// The number format and the matrix text layout shared by every printed or written matrix.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include "output/matrix_text.hpp"
#include "output/number_format.hpp"

namespace cmatinv {
namespace {

std::string text_of(double value) {
    char buffer[NUMBER_TEXT_MAX + 1] = {};
    return {buffer, format_number(buffer, value)};
}

double from_bits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

struct FormatCase {
    const char* what;
    double value;
    const char* text;
};

const FormatCase FORMAT_CASES[] = {
    {"one", 1.0, "1.00000e+000"},
    {"negative small", -0.0025, "-2.50000e-003"},
    {"zero", 0.0, "0.00000e+000"},
    {"negative zero has no sign", -0.0, "0.00000e+000"},
    {"positive infinity", std::numeric_limits<double>::infinity(), "1.#INF0e+000"},
    {"negative infinity", -std::numeric_limits<double>::infinity(), "-1.#INF0e+000"},
    {"indefinite NaN of an invalid operation", from_bits(0xFFF8000000000000), "-1.#IND0e+000"},
    {"quiet NaN, sign clear", from_bits(0x7FF8000000000000), "1.#QNANe+000"},
    {"quiet NaN with payload, sign set", from_bits(0xFFF8000000000001), "-1.#QNANe+000"},
    {"signalling NaN, sign clear", from_bits(0x7FF0000000000001), "1.#SNANe+000"},
    {"signalling NaN, sign set", from_bits(0xFFF4000000000000), "-1.#SNANe+000"},
    {"tie at the seventh digit rounds up", 1234565.0, "1.23457e+006"},
    {"below the tie stays", 1234564.0, "1.23456e+006"},
    {"carry raises the exponent", 999999.5, "1.00000e+006"},
    {"largest double", DBL_MAX, "1.79769e+308"},
    {"smallest normal", DBL_MIN, "2.22507e-308"},
    {"smallest subnormal", from_bits(1), "4.94066e-324"},
    {"17 digits round up into the seventh: 0.1234565", 0.1234565, "1.23457e-001"},
    {"17 digits round up into the seventh: 1.000065", 1.000065, "1.00007e+000"},
    {"17 digits 1.4999999999999999e-1 carry to 1.5", 0.15, "1.50000e-001"},
    {"17 digits 2.0000049999999998 stay below the tie", 2.000005, "2.00000e+000"},
    {"17 digits 1.9999994999999999 round up from the seventh", 1.9999995, "2.00000e+000"},
    {"17 digits 9.9999950000000002 carry a decade", 9.999995, "1.00000e+001"},
    // Next to a tie, outside 1e-17 .. 1e6, where the power of ten that scales a value to six
    // digits is inexact: the scaled product lies one step on the wrong side of the tie, 1.5e-11
    // to 1.2e-10 of a unit of the sixth digit away from it, so only a margin wider than that
    // sends these values the general way.
    {"17 digits 1.0121750000000000e-18 round up, the product lies below the tie", 1.012175e-18,
     "1.01218e-018"},
    {"17 digits 2.5655649999999999e-20 stay below, the product lies above the tie", 2.565565e-20,
     "2.56556e-020"},
    {"17 digits 9.9999949999999998e-39 stay below, the product would carry a decade", 9.999995e-39,
     "9.99999e-039"},
    {"the integer 99999950000000000 carries a decade, the product lies below the tie", -9.999995e16,
     "-1.00000e+017"},
    {"17 digits 9.6012249999999998e+20 stay below, the product lies above the tie", 9.601225e20,
     "9.60122e+020"},
    {"two-digit exponent takes three", 1e100, "1.00000e+100"},
    {"negative three-digit exponent", -1e-100, "-1.00000e-100"},
    {"one-digit exponent", 2.5e-5, "2.50000e-005"},
    {"ordinary fraction", -0.5, "-5.00000e-001"},
};

TEST(NumberFormat, RendersEveryKindOfValue) {
    for (const FormatCase& c : FORMAT_CASES) {
        EXPECT_EQ(text_of(c.value), c.text) << c.what;
    }
}

TEST(NumberFormat, TakesTwelveCharactersOrThirteenWithAMinus) {
    for (const FormatCase& c : FORMAT_CASES) {
        const std::string text = text_of(c.value);
        EXPECT_EQ(text.size(), text[0] == '-' ? 13U : 12U) << c.what;
    }
}

TEST(NumberFormat, IgnoresTheUsersLocale) {
    // A locale with a decimal comma must not change the point; skipped where none exists.
    const char* const names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
    const char* set = nullptr;
    for (const char* name : names) {
        if ((set = std::setlocale(LC_ALL, name)) != nullptr) {
            break;
        }
    }
    const std::string text = text_of(1.5);
    std::setlocale(LC_ALL, "C");
    if (set == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    EXPECT_EQ(text, "1.50000e+000");
}

struct EntryCase {
    const char* what;
    Complex z;
    std::string_view tail;
    const char* text;
};

// m x 2^e, each text worked out in rational arithmetic (Python's fractions): the exact value
// rounded to 17 significant digits, to nearest, then to six half up. Within the normal range
// the text is format_number's; below and beyond it the exponent takes the digits it needs.
TEST(ScaledNumberFormat, WritesValuesBeyondTheRangeOfDoubleWithTheExponentDigitsTheyNeed) {
    struct Case {
        const char* what;
        double m;
        int e;
        const char* text;
    };
    const Case cases[] = {
        {"1e400", 0x1.b4ec7f91973ffp-1, 1329, "1.00000e+400"},
        {"1e-400", 0x1.2bfcfc0f923dfp+0, -1329, "1.00000e-400"},
        {"1.234567e400", 0x1.0db4b39eedb08p+0, 1329, "1.23457e+400"},
        {"-4.5e-1234", -0x1.e1412021f4b75p+1, -4099, "-4.50000e-1234"},
        {"9.9999951e400 carries a decade", 0x1.1113c6f611e3bp+2, 1330, "1.00000e+401"},
        // 1.2345649999999999812e309: rounded to 17 digits, 1.2345650000000000, then up.
        {"17 digits carry into the seventh", 0x1.b7850cfabc4bap+0, 1026, "1.23457e+309"},
        // 1.23456499999999995201e321: an 18th digit of 5 with more behind it rounds up.
        {"17 digits round up a 5 not alone", 0x1.8fbda95633f6ep+0, 1066, "1.23457e+321"},
        {"2^1024", 0x1p0, 1024, "1.79769e+308"},
        {"the smallest subnormal", 0x1p0, -1074, "4.94066e-324"},
        {"between the subnormals", 0x1.0000000000001p+0, -1060, "8.09477e-320"},
        {"-2^21500", -0x1p0, 21500, "-1.39607e+6472"},
        {"2^-21500", 0x1p0, -21500, "7.16297e-6473"},
        {"the largest e", 0x1.fffffffffffffp+0, 32767, "1.41546e+9864"},
        {"the smallest e", 0x1p0, -32767, "1.41297e-9864"},
        {"a subnormal m at the smallest e", 0x0.0000000000001p-1022, -32767, "6.98099e-10188"},
        {"in range", 0x1.8p+0, 10, "1.53600e+003"},
        {"the largest double", 0x1.fffffffffffffp+0, 1023, "1.79769e+308"},
        {"a subnormal m brought into range", 0x0.0000000000001p-1022, 1074, "1.00000e+000"},
        {"zero", 0.0, 5000, "0.00000e+000"},
        {"negative zero", -0.0, -5000, "0.00000e+000"},
        {"infinity", std::numeric_limits<double>::infinity(), 5000, "1.#INF0e+000"},
        {"the NaN of an invalid operation", from_bits(0xFFF8000000000000), -5000, "-1.#IND0e+000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[SCALED_NUMBER_TEXT_MAX + 1] = {};
        char* end = format_scaled_number(buffer, c.m, c.e);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(end - buffer)), c.text);
        EXPECT_LE(end - buffer, SCALED_NUMBER_TEXT_MAX);
    }
}

TEST(MatrixText, WritesEntriesWithTheSitesTail) {
    const EntryCase cases[] = {
        {"record file, first columns",
         {1.0, 2.0},
         RECORD_LAYOUT.first,
         "(1.00000e+000 , 2.00000e+000 )\t"},
        {"record file, last column",
         {1.0, 2.0},
         RECORD_LAYOUT.last,
         "(1.00000e+000 , 2.00000e+000 )\n"},
        {"screen with blank, last column",
         {-0.5, 2.0},
         SCREEN_ROW_BLANK_LAYOUT.last,
         "(-5.00000e-001 , 2.00000e+000) \n"},
        {"plain, first columns", {1.0, 1.0}, PLAIN_LAYOUT.first, "(1.00000e+000 , 1.00000e+000)\t"},
        {"plain, negative parts",
         {-1.0, -1.0},
         PLAIN_LAYOUT.last,
         "(-1.00000e+000 , -1.00000e+000)\n"},
    };
    for (const EntryCase& c : cases) {
        char buffer[ENTRY_TEXT_MAX];
        EXPECT_EQ(std::string(buffer, format_entry(buffer, c.z, c.tail)), c.text) << c.what;
    }
}

// format_number writes each NaN by its bits (the table above); a computed value reaches it
// through format_entry, where every NaN reads as the one x86 makes for an invalid operation,
// so that aarch64, whose invalid operations give the sign bit clear, prints the same text.
TEST(MatrixText, WritesEveryNaNPartAsTheNaNOfAnInvalidOperation) {
    const double nans[] = {
        from_bits(0x7FF8000000000000),  // aarch64's invalid operation: sign clear
        from_bits(0xFFF8000000000000),  // x86's
        from_bits(0x7FF8000000000001),  // with a payload
        from_bits(0xFFF0000000000001),  // signalling, sign set
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const double nan : nans) {
        SCOPED_TRACE(testing::Message() << std::hex << std::bit_cast<std::uint64_t>(nan));
        char buffer[ENTRY_TEXT_MAX];
        EXPECT_EQ(std::string(buffer, format_entry(buffer, {nan, nan}, PLAIN_LAYOUT.first)),
                  "(-1.#IND0e+000 , -1.#IND0e+000)\t");
        // The other part is written as it is: infinities and zero keep their own texts.
        EXPECT_EQ(std::string(buffer, format_entry(buffer, {inf, nan}, "")),
                  "(1.#INF0e+000 , -1.#IND0e+000");
        EXPECT_EQ(std::string(buffer, format_entry(buffer, {nan, -inf}, "")),
                  "(-1.#IND0e+000 , -1.#INF0e+000");
        EXPECT_EQ(std::string(buffer, format_entry(buffer, {-0.0, nan}, "")),
                  "(0.00000e+000 , -1.#IND0e+000");
    }
}

TEST(MatrixText, RowHasATabBetweenEntriesAndTheLastColumnsTail) {
    const Complex row[] = {{1.0, 0.0}, {-0.5, 2.0}};
    char buffer[ROW_TEXT_MAX];
    EXPECT_EQ(std::string(buffer, format_row(buffer, row, 2, SCREEN_ROW_BLANK_LAYOUT)),
              "(1.00000e+000 , 0.00000e+000)\t(-5.00000e-001 , 2.00000e+000) \n");
}

TEST(MatrixText, WidestRowFitsItsBuffer) {
    Complex row[MAX_DIM];
    for (Complex& z : row) {
        z = {-DBL_MAX, -DBL_MIN};
    }
    char buffer[ROW_TEXT_MAX];
    EXPECT_EQ(format_row(buffer, row, MAX_DIM, RECORD_LAYOUT), ROW_TEXT_MAX);
}

TEST(MatrixText, ScreenFormOnlyUpToSix) {
    ComplexMatrix m{};
    for (const int n : {6, 7}) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&text, &size);
        ConsoleOutput console(out);
        print_matrix(console, "\nHeading\n", m, n, PLAIN_LAYOUT);
        std::fclose(out);
        const std::string printed(text, size);
        std::free(text);
        if (n == 6) {
            EXPECT_EQ(printed.rfind("\nHeading\n", 0), 0U);
            EXPECT_EQ(printed.size(), 9 + 6 * (6 * 29 + 5 * 1 + 1));
        } else {
            EXPECT_EQ(printed, "");
        }
    }
}

}  // namespace
}  // namespace cmatinv
