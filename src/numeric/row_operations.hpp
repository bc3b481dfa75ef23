#pragma once

#include "workspace/complex.hpp"

namespace cmatinv {

// The row operations of the elimination, the back substitution and the error product, over
// `count` consecutive entries. Every entry gets exactly the operations of the formulas of
// complex.hpp, in the same order, each rounded on its own (the build forbids fused
// multiply-add); the entries are independent, so the compiler may take several at once.

// row[q] = row[q] - c_mul(m, other[q])
void subtract_multiple(Complex* row, const Complex* other, Complex m, int count);
// The same, then an entry whose parts are both below `tolerance` in magnitude (a NaN part
// counts as below) becomes positive zero.
void subtract_multiple_and_flush(Complex* row, const Complex* other, Complex m, int count,
                                 double tolerance);
// row[q] = c_mul(m, other[q]) + row[q]
void add_multiple(Complex* row, const Complex* other, Complex m, int count);
// row[q] = c_div(row[q], y), with d = square_sum(y)
void divide_row(Complex* row, Complex y, double d, int count);

}  // namespace cmatinv
