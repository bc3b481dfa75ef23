#include "numeric/exact_dot.hpp"

#include "numeric/double_length.hpp"
#include "numeric/power_of_two.hpp"

namespace cmatinv {

namespace {

bool is_zero(Complex z) {
    return z.r == 0.0 && z.i == 0.0;
}

// sum + p or sum - p, p a product carried as the pair two_product gives: both halves exactly.
void add(ExactSum& sum, DoubleLength p, bool negate) {
    add(sum, negate ? -p.hi : p.hi);
    add(sum, negate ? -p.lo : p.lo);
}

}  // namespace

void exact_dot(const ScaledProduct* products, int count, double one, bool subtract,
               ExactComplex& sum) {
    // m: the exponent of the largest product, from the exponents of the larger parts, or 0
    // for the 1 when that is larger.
    bool any_term = one != 0.0;
    int m = 0;
    for (int t = 0; t < count; ++t) {
        const ScaledProduct& p = products[t];
        if (is_zero(p.u) || is_zero(p.v)) {
            continue;
        }
        const int e = binary_exponent(p.u) + binary_exponent(p.v) + p.shift;
        if (!any_term || e > m) {
            m = e;
        }
        any_term = true;
    }
    sum.scale = m;
    if (one != 0.0) {
        add(sum.re, scaled(one, -m));
    }
    for (int t = 0; t < count; ++t) {
        const ScaledProduct& p = products[t];
        if (is_zero(p.u) || is_zero(p.v)) {
            continue;
        }
        // u to a larger part between 1 and 2, v by the rest of 2^-m: every scaled product is
        // below 4, and the one of the larger parts where m was found at least 1.
        const int e = binary_exponent(p.u);
        const Complex s = scaled(p.u, -e);
        const Complex v = scaled(p.v, e + p.shift - m);
        // one -+ sum of (s.r v.r - s.i v.i), 0 -+ sum of (s.r v.i + s.i v.r).
        add(sum.re, two_product(s.r, v.r), subtract);
        add(sum.re, two_product(s.i, v.i), !subtract);
        add(sum.im, two_product(s.r, v.i), subtract);
        add(sum.im, two_product(s.i, v.r), subtract);
    }
}

double take_nearest(ExactSum& sum) {
    const double nearest = rounded(sum, 0);
    if (nearest != 0.0 && !sum.lost) {
        // In the sum's own units the double is a multiple of 2^-1074 below 2^32: kept exactly.
        add(sum, -nearest);
    }
    return nearest;
}

}  // namespace cmatinv
