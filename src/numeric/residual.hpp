#pragma once

#include "workspace/complex.hpp"

namespace cmatinv {

// R = I - A X, the residual of an inverse X of A, over the leading n x n block: once in plain
// double from the error product the run has already formed, once from A and X themselves,
// rounded once from the exact value. Each reads its arguments and writes only r; neither ends the
// run.

// R = I - err_mat, err_mat = A X as the error product formed it, part by part: 1 - e.r on
// the diagonal, 0 - e.r off it, 0 - e.i.
void plain_residual(const ComplexMatrix& err_mat, int n, ComplexMatrix& r);

// R = I - A X, each part of each entry the identity's term less a dot
// product of 2n products, each product carried exactly in double length (two_product), their
// sum kept exactly (ExactSum, numeric/exact_sum.hpp) and rounded once to the nearest double.
// A double-length sum would not do: on a matrix whose entries span many orders of magnitude
// the products of one entry may cancel far beyond its 106 bits, and the little that remains
// is what the verdict reads. In a 7 x 7 with rows of 1e23, products of 1.4e28 cancel to leave
// about 1e-15; the low parts of a double-length sum, at 1e12, rounded away a product of
// 2.3e-8 that its twin later cancelled, and the verdict saw an error of 5.5e-5 in an inverse
// right to 1e-11.
//
// The products of one entry are scaled first, all by the same power of two, so that the
// largest lies between 1 and 4 (on the diagonal the identity's 1 counts as one of them, so it
// is never scaled up): each a_pk is scaled to a larger part between 1 and 2 and x_kq by the
// rest. Every split then stays far from overflow, whatever the entries' magnitudes, and every
// product is carried exactly unless it lies below about 2^-969 of the largest one; such a
// product is off by a few units of 2^-1074 of the largest at most, and no other error enters
// before the one rounding. The sum is rounded as it is scaled back: to a subnormal below the
// normal range, to infinity beyond it. Scaling by a power of two is exact, so R is the same
// for A and X as for their scaled copies, and the same on every machine. An entry that has
// an infinite or NaN part of A or X among its products comes out NaN.
void double_length_residual(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                            ComplexMatrix& r);

}  // namespace cmatinv
