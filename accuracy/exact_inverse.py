#!/usr/bin/env python3
"""The exact reference of the forward-error report.

Reads what accuracy/forward_error_report writes (each matrix A as the bits of its doubles, the
outcome of a run on it and the run's inverse X), computes the true inverse of those very
doubles with integers alone, and reports per family how the run's verdict compares with the
true error of its inverse. No floating point takes part in the reference: every double is
decoded from its bits into an integer times a power of two, the inverse is formed over the
Gaussian integers, and every comparison is between integers or Fractions. Floating point
appears only where a figure is printed.

The error of an inverse X of A is the largest over the columns j of
    ||X_j - inv(A)_j||_1 / ||inv(A)_j||_1,   ||z||_1 = sum of |re| + |im|,
the measure of the run's own estimate. X is accurate to the printed digits when that is at
most 5e-6, half a unit in the sixth significant digit (the files hold six); an exactly
singular A has no inverse and every X an infinite error.

The inverse: A = D_r A' D_c with D_r, D_c diagonal powers of two chosen so that A' holds
Gaussian integers of the fewest bits, then fraction-free Gauss-Jordan elimination (Bareiss)
of [A' | I] over the Gaussian integers, in which every division is exact: it ends with
d I on the left (d the determinant of A', up to sign) and d inv(A') on the right.

Usage: exact_inverse.py [--check] [--detail] < dump
  --check   exit 1 when a run ends with status 0 and an error above 1e-3, when the
            forward-error verdict flags an accurate inverse (a false alarm), or when an
            exactly singular matrix reaches the verdict without being flagged; an accurate
            inverse flagged by the residual test before it is listed, not failed
  --detail  one line per admitted matrix
"""

import sys
from fractions import Fraction

ACCURATE = Fraction(5, 1000000)       # half a unit in the sixth significant digit
WORSE_FAILS = Fraction(1, 1000)       # no status 0 may come with an error above this
LIMIT = Fraction(1, 100000)           # the run's limit on its estimate, as a fraction
LIMITS = [Fraction(1, 10**k) for k in (3, 4, 5, 6, 7)]  # for the threshold table
INFINITE = None                       # the error of an inverse that is wrong beyond measure


def decode(word):
    """The double with these 16 hexadecimal digits of bits, as (mantissa, exponent) with
    value = mantissa * 2^exponent, or None for an infinity or a NaN."""
    bits = int(word, 16)
    sign = -1 if bits >> 63 else 1
    field = (bits >> 52) & 0x7FF
    fraction = bits & ((1 << 52) - 1)
    if field == 0x7FF:
        return None
    if field == 0:
        return sign * fraction, -1074
    return sign * (fraction | (1 << 52)), field - 1075


def as_fraction(word):
    """The double as a Fraction; None for an infinity or a NaN."""
    value = decode(word)
    if value is None:
        return None
    mantissa, exponent = value
    return Fraction(mantissa) * Fraction(2) ** exponent


def matrix(words, n):
    """n x n entries, each ((m_re, e_re), (m_im, e_im)), row by row; None if not finite."""
    parts = [decode(w) for w in words]
    if any(p is None for p in parts):
        return None
    return [[(parts[2 * (r * n + c)], parts[2 * (r * n + c) + 1]) for c in range(n)]
            for r in range(n)]


def exponent_of(part):
    mantissa, exponent = part
    if mantissa == 0:
        return None
    while mantissa % 2 == 0:
        mantissa //= 2
        exponent += 1
    return exponent


def integer_matrix(a, n):
    """A' of Gaussian integers (lists of re and im) and the exponents r, c with
    A = diag(2^r) A' diag(2^c)."""
    def least(exponents):
        present = [e for e in exponents if e is not None]
        return min(present) if present else 0
    r = [least(exponent_of(p) for z in a[row] for p in z) for row in range(n)]
    c = [least(exponent_of(p) - r[row] if exponent_of(p) is not None else None
               for row in range(n) for p in a[row][col]) for col in range(n)]

    def whole(part, shift):
        mantissa, exponent = part
        e = exponent - shift
        # Exact also for e < 0: the mantissa ends in at least -e zero bits there.
        return mantissa << e if e >= 0 else mantissa >> -e

    re = [[whole(a[row][col][0], r[row] + c[col]) for col in range(n)] for row in range(n)]
    im = [[whole(a[row][col][1], r[row] + c[col]) for col in range(n)] for row in range(n)]
    return re, im, r, c


