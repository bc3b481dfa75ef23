#pragma once

namespace cmatinv {

// Thrown by the stage that ends the run with an error, after it has printed its message
// (if any). Only run_to_end (app/run.cpp) catches it, and ends the run the way every run
// ends: the files closed, the error lines printed, the status decided there.
struct ErrorStop {
    int status = 1;
};

}  // namespace cmatinv
