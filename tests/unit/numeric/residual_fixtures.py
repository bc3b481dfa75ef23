#!/usr/bin/env python3
"""Writes residual_fixtures.hpp: matrices A whose entries span many orders of magnitude, an
accurate inverse X of each, and the residual I - A X, all as the bits of their doubles.

X is the exact inverse of the doubles of A, each part rounded to the nearest double; the
residual is I - A X worked out exactly over those doubles and each part rounded once to the
nearest double. Python's Fractions do every step, so no floating point takes part but the
final roundings (float() of a Fraction rounds correctly, a tie to even). Python's float() of
a decimal text is the correctly rounded double, as the program's reader gives it.

The matrices: the two 7 x 7 files of the end-to-end cases inverse_accurate_7x7_* (entries
from 0.88 to 1e45, and from 7e-15 to 8.9e82), and a 10 x 10 D1 B D2 with B of Gaussian
integers from -9 to 9 and D1, D2 diagonal powers of ten from 1e-15 to 1e40, drawn by
Python's random with the seed 29.

Usage: tests/unit/numeric/residual_fixtures.py > tests/unit/numeric/residual_fixtures.hpp
"""

import os
import random
import struct
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "e2e", "cases")


def bits(value):
    return struct.unpack(">Q", struct.pack(">d", value))[0]


def read_matrix(path):
    numbers = [float(w) for w in open(path).read().split()]
    n = 2
    while 2 * n * n < len(numbers):
        n += 1
    return n, [[(numbers[2 * (r * n + c)], numbers[2 * (r * n + c) + 1]) for c in range(n)]
               for r in range(n)]


def scaled_matrix(seed, n):
    rng = random.Random(seed)
    d1 = [10.0 ** rng.randint(-15, 40) for _ in range(n)]
    d2 = [10.0 ** rng.randint(-15, 40) for _ in range(n)]
    a = []
    for r in range(n):
        row = []
        for c in range(n):
            # Each part rounded once from the exact product of the three.
            re = Fraction(rng.randint(-9, 9)) * Fraction(d1[r]) * Fraction(d2[c])
            im = Fraction(rng.randint(-9, 9)) * Fraction(d1[r]) * Fraction(d2[c])
            row.append((float(re), float(im)))
        a.append(row)
    return n, a


def mul(x, y):
    return (x[0] * y[0] - x[1] * y[1], x[0] * y[1] + x[1] * y[0])


def div(x, y):
    d = y[0] * y[0] + y[1] * y[1]
    return ((x[0] * y[0] + x[1] * y[1]) / d, (x[1] * y[0] - x[0] * y[1]) / d)


def exact_inverse(a, n):
    """Gauss-Jordan on [A | I] over complex Fractions."""
    m = [[(Fraction(z[0]), Fraction(z[1])) for z in row] +
         [(Fraction(1 if c == r else 0), Fraction(0)) for c in range(n)]
         for r, row in enumerate(a)]
    for k in range(n):
        pivot = next(i for i in range(k, n) if m[i][k] != (0, 0))
        m[k], m[pivot] = m[pivot], m[k]
        p = m[k][k]
        m[k] = [div(z, p) for z in m[k]]
        for i in range(n):
            if i != k and m[i][k] != (0, 0):
                f = m[i][k]
                m[i] = [(z[0] - w[0], z[1] - w[1])
                        for z, w in zip(m[i], (mul(f, v) for v in m[k]))]
    return [row[n:] for row in m]


def residual(a, x, n):
    r = []
    for p in range(n):
        row = []
        for q in range(n):
            re, im = Fraction(1 if p == q else 0), Fraction(0)
            for k in range(n):
                t = mul((Fraction(a[p][k][0]), Fraction(a[p][k][1])),
                        (Fraction(x[k][q][0]), Fraction(x[k][q][1])))
                re -= t[0]
                im -= t[1]
            row.append((float(re), float(im)))
        r.append(row)
    return r


def words(m, n):
    flat = [bits(part) for row in m for z in row for part in z]
    lines = []
    for k in range(0, len(flat), 4):
        lines.append("    " + " ".join("0x%016x," % w for w in flat[k:k + 4]))
    return "\n".join(lines)


def fixture(name, what, n, a):
    inverse = exact_inverse(a, n)
    x = [[(float(z[0]), float(z[1])) for z in row] for row in inverse]
    r = residual(a, x, n)
    out = []
    for tag, m in (("A", a), ("X", x), ("R", r)):
        out.append("// %s: %s\nconstexpr std::uint64_t %s_%s[] = {\n%s\n};"
                   % (name, what if tag == "A" else {"X": "the inverse", "R": "I - A X"}[tag],
                      name.upper(), tag, words(m, n)))
    return "\n".join(out), '{"%s", %d, %s_A, %s_X, %s_R}' % (what, n, name.upper(),
                                                                 name.upper(), name.upper())


def main():
    sources = [
        ("cancelling", "7 x 7, products cancelling past double length",
         read_matrix(os.path.join(
             CASES, "inverse_accurate_7x7_products_cancel_past_double_length", "given",
             "m.txt"))),
        ("spread", "7 x 7, entries from 7e-15 to 8.9e82",
         read_matrix(os.path.join(CASES, "inverse_accurate_7x7_entries_7e-15_to_9e82",
                                  "given", "m.txt"))),
        ("scaled", "10 x 10, D1 B D2 with D1, D2 from 1e-15 to 1e40",
         scaled_matrix(29, 10)),
    ]
    arrays = []
    rows = []
    for name, what, (n, a) in sources:
        text, row = fixture(name, what, n, a)
        arrays.append(text)
        rows.append(row)
    sys.stdout.write(
        "// Generated by residual_fixtures.py (its docstring says how); do not edit.\n"
        "#pragma once\n\n#include <cstdint>\n\nnamespace residual_fixtures {\n\n"
        "// Each part of each entry as the bits of its double, row by row, the real part first.\n"
        "struct Fixture {\n    const char* what;\n    int n;\n"
        "    const std::uint64_t* a;\n    const std::uint64_t* x;\n"
        "    const std::uint64_t* r;\n};\n\n"
        + "\n\n".join(arrays)
        + "\n\nconstexpr Fixture FIXTURES[] = {\n"
        + "".join("    %s,\n" % row for row in rows)
        + "};\n\n}  // namespace residual_fixtures\n")


if __name__ == "__main__":
    main()
