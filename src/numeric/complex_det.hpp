#pragma once

#include "workspace/complex.hpp"

namespace cmatinv {

// The determinant of the leading n x n block of `m` (1 <= n <= MAX_DIM), by elimination
// on a private copy; `m` is not changed. Rows are exchanged only past a pivot that counts as
// zero or is tiny beside the largest entry below it. A pivot that counts as zero, with no
// usable row below it to exchange with, gives 0 + 0i.
void complex_det(int n, const ComplexMatrix& m, double& det_r, double& det_i);

// The determinant gate ahead of the inversion: true when either part of det_r + i det_i
// exceeds ZERO_PIVOT_TOLERANCE in magnitude. Each test is strict and a NaN part never passes;
// the magnitude is deliberately not formed.
bool passes_determinant_gate(double det_r, double det_i);

}  // namespace cmatinv
