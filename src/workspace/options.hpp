#pragma once

namespace cmatinv {

// What the command line asks of a run besides its input file: read in one place,
// app/command_line.cpp, and carried in the Workspace to the part of the run that needs it.
// Data only. Each field's default is the run as it is without the option, byte for byte.
struct Options {
    // --no-wait: a completed run ends after the closing summary, as it does where standard
    // output is not a terminal, instead of waiting for a key.
    bool no_wait = false;
};

}  // namespace cmatinv
