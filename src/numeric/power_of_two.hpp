#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "workspace/complex.hpp"

namespace cmatinv {

// Exact scaling by powers of two, read from and written into the bits of a double: no C
// library function and no rounding, so the same on every machine. What a scaling by 2^e does
// is undone by 2^-e exactly, unless the result overflows or falls below the normal range.
// Each reads only its arguments and returns a value; none ends the run.
//
// Inline: the double-length residual calls them for every product. Out of line, one residual
// of a random 20 x 20 took 2.40 M instructions in place of 2.20 M (callgrind), and about a
// fifth longer.

// 2^e for e from -1022 to 1023, built from its bits.
inline double power_of_two(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// floor(log2 |v|) for a finite v other than zero, read from its bits. A subnormal v is made
// normal first by an exact multiplication by 2^64.
inline int binary_exponent(double v) {
    constexpr std::uint64_t EXPONENT_BITS = 0x7ff0'0000'0000'0000;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    int shift = 0;
    if ((bits & EXPONENT_BITS) == 0) {
        bits = std::bit_cast<std::uint64_t>(v * 0x1p64);
        shift = 64;
    }
    return static_cast<int>((bits & EXPONENT_BITS) >> 52) - 1023 - shift;
}

// The exponent of the larger part of z, which is not zero.
inline int binary_exponent(Complex z) {
    return binary_exponent(std::fabs(z.r) >= std::fabs(z.i) ? z.r : z.i);
}

// v 2^e, exact unless the result overflows or falls below the normal range. Large shifts go
// in steps that a double can hold, all in the same direction: scaling up, no step exceeds
// the result; scaling down, a step leaves the normal range only when the result lies below
// it as well.
inline double scaled(double v, int e) {
    while (e > 1023) {
        v = v * power_of_two(1023);
        e -= 1023;
    }
    while (e < -1022) {
        v = v * power_of_two(-1022);
        e += 1022;
    }
    return v * power_of_two(e);
}

// Both parts of z scaled so.
inline Complex scaled(Complex z, int e) {
    return {scaled(z.r, e), scaled(z.i, e)};
}

}  // namespace cmatinv
