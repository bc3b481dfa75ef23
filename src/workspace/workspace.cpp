/*
 * Clears and fills the Workspace's matrices and file-name slots, and opens a result file under a
 * name copied into its slot.
 */
#include "workspace/workspace.hpp"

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
        // Set after the row's zeros, so `inv` starts as the identity over all MAX_DIM rows.
        ws.inv[row][row] = {1.0, 0.0};
    }
}

void save_input_copy(Workspace& ws) {
    for (int row = 0; row < ws.n; ++row) {
        for (int col = 0; col < ws.n; ++col) {
            // Only the leading n x n block is copied; the rest stays as cleared.
            ws.a_copy[row][col] = ws.a[row][col];
        }
    }
}

void set_file_name(char (&buffer)[FILE_NAME_SIZE], const char* name) {
    // A name of 259 or more characters fills the buffer unterminated, so the next line ends it at
    // 259.
    std::strncpy(buffer, name, FILE_NAME_SIZE - 1);
    buffer[FILE_NAME_SIZE - 1] = '\0';
}

void open_result_file(Workspace& ws, char (&buffer)[FILE_NAME_SIZE], ResultFile& file,
                      const char* name) {
    set_file_name(buffer, name);
    // The buffer, not `name`, is handed on: the file keeps the pointer, and the buffer lives as
    // long as the workspace.
    file.open(buffer, ws.error_lines);
}

}  // namespace cmatinv
