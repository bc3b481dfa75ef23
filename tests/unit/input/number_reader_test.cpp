#include "input/number_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace cmatinv {
namespace {

// Where the text lies in the reader's blocks. With `split` 0 it begins a block, so that a number
// on an ordinary line lies whole in it together with the character after it, and is read in
// place. Otherwise it begins `split` characters before the end of the first block, after
// white space on the same line, so that the block's end falls inside the text: what runs
// across it takes the way of any length.
constexpr int PADDED_BLOCK = CharSource::BLOCK_SIZE - 1;  // the most one read brings

// A CharSource over `text`, and what a series of reads left unread.
class TextSource {
public:
    explicit TextSource(std::string_view text, ConsoleOutput* prompt_out = nullptr, int split = 0)
        : file_(file_holding(std::string(split > 0 ? PADDED_BLOCK - split : 0, ' '), text)),
          source_(file_, prompt_out) {}
    TextSource(std::string_view text, int split) : TextSource(text, nullptr, split) {}
    ~TextSource() { std::fclose(file_); }
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    CharSource& in() { return source_; }

    std::string rest() {
        std::string text;
        for (int c = source_.get(); c != CharSource::END; c = source_.get()) {
            text += static_cast<char>(c);
        }
        return text;
    }

private:
    static std::FILE* file_holding(const std::string& padding, std::string_view text) {
        std::FILE* file = std::tmpfile();
        std::fwrite(padding.data(), 1, padding.size(), file);
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
        return file;
    }

    std::FILE* file_;
    CharSource source_;
};

// Every place of the block's end within `text` and just past it, then none.
std::vector<int> splits_of(std::string_view text) {
    std::vector<int> splits;
    for (int split = 1; split <= static_cast<int>(text.size()) + 1; ++split) {
        splits.push_back(split);
    }
    splits.push_back(0);
    return splits;
}

std::string placed(int split) {
    return split == 0 ? "at a block's start" : "block ends after " + std::to_string(split);
}

// Same bits, so that -0.0 differs from 0.0 and a rounding slip of one unit shows.
void expect_same_double(double expected, double actual, std::string_view text) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(actual))
        << "read of \"" << text.substr(0, 60) << "\": expected " << std::hexfloat << expected
        << ", got " << actual;
}

constexpr double UNCHANGED = 7.25;

// ---- the characters of the stream ----

// The reader's block is filled a line at a time, and a read tells its length only by the zero
// written after it: zero bytes in the text, lines longer than a block and a last line without
// a line end must still come through whole, each byte once and in order.
TEST(CharSource, GivesEveryByteOfTheStreamOnceInOrder) {
    using namespace std::string_literals;
    const std::string line_of_a_block(PADDED_BLOCK - 1, 'b');
    const std::string cases[] = {
        "",
        "1 2\n3 4\n",
        "no line end",
        "\r\n\r\n",
        "\0"s,
        "a\0b\n\0\n\0"s,
        "\n\0\0x"s,
        line_of_a_block + "\n",
        line_of_a_block + "b\n" + line_of_a_block + "bb",
        line_of_a_block + "\0\n"s,
        std::string(3 * PADDED_BLOCK + 7, 'c') + "\0" + std::string(PADDED_BLOCK, 'd'),
    };
    for (const std::string& text : cases) {
        TextSource source(text);
        const std::string rest = source.rest();
        // Compared as a whole, not shown: some texts are several blocks long.
        EXPECT_TRUE(text == rest) << "text of " << text.size() << " bytes came as " << rest.size();
    }
}

// The input file's reader is pointed at the file once it is open: whatever it read before,
// up to the end, it then gives the new stream whole.
TEST(CharSource, AfterResetGivesTheNewStreamWhole) {
    using namespace std::string_literals;
    const std::string first = "1 2\0 3\nended without a line end"s;
    const std::string second = "4\0 5"s;
    TextSource source(first);
    EXPECT_EQ(first, source.rest());
    std::FILE* next = std::tmpfile();
    ASSERT_NE(nullptr, next);
    std::fwrite(second.data(), 1, second.size(), next);
    std::rewind(next);
    source.in().reset(next);
    EXPECT_EQ(second, source.rest());
    std::fclose(next);
}

