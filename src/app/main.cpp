#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "app/run.hpp"
#include "console/key_wait.hpp"
#include "workspace/error_stop.hpp"

// Command-line arguments are ignored.
int main() {
    using namespace cmatinv;
#if defined(_WIN32)
    // Standard output stays in text mode: every line end reaches the console, a pipe or a file
    // as CR LF, as with every Windows console program. The one-line reasons on standard error
    // are read by scripts as well as people, so they are the same bytes on every platform.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    Workspace ws(stdin, stdout, stderr);
    int status = 0;
    try {
        run(ws);
        // Every result file is closed by now; a failed one, or an inverse that is not
        // finite, makes the status 1.
        status = completed_run_status(ws);
        std::fflush(stdout);
        // The key's value is not handed back: it never decides the status.
        wait_for_key();
    } catch (const ErrorStop& stop) {
        status = stop.status;
    }
    std::fflush(stdout);
    return status;
}
