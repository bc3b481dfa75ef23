#pragma once

#include "numeric/norms.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {

// Judges the inverse once the error matrix err_mat = a_copy x inv is formed, and adds at most
// one line to the run's error lines. An inverse with an infinite or NaN part adds "the
// inverse is not finite"; a finite one is judged by its forward error alone
// (judge_forward_error, numeric/forward_error.hpp), which adds "the inverse is not accurate"
// or "the matrix is singular to working precision" when it is not accurate. Prints nothing:
// the run completes as ever, and the line makes its status 1.
void check_inverse(Workspace& ws);

// The normwise residual test of reference LAPACK's own tests of an inverse. It no longer
// decides a run: every inverse it flagged that was worse than 1e-5 the forward-error verdict
// flagged too, so all it added were false alarms, inverses right to 1e-6 and better of
// matrices with a large growth factor (docs/accuracy.md). The accuracy reports still measure
// with it.

// ||I - err_mat||_1: norm_1 of the plain residual (numeric/residual.hpp).
double residual_norm_1(const ComplexMatrix& err_mat, int n);
// ||I - A X||_1 <= 30 x n x EPS x ||A||_1 x ||X||_1, the right side evaluated left to right,
// with A = a_copy, X = inv and A X = err_mat; any norm that is not finite fails.
bool inverse_is_accurate(const Workspace& ws);

}  // namespace cmatinv
