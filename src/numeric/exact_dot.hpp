#pragma once

#include "numeric/exact_sum.hpp"
#include "workspace/complex.hpp"

namespace cmatinv {

// Complex dot products kept exactly: the residual I - A X, and the error estimate X R of the
// forward-error verdict, whose products cancel far past double length on matrices whose
// entries span many orders of magnitude. Each reads its arguments and writes only its result.

// One product of a dot product: u v 2^shift.
struct ScaledProduct {
    Complex u;
    Complex v;
    int shift;
};

// A complex value kept exactly: (re + i im) 2^scale.
struct ExactComplex {
    ExactSum re;
    ExactSum im;
    int scale = 0;
};

// one - (the sum of the products), or one + it when `subtract` is false, into `sum`, exactly
// (one is 0 or 1). The products are scaled first, all by the same power of two 2^-scale, so
// that the largest lies between 1 and 4 (the 1 of `one` counts as one of them, so it is never
// scaled up): each u to a larger part between 1 and 2 and v by the rest. Every split then
// stays far from overflow, whatever the magnitudes, and each part of each product is carried
// exactly as the pair two_product gives, unless it lies below about 2^-969 of the largest
// one; such a part is off by a few units of 2^-1074 of the largest at most. A product with an
// infinite or NaN part makes the sum NaN. Zero products are passed over.
void exact_dot(const ScaledProduct* products, int count, double one, bool subtract,
               ExactComplex& sum);

// The double nearest to `sum` taken in its own units (2^scale not applied), and subtracted
// from it: the first term of the value as an expansion, the rest left in `sum`. Taken until
// it gives 0, the terms add up to the sum exactly, at most 22 of them; a lost sum gives NaN
// and stays lost.
double take_nearest(ExactSum& sum);

}  // namespace cmatinv
