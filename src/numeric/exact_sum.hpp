#pragma once

#include <bit>
#include <cstdint>

namespace cmatinv {

// A sum of doubles kept exactly, in fixed point: every double from the smallest subnormal,
// 2^-1074, up to below 2^32 is added without rounding, whatever the order, the
// signs and the cancellation, and the total is rounded once at the end. Integer arithmetic
// alone, so the same on every machine.
//
// The digits are 32 bits each, held in 64-bit slots, lowest first; digit k counts 2^(32 k -
// 1074). A term adds its 53-bit mantissa to three slots, with its sign and without carrying,
// so a slot may run past 32 bits; the carries go through once, when the sum is rounded. Up to
// 2^20 terms fit the slots.
struct ExactSum {
    static constexpr int DIGITS = 36;
    std::int64_t slot[DIGITS] = {};
    // A term was infinite, NaN or too large to keep: the sum is NaN.
    bool lost = false;
};

// Terms are kept when below this in magnitude: their three slots lie within the digits, with
// room above them for the carries and the sign of 2^20 of them. The exponent field of 2^32.
constexpr int EXACT_SUM_FIELD_LIMIT = 1023 + 32;

// sum + v, exactly, for |v| < 2^32; any other v (an infinity and a NaN too) makes it NaN.
inline void add(ExactSum& sum, double v) {
    constexpr std::uint64_t FRACTION = (std::uint64_t{1} << 52) - 1;
    constexpr std::uint64_t DIGIT = 0xffff'ffff;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    if (field >= EXACT_SUM_FIELD_LIMIT) {
        sum.lost = true;
        return;
    }
    // v = mantissa x 2^(place - 1074): a subnormal has field 0 and the place of field 1.
    const std::uint64_t mantissa = (bits & FRACTION) | (field != 0 ? FRACTION + 1 : 0);
    const int place = field != 0 ? field - 1 : 0;
    const int k = place >> 5;
    const int shift = place & 31;
    const std::uint64_t low = (mantissa & DIGIT) << shift;  // below 2^63
    const std::uint64_t high = (mantissa >> 32) << shift;   // below 2^52
    const auto d0 = static_cast<std::int64_t>(low & DIGIT);
    const auto d1 = static_cast<std::int64_t>((low >> 32) + (high & DIGIT));
    const auto d2 = static_cast<std::int64_t>(high >> 32);
    if ((bits >> 63) != 0) {
        sum.slot[k] -= d0;
        sum.slot[k + 1] -= d1;
        sum.slot[k + 2] -= d2;
    } else {
        sum.slot[k] += d0;
        sum.slot[k + 1] += d1;
        sum.slot[k + 2] += d2;
    }
}

// The sum times 2^e, rounded once to the nearest double, a tie to the even one, as IEEE
// arithmetic rounds: to a subnormal where it lies below the normal range, to infinity where
// it overflows. A sum of zero gives +0, a lost one NaN. Leaves `sum` as it found it.
double rounded(const ExactSum& sum, int e);

}  // namespace cmatinv
