#!/usr/bin/env python3
"""The exact reference of the forward-error report.

Reads what accuracy/forward_error_report writes (each matrix A as the bits of its doubles, the
outcome of a run on it, the run's inverse X and error matrix E = A X, and the determinants the
run printed, as their text), computes the true inverse of those very doubles with integers
alone, and reports per family how the run's verdict compares with the true error of its
inverse, and how near each printed determinant is to the exact one. No floating point takes
part in the reference: every double is decoded from its bits into an integer times a power of
two, the inverse and the determinants are formed over the Gaussian integers, every printed
number is read from its decimal digits, and every comparison is between integers or
Fractions. Floating point appears only where a figure is printed.

The error of an inverse X of A is the largest over the columns j of
    ||X_j - inv(A)_j||_1 / ||inv(A)_j||_1,   ||z||_1 = sum of |re| + |im|,
the measure of the run's own estimate. X is accurate to the printed digits when that is at
most 5e-6, half a unit in the sixth significant digit (the files hold six); an exactly
singular A has no inverse and every X an infinite error. A flagged inverse is put down to the
first part of the forward-error verdict that fails (X not finite, a diagonal entry of |A| |X|
below 1/2, the estimate above 1e-5), else to the residual test.

A printed determinant is held to the exact determinant of the doubles it was computed from: of
A where the determinant gate let A pass (a refused one is the gate's own verdict), of X and of
E where they are finite; the one of the inverse at status 0 also to 1 / det(A). Its error is
c(printed - exact) / c(exact), c(z) = |re| + |im|; one that reads 0, or is not finite, while
the exact one is finite and nonzero is a fault of its own.

The inverse: A = D_r A' D_c with D_r, D_c diagonal powers of two chosen so that A' holds
Gaussian integers of the fewest bits, then fraction-free Gauss-Jordan elimination (Bareiss)
of [A' | I] over the Gaussian integers, in which every division is exact: it ends with
d I on the left (d the determinant of A', up to sign) and d inv(A') on the right. A
determinant: the same elimination of the rows below each pivot alone, its last pivot the
determinant of A' with its sign of the row exchanges, times the powers of two of D_r and D_c.

Usage: exact_inverse.py [--check] [--check-determinants] [--detail] < dump
  The dump may hold several reports one after the other, each made with its own run options
  (forward_error_report --option=NAME); each is tabled on its own under its options.
  --check   exit 1 when a run ends with status 0 and an error above 1e-3, when the
            forward-error verdict flags an accurate inverse (a false alarm), or when an
            exactly singular matrix reaches the verdict without being flagged; an accurate
            inverse flagged by the residual test alone is counted, not failed
  --check-determinants
            exit 1 when a printed determinant reads 0 or is not finite while the exact one
            is finite and nonzero, and list each (a flag of its own: a program that forms
            its determinants in plain double prints 0 or a NaN where they underflow or
            overflow, and fails it)
  --detail  one line per admitted matrix, and one per accurate inverse the residual test
            flags or printed determinant that reads 0 or is not finite
"""

import re as regex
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
    """The exponent of the lowest set bit of the part, None for zero."""
    mantissa, exponent = part
    if mantissa == 0:
        return None
    return exponent + (mantissa & -mantissa).bit_length() - 1


def integer_matrix(a, n):
    """A' of Gaussian integers (lists of re and im) and the exponents r, c with
    A = diag(2^r) A' diag(2^c)."""
    def least(exponents):
        present = [e for e in exponents if e is not None]
        return min(present) if present else 0
    lowest = [[exponent_of(p) for z in a[row] for p in z] for row in range(n)]
    r = [least(lowest[row]) for row in range(n)]
    c = [least(e - r[row] for row in range(n) for e in lowest[row][2 * col:2 * col + 2]
               if e is not None) for col in range(n)]

    def whole(part, shift):
        mantissa, exponent = part
        e = exponent - shift
        # Exact also for e < 0: the mantissa ends in at least -e zero bits there.
        return mantissa << e if e >= 0 else mantissa >> -e

    re = [[whole(a[row][col][0], r[row] + c[col]) for col in range(n)] for row in range(n)]
    im = [[whole(a[row][col][1], r[row] + c[col]) for col in range(n)] for row in range(n)]
    return re, im, r, c


