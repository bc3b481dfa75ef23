#include "numeric/check_inverse.hpp"

#include <cmath>

namespace cmatinv {

namespace {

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

void check_inverse(Workspace& ws) {
    if (!inverse_is_finite(ws)) {
        ws.error_lines.add(ErrorLines::Topic::INVERSE, "the inverse is not finite");
    }
}

}  // namespace cmatinv
