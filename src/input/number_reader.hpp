#pragma once

#include <cstddef>

#include "workspace/char_source.hpp"

namespace cmatinv {

// The three reads every answer goes through. Each first calls `in.begin_read()`, so the
// prompt is on the screen before the program waits, then skips white space (line ends
// included) and takes only the characters of its own item; what stops it stays unread.

// An optional sign and decimal digits. Values beyond the signed 32-bit range clamp to
// its ends. False, with `value` unchanged and nothing but white space taken, when no
// digit follows.
bool read_integer(CharSource& in, int& value);

// How a read of a number ended.
enum class NumberRead {
    NUMBER,        // taken and stored
    NONE,          // no number begins here: nothing but white space was taken
    OUT_OF_RANGE,  // a number whose value rounds beyond the largest double: taken, not stored
};

// A decimal number: optional sign; digits with an optional point, at least one digit on
// one side of it; optional exponent (e or E, optional sign, digits). The longest prefix
// that is a complete number is taken and converted with correct rounding, whatever the
// locale, into `value`. A value too small for a double becomes the nearest subnormal or a
// zero of its sign, as rounding gives it. One whose magnitude rounds to 2^1024 or beyond
// (from 1.797693134862315807937...e308 on) is out of range: `value` is left unchanged, and
// `out_of_range`, when given, tells where the number began and its word. Nothing is stored
// either when no number begins here.
NumberRead read_number(CharSource& in, double& value, Spot* out_of_range = nullptr);

// One word up to the next white space, stored with its terminating zero in `buffer` of
// `size` bytes. The whole word is always taken; false when it did not fit (the buffer
// then holds its first size - 1 characters, to show, not to use). An empty word (end of
// input) is stored as "".
bool read_word(CharSource& in, char* buffer, std::size_t size);

// Skips white space, line ends included; what follows stays unread.
void skip_white_space(CharSource& in);

}  // namespace cmatinv
