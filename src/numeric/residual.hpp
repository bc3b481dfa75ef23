#pragma once

#include "workspace/complex.hpp"

namespace cmatinv {

// R = I - A X, the residual of an inverse X of A, over the leading n x n block: in plain
// double from the error product the run has already formed, or from A and X themselves,
// exactly. Each reads its arguments and writes only r; none ends the run.

// R = I - err_mat, err_mat = A X as the error product formed it, part by part: 1 - e.r on
// the diagonal, 0 - e.r off it, 0 - e.i.
void plain_residual(const ComplexMatrix& err_mat, int n, ComplexMatrix& r);

// R = I - A X, each part of each entry the identity's term less the sum of the n products
// a_pk x_kq, kept exactly (exact_dot, numeric/exact_dot.hpp) and rounded once to the nearest
// double: to a subnormal below the normal range, to infinity beyond it. A double-length sum
// would not do: on a matrix whose entries span many orders of magnitude the products of one
// entry may cancel far beyond its 106 bits, and the little that remains is what the verdict
// reads. In a 7 x 7 with rows of 1e23, products of 1.4e28 cancel to leave about 1e-15; the
// low parts of a double-length sum, at 1e12, rounded away a product of 2.3e-8 that its twin
// later cancelled, and the verdict saw an error of 5.5e-5 in an inverse right to 1e-11.
// Scaling by a power of two is exact, so R is the same for A and X as for their scaled
// copies, and the same on every machine. An entry that has an infinite or NaN part of A or X
// among its products comes out NaN.
void double_length_residual(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                            ComplexMatrix& r);

// Column q of R = I - A X kept exactly, each entry as the terms of an expansion: R_pq is the
// sum of term[p][0 .. count[p]) times 2^scale[p], the largest term first, each part of a term
// below half a unit in the last place of the one before (a part that runs out of terms
// before the other is 0). The residual of double_length_residual before its one rounding;
// the error estimate X R is formed from it (numeric/forward_error.hpp), since X may undo the
// cancellation of R and show what lies below R's rounding.
struct ExactColumn {
    static constexpr int TERMS_MAX = 22;
    Complex term[MAX_DIM][TERMS_MAX];
    int count[MAX_DIM];
    int scale[MAX_DIM];
};
void exact_residual_column(const ComplexMatrix& a, const ComplexMatrix& x, int n, int q,
                           ExactColumn& r);

}  // namespace cmatinv