// A stream that fails (here a directory, which opens for reading on Linux but holds no text)
// ends like an empty one, but says that it failed.
TEST(CharSource, TellsAFailedReadFromTheEndOfInput) {
    struct Case {
        const char* path;
        bool failed;
    };
    for (const Case c : {Case{".", true}, Case{"/dev/null", false}}) {
        std::FILE* file = std::fopen(c.path, "rb");
        ASSERT_NE(nullptr, file) << c.path;
        CharSource in(file);
        EXPECT_EQ(CharSource::END, in.peek()) << c.path;
        EXPECT_EQ(CharSource::END, in.get()) << c.path;
        EXPECT_EQ(c.failed, in.read_error()) << c.path;
        std::fclose(file);
    }
}

// The place of the next character, at every character of the text, as it is worked out
// from what the block holds: with the look-ahead the readers use, a refill keeps characters
// (line ends among them) at the block's front, and a line longer than the block takes several.
// The place expected is counted here, character by character.
TEST(CharSource, KnowsThePlaceOfEveryCharacter) {
    using namespace std::string_literals;
    const std::string cases[] = {
        "1 2\n3 4\n",
        "\n\n\nx\n",
        "a\r\nb\r\n\r\nc",
        "\t\tx\ny",
        "a\0b\nc"s,
        std::string(3000, 'l') + "\nab\n" + std::string(PADDED_BLOCK, 'm') + "\n\nz",
    };
    for (const std::string& text : cases) {
        for (const int ahead : {0, CharSource::LOOKAHEAD - 1}) {
            SCOPED_TRACE(text.substr(0, 12) + ", looking ahead " + std::to_string(ahead));
            TextSource source(text);
            Place expected;
            for (const char c : text) {
                source.in().peek(ahead);
                const Place place = source.in().place();
                ASSERT_EQ(expected.line, place.line);
                ASSERT_EQ(expected.column, place.column);
                ASSERT_EQ(static_cast<unsigned char>(c), source.in().get());
                expected = c == '\n' ? Place{expected.line + 1, 1}
                                     : Place{expected.line, expected.column + 1};
            }
            EXPECT_EQ(expected.line, source.in().place().line);
            EXPECT_EQ(expected.column, source.in().place().column);
        }
    }
}

// ---- the number grammar ----

struct GrammarCase {
    const char* text;
    bool taken;
    double value;  // when taken
    const char* rest;
};

TEST(ReadNumber, TakesTheLongestCompleteNumberAndLeavesTheRest) {
    const GrammarCase cases[] = {
        {"42", true, 42.0, ""},
        {"5.", true, 5.0, ""},
        {".5", true, 0.5, ""},
        {"-.5e-3", true, -0.0005, ""},
        {"+1E+2", true, 100.0, ""},
        {"5.e3", true, 5000.0, ""},
        {"007", true, 7.0, ""},
        {"1e+05x", true, 1e5, "x"},
        {"12abc", true, 12.0, "abc"},
        {"1.5.2", true, 1.5, ".2"},
        {" \t\r\n\v\f\n  3 4", true, 3.0, " 4"},
        // An exponent letter, with or without a sign, that no digit follows is not taken.
        {"1e+x", true, 1.0, "e+x"},
        {"1e", true, 1.0, "e"},
        {"1E-", true, 1.0, "E-"},
        {"2e5e5", true, 2e5, "e5"},
        // No number begins: nothing but white space is taken.
        {"-", false, 0, "-"},
        {".", false, 0, "."},
        {"-.x", false, 0, "-.x"},
        {"+.e1", false, 0, "+.e1"},
        {"--1", false, 0, "--1"},
        {"e5", false, 0, "e5"},
        {"  inf", false, 0, "inf"},
        {"nan", false, 0, "nan"},
        {"-inf", false, 0, "-inf"},
        {"", false, 0, ""},
        {"(1.0", false, 0, "(1.0"},
        // Neither hex floats nor a decimal comma belong to a number.
        {"0x1p3", true, 0.0, "x1p3"},
        {"1,5", true, 1.0, ",5"},
    };
    for (const GrammarCase& c : cases) {
        for (const int split : splits_of(c.text)) {
            TextSource source(c.text, split);
            double value = UNCHANGED;
            EXPECT_EQ(c.taken ? NumberRead::NUMBER : NumberRead::NONE,
                      read_number(source.in(), value))
                << c.text << ", " << placed(split);
            expect_same_double(c.taken ? c.value : UNCHANGED, value, c.text);
            EXPECT_EQ(c.rest, source.rest()) << c.text << ", " << placed(split);
        }
    }
}

// ---- correct rounding and the ends of the double range ----

struct RoundingCase {
    std::string text;
    double value;
};

