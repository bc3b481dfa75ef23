#pragma once

namespace cmatinv {

// Absolute thresholds, never scaled by the size of the entries.

// The determinant gate and the zero-pivot test of the elimination.
constexpr double ZERO_PIVOT_TOLERANCE = 1e-200;
// A pivot of the determinant's own elimination counts as zero below this, part by part.
constexpr double DET_PIVOT_TOLERANCE = 1e-50;
// Entries of the reduced matrix whose parts both fall below this are set to zero.
constexpr double FLUSH_TOLERANCE = 1e-10;

// Relative thresholds.

// The determinant's elimination exchanges a pivot smaller than this fraction of the largest
// entry below it (by |re| + |im|): every multiplier then stays below 1e6 in |re| + |im|, and
// the six printed digits hold.
constexpr double DET_PIVOT_RATIO = 1e-6;

// The inverse X of A is accepted when ||I - A X||_1 <= RESIDUAL_RATIO_LIMIT x n x EPS x
// ||A||_1 x ||X||_1: the acceptance test of reference LAPACK's own tests of an inverse.
constexpr double RESIDUAL_RATIO_LIMIT = 30.0;
// The unit roundoff of a double, 2^-53.
constexpr double EPS = 0x1p-53;

}  // namespace cmatinv
