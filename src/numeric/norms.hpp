#pragma once

#include <cmath>

#include "workspace/complex.hpp"

namespace cmatinv {

// The sizes the checks of the inverse measure with: of an entry, of a column and of a
// matrix, over the leading n x n block. Each reads only its arguments, writes nothing and
// returns a value; none ends the run.

// |re| + |im|: no square root, so the same double on every machine. Within a factor of
// sqrt(2) of the modulus.
inline double size_of(Complex z) {
    return std::fabs(z.r) + std::fabs(z.i);
}

// ||M_col||_1: size_of summed from 0.0 over the rows of column `col` in order.
double column_norm_1(const ComplexMatrix& m, int n, int col);

// Whether every part of the leading n x n block is finite: neither infinite nor NaN.
bool all_finite(const ComplexMatrix& m, int n);

// ||M||_1: the largest column_norm_1. A column norm that is infinite or NaN is returned as it
// is, so a norm that is not finite says so.
double norm_1(const ComplexMatrix& m, int n);

}  // namespace cmatinv
