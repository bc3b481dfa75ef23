#pragma once

namespace cmatinv {

// Absolute thresholds, never scaled by the size of the entries. A message that names one
// prints the constant itself with %g ("1e-200", "1e-10"), so the text cannot drift from it.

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

// The normwise residual test, ||I - A X||_1 <= RESIDUAL_RATIO_LIMIT x n x EPS x ||A||_1 x
// ||X||_1: the acceptance test of reference LAPACK's own tests of an inverse, which the
// accuracy reports measure with; it does not decide a run (numeric/check_inverse.hpp).
constexpr double RESIDUAL_RATIO_LIMIT = 30.0;
// The unit roundoff of a double, 2^-53.
constexpr double EPS = 0x1p-53;

// The forward error of a finite inverse X, which alone decides. X is accepted when, for every
// column j, the first-order estimate of its error relative to its size, ||(X R)_j||_1 /
// ||X_j||_1 with R = I - A X and X R both exact, is at most FORWARD_ERROR_LIMIT:
// about five significant digits. Measured against the exact inverse (docs/accuracy.md), the
// estimate differs from the true error by at most 1.3e-4 of it, no inverse accurate to the
// printed digits (within 5e-6) is flagged at 1e-5, and 18 would be at 1e-6.
constexpr double FORWARD_ERROR_LIMIT = 1e-5;
// No diagonal entry of A X can be 1 when d_i = sum over k of |a_ik| |x_ki| (|re| + |im|) is
// below this: |1 - (A X)_ii| is then above 1/2.
constexpr double DIAGONAL_LEAST = 0.5;
// An inverse whose estimate exceeds the limit belongs to a matrix singular to working
// precision when EPS x the largest d_i reaches this: the rounding of a diagonal entry of A X
// may then reach 2^-10 of the 1 it should be, so the matrix cannot be told from a singular
// one in double precision.
constexpr double SINGULAR_FRACTION = 0x1p-10;

}  // namespace cmatinv
