#include "numeric/exact_sum.hpp"

#include <limits>

#include "numeric/power_of_two.hpp"

namespace cmatinv {

namespace {

constexpr int DIGITS = ExactSum::DIGITS;

// The magnitude of a sum as plain 32-bit digits, lowest first.
struct Magnitude {
    std::uint32_t digit[DIGITS];
    bool negative;
};

// Carries each slot's overflow into the next (an arithmetic shift: a negative slot borrows),
// then, for a negative total, takes the two's complement.
Magnitude magnitude_of(const ExactSum& sum) {
    Magnitude m{};
    std::int64_t carry = 0;
    for (int k = 0; k < DIGITS; ++k) {
        const std::int64_t v = sum.slot[k] + carry;
        m.digit[k] = static_cast<std::uint32_t>(v & 0xffff'ffff);
        carry = v >> 32;
    }
    // What is left is the sign: 0, or -1 for a total below zero.
    m.negative = carry < 0;
    if (m.negative) {
        std::uint64_t add_one = 1;
        for (std::uint32_t& d : m.digit) {
            const std::uint64_t v = std::uint64_t{static_cast<std::uint32_t>(~d)} + add_one;
            d = static_cast<std::uint32_t>(v);
            add_one = v >> 32;
        }
    }
    return m;
}

std::uint64_t digit_at(const Magnitude& m, int k) {
    return k >= 0 && k < DIGITS ? m.digit[k] : 0;
}

// The 64 bits from bit `from` up (bit 0 counts 2^-1074); bits below 0 read as zeros.
std::uint64_t bits_from(const Magnitude& m, int from) {
    const int k = from >> 5;  // rounds down, also below 0
    const int shift = from & 31;
    const std::uint64_t two = digit_at(m, k) | digit_at(m, k + 1) << 32;
    return shift == 0 ? two : two >> shift | digit_at(m, k + 2) << (64 - shift);
}

// Whether any bit below bit `below` is set.
bool any_bit_below(const Magnitude& m, int below) {
    if (below <= 0) {
        return false;
    }
    const int k = below >> 5;
    for (int j = 0; j < k && j < DIGITS; ++j) {
        if (m.digit[j] != 0) {
            return true;
        }
    }
    const int shift = below & 31;
    return shift != 0 && (digit_at(m, k) & ((std::uint64_t{1} << shift) - 1)) != 0;
}

}  // namespace

double rounded(const ExactSum& sum, int e) {
    if (sum.lost) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const Magnitude m = magnitude_of(sum);
    int top = DIGITS - 1;
    while (top >= 0 && m.digit[top] == 0) {
        --top;
    }
    if (top < 0) {
        return 0.0;
    }
    // The highest bit set; bit b counts 2^(b - 1074 + e).
    const int high = 32 * top + 31 - std::countl_zero(m.digit[top]);
    // The lowest bit the double keeps: 53 bits down from the highest, but none below 2^-1074,
    // the last bit of a subnormal.
    const int low = high - 52 > -e ? high - 52 : -e;
    // The bit below the kept ones, then the kept ones: at most 54 bits.
    const std::uint64_t window = bits_from(m, low - 1);
    std::uint64_t kept = window >> 1;
    const bool half = (window & 1) != 0;
    if (half && (any_bit_below(m, low - 1) || (kept & 1) != 0)) {
        ++kept;  // may reach 2^53: still exact as a double, and scaled past the range it is inf
    }
    // kept < 2^54 converts exactly; scaling it to a double the rounding made representable is
    // exact, or overflows to infinity where the sum is beyond the range.
    const double magnitude = scaled(static_cast<double>(kept), low - 1074 + e);
    return m.negative ? -magnitude : magnitude;
}

}  // namespace cmatinv
