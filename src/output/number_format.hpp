#pragma once

namespace cmatinv {

// The longest number text, "-1.23456e-308", has 13 characters.
constexpr int NUMBER_TEXT_MAX = 13;

// Writes the text of `value` at `out`: sign, one digit, ".", five digits, "e", the
// exponent's sign and three exponent digits (12 characters, 13 with a minus sign); no
// terminating zero. Returns the end of the text.
char* format_number(char* out, double value);

// The exponents e that format_scaled_number takes: |e| below this. A determinant carried with
// a power of two of its own (numeric/complex_det.hpp) stays far within.
constexpr int SCALED_EXPONENT_LIMIT = 1 << 15;
// Its longest text, "-1.23456e-10000": five exponent digits at most.
constexpr int SCALED_NUMBER_TEXT_MAX = 15;

// Writes the text of the value m x 2^e, |e| < SCALED_EXPONENT_LIMIT: format_number's text of
// that double where it lies in the normal range; below or beyond it the exact value's digits,
// rounded correctly to 17 significant digits and then half up to six as format_number rounds
// them, with as many exponent digits as the value needs, at least three ("1.23457e+400",
// "4.50000e-1234"). An infinite or NaN m, and a zero, give format_number's text of m. Returns
// the end of the text.
char* format_scaled_number(char* out, double m, int e);

}  // namespace cmatinv
