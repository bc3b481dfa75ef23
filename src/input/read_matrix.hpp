#pragma once

#include "workspace/char_source.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {

// Fills the leading n x n block of `a` from the keyboard (method 1, recorded in
// "inv_data.in") or from an input file (method 2); any other method ends the run. Both take
// their numbers through one loop: typed, read from the file whose name is typed, or taken from
// the numbers of the file named on the command line, read ahead (read_named_input_file).
void read_matrix(Workspace& ws);

// The input file that `named_file` names (the command line's), read ahead of the dialogue:
// its numbers, up to the first text that is not one or the end, are kept in `named_file`,
// whose n they decide. A file that cannot be opened or read, or whose count is 2 x n x n for
// no n from 2 to 20, ends the run with its cause and nothing printed. Counting stops one
// number past the most a matrix takes.
void read_named_input_file(Workspace& ws);

// How read_named_input_file counts: the numbers of the open input file, read through `in`, up
// to the first text that is not a number, the end of the file, or one number past the most a
// matrix takes, kept in `named_file` with the first that is out of range. Returns how many it
// read. A read that fails (not the end of the file) ends the run with the file's name and why.
int read_numbers_ahead(Workspace& ws, CharSource& in);

}  // namespace cmatinv
