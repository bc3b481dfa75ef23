#include "numeric/complex_det.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/norms.hpp"
#include "numeric/power_of_two.hpp"
#include "numeric/row_operations.hpp"
#include "numeric/tolerances.hpp"

namespace cmatinv {

namespace {

// Part by part: the pivot counts as zero unless one of its parts reaches the threshold, which
// is DET_PIVOT_TOLERANCE for the gate and the smallest subnormal for EXACT. Written as
// !(x >= t) so that a NaN part counts as below.
bool counts_as_zero(Complex pivot, double threshold) {
    return !(std::fabs(pivot.r) >= threshold) && !(std::fabs(pivot.i) >= threshold);
}

// The first row below p whose entry in column p does not count as zero, or -1.
int usable_row_below(const ComplexMatrix& w, int n, int p, double threshold) {
    for (int k = p + 1; k < n; ++k) {
        if (!counts_as_zero(w[k][p], threshold)) {
            return k;
        }
    }
    return -1;
}

// The row below p with the largest entry in column p by size_of, |re| + |im| (the first of
// equal ones), or -1 when every entry there is zero. A NaN never counts as larger.
int largest_row_below(const ComplexMatrix& w, int n, int p) {
    int found = -1;
    double largest = 0.0;
    for (int k = p + 1; k < n; ++k) {
        const double size = size_of(w[k][p]);
        if (size > largest) {
            largest = size;
            found = k;
        }
    }
    return found;
}

// What exchange_row returns when row p stays, and when its pivot counts as zero with no
// usable row below it (the determinant is then 0 + 0i).
constexpr int NO_EXCHANGE = -1;
constexpr int ZERO_COLUMN = -2;

// The row that row p trades places with before its multipliers are formed: the first usable
// row below a pivot that counts as zero, or the row of the largest entry below a pivot that
// does not count as zero but is smaller than DET_PIVOT_RATIO times that entry (its
// multipliers would otherwise lose the digits of the determinant).
int exchange_row(const ComplexMatrix& w, int n, int p, double threshold) {
    if (counts_as_zero(w[p][p], threshold)) {
        const int usable = usable_row_below(w, n, p, threshold);
        return usable >= 0 ? usable : ZERO_COLUMN;
    }
    const int row = largest_row_below(w, n, p);
    const bool tiny = row >= 0 && size_of(w[p][p]) < DET_PIVOT_RATIO * size_of(w[row][p]);
    return tiny ? row : NO_EXCHANGE;
}

// The sign change of an odd number of exchanges. A NaN part has no sign to change and stays
// as it is: negating it would only flip its sign bit and so its printed text.
Complex negated(Complex z) {
    return {std::isnan(z.r) ? z.r : -z.r, std::isnan(z.i) ? z.i : -z.i};
}

// For EXACT a pivot may lie anywhere in the range of double, where its squares would
// underflow or overflow: one whose larger part lies outside 2^-500 .. 2^500 is divided by as
// y 2^b, y with a larger part between 1 and 2, and each quotient by y is scaled by 2^-b.
// Powers of two scale every rounding alike, so where the plain squares stay in range the
// multipliers are the same doubles; within those bounds they do, and b = 0 spares the
// scaling. The gate's elimination divides as it always has.
int division_scale(Complex pivot, ZeroPivot zero) {
    if (zero != ZeroPivot::EXACT) {
        return 0;
    }
    const int b = binary_exponent(pivot);
    return b < -500 || b > 500 ? b : 0;
}

bool finite_and_not_zero(Complex z) {
    return std::isfinite(z.r) && std::isfinite(z.i) && (z.r != 0.0 || z.i != 0.0);
}

// z with its larger part brought between 1 and 2, the power of two moved into e: exact. A
// zero or non-finite z stays as it is, with e = 0.
ScaledComplex normalized(Complex z, int e) {
    if (!finite_and_not_zero(z)) {
        return {z, 0};
    }
    const int b = binary_exponent(z);
    return {scaled(z, -b), e + b};
}

// Whether z's larger part lies within 2^-900 .. 2^900: a product of two such values neither
// overflows nor underflows but in a part at least 2^1000 times smaller than the other.
// A NaN part is not within.
bool well_within_range(Complex z) {
    const double r = std::fabs(z.r);
    const double i = std::fabs(z.i);
    return r <= 0x1p900 && i <= 0x1p900 && (r >= 0x1p-900 || i >= 0x1p-900);
}

// The pivots multiplied in order, each scaled to a larger part between 1 and 2 with its power
// of two added apart, the product brought back to that range after every step.
ScaledComplex carried_product(const ComplexMatrix& w, int n) {
    ScaledComplex carried = normalized(w[0][0], 0);
    for (int p = 1; p < n; ++p) {
        const ScaledComplex pivot = normalized(w[p][p], 0);
        carried = normalized(c_mul(carried.m, pivot.m), carried.e + pivot.e);
    }
    return carried;
}

// While every partial product stays well within the range, the plain product is the carried
// one, scaled: the pivots are carried one by one only where it does not. (Carried always, the
// three determinants of a whole run at n = 20 took 4,500 more instructions.)
Determinant product_of_pivots(const ComplexMatrix& w, int n, int exchanges) {
    Complex product = w[0][0];
    bool within = well_within_range(product);
    for (int p = 1; p < n; ++p) {
        product = c_mul(product, w[p][p]);
        within = within && well_within_range(product);
    }
    ScaledComplex carried = within ? normalized(product, 0) : carried_product(w, n);
    if (exchanges % 2 != 0) {
        product = negated(product);
        carried.m = negated(carried.m);
    }
    return {product, carried};
}

}  // namespace

Determinant determinant(int n, const ComplexMatrix& m, ZeroPivot zero) {
    const double threshold = zero == ZeroPivot::EXACT ? 0x1p-1074 : DET_PIVOT_TOLERANCE;
    // A fixed-size copy on the stack; only its leading n x n block is written and read.
    ComplexMatrix w{};
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            w[p][q] = m[p][q];
        }
    }

    // No pivot search: rows are exchanged only when a pivot counts as zero and a usable
    // row lies below it, or when a pivot is smaller than DET_PIVOT_RATIO times the largest
    // entry below it. A matrix whose entries are of one scale never meets such a pivot and is
    // reduced exactly as plain elimination without exchanges would reduce it.
    //
    // The pivot is tested before the first multiplier of its column, so every division is
    // guarded; after a possible exchange it no longer counts as zero, and row p does not
    // change while the rows below it are eliminated, so one test, and one divisor, serve the
    // whole column. The last pivot has no row below and is never tested.
    int exchanges = 0;
    for (int p = 0; p + 1 < n; ++p) {
        const int other = exchange_row(w, n, p, threshold);
        if (other == ZERO_COLUMN) {
            return {{0.0, 0.0}, {{0.0, 0.0}, 0}};
        }
        if (other != NO_EXCHANGE) {
            std::swap_ranges(w[p], w[p] + n, w[other]);
            ++exchanges;
        }
        const int b = division_scale(w[p][p], zero);
        const Complex pivot = scaled(w[p][p], -b);
        const double divisor = square_sum(pivot);
        for (int k = p + 1; k < n; ++k) {
            const Complex quotient = divide_by(w[k][p], pivot, divisor);
            const Complex mult = b == 0 ? quotient : scaled(quotient, -b);
            // Only the columns right of p are updated: nothing reads columns 0 .. p of the
            // rows below again (later pivots, multipliers and exchanges look at columns
            // beyond p, the product at the diagonal), so their values could not change the
            // result.
            subtract_multiple(w[k] + p + 1, w[p] + p + 1, mult, n - p - 1);
        }
    }

    return product_of_pivots(w, n, exchanges);
}

void complex_det(int n, const ComplexMatrix& m, double& det_r, double& det_i) {
    const Complex det = determinant(n, m, ZeroPivot::BELOW_TOLERANCE).product;
    det_r = det.r;
    det_i = det.i;
}

bool passes_determinant_gate(double det_r, double det_i) {
    return std::fabs(det_r) > ZERO_PIVOT_TOLERANCE || std::fabs(det_i) > ZERO_PIVOT_TOLERANCE;
}

}  // namespace cmatinv