// 2^1024 - 2^970, exactly halfway between the largest double 2^1024 - 2^971 and 2^1024: a
// value from here on rounds to 2^1024 (the tie goes to the even neighbour, and the largest
// double is odd), which no double holds. Worked out with exact integers.
const std::string HALFWAY_TO_OVERFLOW =
    "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017"
    "977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273"
    "854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704"
    "342711559699508093042880177904174497792";

TEST(ReadNumber, RoundsCorrectlyAtTheEdgesOfTheDoubleRange) {
    const double largest_subnormal = std::nextafter(DBL_MIN, 0.0);
    std::string below_halfway = HALFWAY_TO_OVERFLOW;
    below_halfway.back() = '1';
    const RoundingCase cases[] = {
        {"0.1", 0.1},
        {"-0", -0.0},
        {"-0.000e-5", -0.0},
        {"0e99999999", 0.0},
        // 2^53 + 1 lies halfway between two doubles: the tie goes to the even one.
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740993.0000000000000000000000001", 9007199254740994.0},
        // The smallest normal double is 2.2250738585072013830...e-308, the largest
        // subnormal 2.2250738585072008890...e-308; their midpoint is 2.22507385850720113605e-308.
        {"2.2250738585072011e-308", largest_subnormal},
        {"2.2250738585072012e-308", DBL_MIN},
        {"4.9406564584124654e-324", DBL_TRUE_MIN},
        // Half the smallest subnormal is 2^-1075 = 2.4703282292062327209e-324: values below
        // it round to zero, of their sign; they are not out of range.
        {"2.4703282292062328e-324", DBL_TRUE_MIN},
        {"2.4703282292062327e-324", 0.0},
        {"-2.4703282292062327e-324", -0.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"-1e-999999999999999999999999", -0.0},
        // Up to just below the halfway point to 2^1024 the value rounds to the largest double.
        {"1.7976931348623157e308", DBL_MAX},
        {"1.7976931348623158e308", DBL_MAX},
        {"-1.7976931348623158e308", -DBL_MAX},
        {"1.79769313486231580793e308", DBL_MAX},
        {below_halfway, DBL_MAX},
        {"-" + below_halfway, -DBL_MAX},
    };
    // At the end of the input and followed by more, which a number in the reader's block
    // needs to be converted where it lies.
    for (const std::string after : {"", " 1"}) {
        for (const RoundingCase& c : cases) {
            for (const int split : splits_of(c.text)) {
                TextSource source(c.text + after, split);
                double value = UNCHANGED;
                EXPECT_EQ(NumberRead::NUMBER, read_number(source.in(), value))
                    << c.text << ", " << placed(split);
                expect_same_double(c.value, value, c.text);
                EXPECT_EQ(after, source.rest()) << c.text << ", " << placed(split);
            }
        }
    }
}

// A number whose value rounds to 2^1024 or beyond is taken whole, stores nothing, and says
// where it began and what stood there.
TEST(ReadNumber, TakesANumberBeyondTheLargestDoubleAsOutOfRange) {
    const std::string out_of_range[] = {
        HALFWAY_TO_OVERFLOW,
        "-" + HALFWAY_TO_OVERFLOW,
        HALFWAY_TO_OVERFLOW + ".0",
        "1.7976931348623159e308",
        "1.797693134862316e308",
        "-2e308",
        "1e309",
        "-1e309",
        "1e400",
        "1e999999999999999999",
        "0.1e310",
        std::string(400, '9'),
    };
    for (const std::string after : {"", " 1", "x 1"}) {
        for (const std::string& text : out_of_range) {
            for (const int split : splits_of(text)) {
                SCOPED_TRACE(text.substr(0, 40) + after + ", " + placed(split));
                TextSource source(text + after, split);
                double value = UNCHANGED;
                Spot spot;
                EXPECT_EQ(NumberRead::OUT_OF_RANGE, read_number(source.in(), value, &spot));
                expect_same_double(UNCHANGED, value, text);
                EXPECT_EQ(after, source.rest());
                // After the padding that puts the block's end into the text, on line 1.
                const long long column = split == 0 ? 1 : PADDED_BLOCK - split + 1;
                EXPECT_EQ(1, spot.place.line);
                EXPECT_EQ(column, spot.place.column);
                const std::string word = text + (after.starts_with('x') ? "x" : "");
                EXPECT_EQ(word.size() > 20 ? word.substr(0, 20) + "..." : word, spot.word.view());
            }
        }
    }
    // Without a place to say it, the same; and a megabyte of integer digits, taken whole.
    TextSource source("1e400 " + std::string(1'000'000, '9') + " 2");
    double value = UNCHANGED;
    EXPECT_EQ(NumberRead::OUT_OF_RANGE, read_number(source.in(), value));
    Spot spot;
    EXPECT_EQ(NumberRead::OUT_OF_RANGE, read_number(source.in(), value, &spot));
    EXPECT_EQ(7, spot.place.column);
    EXPECT_EQ("99999999999999999999...", spot.word.view());
    expect_same_double(UNCHANGED, value, "1e400");
    EXPECT_EQ(" 2", source.rest());
}

