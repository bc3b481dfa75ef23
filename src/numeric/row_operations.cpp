/*
 * Applies one multiplier or one divisor across count consecutive entries of a row, each entry
 * updated once and independently of the others. Only the flush variant also sets entries below a
 * tolerance to zero.
 */
#include "numeric/row_operations.hpp"

#include <cmath>

namespace cmatinv {

void subtract_multiple(Complex* row, const Complex* other, Complex m, int count) {
    for (int q = 0; q < count; ++q) {
        // The product is formed once and its two parts are subtracted separately, so each part
        // gets its own rounding.
        const Complex t = c_mul(m, other[q]);
        row[q].r = row[q].r - t.r;
        row[q].i = row[q].i - t.i;
    }
}

void subtract_multiple_and_flush(Complex* row, const Complex* other, Complex m, int count,
                                 double tolerance) {
    for (int q = 0; q < count; ++q) {
        const Complex t = c_mul(m, other[q]);
        row[q].r = row[q].r - t.r;
        row[q].i = row[q].i - t.i;
        // Both parts strictly below, written !(x >= t) so that a NaN part counts as below.
        if (!(std::fabs(row[q].r) >= tolerance) && !(std::fabs(row[q].i) >= tolerance)) {
            // A flushed entry becomes positive zero in both parts, so any NaN or negative sign it
            // carried is lost.
            row[q] = {0.0, 0.0};
        }
    }
}

void add_multiple(Complex* row, const Complex* other, Complex m, int count) {
    for (int q = 0; q < count; ++q) {
        const Complex t = c_mul(m, other[q]);
        row[q].r = t.r + row[q].r;
        row[q].i = t.i + row[q].i;
    }
}

void divide_row(Complex* row, Complex y, double d, int count) {
    for (int q = 0; q < count; ++q) {
        // d comes from the caller, so the square sum of y is formed once for the whole row rather
        // than once per entry.
        row[q] = divide_by(row[q], y, d);
    }
}

}  // namespace cmatinv
