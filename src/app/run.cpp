#include "app/run.hpp"

#include <cmath>
#include <cstdio>

#include "app/read_setup.hpp"
#include "input/read_matrix.hpp"
#include "numeric/back_substitute.hpp"
#include "numeric/check_inverse.hpp"
#include "numeric/complex_det.hpp"
#include "numeric/error_analysis.hpp"
#include "numeric/forward_eliminate.hpp"
#include "numeric/tolerances.hpp"
#include "output/matrix_text.hpp"
#include "output/print.hpp"
#include "output/write_inverse.hpp"
#include "workspace/error_stop.hpp"

namespace cmatinv {

namespace {

void print_banner(ConsoleOutput& out) {
    print(out,
          "\n\n Inversion of a Complex Matrix via Gaussian Elimination with Partial Pivoting. \n");
    print(out, "\n Version 1.0,  May 17, 2002 \n");
    print(out, "\n by the cmatinv authors ");
    print(out, "\n Email:  cmatinv@example.org \n");
}

// `label` then "(re , im" and `tail`, the determinant (det_r + i det_i) x 2^det_exponent in
// the number format, with the exponent digits a value beyond the range of double needs. The
// tail is printed on its own: the error matrix's ") \n\n" is longer than the tails the entry
// buffer has room for, and two of the longest parts would run past its end.
void print_determinant(Workspace& ws, std::string_view label, std::string_view tail) {
    char entry[SCALED_ENTRY_TEXT_MAX];
    print(ws.io.out, label);
    print(ws.io.out,
          {entry, format_scaled_entry(entry, {{ws.det_r, ws.det_i}, ws.det_exponent}, "")});
    print(ws.io.out, tail);
}

void keep_determinant(Workspace& ws, ScaledComplex det) {
    ws.det_r = det.m.r;
    ws.det_i = det.m.i;
    ws.det_exponent = det.e;
}

// The determinants of the inverse and of the error matrix: a pivot counts as zero only when it
// is exactly zero or NaN, and the product is carried with its power of two apart, so that the
// printed value is the determinant even where every entry lies below the gate's tolerances or
// the product leaves the range of double.
void keep_printed_determinant(Workspace& ws, const ComplexMatrix& m) {
    keep_determinant(ws, determinant(ws.n, m, ZeroPivot::EXACT).carried);
}

// Names only the result files that were written whole: one that could not be created or
// written has its own line on standard error, which says why.
void print_summary(Workspace& ws) {
    if (ws.method == 1 && !ws.record_file.failed()) {
        print(ws.io.out, "\n Input data written to file:    inv_data.in ");
    }
    if (!ws.inverse_file.failed()) {
        print(ws.io.out, "\n Output data written to file:   inv_data.out");
    }
    if (!ws.error_file.failed()) {
        print(ws.io.out, "\n Error matrix written to file:  inv_err.out ");
    }
    // The blank line before the last two stays, whichever lines were left out.
    print(ws.io.out, "\n\n Calculation complete. \n Press any key to exit. \n\n");
}

}  // namespace

void invert_and_report(Workspace& ws) {
    // The gate decides on the determinant as it always has; where it accepts a product of
    // pivots that overflowed on the way, the same pivots carried are printed instead.
    const Determinant input = determinant(ws.n, ws.a, ZeroPivot::BELOW_TOLERANCE);
    keep_determinant(ws, {input.product, 0});
    if (!passes_determinant_gate(ws.det_r, ws.det_i)) {
        char cause[64];
        std::snprintf(cause, sizeof cause, "the matrix is singular: its determinant is below %g",
                      ZERO_PIVOT_TOLERANCE);
        ws.error_lines.add(ErrorLines::Topic::CAUSE, cause);
        print_determinant(ws, "\n\n Error:  determinant of input matrix  = ", ")\n");
        throw ErrorStop{1};
    }
    if (!std::isfinite(input.product.r) || !std::isfinite(input.product.i)) {
        keep_determinant(ws, input.carried);
    }
    print_determinant(ws, "\n\n Determinant of input matrix  = ", ")\n");

    forward_eliminate(ws);
    back_substitute(ws);
    write_inverse(ws);
    keep_printed_determinant(ws, ws.inv);
    print_determinant(ws, "\n\n Determinant of inverse matrix  = ", ") \n");

    error_analysis(ws);
    keep_printed_determinant(ws, ws.err_mat);
    print_determinant(ws, "\n Determinant of error matrix  = ", ") \n\n");
    check_inverse(ws);
}

void run(Workspace& ws) {
    // An input file named on the command line is counted before anything is printed: when
    // it cannot serve, the run ends with its cause alone.
    if (ws.named_file.named) {
        read_named_input_file(ws);
    }
    print_banner(ws.io.out);
    read_setup(ws);
    clear_workspace(ws);
    read_matrix(ws);
    save_input_copy(ws);

    invert_and_report(ws);
    print_summary(ws);
}

RunEnd run_to_end(Workspace& ws) {
    bool completed = false;
    try {
        run(ws);
        completed = true;
    } catch (const ErrorStop&) {
        // The stage has printed its message; the end below is the same for every run.
    }
    // Every result file is closed, and standard output flushed, before anything is said on
    // standard error: a close can still fail, and the lines must follow the screen text also
    // where both streams share one terminal or file.
    ws.record_file.close();
    ws.inverse_file.close();
    ws.error_file.close();
    ws.io.out.flush();
    if (ws.io.out.error() != 0) {
        ws.error_lines.add(ErrorLines::Topic::OUTPUT, "cannot write standard output", {},
                           ws.io.out.error());
    }
    ws.error_lines.print(ws.io.err);
    return {completed && ws.error_lines.empty() ? 0 : 1, completed};
}

}  // namespace cmatinv