def bareiss(re, im, n, jordan):
    """Fraction-free elimination over the Gaussian integers, every division exact: with
    jordan, Gauss-Jordan on [A' | I]; without, the rows below each pivot of A' alone. Returns
    (sign, d_re, d_im, adj_re, adj_im): d the last pivot, so that det(A') = sign d, and with
    jordan inv(A') = adj / d (else adj None); None when A' is singular."""
    width = 2 * n if jordan else n
    mr = [row[:] + ([1 if k == i else 0 for k in range(n)] if jordan else [])
          for i, row in enumerate(re)]
    mi = [row[:] + ([0] * n if jordan else []) for row in im]
    prev_r, prev_i = 1, 0
    sign = 1
    for k in range(n):
        pivot = next((i for i in range(k, n) if mr[i][k] or mi[i][k]), None)
        if pivot is None:
            return None
        if pivot != k:
            mr[k], mr[pivot] = mr[pivot], mr[k]
            mi[k], mi[pivot] = mi[pivot], mi[k]
            sign = -sign
        pr, pi = mr[k][k], mi[k][k]
        norm = prev_r * prev_r + prev_i * prev_i
        rowr, rowi = mr[k], mi[k]
        # Columns 0 .. k of the left block are never read again but for the diagonal, which
        # ends as the last pivot in every row.
        for i in range(n) if jordan else range(k + 1, n):
            if i == k:
                continue
            ar, ai = mr[i], mi[i]
            fr, fi = ar[k], ai[k]
            for j in range(k + 1, width):
                # (p x m_ij - m_ik x m_kj) / prev, exactly: times conj(prev) over |prev|^2,
                # or over prev alone when it is real.
                arj, aij, rrj, rij = ar[j], ai[j], rowr[j], rowi[j]
                xr = pr * arj - pi * aij - fr * rrj + fi * rij
                xi = pr * aij + pi * arj - fr * rij - fi * rrj
                if prev_i:
                    xr, xi = ((xr * prev_r + xi * prev_i) // norm,
                              (xi * prev_r - xr * prev_i) // norm)
                elif prev_r != 1:
                    xr, xi = xr // prev_r, xi // prev_r
                ar[j], ai[j] = xr, xi
            ar[k], ai[k] = 0, 0
        prev_r, prev_i = pr, pi
    if not jordan:
        return sign, prev_r, prev_i, None, None
    return sign, prev_r, prev_i, [row[n:] for row in mr], [row[n:] for row in mi]


def shifted(mantissa, exponent, shift):
    return mantissa << (exponent + shift)


def eliminate_exactly(a, n, jordan):
    """(det, inverse): det(A) as (re, im) Fractions, (0, 0) when A is singular; with jordan
    the inverse as (d_re, d_im, adj_re, adj_im, r, c), inv(A)_ij = adj_ij / d 2^(-c_i - r_j),
    else None, and None when A is singular."""
    re, im, r, c = integer_matrix(a, n)
    result = bareiss(re, im, n, jordan)
    if result is None:
        return (Fraction(0), Fraction(0)), None
    sign, d_r, d_i, adj_r, adj_i = result
    # det(A) = det(A') 2^(sum of r and c).
    scale = Fraction(2) ** (sum(r) + sum(c))
    det = (sign * d_r * scale, sign * d_i * scale)
    return det, (d_r, d_i, adj_r, adj_i, r, c) if jordan else None


def exact_determinant(a, n):
    """det(A) as (re, im) Fractions, (0, 0) when A is singular; None when A is not finite
    (a is None)."""
    return None if a is None else eliminate_exactly(a, n, jordan=False)[0]


def reciprocal(z):
    """1 / z for a nonzero (re, im) of Fractions."""
    norm = z[0] * z[0] + z[1] * z[1]
    return z[0] / norm, -z[1] / norm


PRINTED_NUMBER = regex.compile(r"(-?)([0-9])\.([0-9]+)e([+-][0-9]+)$")


def printed_value(text):
    """A number as the run printed it ("-1.23457e-001", "1.23457e+400"), exactly, as a
    Fraction; None for an infinity or a NaN ("1.#INF0e+000", "-1.#IND0e+000", "1.#QNAN0...")."""
    match = PRINTED_NUMBER.match(text)
    if match is None:
        if "#" in text:
            return None
        raise ValueError("a printed number not understood: %r" % text)
    sign, first, rest, exponent = match.groups()
    value = Fraction(int(first + rest)) * Fraction(10) ** (int(exponent) - len(rest))
    return -value if sign else value


def printed_complex(text):
    """The "re , im" of a printed determinant as (re, im) Fractions; None when either part is
    an infinity or a NaN."""
    parts = [printed_value(t.strip()) for t in text.split(",")]
    assert len(parts) == 2, text
    return None if None in parts else (parts[0], parts[1])


def size(z):
    return abs(z[0]) + abs(z[1])


def relative_difference(printed, exact):
    """c(printed - exact) / c(exact), c(z) = |re| + |im|, for a nonzero exact value."""
    return size((printed[0] - exact[0], printed[1] - exact[1])) / size(exact)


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
    """The reports of the dump, each begun by its "# run options:" line (reports made with
    other run options may follow one another), as a list of (options, family names, records).
    A record is an M line and what follows it up to the next: its matrices (A, and X and E
    for an admitted one) as words and its printed determinants (P) as texts by name."""
    reports = []
    for line in stream:
        if line.startswith("# run options:"):
            reports.append((line[len("# run options:"):].strip(), [], []))
            continue
        _, families, records = reports[-1]
        if line.startswith("# families:"):
            families += [f.strip() for f in line[len("# families:"):].split(";") if f.strip()]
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
    return reports


def verdict_flag(record, x, limit=LIMIT):
    """What in the forward-error verdict, with this limit on its estimate, flags the inverse,
    from the parts the run recorded: "not finite", "diagonal below 1/2" or "estimate" (a NaN d
    or estimate counts as failing); None when it passes all three. The residual test is not
    among them."""
    if x is None:
        return "not finite"
    if record["d_min"] is None or record["d_min"] < Fraction(1, 2):
        return "diagonal below 1/2"
    if record["ratio"] is None or record["ratio"] > limit:
        return "estimate"
    return None


def flagged_by(record, x, name):
    """Who flagged an inverse the run flagged: the first part of the forward-error verdict that
    fails, else the residual test. When neither fails, the recorded parts do not explain the
    run's outcome and no table of them can be right: the report ends."""
    flag = verdict_flag(record, x)
    if flag is not None:
        return flag
    if not record["normwise"]:
        return "residual test"
    sys.exit("exact_inverse.py: %s: %s, but no recorded part of the verdict fails" % (
        name, record["outcome"]))


FALSE_ALARM_CAUSES = ["residual test", "diagonal below 1/2", "estimate"]
WORSE_CAUSES = ["not finite", "diagonal below 1/2", "estimate", "residual test"]
DETERMINANTS = ["input", "inverse", "error"]


def show(value):
    if value is INFINITE:
        return "inf"
    return "%.2g" % float(value)


def show_worst(value):
    return "-" if value is None else show(value)


def larger(worst, value):
    """The larger of two figures, either of which may be None (none yet)."""
    if value is None:
        return worst
    return value if worst is None or value > worst else worst


def printed_determinants(rec, det_a, x, e, n):
    """For each determinant the run printed and the report can hold to an exact value, which
    of DETERMINANTS -> (exact, printed): the exact one finite and nonzero, the printed one
    (re, im) Fractions or None when not finite. The input's, det_a, where the gate let it
    pass (a refused one is the gate's verdict); the inverse's and the error matrix's against
    the exact determinant of the very doubles of X and of E, where those are finite."""
    found = {}
    for which, text in rec["printed"].items():
        if which == "input" and rec["outcome"] == "refused-determinant":
            continue
        if which == "input":
            exact = det_a
        else:
            exact = exact_determinant(x if which == "inverse" else e, n)
        if exact is None or exact == (0, 0):
            continue
        found[which] = (exact, printed_complex(text))
    return found


def determinant_fault(printed):
    """Whether a printed determinant reads 0 or is not finite."""
    return printed is None or printed == (0, 0)


class Family:
    """What the tables say of one family."""

    def __init__(self, name):
        self.name = name
        self.matrices = 0
        self.ok0 = 0
        self.worse0 = 0
        self.false_alarms = dict.fromkeys(FALSE_ALARM_CAUSES, 0)
        self.worse_flagged = dict.fromkeys(WORSE_CAUSES, 0)
        self.said_singular = 0
        self.refused = {"refused-determinant": 0, "refused-pivot": 0}
        self.worst0 = None
        # Per determinant: held to an exact value, read 0 or not finite, above ACCURATE, the
        # worst relative error, the worst at status 0 (the inverse's against 1 / det(A)).
        self.det_measured = dict.fromkeys(DETERMINANTS, 0)
        self.det_faults = dict.fromkeys(DETERMINANTS, 0)
        self.det_above = dict.fromkeys(DETERMINANTS, 0)
        self.det_worst = dict.fromkeys(DETERMINANTS)
        self.det_worst0 = dict.fromkeys(DETERMINANTS)

    def flagged_worse(self):
        return sum(self.worse_flagged.values())

    def add(self, other):
        """Adds the counts of another family, and takes the worse of its figures (for the row
        of all)."""
        for key in ("matrices", "ok0", "worse0", "said_singular"):
            setattr(self, key, getattr(self, key) + getattr(other, key))
        for key in ("false_alarms", "worse_flagged", "refused", "det_measured", "det_faults",
                    "det_above"):
            for part, count in getattr(other, key).items():
                getattr(self, key)[part] += count
        self.worst0 = larger(self.worst0, other.worst0)
        for which in DETERMINANTS:
            self.det_worst[which] = larger(self.det_worst[which], other.det_worst[which])
            self.det_worst0[which] = larger(self.det_worst0[which], other.det_worst0[which])


def triple(values, form=str):
    return " / ".join(form(values[which]) for which in DETERMINANTS)


def tables(families, records, detail, list_determinants):
    """Prints the tables of one report and returns (problems, determinant problems); the
    determinant problems are listed one by one with list_determinants."""
    rows = [Family(name) for name in families]
    singular_reaching = 0
    singular_flagged = 0
    problems = []
    determinant_problems = []
    notes = []
    threshold = {limit: {"false": 0, "worse0": 0, "over1e-3": 0} for limit in LIMITS}
    estimate_off = None
    estimated = 0
    settled = 0
    settled_worst = None
    double_length = 0
    for rec in records:
        n, outcome = rec["n"], rec["outcome"]
        row = rows[rec["family"]]
        row.matrices += 1
        name = "%s, n = %d, sample %d" % (row.name, n, rec["sample"])
        a = matrix(rec["words"]["A"], n)
        admitted = not outcome.startswith("refused")
        x = matrix(rec["words"]["X"], n) if admitted else None
        e = matrix(rec["words"]["E"], n) if admitted else None
        det_a, inverse = (None, None)
        if outcome != "refused-determinant":
            det_a, inverse = eliminate_exactly(a, n, jordan=admitted)
        err = error(inverse, x, n)
        accurate = err is not INFINITE and err <= ACCURATE
        passes = outcome == "passes"

        dets = printed_determinants(rec, det_a, x, e, n)
        det_errors = {}
        for which, (exact, printed) in dets.items():
            row.det_measured[which] += 1
            if determinant_fault(printed):
                row.det_faults[which] += 1
                determinant_problems.append("%s: the determinant of the %s reads %s" % (
                    name, "error matrix" if which == "error" else which, rec["printed"][which]))
                continue
            det_errors[which] = relative_difference(printed, exact)
            row.det_above[which] += 1 if det_errors[which] > ACCURATE else 0
            row.det_worst[which] = larger(row.det_worst[which], det_errors[which])
        if passes and inverse is not None:
            for which in ("input", "error"):
                if which in det_errors:
                    row.det_worst0[which] = larger(row.det_worst0[which], det_errors[which])
            printed = printed_complex(rec["printed"]["inverse"])
            if not determinant_fault(printed):
                exact = reciprocal(det_a)
                row.det_worst0["inverse"] = larger(row.det_worst0["inverse"],
                                                   relative_difference(printed, exact))

        if not admitted:
            row.refused[outcome] += 1
            continue
        if detail:
            print("%-45s %-12s error %-8s estimate %-8s settled %d determinants %s" % (
                name, outcome, show(err), show(rec["ratio"]), rec["settled"],
                " / ".join(show(det_errors[w]) if w in det_errors else "-"
                           for w in DETERMINANTS)))
        if inverse is None:
            singular_reaching += 1
            singular_flagged += 0 if passes else 1
            if passes:
                problems.append("%s: exactly singular, status 0" % name)
        if passes:
            if accurate:
                row.ok0 += 1
            else:
                row.worse0 += 1
            if err is INFINITE or err > WORSE_FAILS:
                problems.append("%s: status 0 with the error %s" % (name, show(err)))
            if err is not INFINITE:
                row.worst0 = larger(row.worst0, err)
        else:
            cause = flagged_by(rec, x, name)
            if accurate:
                row.false_alarms[cause] += 1
                said = "%s: %s by the %s, but the error is %s" % (name, outcome, cause, show(err))
                if cause != "residual test":
                    problems.append(said)
                elif detail:
                    notes.append(said)
            else:
                row.worse_flagged[cause] += 1
                row.said_singular += 1 if outcome == "singular" else 0
        for limit in LIMITS:
            if verdict_flag(rec, x, limit) is not None:
                threshold[limit]["false"] += 1 if accurate else 0
            else:
                threshold[limit]["worse0"] += 0 if accurate else 1
                if err is INFINITE or err > WORSE_FAILS:
                    threshold[limit]["over1e-3"] += 1
        if err is not INFINITE and 0 < err <= WORSE_FAILS and rec["ratio"] is not None:
            estimated += 1
            estimate_off = larger(estimate_off, abs(rec["ratio"] - err) / err)
        if x is not None and rec["d_min"] is not None and rec["d_min"] >= Fraction(1, 2):
            if rec["settled"]:
                settled += 1
                settled_worst = larger(settled_worst, rec["ratio"])
            else:
                double_length += 1

    everything = Family("all")
    for row in rows:
        everything.add(row)
        assert row.matrices == (row.ok0 + row.worse0 + sum(row.false_alarms.values())
                                + row.flagged_worse() + sum(row.refused.values())), row.name
    print("| family | matrices | status 0, accurate | status 0, worse"
          " | flagged, accurate (false alarm): residual test / diagonal below 1/2 / estimate"
          " | flagged, worse | refused D / P | worst error at status 0"
          " | determinants read 0 or not finite: input / inverse / error matrix"
          " | worst determinant error at status 0: input / inverse / error matrix |")
    print("|---|" + "---:|" * 9)
    for row in rows + [everything]:
        print("| %s | %d | %d | %d | %s | %d | %d / %d | %s | %s | %s |" % (
            row.name, row.matrices, row.ok0, row.worse0,
            " / ".join(str(row.false_alarms[c]) for c in FALSE_ALARM_CAUSES),
            row.flagged_worse(), row.refused["refused-determinant"], row.refused["refused-pivot"],
            show_worst(row.worst0), triple(row.det_faults), triple(row.det_worst0, show_worst)))
    print()
    print("Accurate: the error is at most 5e-6. Exactly singular matrices that reach the verdict:"
          " %d, flagged: %d." % (singular_reaching, singular_flagged))
    print()
    print("What flagged the worse inverses, by family (the first part of the forward-error"
          " verdict that fails, else the residual test):")
    print()
    print("| family | flagged, worse | " + " | ".join(WORSE_CAUSES)
          + " | of them singular to working precision |")
    print("|---|" + "---:|" * (len(WORSE_CAUSES) + 2))
    for row in rows + [everything]:
        if row.flagged_worse() or row is everything:
            print("| %s | %d | %s | %d |" % (
                row.name, row.flagged_worse(),
                " | ".join(str(row.worse_flagged[c]) for c in WORSE_CAUSES), row.said_singular))
    print()
    print("The determinants the runs printed, against the exact determinant of the doubles each"
          " was computed from (of the input where the gate let it pass):")
    print()
    print("| family | held to an exact value | read 0 or not finite | error above 5e-6"
          " | worst error |")
    print("|---|---:|---:|---:|---:|")
    for row in rows + [everything]:
        print("| %s | %s | %s | %s | %s |" % (
            row.name, triple(row.det_measured), triple(row.det_faults), triple(row.det_above),
            triple(row.det_worst, show_worst)))
    print()
    print("The forward-error verdict alone with another limit on the estimate:")
    print()
    print("| limit | false alarms | status 0, worse | status 0, error above 1e-3 |")
    print("|---:|---:|---:|---:|")
    for limit in LIMITS:
        t = threshold[limit]
        print("| %s | %d | %d | %d |" % (show(limit), t["false"], t["worse0"], t["over1e-3"]))
    print()
    print("The estimate against the error, over the %d finite inverses with an error from 0 to"
          " 1e-3: at most %s of the error away from it." % (estimated, show_worst(estimate_off)))
    print("Finite inverses whose diagonal of |A| |X| passes: %d settled by the plain residual"
          " (their double-length estimate at most %s), %d need the double-length residual." % (
              settled, show_worst(settled_worst), double_length))
    print("Printed determinants that read 0 or are not finite while the exact one is finite"
          " and nonzero: %d%s." % (len(determinant_problems), "" if list_determinants else
                                   " (listed with --detail or --check-determinants)"))
    if notes or problems or (list_determinants and determinant_problems):
        print()
    for note in notes:
        print("NOTE: " + note)
    for problem in problems:
        print("PROBLEM: " + problem)
    for problem in determinant_problems if list_determinants else []:
        print("DETERMINANT: " + problem)
    return problems, determinant_problems


def main():
    options = sys.argv[1:]
    known = ["--check", "--check-determinants", "--detail"]
    if any(option not in known for option in options):
        print("usage: exact_inverse.py [--check] [--check-determinants] [--detail] < dump",
              file=sys.stderr)
        return 2
    check = "--check" in options
    check_determinants = "--check-determinants" in options
    detail = "--detail" in options
    failed = False
    for k, (run_options, families, records) in enumerate(read_dump(sys.stdin)):
        print("%sRun options: %s" % ("\n" if k else "", run_options))
        print()
        problems, determinant_problems = tables(families, records, detail,
                                                detail or check_determinants)
        failed = failed or (check and problems) or (check_determinants and determinant_problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
