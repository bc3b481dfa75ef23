#pragma once

#include <string_view>

#include "workspace/char_source.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {

// The workspace's input file slot, for a name typed at its prompt and a name given on the
// command line alike. A failure ends the run: its cause goes to the run's error lines, and
// "Input file error" to standard output once the dialogue has begun (a file named on the
// command line fails before it, which it leaves unprinted).

// Opens the input file `name` into the slot, with its reader at the first character (past a
// UTF-8 byte order mark). `whole` false: the name was longer than the read of it could hold,
// and is refused rather than cut to another name. Read in binary: CR LF and LF line ends are
// both plain white space.
void open_input_file(Workspace& ws, std::string_view name, bool whole);

// Ends the run with the reason of the input file's failed read.
[[noreturn]] void stop_cannot_read(Workspace& ws);

// Ends the run when the input file's reader `in` met a failed read, not a plain end of the
// file: a failing device may cut a number short as well as end the file early. Asked after
// every number, so the test is inline: called, it took 7,000 instructions more of a whole run
// of a 20 x 20 file whose name is typed (1.14 M, callgrind), 4,300 more of one named.
inline void stop_on_read_error(Workspace& ws, const CharSource& in) {
    if (in.read_error()) {
        stop_cannot_read(ws);
    }
}

// Closes the input file once what it holds is read.
void close_input_file(Workspace& ws);

}  // namespace cmatinv