def bareiss_inverse(re, im, n):
    """Fraction-free Gauss-Jordan on [A' | I]. Returns (d_re, d_im, adj_re, adj_im) with
    inv(A') = adj / d, or None when A' is singular."""
    width = 2 * n
    mr = [row[:] + [1 if k == i else 0 for k in range(n)] for i, row in enumerate(re)]
    mi = [row[:] + [0] * n for row in im]
    prev_r, prev_i = 1, 0
    for k in range(n):
        pivot = next((i for i in range(k, n) if mr[i][k] or mi[i][k]), None)
        if pivot is None:
            return None
        if pivot != k:
            mr[k], mr[pivot] = mr[pivot], mr[k]
            mi[k], mi[pivot] = mi[pivot], mi[k]
        pr, pi = mr[k][k], mi[k][k]
        norm = prev_r * prev_r + prev_i * prev_i
        rowr, rowi = mr[k], mi[k]
        for i in range(n):
            if i == k:
                continue
            ar, ai = mr[i], mi[i]
            fr, fi = ar[k], ai[k]
            for j in range(width):
                if j == k:
                    continue
                # (p x m_ij - m_ik x m_kj) / prev, exactly.
                xr = pr * ar[j] - pi * ai[j] - (fr * rowr[j] - fi * rowi[j])
                xi = pr * ai[j] + pi * ar[j] - (fr * rowi[j] + fi * rowr[j])
                if (prev_r, prev_i) != (1, 0):
                    yr = xr * prev_r + xi * prev_i
                    yi = xi * prev_r - xr * prev_i
                    xr, xi = yr // norm, yi // norm
                ar[j], ai[j] = xr, xi
            ar[k], ai[k] = 0, 0
        prev_r, prev_i = pr, pi
    # Every diagonal entry is now the last pivot.
    d_r, d_i = mr[0][0], mi[0][0]
    return d_r, d_i, [row[n:] for row in mr], [row[n:] for row in mi]


def shifted(mantissa, exponent, shift):
    return mantissa << (exponent + shift)


def exact_inverse(a, n):
    """(d_re, d_im, adj_re, adj_im, r, c) with inv(A)_ij = adj_ij / d 2^(-c_i - r_j), or None
    when A is singular."""
    re, im, r, c = integer_matrix(a, n)
    inverse = bareiss_inverse(re, im, n)
    return None if inverse is None else inverse + (r, c)


def error(inverse, x, n):
    """The error of X as the inverse of A (a Fraction), INFINITE when A is singular (inverse
    None) or X not finite."""
    if x is None or inverse is None:
        return INFINITE
    d_r, d_i, adj_r, adj_i, r, c = inverse
    norm = d_r * d_r + d_i * d_i
    worst = Fraction(0)
    for col in range(n):
        # inv(A)_ij = adj_ij conj(d) / |d|^2 2^(-c_i - r_j); X_ij = m 2^e. Everything times
        # |d|^2 2^s, s large enough that both are Gaussian integers.
        s = 0
        for row in range(n):
            s = max(s, c[row] + r[col], -x[row][col][0][1], -x[row][col][1][1])
        difference = 0
        size = 0
        for row in range(n):
            ar, ai = adj_r[row][col], adj_i[row][col]
            tr = ar * d_r + ai * d_i
            ti = ai * d_r - ar * d_i
            shift = s - c[row] - r[col]
            tr, ti = tr << shift, ti << shift
            (xm_r, xe_r), (xm_i, xe_i) = x[row][col]
            yr = shifted(xm_r, xe_r, s) * norm
            yi = shifted(xm_i, xe_i, s) * norm
            difference += abs(yr - tr) + abs(yi - ti)
            size += abs(tr) + abs(ti)
        worst = max(worst, Fraction(difference, size))
    return worst


def read_dump(stream):
    """The family names and the records: each an M line and what follows it up to the next,
    its matrices (A, and X and E for an admitted one) as words and its printed determinants
    (P) as texts by name."""
    families = []
    records = []
    for line in stream:
        if line.startswith("# families:"):
            families = [f.strip() for f in line[len("# families:"):].split(";") if f.strip()]
            continue
        tag, _, rest = line.rstrip("\n").partition(" ")
        if tag == "M":
            family, n, sample, outcome, normwise, settled, ratio, d_min, d_max = rest.split()
            records.append({
                "family": int(family), "n": int(n), "sample": int(sample), "outcome": outcome,
                "normwise": normwise == "1", "settled": settled == "1",
                "ratio": as_fraction(ratio), "d_min": as_fraction(d_min),
                "d_max": as_fraction(d_max), "words": {}, "printed": {},
            })
        elif tag in ("A", "X", "E"):
            records[-1]["words"][tag] = rest.split()
        elif tag == "P":
            which, _, text = rest.partition(" ")
            records[-1]["printed"][which] = text
    return families, records


def flagged_at(record, limit):
    """Whether the verdict with this limit on the estimate flags the inverse, from the parts
    the run recorded (a NaN estimate or d counts as failing)."""
    if record["outcome"] == "not-finite" or not record["normwise"]:
        return True
    d_min = record["d_min"]
    if d_min is None or d_min < Fraction(1, 2):
        return True
    ratio = record["ratio"]
    return ratio is None or ratio > limit


