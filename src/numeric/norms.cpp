/*
 * Plain-double sums of entry sizes over the leading n x n block. norm_1 builds on column_norm_1
 * and stops at the first column sum that is not finite.
 */
#include "numeric/norms.hpp"

namespace cmatinv {

double column_norm_1(const ComplexMatrix& m, int n, int col) {
    double sum = 0.0;
    for (int row = 0; row < n; ++row) {
        sum = sum + size_of(m[row][col]);
    }
    return sum;
}

bool all_finite(const ComplexMatrix& m, int n) {
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            if (!std::isfinite(m[row][col].r) || !std::isfinite(m[row][col].i)) {
                return false;
            }
        }
    }
    return true;
}

double norm_1(const ComplexMatrix& m, int n) {
    double largest = 0.0;
    for (int col = 0; col < n; ++col) {
        const double sum = column_norm_1(m, n, col);
        // A NaN would fail sum > largest and be lost, so it is returned at once; an infinity
        // cannot be exceeded, so it is returned too.
        if (!std::isfinite(sum)) {
            return sum;
        }
        if (sum > largest) {
            largest = sum;
        }
    }
    return largest;
}

}  // namespace cmatinv
