/*
 * Judges a finished inverse. check_inverse rejects non-finite entries first, then lets the
 * forward-error verdict add at most one line. The residual helpers need err_mat to already hold
 * a_copy x inv.
 */
#include "numeric/check_inverse.hpp"

#include <cmath>

#include "numeric/forward_error.hpp"
#include "numeric/norms.hpp"
#include "numeric/residual.hpp"
#include "numeric/tolerances.hpp"

namespace cmatinv {

double residual_norm_1(const ComplexMatrix& err_mat, int n) {
    ComplexMatrix residual{};
    plain_residual(err_mat, n, residual);
    return norm_1(residual, n);
}

bool inverse_is_accurate(const Workspace& ws) {
    const double residual = residual_norm_1(ws.err_mat, ws.n);
    const double a = norm_1(ws.a_copy, ws.n);
    const double x = norm_1(ws.inv, ws.n);
    // Checked before the comparison: an infinite residual against an infinite right side would
    // compare true and pass.
    if (!std::isfinite(residual) || !std::isfinite(a) || !std::isfinite(x)) {
        return false;
    }
    return residual <= RESIDUAL_RATIO_LIMIT * ws.n * EPS * a * x;
}

void check_inverse(Workspace& ws) {
    // Tested first, so judge_forward_error only sees a finite inverse.
    if (!all_finite(ws.inv, ws.n)) {
        ws.error_lines.add(ErrorLines::Topic::INVERSE, "the inverse is not finite");
        return;
    }
    switch (judge_forward_error(ws)) {
        case ForwardError::ACCURATE:
            break;
        case ForwardError::NOT_ACCURATE:
            ws.error_lines.add(ErrorLines::Topic::INVERSE, "the inverse is not accurate");
            break;
        case ForwardError::SINGULAR:
            ws.error_lines.add(ErrorLines::Topic::INVERSE,
                               "the matrix is singular to working precision");
            break;
    }
}

}  // namespace cmatinv
