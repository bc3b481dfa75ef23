#pragma once

#include "workspace/complex.hpp"

namespace cmatinv {

// R = I - A X, the residual of an inverse X of A, over the leading n x n block: once in plain
// double from the error product the run has already formed, once in double length from A
// and X themselves. Each reads its arguments and writes only r; neither ends the run.

// R = I - err_mat, err_mat = A X as the error product formed it, part by part: 1 - e.r on
// the diagonal, 0 - e.r off it, 0 - e.i.
void plain_residual(const ComplexMatrix& err_mat, int n, ComplexMatrix& r);

// R = I - A X for finite A and X, each part of each entry a dot product of 2n products and
// the identity's term carried in double length (two_product, two_sum) and rounded to double
// at the end (a result below the normal range is rounded once more as it is scaled back).
//
// The products of one entry are scaled first, all by the same power of two, so that the
// largest lies between 1 and 4 (on the diagonal the identity's 1 counts as one of them, so it
// is never scaled up): each a_pk is scaled to a larger part between 1 and 2 and x_kq by the
// rest. Every split then stays far from overflow, whatever the entries' magnitudes, and every
// error term is exact unless its product lies below about 2^-969 of the largest one, which
// puts the error of the whole sum far below its double-length rounding. The result is scaled
// back, which is exact unless it overflows (then it is infinite) or falls below the normal
// range. Scaling by a power of two is exact, so R is the same for A and X as for their
// scaled copies, and the same on every machine.
void double_length_residual(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                            ComplexMatrix& r);

}  // namespace cmatinv
