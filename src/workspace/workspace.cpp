#include "workspace/workspace.hpp"

#include <cmath>
#include <cstring>

namespace cmatinv {

void clear_workspace(Workspace& ws) {
    for (int row = 0; row < MAX_DIM; ++row) {
        for (int col = 0; col < MAX_DIM; ++col) {
            ws.a[row][col] = {0.0, 0.0};
            ws.a_copy[row][col] = {0.0, 0.0};
            ws.inv[row][col] = {0.0, 0.0};
            ws.err_mat[row][col] = {0.0, 0.0};
        }
        ws.inv[row][row] = {1.0, 0.0};
    }
}

void save_input_copy(Workspace& ws) {
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            ws.a_copy[row][col] = ws.a[row][col];
        }
    }
}

void set_file_name(char (&buffer)[FILE_NAME_SIZE], const char* name) {
    std::strncpy(buffer, name, FILE_NAME_SIZE - 1);
    buffer[FILE_NAME_SIZE - 1] = '\0';
}

void open_result_file(Workspace& ws, char (&buffer)[FILE_NAME_SIZE], ResultFile& file,
                      const char* name) {
    set_file_name(buffer, name);
    file.open(buffer, ws.io.err);
}

namespace {

// Every part of every entry of the inverse's leading n x n block is a finite number.
bool inverse_is_finite(const Workspace& ws) {
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            if (!std::isfinite(ws.inv[row][col].r) || !std::isfinite(ws.inv[row][col].i)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int completed_run_status(const Workspace& ws) {
    const bool failed =
        ws.record_file.failed() || ws.inverse_file.failed() || ws.error_file.failed();
    // Overflow in the unscaled squares can reach the inverse with every pivot passing. The
    // run has shown and written it as it came out; the status and this line say that it is
    // worthless. Standard output goes first, so the line follows the closing summary also
    // where both streams share one terminal or pipe.
    if (!inverse_is_finite(ws)) {
        std::fflush(ws.io.out);
        std::fputs("cmatinv: the inverse is not finite\n", ws.io.err);
        std::fflush(ws.io.err);
        return 1;
    }
    return failed ? 1 : 0;
}

}  // namespace cmatinv
