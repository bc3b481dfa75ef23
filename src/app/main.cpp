#include <fcntl.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#endif

#include "app/command_line.hpp"
#include "app/run.hpp"
#include "console/key_wait.hpp"

namespace {

// A standard stream that was closed when the program started would hand its descriptor to
// the first file the run opens, and the screen text would go into a result file. Each closed
// one is held by /dev/null opened for reading: a read finds the end of input, a write fails
// and is reported like any other failed write of standard output.
void hold_closed_standard_streams() {
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd) {
        // open takes the lowest free descriptor: fd itself, as the ones below it are open.
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDONLY) != fd) {
            return;  // /dev/null cannot be opened: nothing better can be done
        }
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cmatinv;
    hold_closed_standard_streams();
#if defined(_WIN32)
    // Standard output stays in text mode: every line end reaches the console, a pipe or a file
    // as CR LF, as with every Windows console program. The one-line reasons on standard error
    // are read by scripts as well as people, so they are the same bytes on every platform.
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const CommandLine command_line = read_command_line(argc, argv);
    if (command_line.request != Request::RUN) {
        return answer(command_line, stdout, stderr);
    }
    Workspace ws(stdin, stdout, stderr);
    ws.options = command_line.options;
    if (command_line.file != nullptr) {
        ws.named_file.named = true;
        ws.named_file.name = command_line.file;
        ws.named_file.standard_input = command_line.standard_input;
#if defined(_WIN32)
        // Read as a file is, in binary: a CR LF stays two bytes of white space, and a Ctrl+Z
        // is a byte like any other, not the end.
        if (command_line.standard_input) {
            _setmode(_fileno(stdin), _O_BINARY);
        }
#endif
    }
    const RunEnd end = run_to_end(ws);
    // The key's value is not handed back: it never decides the status. Standard input plays
    // no part: the key is read from the terminal itself, so answers piped in or read from a
    // file still end with the wait where the prompt for the key is on the screen.
    if (end.completed && !ws.options.no_wait && is_terminal(stdout)) {
        wait_for_key();
    }
    return end.status;
}
