#include "numeric/forward_error.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/double_length.hpp"
#include "numeric/norms.hpp"
#include "numeric/tolerances.hpp"

namespace cmatinv {

namespace {

bool is_zero(Complex z) {
    return z.r == 0.0 && z.i == 0.0;
}

// 2^e for e from -1022 to 1023, built from its bits.
double power_of_two(int e) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(e + 1023) << 52);
}

// floor(log2 |v|) for a finite v other than zero, read from its bits. A subnormal v is made
// normal first by an exact multiplication by 2^64.
int binary_exponent(double v) {
    constexpr std::uint64_t EXPONENT_BITS = 0x7ff0'0000'0000'0000;
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    int shift = 0;
    if ((bits & EXPONENT_BITS) == 0) {
        bits = std::bit_cast<std::uint64_t>(v * 0x1p64);
        shift = 64;
    }
    return static_cast<int>((bits & EXPONENT_BITS) >> 52) - 1023 - shift;
}

// The exponent of the larger part of z, which is not zero.
int binary_exponent(Complex z) {
    return binary_exponent(std::fabs(z.r) >= std::fabs(z.i) ? z.r : z.i);
}

// v 2^e, exact unless the result overflows or falls below the normal range. Large shifts go
// in steps that a double can hold, all in the same direction: scaling up, no step exceeds
// the result; scaling down, a step leaves the normal range only when the result lies below
// it as well.
double scaled(double v, int e) {
    while (e > 1023) {
        v = v * power_of_two(1023);
        e -= 1023;
    }
    while (e < -1022) {
        v = v * power_of_two(-1022);
        e += 1022;
    }
    return v * power_of_two(e);
}

Complex scaled(Complex z, int e) {
    return {scaled(z.r, e), scaled(z.i, e)};
}

void subtract(DoubleLength& sum, DoubleLength term) {
    accumulate(sum, {-term.hi, -term.lo});
}

// Entry (p, q) of I - A X; see double_length_residual.
Complex residual_entry(const ComplexMatrix& a, const ComplexMatrix& x, int n, int p, int q) {
    // m: the exponent of the largest product, from the exponents of the larger parts, or 0
    // for the identity's 1 when that is larger.
    bool any_term = p == q;
    int m = 0;
    for (int k = 0; k < n; ++k) {
        if (is_zero(a[p][k]) || is_zero(x[k][q])) {
            continue;
        }
        const int e = binary_exponent(a[p][k]) + binary_exponent(x[k][q]);
        if (!any_term || e > m) {
            m = e;
        }
        any_term = true;
    }
    if (!any_term) {
        return {0.0, 0.0};
    }
    DoubleLength re{p == q ? scaled(1.0, -m) : 0.0, 0.0};
    DoubleLength im{0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        if (is_zero(a[p][k]) || is_zero(x[k][q])) {
            continue;
        }
        // a_pk to a larger part between 1 and 2, x_kq by the rest of 2^-m: every scaled
        // product is below 4, and the one of the larger parts where m was found at least 1.
        const int e = binary_exponent(a[p][k]);
        const Complex s = scaled(a[p][k], -e);
        const Complex t = scaled(x[k][q], e - m);
        // 1 - sum of (s.r t.r - s.i t.i), 0 - sum of (s.r t.i + s.i t.r).
        subtract(re, two_product(s.r, t.r));
        accumulate(re, two_product(s.i, t.i));
        subtract(im, two_product(s.r, t.i));
        subtract(im, two_product(s.i, t.r));
    }
    return {scaled(re.hi + re.lo, m), scaled(im.hi + im.lo, m)};
}

}  // namespace

void abs_product_diagonal(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                          double (&d)[MAX_DIM]) {
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            sum = sum + size_of(a[i][k]) * size_of(x[k][i]);
        }
        d[i] = sum;
    }
}

void double_length_residual(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                            ComplexMatrix& r) {
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            r[p][q] = residual_entry(a, x, n, p, q);
        }
    }
}

double largest_error_ratio(const ComplexMatrix& x, const ComplexMatrix& r, int n) {
    double largest = 0.0;
    for (int q = 0; q < n; ++q) {
        double error = 0.0;
        for (int i = 0; i < n; ++i) {
            Complex d{0.0, 0.0};
            for (int p = 0; p < n; ++p) {
                const Complex t = c_mul(x[i][p], r[p][q]);
                d = {t.r + d.r, t.i + d.i};
            }
            error = error + size_of(d);
        }
        const double size = column_norm_1(x, n, q);
        // A column of zeros has no error relative to its size that could pass.
        const double ratio = size == 0.0 ? std::numeric_limits<double>::infinity() : error / size;
        if (std::isnan(ratio)) {
            return ratio;
        }
        if (ratio > largest) {
            largest = ratio;
        }
    }
    return largest;
}

bool plain_residual_settles(const Workspace& ws) {
    const int n = ws.n;
    double column[MAX_DIM];  // ||X_p||_1
    for (int p = 0; p < n; ++p) {
        column[p] = column_norm_1(ws.inv, n, p);
    }
    const double rounding = 4.0 * (n + 2) * EPS * norm_1(ws.a_copy, n) * norm_1(ws.inv, n);
    for (int q = 0; q < n; ++q) {
        double bound = 0.0;
        for (int p = 0; p < n; ++p) {
            const Complex e = ws.err_mat[p][q];
            const Complex residual{(p == q ? 1.0 : 0.0) - e.r, 0.0 - e.i};
            bound = bound + column[p] * size_of(residual);
        }
        // !(<=): a zero column divides to infinity or NaN, and NaN must not pass.
        if (!(bound / column[q] + rounding <= FORWARD_ERROR_LIMIT / 2)) {
            return false;
        }
    }
    return true;
}

ForwardError judge_forward_error(const Workspace& ws) {
    const int n = ws.n;
    double d[MAX_DIM];
    abs_product_diagonal(ws.a_copy, ws.inv, n, d);
    double largest_d = 0.0;
    for (int i = 0; i < n; ++i) {
        // !(>=): a NaN counts as below.
        if (!(d[i] >= DIAGONAL_LEAST)) {
            return ForwardError::NOT_ACCURATE;
        }
        if (d[i] > largest_d) {
            largest_d = d[i];
        }
    }
    if (plain_residual_settles(ws)) {
        return ForwardError::ACCURATE;
    }
    ComplexMatrix r{};
    double_length_residual(ws.a_copy, ws.inv, n, r);
    if (largest_error_ratio(ws.inv, r, n) <= FORWARD_ERROR_LIMIT) {
        return ForwardError::ACCURATE;
    }
    return EPS * largest_d >= SINGULAR_FRACTION ? ForwardError::SINGULAR
                                                : ForwardError::NOT_ACCURATE;
}

}  // namespace cmatinv
