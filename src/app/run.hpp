#pragma once

#include "workspace/workspace.hpp"

namespace cmatinv {

// One run from the banner to the closing summary, every stage once in its fixed order; an
// input file named on the command line is read ahead of the banner (read_named_input_file).
// An error end throws ErrorStop; the final key wait is the caller's.
void run(Workspace& ws);

// How a run ended: its exit status, and whether it reached the closing summary.
struct RunEnd {
    int status;
    bool completed;
};

// The whole run as the program makes it, but for the key wait: `run`, then the end every
// run shares, error ends included: the result files closed, standard output flushed (a
// failure of it is one more error line), and the error lines printed to standard error.
// The status is decided here alone: 0 for a completed run with no error line, else 1.
RunEnd run_to_end(Workspace& ws);

// The part of a run after the input is saved: the determinant gate, the inversion, the
// inverse and error files and the three determinant reports.
void invert_and_report(Workspace& ws);

}  // namespace cmatinv
