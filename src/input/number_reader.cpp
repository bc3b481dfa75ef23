#include "input/number_reader.hpp"

#include <fast_float/fast_float.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <iterator>
#include <string_view>
#include <system_error>

namespace cmatinv {

namespace {

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_sign(int c) {
    return c == '+' || c == '-';
}

// A double is decided by at most 767 significant decimal digits: the exact midpoint between
// two neighbouring doubles never has more. Keeping 800 and remembering whether any nonzero
// digit was dropped (the sticky digit) rounds exactly like the whole text would.
constexpr int KEPT_DIGITS = 800;

// Digit and exponent counts saturate here, far beyond any exponent that still matters.
constexpr long long COUNT_LIMIT = 1'000'000'000'000'000LL;

// Every value with a decimal exponent beyond this overflows or underflows whatever its
// (at most 801) digits are; the text handed to the converter keeps a short exponent.
constexpr long long EXPONENT_LIMIT = 100'000;

long long saturating_add(long long a, long long b) {
    const long long sum = a + b;  // both operands lie within +-2 * COUNT_LIMIT
    if (sum > COUNT_LIMIT) {
        return COUNT_LIMIT;
    }
    if (sum < -COUNT_LIMIT) {
        return -COUNT_LIMIT;
    }
    return sum;
}

// The significant digits of a number as they are read: value = digits x 10^exponent.
struct Significand {
    char digits[KEPT_DIGITS + 1];  // room for the sticky digit
    int count = 0;
    bool sticky = false;
    long long exponent = 0;

    void add_integer_digit(int c) {
        if (count == 0 && c == '0') {
            return;  // a leading zero
        }
        if (count < KEPT_DIGITS) {
            digits[count++] = static_cast<char>(c);
            return;
        }
        // A dropped integer digit still scales the value by ten.
        exponent = saturating_add(exponent, 1);
        sticky = sticky || c != '0';
    }

    void add_fraction_digit(int c) {
        if (count == 0 && c == '0') {
            exponent = saturating_add(exponent, -1);  // a leading zero after the point
            return;
        }
        if (count < KEPT_DIGITS) {
            digits[count++] = static_cast<char>(c);
            exponent = saturating_add(exponent, -1);
            return;
        }
        sticky = sticky || c != '0';
    }
};

// False when the value rounds beyond the largest double: the number is out of range.
bool convert(bool negative, Significand& s, long long written_exponent, double& value) {
    const double zero = negative ? -0.0 : 0.0;
    if (s.count == 0) {
        value = zero;  // only zeros, whatever the exponent
        return true;
    }
    if (s.sticky) {
        // Stands for the dropped nonzero digits: the text stays strictly between the kept
        // digits and the next value on their grid, as the whole number was.
        s.digits[s.count++] = '1';
        s.exponent = saturating_add(s.exponent, -1);
    } else {
        while (s.digits[s.count - 1] == '0') {
            --s.count;
            s.exponent = saturating_add(s.exponent, 1);
        }
    }
    long long exponent = saturating_add(s.exponent, written_exponent);
    if (exponent > EXPONENT_LIMIT) {
        exponent = EXPONENT_LIMIT;
    } else if (exponent < -EXPONENT_LIMIT) {
        exponent = -EXPONENT_LIMIT;
    }

    // "-" digits "e" exponent: fixed room, nothing allocated.
    char text[1 + KEPT_DIGITS + 1 + 1 + 24];
    char* end = text;
    if (negative) {
        *end++ = '-';
    }
    for (int k = 0; k < s.count; ++k) {
        *end++ = s.digits[k];
    }
    *end++ = 'e';
    end = std::to_chars(end, std::end(text), exponent).ptr;

    // fast_float rounds correctly, ignores the locale and needs no C++ library support for
    // floating-point from_chars. Out of range, some versions report result_out_of_range and
    // others return the rounded infinity or zero: the program decides the range itself.
    double converted = 0.0;
    const fast_float::from_chars_result result = fast_float::from_chars(text, end, converted);
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(converted) ||
        converted == 0.0) {
        // The value lies in [10^(m-1), 10^m): a positive m overflowed, any other underflowed.
        const long long magnitude = exponent + s.count;
        if (magnitude > 0) {
            return false;
        }
        value = zero;
        return true;
    }
    value = converted;
    return true;
}

// A number written as programs write them (up to 17 significant digits, a sign, a point and
// an exponent) is far shorter; longer ones take the way of any length.
constexpr std::size_t IN_PLACE_LENGTH_MAX = 64;

// Most numbers of an input file lie whole in the reader's block, together with the character
// after them: they are converted where they lie and taken at once. Where a digit or a point
// follows the optional sign, fast_float takes the grammar of the way of any length (elsewhere
// it would also take "inf", "nan" or a second sign, and no plus sign), and it ignores the
// locale. What it leaves undecided takes the way of any length: no number, a value out of the
// double range (reported by some versions, returned as an infinity or a zero by others), and
// a number that may go on past the characters at hand.
bool read_number_in_place(CharSource& in, double& value) {
    const std::string_view text = in.waiting().substr(0, IN_PLACE_LENGTH_MAX + 1);
    const std::size_t mantissa_at = !text.empty() && is_sign(text[0]) ? 1 : 0;
    if (mantissa_at >= text.size() || !(is_digit(text[mantissa_at]) || text[mantissa_at] == '.')) {
        return false;
    }
    const char* const last = text.data() + text.size();
    double magnitude = 0.0;
    const auto [end, ec] = fast_float::from_chars(text.data() + mantissa_at, last, magnitude);
    // Decided only with a character after the number at hand, and not "e" or "e-" right at
    // `last`: an exponent digit may follow.
    if (ec != std::errc{} || !std::isfinite(magnitude) || end == last ||
        ((*end == 'e' || *end == 'E') && last - end <= 2)) {
        return false;
    }
    value = text[0] == '-' ? -magnitude : magnitude;
    in.skip(static_cast<std::size_t>(end - text.data()));
    return true;
}

}  // namespace

