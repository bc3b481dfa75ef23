#pragma once

#include "workspace/complex.hpp"

namespace cmatinv {

// Which pivots the determinant's elimination counts as zero.
enum class ZeroPivot {
    // Both parts below DET_PIVOT_TOLERANCE, or NaN: the determinant gate's, as it always was.
    BELOW_TOLERANCE,
    // Exactly zero, or NaN: the printed determinants of the inverse and the error matrix, whose
    // entries may all lie below that tolerance (those of an input above 1e50) although the
    // determinant is far from zero.
    EXACT,
};

// The determinant of one elimination, two ways: `product` multiplies the pivots in plain
// complex arithmetic, which may overflow or underflow on the way; `carried` multiplies the
// same pivots with a power of two kept apart, each pivot and each partial product brought to
// a larger part between 1 and 2, so that nothing overflows or underflows. Where `product`
// stays within the normal range, carried.m x 2^carried.e is exactly `product`, but for a part
// more than about 2^1000 times smaller than the other, which the carried value keeps to fewer
// bits. carried.e stays within +-21,600 (twenty pivots of binary exponents from -1074 to
// 1023, and at most 2 more per product); for a zero or non-finite value it is 0.
struct Determinant {
    Complex product;
    ScaledComplex carried;
};

// The determinant of the leading n x n block of `m` (1 <= n <= MAX_DIM), by elimination
// on a private copy; `m` is not changed. Rows are exchanged only past a pivot that counts as
// zero or is tiny beside the largest entry below it. A pivot that counts as zero, with no
// usable row below it to exchange with, gives 0 + 0i. The last pivot is never tested.
Determinant determinant(int n, const ComplexMatrix& m, ZeroPivot zero);

// The determinant the gate decides on: determinant(n, m, BELOW_TOLERANCE).product.
void complex_det(int n, const ComplexMatrix& m, double& det_r, double& det_i);

// The determinant gate ahead of the inversion: true when either part of det_r + i det_i
// exceeds ZERO_PIVOT_TOLERANCE in magnitude. Each test is strict and a NaN part never passes;
// the magnitude is deliberately not formed.
bool passes_determinant_gate(double det_r, double det_i);

}  // namespace cmatinv
