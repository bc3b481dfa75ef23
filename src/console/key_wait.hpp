#pragma once

#include <cstdio>

namespace cmatinv {

// The console the final key is read from: the controlling terminal, or on Windows the
// console's own input buffer, never standard input.
#if defined(_WIN32)
inline constexpr const char* CONSOLE_INPUT = "CONIN$";
#else
inline constexpr const char* CONSOLE_INPUT = "/dev/tty";
#endif

// Waits for one key press on the console at `console_path`, independent of standard input.
// Input typed ahead before the wait is discarded; the key is read without echo and without
// waiting for Enter, Ctrl+C included, and consumed whole (the rest of a cursor key's escape
// sequence or of a UTF-8 character on a terminal, both halves of a character beyond U+FFFF on
// a Windows console). The console's mode is restored afterwards, also when the process is
// ended during the wait (SIGHUP, SIGINT or SIGTERM on a terminal; the console closing or
// Ctrl+Break on Windows). Returns the key's first code, or -1 when there is no console to
// read or it closed.
int wait_for_key(const char* console_path = CONSOLE_INPUT);

// Whether `out` is a terminal (on Windows, a console). The final key wait happens only when
// standard output is one, so that its prompt "Press any key to exit." is seen: written to a
// file or a pipe, the run ends at once.
bool is_terminal(std::FILE* out);

}  // namespace cmatinv