def flagged_by(record):
    """Which check flagged the inverse: the finiteness, the residual test, the diagonal of
    |A| |X| or the estimate (with the run's own wording)."""
    if record["outcome"] == "not-finite":
        return "not finite"
    if not record["normwise"]:
        return "residual test"
    if record["d_min"] < Fraction(1, 2):
        return "diagonal below 1/2"
    return "estimate, singular" if record["outcome"] == "singular" else "estimate, not accurate"


CAUSES = ["not finite", "residual test", "diagonal below 1/2", "estimate, not accurate",
          "estimate, singular"]


def show(value):
    if value is INFINITE:
        return "inf"
    return "%.2g" % float(value)


def main():
    check = "--check" in sys.argv[1:]
    detail = "--detail" in sys.argv[1:]
    families, records = read_dump(sys.stdin)
    columns = ["ok0", "worse0", "false", "flagged", "refused"]
    counts = {f: dict.fromkeys(columns, 0) for f in range(len(families))}
    worst_passing = {f: Fraction(0) for f in range(len(families))}
    causes = {f: dict.fromkeys(CAUSES, 0) for f in range(len(families))}
    singular_reaching = 0
    singular_flagged = 0
    problems = []
    notes = []
    threshold = {limit: {"false": 0, "worse0": 0, "over1e-3": 0} for limit in LIMITS}
    for rec in records:
        family, n, outcome = rec["family"], rec["n"], rec["outcome"]
        name = "%s, n = %d, sample %d" % (families[family], n, rec["sample"])
        if outcome.startswith("refused"):
            counts[family]["refused"] += 1
            continue
        a = matrix(rec["words"]["A"], n)
        x = matrix(rec["words"]["X"], n)
        inverse = exact_inverse(a, n)
        err = error(inverse, x, n)
        accurate = err is not INFINITE and err <= ACCURATE
        passes = outcome == "passes"
        singular = inverse is None
        if detail:
            print("%-45s %-12s error %-8s estimate %-8s settled %d" % (
                name, outcome, show(err), show(rec["ratio"]), rec["settled"]))
        if singular:
            singular_reaching += 1
            singular_flagged += 0 if passes else 1
            if passes:
                problems.append("%s: exactly singular, status 0" % name)
        if passes:
            counts[family]["ok0" if accurate else "worse0"] += 1
            if err is INFINITE or err > WORSE_FAILS:
                problems.append("%s: status 0 with the error %s" % (name, show(err)))
            if err is not INFINITE:
                worst_passing[family] = max(worst_passing[family], err)
        else:
            counts[family]["false" if accurate else "flagged"] += 1
            cause = flagged_by(rec)
            causes[family][cause] += 1
            if accurate:
                said = "%s: %s by the %s, but the error is %s" % (name, outcome, cause, show(err))
                (notes if cause == "residual test" else problems).append(said)
        for limit in LIMITS:
            if flagged_at(rec, limit):
                threshold[limit]["false"] += 1 if accurate else 0
            else:
                threshold[limit]["worse0"] += 0 if accurate else 1
                if err is INFINITE or err > WORSE_FAILS:
                    threshold[limit]["over1e-3"] += 1

    print("| family | status 0, accurate | status 0, worse | flagged, accurate (false alarm)"
          " | flagged, worse | refused | worst error at status 0 |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    total = dict.fromkeys(columns, 0)
    for f, name in enumerate(families):
        row = counts[f]
        for key in columns:
            total[key] += row[key]
        worst = show(worst_passing[f]) if row["ok0"] + row["worse0"] else "-"
        print("| %s | %d | %d | %d | %d | %d | %s |" % (
            name, row["ok0"], row["worse0"], row["false"], row["flagged"], row["refused"], worst))
    print("| all | %d | %d | %d | %d | %d | %s |" % (
        total["ok0"], total["worse0"], total["false"], total["flagged"], total["refused"],
        show(max(worst_passing.values()))))
    print()
    print("Accurate: the error is at most 5e-6. Exactly singular matrices that reach the verdict:"
          " %d, flagged: %d." % (singular_reaching, singular_flagged))
    print()
    print("What flagged the inverses, by family:")
    print()
    print("| family | " + " | ".join(CAUSES) + " |")
    print("|---|" + "---:|" * len(CAUSES))
    for f, name in enumerate(families):
        if sum(causes[f].values()):
            print("| %s | %s |" % (name, " | ".join(str(causes[f][c]) for c in CAUSES)))
    print()
    print("The same verdict with another limit on the estimate:")
    print()
    print("| limit | false alarms | status 0, worse | status 0, error above 1e-3 |")
    print("|---:|---:|---:|---:|")
    for limit in LIMITS:
        t = threshold[limit]
        print("| %s | %d | %d | %d |" % (show(limit), t["false"], t["worse0"], t["over1e-3"]))
    if notes or problems:
        print()
    for note in notes:
        print("NOTE: " + note)
    for problem in problems:
        print("PROBLEM: " + problem)
    return 1 if check and problems else 0


if __name__ == "__main__":
    sys.exit(main())