TEST(ReadNumber, HugeDigitStringsKeepCorrectRounding) {
    const std::string zeros(100'000, '0');
    const std::string megabyte(1'000'000, '0');
    std::string one_then_zeros = "1";  // appended, not concatenated: GCC 12 misreports + here
    one_then_zeros.append(99'999, '0').append("e-99999");
    const RoundingCase cases[] = {
        // 10^99999 x 10^-99999.
        {one_then_zeros, 1.0},
        // Within 10^-100000 of 0.1, far closer than half a unit of 0.1.
        {"0.1" + zeros + "1", 0.1},
        // Leading zeros after the point count into the exponent.
        {"0." + zeros + "1e100001", 1.0},
        {"-0." + zeros + "25e100001", -2.5},
        // The 2^53 + 1 tie, decided only by a digit a megabyte further on.
        {"9007199254740993." + megabyte, 9007199254740992.0},
        {"9007199254740993." + megabyte + "1", 9007199254740994.0},
        // The same with the deciding digit among the integer digits.
        {"9007199254740993" + std::string(2000, '0') + "1e-2001", 9007199254740994.0},
        {"9007199254740993" + std::string(2000, '0') + "0e-2001", 9007199254740992.0},
        // A megabyte of threes after the point is 1/3 to within 10^-1000000.
        {"0." + std::string(1'000'000, '3'), 1.0 / 3.0},
    };
    for (const RoundingCase& c : cases) {
        TextSource source(c.text + " next");
        double value = UNCHANGED;
        EXPECT_EQ(NumberRead::NUMBER, read_number(source.in(), value)) << c.text.substr(0, 40);
        expect_same_double(c.value, value, c.text);
        EXPECT_EQ(" next", source.rest()) << c.text.substr(0, 40);
    }
}

// The numbers of an input file as other programs write them, read one after the other: the
// same values whether each lies whole in the reader's block or runs across its end, wherever
// in the number that is.
TEST(ReadNumber, ReadsAFileOfNumbersAlikeWhereverTheBufferEnds) {
    std::string text;
    std::vector<double> expected;
    std::uint64_t x = 20020517;
    for (int k = 0; k < 300; ++k) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const double value =
            std::bit_cast<double>((x >> 2) | 0x3000000000000000ULL) * (k % 3 == 0 ? -1.0 : 1.0);
        char number[32];
        // 17 significant digits, then shorter forms and exponents of every sign.
        const char* const formats[] = {"%.17g", "%.6e", "%+.3E", "%.10f"};
        std::snprintf(number, sizeof number, formats[k % 4], value);
        text += number;
        text += k % 8 == 7 ? "\r\n" : " ";
        expected.push_back(std::strtod(number, nullptr));
    }
    // The block's end at every place of the first line; later lines begin blocks of their own.
    for (const int split : splits_of(text.substr(0, text.find('\n') + 1))) {
        TextSource source(text, split);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            double value = UNCHANGED;
            ASSERT_EQ(NumberRead::NUMBER, read_number(source.in(), value))
                << k << ", " << placed(split);
            expect_same_double(expected[k], value, placed(split));
        }
        EXPECT_EQ(" ", source.rest()) << placed(split);
    }
}

TEST(ReadNumber, DoesNotDependOnTheLocale) {
    // A locale with a decimal comma, when the system has one.
    const char* const saved = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = saved != nullptr ? saved : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    TextSource source("2.5 3,5");
    double first = 0.0;
    double second = 0.0;
    EXPECT_EQ(NumberRead::NUMBER, read_number(source.in(), first));
    EXPECT_EQ(NumberRead::NUMBER, read_number(source.in(), second));
    std::setlocale(LC_NUMERIC, restore.c_str());
    EXPECT_EQ(2.5, first);
    EXPECT_EQ(3.0, second);
}

// ---- integers for the dimension and the method ----

struct IntegerCase {
    std::string text;
    bool taken;
    int value;  // when taken
    const char* rest;
};

