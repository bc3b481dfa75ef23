#pragma once

#include "workspace/char_source.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {

// Fills the leading n x n block of `a` from the keyboard (method 1, recorded in
// "inv_data.in") or from an input file (method 2); any other method ends the run. Both take
// their numbers through one loop: typed, read from the file whose name is typed, or taken from
// the numbers of the file named on the command line, read ahead (read_named_input_file). An
// input file holds the matrix and nothing else: anything but white space after its last number
// ends the run, before the matrix is shown.
void read_matrix(Workspace& ws);

// The input file that `named_file` names (the command line's, or standard input for "-"), read
// ahead of the dialogue: its numbers, to the end of the file, are kept in `named_file`, whose n
// they decide. A file that cannot be opened or read, that holds a text that is no number, or
// whose count is 2 x n x n for no n from 2 to 20, ends the run with its cause and nothing
// printed. Counting stops one number past the most a matrix takes.
void read_named_input_file(Workspace& ws);

// How read_named_input_file counts: the numbers of the open input file, read through `in`, up
// to the end of the file or one number past the most a matrix takes, kept in `named_file` with
// the first that is out of range. An entry may be two bare numbers or, as the result files
// write it, "(re , im)". Returns how many numbers it read. A text that is no number (a broken
// entry in parentheses among them) ends the run with its place and word; so does a read that
// fails (not the end of the file), with the file's name and why.
int read_numbers_ahead(Workspace& ws, CharSource& in);

}  // namespace cmatinv
