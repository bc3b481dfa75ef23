#pragma once

#include "app/run.hpp"
#include "numeric/complex_det.hpp"
#include "test_matrices.hpp"
#include "workspace/error_stop.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv::bench {

// A run on the n x n matrix `a`, from the point where it has been read: the workspace cleared
// and filled as the input stage fills it, the input copy kept, then invert_and_report (the
// determinant gate, the inversion, the error product and the check of the inverse). False
// when the run ended early; the determinant of the input is then still in det_r, det_i, since
// the gate is the first stage.
inline bool run_on_matrix(Workspace& ws, const Dense& a, int n) {
    ws.n = n;
    ws.error_lines = ErrorLines{};
    clear_workspace(ws);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            ws.a[row][col] = {a[row * n + col].real(), a[row * n + col].imag()};
        }
    }
    save_input_copy(ws);
    try {
        invert_and_report(ws);
    } catch (const ErrorStop&) {
        return false;
    }
    return true;
}

// Whether a run that ended early had passed the determinant gate, so that a zero pivot of the
// elimination ended it.
inline bool passed_the_gate(const Workspace& ws) {
    return passes_determinant_gate(ws.det_r, ws.det_i);
}

}  // namespace cmatinv::bench
