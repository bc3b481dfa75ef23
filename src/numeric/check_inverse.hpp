#pragma once

#include "workspace/workspace.hpp"

namespace cmatinv {

// Judges the inverse once the error matrix err_mat = a_copy x inv is formed: an inverse with
// an infinite or NaN part adds "the inverse is not finite" to the run's error lines. Prints
// nothing: the run completes as ever, and the line makes its status 1.
void check_inverse(Workspace& ws);

}  // namespace cmatinv
