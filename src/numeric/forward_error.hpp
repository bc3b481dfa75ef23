#pragma once

#include "numeric/norms.hpp"
#include "numeric/residual.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {

// The verdict on the forward error of X = inv as the inverse of A = a_copy, for a finite
// inverse, with err_mat = A X as the error analysis forms it: whether X is near the inverse of
// A, column by column. (A normwise residual test says whether X is the inverse of a matrix
// near A, which for a badly scaled or nearly singular A is another matter.) It reads a_copy, inv
// and err_mat, writes nothing and never ends the run: check_inverse (numeric/check_inverse.hpp)
// turns it into a line.
enum class ForwardError {
    ACCURATE,
    NOT_ACCURATE,  // the error estimate is above the limit, or no diagonal entry of A X is near 1
    SINGULAR,      // the error estimate is above the limit, and A is singular to working precision
};

// In this order:
// 1. d_i = sum over k of c(a_ik) c(x_ki), c(z) = size_of(z) = |re| + |im|
//    (abs_product_diagonal). If some d_i is below DIAGONAL_LEAST (or NaN): NOT_ACCURATE.
// 2. If the plain residual settles it (plain_residual_settles): ACCURATE.
// 3. The largest ratio ||(X R)_j||_1 / ||X_j||_1 over the columns, R = I - A X, both
//    products exact (error_estimate_ratio). At most FORWARD_ERROR_LIMIT: ACCURATE. Above it,
//    or NaN: SINGULAR when EPS x the largest d_i is at least SINGULAR_FRACTION, else
//    NOT_ACCURATE.
// A pure function of A, X and err_mat, and so of A and X: the same on every machine.
ForwardError judge_forward_error(const Workspace& ws);

// d_i for i < n, the diagonal of |A| |X| with c(z) for the size of an entry, each summed from
// 0.0 over k in order. It does not change when the rows and columns of A are scaled (and the
// inverse scaled back), and no diagonal entry of A X exceeds it in size.
void abs_product_diagonal(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                          double (&d)[MAX_DIM]);

// The largest over the columns j < n of ||D_j||_1 / ||X_j||_1, D = X R the first-order
// estimate of the error of X, so that each ratio estimates the relative error of its column.
// R = I - A X is kept exactly (exact_residual_column, numeric/residual.hpp) and each entry of
// D summed exactly from x_ip times every term of R_pq (exact_dot), then rounded once;
// ||D_j||_1 is summed from 0.0 over the rows in order, ||X_j||_1 = column_norm_1. Neither
// product may be rounded on the way: where X is far from the inverse, X R can cancel far
// below X times R's rounding. A 7 x 7 whose inverse is wrong by a factor of 5e13 gave 3.5e-10
// from R rounded to double, and 1.0 from R exact. A column of X that is all zero gives
// infinity; a NaN ratio is returned as NaN.
double error_estimate_ratio(const ComplexMatrix& a, const ComplexMatrix& x, int n);

// True when the plain residual I - err_mat, which the run already has, proves that every ratio
// of error_estimate_ratio is within FORWARD_ERROR_LIMIT, so that the exact residual need not
// be formed: when for every column q
//
//     sum over p of ||X_p||_1 c(r_pq) / ||X_q||_1 + 4 (n + 2) EPS ||A||_1 ||X||_1
//                                                               <= FORWARD_ERROR_LIMIT / 2
//
// with r = I - err_mat formed in plain double (plain_residual), ||X_p||_1 = column_norm_1
// and ||A||_1, ||X||_1 = norm_1 (numeric/norms.hpp), the bound summed from 0.0 over p in
// order. The first term bounds ||(X r)_q||_1 / ||X_q||_1. The second bounds, with a factor 4
// to spare, how far the rounding of the error product (each entry of err_mat lies within
// (n + 1) EPS of the sum over k of c(a_pk) c(x_kq) from A X) can move that from the exact
// ratio; the half covers the rounding of both ratios. Underflow adds at most
// 2^-1074 per operation: where the bound holds, c(r_qq) is at most FORWARD_ERROR_LIMIT / 2,
// so |(A X)_qq| is at least 1/2 and ||X_q||_1 at least 1 / (2 ||A||_1), which keeps those
// below 2^-38 of a ratio. Anything else, a zero column of X included, is decided by
// error_estimate_ratio.
bool plain_residual_settles(const Workspace& ws);

}  // namespace cmatinv