TEST(ReadInteger, TakesSignAndDigitsAndClampsToThirtyTwoBits) {
    const int unchanged = -77;
    const IntegerCase cases[] = {
        {"42", true, 42, ""},
        {"\n\n  12\n", true, 12, "\n"},
        {"-5", true, -5, ""},
        {"+7 ", true, 7, " "},
        {"3.5", true, 3, ".5"},
        {"2147483647", true, 2147483647, ""},
        {"2147483648", true, 2147483647, ""},
        {"99999999999", true, 2147483647, ""},
        {"-2147483648", true, -2147483647 - 1, ""},
        {"-2147483649", true, -2147483647 - 1, ""},
        {"-99999999999", true, -2147483647 - 1, ""},
        {std::string(1000, '9') + "x", true, 2147483647, "x"},
        // Leading zeros are no reason to clamp.
        {"00000000000000000000005", true, 5, ""},
        {"abc", false, unchanged, "abc"},
        {"  -x", false, unchanged, "-x"},
        {"+", false, unchanged, "+"},
        {"", false, unchanged, ""},
        {".5", false, unchanged, ".5"},
    };
    for (const IntegerCase& c : cases) {
        TextSource source(c.text);
        int value = unchanged;
        EXPECT_EQ(c.taken, read_integer(source.in(), value)) << c.text.substr(0, 40);
        EXPECT_EQ(c.value, value) << c.text.substr(0, 40);
        EXPECT_EQ(c.rest, source.rest()) << c.text.substr(0, 40);
    }
}

TEST(ReadInteger, AnswersTypedAheadOnOneLineServeTheNextReads) {
    TextSource source("4 2\n");
    int n = 0;
    int method = 0;
    EXPECT_TRUE(read_integer(source.in(), n));
    EXPECT_TRUE(read_integer(source.in(), method));
    EXPECT_EQ(4, n);
    EXPECT_EQ(2, method);
    EXPECT_EQ("\n", source.rest());
}

// ---- the file-name word ----

TEST(ReadWord, TakesOneWordUpToWhiteSpace) {
    struct Case {
        std::string text;
        const char* word;
        const char* rest;
    };
    const Case cases[] = {
        {"  m.txt rest", "m.txt", " rest"},
        {"\n\tdir/m.txt\r\nnext", "dir/m.txt", "\r\nnext"},
        {"a,b;(c)", "a,b;(c)", ""},
        {"", "", ""},
        {" \n ", "", ""},
    };
    for (const Case& c : cases) {
        TextSource source(c.text);
        char buffer[260];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_TRUE(read_word(source.in(), buffer, sizeof buffer)) << c.text;
        EXPECT_STREQ(c.word, buffer) << c.text;
        EXPECT_EQ(c.rest, source.rest()) << c.text;
    }
}

TEST(ReadWord, RefusesAWordLongerThanTheBufferAfterTakingAllOfItAndKeepsItsBeginning) {
    char buffer[260];
    const std::string fits(259, 'f');
    TextSource fitting(fits + " next");
    EXPECT_TRUE(read_word(fitting.in(), buffer, sizeof buffer));
    EXPECT_EQ(fits, buffer);
    EXPECT_EQ(" next", fitting.rest());

    TextSource too_long(std::string(260, 'g') + " next");
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_FALSE(read_word(too_long.in(), buffer, sizeof buffer));
    EXPECT_EQ(std::string(259, 'g'), buffer);
    EXPECT_EQ(" next", too_long.rest());

    TextSource far_too_long(std::string(100'000, 'h') + "\nnext");
    EXPECT_FALSE(read_word(far_too_long.in(), buffer, sizeof buffer));
    EXPECT_EQ("\nnext", far_too_long.rest());
}

// ---- every read shows the prompt first ----

TEST(Reads, ShowWhatWasPrintedBeforeTheyWait) {
    char* shown = nullptr;
    std::size_t shown_size = 0;
    std::FILE* out = open_memstream(&shown, &shown_size);
    ASSERT_NE(nullptr, out);
    ConsoleOutput console(out);
    TextSource source("1 2.5 name", &console);
    int integer = 0;
    double number = 0.0;
    char word[16];

    std::fputs("first", out);
    read_integer(source.in(), integer);
    EXPECT_EQ("first", std::string(shown, shown_size));
    std::fputs(" second", out);
    read_number(source.in(), number);
    EXPECT_EQ("first second", std::string(shown, shown_size));
    std::fputs(" third", out);
    read_word(source.in(), word, sizeof word);
    EXPECT_EQ("first second third", std::string(shown, shown_size));

    std::fclose(out);
    std::free(shown);
}

}  // namespace
}  // namespace cmatinv
