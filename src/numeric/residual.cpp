#include "numeric/residual.hpp"

#include "numeric/double_length.hpp"
#include "numeric/exact_sum.hpp"
#include "numeric/power_of_two.hpp"

namespace cmatinv {

namespace {

bool is_zero(Complex z) {
    return z.r == 0.0 && z.i == 0.0;
}

// sum - p, p a product carried as the pair two_product gives: both halves exactly.
void subtract(ExactSum& sum, DoubleLength p) {
    add(sum, -p.hi);
    add(sum, -p.lo);
}

void add(ExactSum& sum, DoubleLength p) {
    add(sum, p.hi);
    add(sum, p.lo);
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
    ExactSum re;
    ExactSum im;
    if (p == q) {
        add(re, scaled(1.0, -m));
    }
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
        add(re, two_product(s.i, t.i));
        subtract(im, two_product(s.r, t.i));
        subtract(im, two_product(s.i, t.r));
    }
    return {rounded(re, m), rounded(im, m)};
}

}  // namespace

void plain_residual(const ComplexMatrix& err_mat, int n, ComplexMatrix& r) {
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            const Complex e = err_mat[p][q];
            r[p][q] = {(p == q ? 1.0 : 0.0) - e.r, 0.0 - e.i};
        }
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

}  // namespace cmatinv
