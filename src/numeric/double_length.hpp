#pragma once

namespace cmatinv {

// A value carried in double length: the unevaluated sum hi + lo of two doubles.
struct DoubleLength {
    double hi;
    double lo;
};

// The error-free transformations of a sum and a product: the rounded result and the exact
// rounding error, from +, - and x alone, each rounded on its own (the build forbids fused
// multiply-add), so the pair is the same on every machine.

// Knuth's two-sum: hi = a + b rounded, lo = a + b - hi exactly, whatever the order and the
// magnitudes of a and b. Exact unless a + b overflows.
inline DoubleLength two_sum(double a, double b) {
    const double s = a + b;
    const double b_part = s - a;
    const double a_part = s - b_part;
    return {s, (a - a_part) + (b - b_part)};
}

// Veltkamp's split: v = hi + lo exactly, each half with at most 26 significant bits, so that
// the product of two halves is exact. (2^27 + 1) v overflows for |v| above about 2^996, and
// the split is then not finite: callers scale v below that first.
inline DoubleLength split(double v) {
    constexpr double SPLITTER = 0x1p27 + 1.0;
    const double c = SPLITTER * v;
    const double hi = c - (c - v);
    return {hi, v - hi};
}

// Dekker's two-product: hi = a b rounded, lo = a b - hi exactly, provided both splits stay
// finite (|a|, |b| below about 2^996) and the error lies in the normal range (a b zero or at
// least about 2^-969 in magnitude); below that lo is rounded to a multiple of 2^-1074.
inline DoubleLength two_product(double a, double b) {
    const double p = a * b;
    const DoubleLength x = split(a);
    const DoubleLength y = split(b);
    return {p, (((x.hi * y.hi - p) + x.hi * y.lo) + x.lo * y.hi) + x.lo * y.lo};
}

}  // namespace cmatinv
