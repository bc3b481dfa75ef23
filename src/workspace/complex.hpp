#pragma once

#include <cmath>

// Every operation must be one IEEE double operation, as SSE2 does it. The x87 unit (GCC's
// default for 32-bit x86) keeps intermediates in 80-bit registers and rounds them when it
// stores them, so the digits would differ from every other platform's. The build adds the
// flags on 32-bit x86; this refuses a build that went without them, or asked for the x87
// unit elsewhere (-mfpmath=387 on x86-64, which also sets FLT_EVAL_METHOD to 2).
#if (defined(__i386__) && !defined(__SSE2_MATH__)) || \
    (defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0)
#error "doubles on the x87 unit give other digits: compile with -msse2 -mfpmath=sse"
#elif defined(_MSC_VER) && defined(_M_IX86) && (!defined(_M_IX86_FP) || _M_IX86_FP < 2)
#error "doubles on the x87 unit give other digits: compile with /arch:SSE2"
#endif

namespace cmatinv {

constexpr int MAX_DIM = 20;

// One matrix entry: real part r, imaginary part i.
struct Complex {
    double r;
    double i;
};

// A complex value carried as m x 2^e, so that a product of many factors neither overflows
// nor underflows on the way: a determinant (numeric/complex_det.hpp).
struct ScaledComplex {
    Complex m;
    int e;
};

// MAX_DIM x MAX_DIM entries, row by row; only the leading n x n block is used.
struct ComplexMatrix {
    Complex e[MAX_DIM][MAX_DIM];

    Complex* operator[](int row) { return e[row]; }
    const Complex* operator[](int row) const { return e[row]; }
};

// The sum of the squares of y's parts: the divisor of every division by y, and the square of
// its magnitude. Every square is the product x * x: the exact square rounded to nearest, the
// same double on every processor. Nothing scales the parts, so a part below about 1e-162
// squares to zero, which the zero-pivot tests rely on, and one above about 1e154 to infinity.
inline double square_sum(Complex y) {
    return y.r * y.r + y.i * y.i;
}

inline double c_mag(Complex z) {
    return std::sqrt(square_sum(z));
}

// x / y with its divisor d = square_sum(y) formed by the caller, who divides many entries by
// one y: the numerator is formed first, then divided by d, the same double for each. No test
// of the divisor: a zero divisor yields non-finite parts, and the callers that must not divide
// by zero test the pivot first.
inline Complex divide_by(Complex x, Complex y, double d) {
    return {(x.r * y.r + x.i * y.i) / d, (x.i * y.r - x.r * y.i) / d};
}

inline Complex c_div(Complex x, Complex y) {
    return divide_by(x, y, square_sum(y));
}

// Each part is formed exactly as written, product by product, so that the printed digits do
// not depend on the compiler: the build forbids contraction into fused multiply-add.
inline Complex c_mul(Complex x, Complex y) {
    return {x.r * y.r - x.i * y.i, x.r * y.i + x.i * y.r};
}

}  // namespace cmatinv