void skip_white_space(CharSource& in) {
    while (is_white_space(in.peek())) {
        in.skip(1);  // the character peeked at waits in the block
    }
}

bool read_integer(CharSource& in, int& value) {
    in.begin_read();
    skip_white_space(in);
    const int digits_at = is_sign(in.peek()) ? 1 : 0;
    if (!is_digit(in.peek(digits_at))) {
        return false;  // a lone sign stays unread
    }
    const bool negative = digits_at == 1 && in.get() == '-';
    // Stops growing once past the 32-bit range; the remaining digits are still taken.
    long long magnitude = 0;
    while (is_digit(in.peek())) {
        const int digit = in.get() - '0';
        if (magnitude <= INT_MAX) {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (negative) {
        value =
            magnitude > -static_cast<long long>(INT_MIN) ? INT_MIN : static_cast<int>(-magnitude);
    } else {
        value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    }
    return true;
}

NumberRead read_number(CharSource& in, double& value, Spot* out_of_range) {
    in.begin_read();
    skip_white_space(in);
    if (read_number_in_place(in, value)) {
        return NumberRead::NUMBER;
    }
    // Decide before taking anything: a sign or a point that no digit follows is no number
    // and stays unread.
    const int mantissa_at = is_sign(in.peek()) ? 1 : 0;
    const bool starts_with_digit = is_digit(in.peek(mantissa_at));
    const bool starts_with_point =
        in.peek(mantissa_at) == '.' && is_digit(in.peek(mantissa_at + 1));
    if (!starts_with_digit && !starts_with_point) {
        return NumberRead::NONE;
    }
    // Whether the value is out of range is known only once the whole number is taken: its
    // word is kept now, and its place found from where the reader stands then (a number holds
    // no line end).
    const long long begun_at = in.offset();
    if (out_of_range != nullptr) {
        in.show_word(out_of_range->word);
    }
    const bool negative = mantissa_at == 1 && in.get() == '-';

    Significand s;
    while (is_digit(in.peek())) {
        s.add_integer_digit(in.get());
    }
    if (in.peek() == '.') {
        in.get();
        while (is_digit(in.peek())) {
            s.add_fraction_digit(in.get());
        }
    }

    // The exponent belongs to the number only when a digit completes it ("1e+x" is 1).
    long long written_exponent = 0;
    if (in.peek() == 'e' || in.peek() == 'E') {
        const int exponent_digits_at = is_sign(in.peek(1)) ? 2 : 1;
        if (is_digit(in.peek(exponent_digits_at))) {
            in.get();
            const bool exponent_negative = exponent_digits_at == 2 && in.get() == '-';
            while (is_digit(in.peek())) {
                const int digit = in.get() - '0';
                if (written_exponent < COUNT_LIMIT / 10) {
                    written_exponent = written_exponent * 10 + digit;
                }
            }
            if (exponent_negative) {
                written_exponent = -written_exponent;
            }
        }
    }

    if (!convert(negative, s, written_exponent, value)) {
        if (out_of_range != nullptr) {
            out_of_range->place = in.place();
            out_of_range->place.column -= in.offset() - begun_at;
        }
        return NumberRead::OUT_OF_RANGE;
    }
    return NumberRead::NUMBER;
}

bool read_word(CharSource& in, char* buffer, std::size_t size) {
    in.begin_read();
    skip_white_space(in);
    std::size_t length = 0;
    bool fits = true;
    // The whole word is taken even when it does not fit, so nothing of it is left over
    // for a later read.
    while (in.peek() != CharSource::END && !is_white_space(in.peek())) {
        const int c = in.get();
        if (length + 1 < size) {
            buffer[length++] = static_cast<char>(c);
        } else {
            fits = false;
        }
    }
    if (size > 0) {
        buffer[length] = '\0';
    }
    return fits;
}

}  // namespace cmatinv
