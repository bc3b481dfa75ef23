#include "workspace/console_output.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace cmatinv {

void ConsoleOutput::note_failure() {
    if (error_ != 0) {
        return;
    }
    // A C library that fails without setting errno still gets a reason.
    error_ = errno != 0 ? errno : EIO;
#if defined(_WIN32)
    // Windows' C library calls a pipe whose reader has gone "invalid argument"; it is the
    // broken pipe it is everywhere else. Windows says the pipe is being closed, Wine that it
    // is not connected.
    const DWORD cause = GetLastError();
    if (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE || cause == ERROR_PIPE_NOT_CONNECTED) {
        error_ = EPIPE;
    }
#endif
}

}  // namespace cmatinv
