#pragma once

#include "workspace/workspace.hpp"

namespace cmatinv {

// Fills the leading n x n block of `a` from the keyboard (method 1, recorded in
// "inv_data.in") or from an input file (method 2); any other method ends the run.
void read_matrix(Workspace& ws);

// The input file that `named_file` names (the command line's), read ahead of the dialogue:
// its numbers, up to the first text that is not one or the end, are kept in `named_file`,
// whose n they decide. A file that cannot be opened or read, or whose count is 2 x n x n for
// no n from 2 to 20, ends the run with its cause and nothing printed. Counting stops one
// number past the most a matrix takes.
void read_named_input_file(Workspace& ws);

}  // namespace cmatinv
