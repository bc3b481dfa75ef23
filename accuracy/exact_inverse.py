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
singular A has no inverse and every X an infinite error. Status 0 promises an error of at
most 1e-5, the limit of the estimate: an inverse at status 0 is tabled as accurate (at most
5e-6), within the promise (above 5e-6, at most 1e-5) or beyond it (above 1e-5). A flagged
inverse is put down to the first part of the forward-error verdict that fails (X not finite,
a diagonal entry of |A| |X| below 1/2, the estimate above 1e-5); the run's outcome is held to
those recorded parts, and where they do not give it the report ends, since its tables would
put an inverse down to the wrong part. The normwise residual test decides nothing; what it
would have flagged is tabled beside, for comparison.

A printed determinant is held to an exact value: the input's to the exact determinant of A
where the determinant gate let A pass (a refused one is the gate's own verdict); the
inverse's, at status 0, to 1 / det(A), and in a flagged run, where X is not the inverse of A,
to the exact determinant of X's own doubles; the error matrix's to that of E's doubles. Only
where that value is finite and nonzero, and X and E are finite. Its error is
c(printed - exact) / c(exact), c(z) = |re| + |im|; one that reads 0, or is not finite, is a
fault of its own, counted per determinant: of the input, of the inverse at status 0, and of
the error matrix (the flagged inverse's is counted apart, for information).

The inverse: A = D_r A' D_c with D_r, D_c diagonal powers of two chosen so that A' holds
Gaussian integers of the fewest bits, then fraction-free Gauss-Jordan elimination (Bareiss)
of [A' | I] over the Gaussian integers, in which every division is exact: it ends with
d I on the left (d the determinant of A', up to sign) and d inv(A') on the right. A
determinant: the same elimination of the rows below each pivot alone, its last pivot the
determinant of A' with its sign of the row exchanges, times the powers of two of D_r and D_c.

Usage: exact_inverse.py [--check] [--detail] < dump
  The dump may hold several reports one after the other, each made with its own run options
  (forward_error_report --option=NAME) on the same matrices; each is tabled on its own under
  its options, and then all of them side by side, family by family.
  --check   exit 1 when a run ends with status 0 and an error above 1e-5 (an exactly
            singular matrix that reaches the verdict unflagged among them), when the
            forward-error verdict flags an inverse accurate to 5e-6 (a false alarm), or when
            a printed determinant of the input, of the inverse at status 0 or of the error
            matrix reads 0 or is not finite while its exact value is finite and nonzero
  --detail  one line per admitted matrix, and one per printed determinant of a flagged
            inverse that reads 0 or is not finite while its exact value is finite and nonzero
"""

import math
import re as regex
import sys
from fractions import Fraction

ACCURATE = Fraction(5, 1000000)       # half a unit in the sixth significant digit
PROMISE = Fraction(1, 100000)         # no status 0 may come with an error above this
# The run's limit on its estimate, FORWARD_ERROR_LIMIT, as the double it compares with, and
# the other limits of the threshold table the same way: the value of each double, exactly.
LIMITS = [Fraction(float("1e-%d" % k)) for k in (3, 4, 5, 6, 7)]
LIMIT = LIMITS[2]
HALF = Fraction(1, 2)                 # the least a diagonal entry of |A| |X| may be
EPS = Fraction(1, 2**53)              # the unit roundoff of a double
SINGULAR_FRACTION = Fraction(1, 2**10)  # EPS x the largest d_i from which a flagged inverse's
                                        # matrix is singular to working precision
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


def as_figure(word):
    """A recorded part of the verdict as a Fraction; an infinity as the float infinity of its
    sign, which compares with Fractions as the run's double does; None for a NaN."""
    bits = int(word, 16)
    if bits & 0x7FFFFFFFFFFFFFFF == 0x7FF0000000000000:
        return -math.inf if bits >> 63 else math.inf
    return as_fraction(word)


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
                "ratio": as_figure(ratio), "d_min": as_figure(d_min),
                "d_max": as_figure(d_max), "words": {}, "printed": {},
            })
        elif tag in ("A", "X", "E"):
            records[-1]["words"][tag] = rest.split()
        elif tag == "P":
            which, _, text = rest.partition(" ")
            records[-1]["printed"][which] = text
    return reports


def verdict_flag(record, x, limit=LIMIT):
    """The first part of the forward-error verdict, with this limit on its estimate, that flags
    the inverse, from the parts the run recorded: "not finite", "diagonal below 1/2" or
    "estimate" (a NaN d_i or estimate counts as failing, as in the run); None when all three
    pass."""
    if x is None:
        return "not finite"
    if record["d_min"] is None or record["d_min"] < HALF:
        return "diagonal below 1/2"
    if record["ratio"] is None or record["ratio"] > limit:
        return "estimate"
    return None


def verdict_outcome(record, flag):
    """The outcome the run's verdict gives when `flag` is the first part that fails."""
    if flag is None:
        return "passes"
    if flag == "not finite":
        return "not-finite"
    if flag == "estimate" and record["d_max"] is not None and (
            EPS * record["d_max"] >= SINGULAR_FRACTION):
        return "singular"
    return "not-accurate"


def attribute(record, x, name):
    """The part of the forward-error verdict that flagged the run's inverse, None at status 0,
    once the run's outcome is held to the parts it recorded. Where they do not give it (a run
    flagged with no failing part, a status 0 with one, singular where the largest d_i says
    not accurate or the other way round, a plain residual that settles an estimate above the
    limit), no table of them can be right: the report ends."""
    flag = verdict_flag(record, x)
    outcome = record["outcome"]
    if flag == "estimate" and record["settled"]:
        sys.exit("exact_inverse.py: %s: the plain residual settles it, but the estimate is %s" % (
            name, show(record["ratio"])))
    given = verdict_outcome(record, flag)
    if outcome == given:
        return flag
    if flag is None:
        sys.exit("exact_inverse.py: %s: %s, but no recorded part of the verdict fails" % (
            name, outcome))
    if outcome == "passes":
        sys.exit("exact_inverse.py: %s: status 0, but the recorded part %s fails" % (
            name, flag))
    sys.exit("exact_inverse.py: %s: %s, but the recorded parts give %s" % (name, outcome, given))


FALSE_ALARM_CAUSES = ["diagonal below 1/2", "estimate"]
WORSE_CAUSES = ["not finite", "diagonal below 1/2", "estimate"]
# The determinants held to an exact value, in the order of the tables. "inverse" is the
# inverse's at status 0, held to 1 / det(A); "flagged inverse" is a flagged run's, held to the
# determinant of its own doubles, and is not among the faults that fail --check.
DETERMINANTS = ["input", "inverse", "flagged inverse", "error"]
CHECKED_DETERMINANTS = ["input", "inverse", "error"]
OLD_RESIDUAL = ["accurate", "worse, status 0", "worse, flagged"]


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
    (re, im) Fractions or None when not finite."""
    passes = rec["outcome"] == "passes"
    found = {}
    for which, text in rec["printed"].items():
        if which == "input":
            # A refused one is the gate's own verdict.
            exact = None if rec["outcome"] == "refused-determinant" else det_a
        elif which == "inverse" and passes:
            which = "inverse"
            exact = None if det_a is None or det_a == (0, 0) else reciprocal(det_a)
        elif which == "inverse":
            which = "flagged inverse"
            exact = exact_determinant(x, n)
        else:
            exact = exact_determinant(e, n)
        if exact is None or exact == (0, 0):
            continue
        found[which] = (exact, printed_complex(text))
    return found


def determinant_fault(printed):
    """Whether a printed determinant reads 0 or is not finite."""
    return printed is None or printed == (0, 0)


def run_class(outcome):
    """Status 0, flagged or refused: what the side-by-side table follows from report to
    report."""
    if outcome == "passes":
        return "status 0"
    return "refused" if outcome.startswith("refused") else "flagged"


class Family:
    """What the tables say of one family."""

    def __init__(self, name):
        self.name = name
        self.matrices = 0
        self.ok0 = 0            # status 0, error at most 5e-6
        self.within0 = 0        # status 0, error above 5e-6 and at most 1e-5
        self.beyond0 = 0        # status 0, error above 1e-5
        self.false_alarms = dict.fromkeys(FALSE_ALARM_CAUSES, 0)
        self.worse_flagged = dict.fromkeys(WORSE_CAUSES, 0)
        self.said_singular = 0
        self.refused = {"refused-determinant": 0, "refused-pivot": 0}
        self.worst0 = None
        self.old_residual = dict.fromkeys(OLD_RESIDUAL, 0)
        # Per determinant: held to an exact value, read 0 or not finite, above ACCURATE, the
        # worst relative error, and the same worst over the runs with status 0.
        self.det_measured = dict.fromkeys(DETERMINANTS, 0)
        self.det_faults = dict.fromkeys(DETERMINANTS, 0)
        self.det_above = dict.fromkeys(DETERMINANTS, 0)
        self.det_worst = dict.fromkeys(DETERMINANTS)
        self.det_worst0 = dict.fromkeys(DETERMINANTS)
        # Per class of outcome (run_class) a count; per matrix its class, in report order.
        self.classes = []

    def flagged_worse(self):
        return sum(self.worse_flagged.values())

    def add(self, other):
        """Adds the counts of another family, and takes the worse of its figures (for the row
        of all)."""
        for key in ("matrices", "ok0", "within0", "beyond0", "said_singular"):
            setattr(self, key, getattr(self, key) + getattr(other, key))
        for key in ("false_alarms", "worse_flagged", "refused", "old_residual", "det_measured",
                    "det_faults", "det_above"):
            for part, count in getattr(other, key).items():
                getattr(self, key)[part] += count
        self.worst0 = larger(self.worst0, other.worst0)
        for which in DETERMINANTS:
            self.det_worst[which] = larger(self.det_worst[which], other.det_worst[which])
            self.det_worst0[which] = larger(self.det_worst0[which], other.det_worst0[which])
        self.classes += other.classes


def slashed(values, keys, form=str):
    return " / ".join(form(values[key]) for key in keys)


class Report:
    """One report of the dump, measured: its run options, a Family per family, the row of
    all, and what --check fails on."""

    def __init__(self, options, families):
        self.options = options
        self.rows = [Family(name) for name in families]
        self.everything = Family("all")
        self.keys = []              # (family, n, sample, A's words) of each record, in order
        self.singular_reaching = 0
        self.singular_flagged = 0
        self.problems = []
        self.notes = []
        self.threshold = {limit: {"false": 0, "above5e-6": 0, "above limit": 0}
                          for limit in LIMITS}
        self.estimate_off = None
        self.estimated = 0
        self.settled = 0
        self.settled_worst = None
        self.double_length = 0


def measure(options, families, records, detail):
    """Measures one report's records against the exact reference; with detail, prints a line
    per admitted matrix as it goes."""
    report = Report(options, families)
    for rec in records:
        n, outcome = rec["n"], rec["outcome"]
        row = report.rows[rec["family"]]
        row.matrices += 1
        row.classes.append(run_class(outcome))
        report.keys.append((rec["family"], n, rec["sample"], tuple(rec["words"]["A"])))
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

        det_errors = {}
        for which, (exact, printed) in printed_determinants(rec, det_a, x, e, n).items():
            row.det_measured[which] += 1
            if determinant_fault(printed):
                row.det_faults[which] += 1
                said = "%s: %s, the determinant of the %s reads %s" % (
                    name, outcome, "error matrix" if which == "error" else which,
                    rec["printed"]["inverse" if which == "flagged inverse" else which])
                if which in CHECKED_DETERMINANTS:
                    report.problems.append(said)
                elif detail:
                    report.notes.append(said)
                continue
            det_errors[which] = relative_difference(printed, exact)
            row.det_above[which] += 1 if det_errors[which] > ACCURATE else 0
            row.det_worst[which] = larger(row.det_worst[which], det_errors[which])
            if passes:
                row.det_worst0[which] = larger(row.det_worst0[which], det_errors[which])

        if not admitted:
            row.refused[outcome] += 1
            continue
        if detail:
            print("%-45s %-12s error %-8s estimate %-8s settled %d residual test %-6s"
                  " determinants %s" % (
                      name, outcome, show(err), show_worst(rec["ratio"]), rec["settled"],
                      "-" if x is None else "passes" if rec["normwise"] else "fails",
                      " / ".join(show(det_errors[w]) if w in det_errors else "-"
                                 for w in DETERMINANTS)))
        cause = attribute(rec, x, name)
        if inverse is None:
            report.singular_reaching += 1
            report.singular_flagged += 0 if passes else 1
            if passes:
                report.problems.append("%s: exactly singular, status 0" % name)
        if passes:
            if accurate:
                row.ok0 += 1
            elif err is not INFINITE and err <= PROMISE:
                row.within0 += 1
            else:
                row.beyond0 += 1
                report.problems.append("%s: status 0 with the error %s" % (name, show(err)))
            if err is not INFINITE:
                row.worst0 = larger(row.worst0, err)
        elif accurate:
            row.false_alarms[cause] += 1
            report.problems.append("%s: %s by the %s, but the error is %s" % (
                name, outcome, cause, show(err)))
        else:
            row.worse_flagged[cause] += 1
            row.said_singular += 1 if outcome == "singular" else 0
        if x is not None and not rec["normwise"]:
            row.old_residual["accurate" if accurate else
                             "worse, status 0" if passes else "worse, flagged"] += 1
        for limit in LIMITS:
            t = report.threshold[limit]
            if verdict_flag(rec, x, limit) is not None:
                t["false"] += 1 if accurate else 0
            else:
                t["above5e-6"] += 0 if accurate else 1
                t["above limit"] += 1 if err is INFINITE or err > limit else 0
        if err is not INFINITE and 0 < err <= LIMITS[0] and rec["ratio"] is not None:
            report.estimated += 1
            report.estimate_off = larger(report.estimate_off, abs(rec["ratio"] - err) / err)
        if x is not None and rec["d_min"] is not None and rec["d_min"] >= HALF:
            if rec["settled"]:
                report.settled += 1
                report.settled_worst = larger(report.settled_worst, rec["ratio"])
            else:
                report.double_length += 1

    for row in report.rows:
        report.everything.add(row)
        assert row.matrices == (row.ok0 + row.within0 + row.beyond0
                                + sum(row.false_alarms.values()) + row.flagged_worse()
                                + sum(row.refused.values())), row.name
    return report


def print_tables(report):
    """The tables of one report, and its problems (and notes, with --detail)."""
    rows = report.rows + [report.everything]
    print("| family | matrices | status 0: error at most 5e-6 | status 0: 5e-6 .. 1e-5"
          " | status 0: above 1e-5 | flagged, accurate (false alarm): diagonal below 1/2 /"
          " estimate | flagged, worse | refused D / P | worst error at status 0"
          " | determinants read 0 or not finite: input / inverse / error matrix"
          " | the old residual test would flag: accurate / worse at status 0 / worse, flagged |")
    print("|---|" + "---:|" * 10)
    for row in rows:
        print("| %s | %d | %d | %d | %d | %s | %d | %d / %d | %s | %s | %s |" % (
            row.name, row.matrices, row.ok0, row.within0, row.beyond0,
            slashed(row.false_alarms, FALSE_ALARM_CAUSES), row.flagged_worse(),
            row.refused["refused-determinant"], row.refused["refused-pivot"],
            show_worst(row.worst0), slashed(row.det_faults, CHECKED_DETERMINANTS),
            slashed(row.old_residual, OLD_RESIDUAL)))
    print()
    print("Exactly singular matrices that reach the verdict: %d, flagged: %d." % (
        report.singular_reaching, report.singular_flagged))
    print()
    print("What flagged the worse inverses, by family (the first part of the forward-error"
          " verdict that fails):")
    print()
    print("| family | flagged, worse | " + " | ".join(WORSE_CAUSES)
          + " | of them singular to working precision |")
    print("|---|" + "---:|" * (len(WORSE_CAUSES) + 2))
    for row in rows:
        if row.flagged_worse() or row is report.everything:
            print("| %s | %d | %s | %d |" % (
                row.name, row.flagged_worse(),
                " | ".join(str(row.worse_flagged[c]) for c in WORSE_CAUSES), row.said_singular))
    print()
    print("The determinants the runs printed, each against its exact value: input (where the"
          " gate let it pass) / inverse at status 0 (against 1 / det(A)) / inverse of a flagged"
          " run (against its own doubles) / error matrix:")
    print()
    print("| family | held to an exact value | read 0 or not finite | error above 5e-6"
          " | worst error | worst error at status 0 |")
    print("|---|---:|---:|---:|---:|---:|")
    for row in rows:
        print("| %s | %s | %s | %s | %s | %s |" % (
            row.name, slashed(row.det_measured, DETERMINANTS),
            slashed(row.det_faults, DETERMINANTS), slashed(row.det_above, DETERMINANTS),
            slashed(row.det_worst, DETERMINANTS, show_worst),
            slashed(row.det_worst0, DETERMINANTS, show_worst)))
    print()
    print("The forward-error verdict alone with another limit on the estimate:")
    print()
    print("| limit | false alarms | status 0, error above 5e-6 | status 0, error above the limit |")
    print("|---:|---:|---:|---:|")
    for limit in LIMITS:
        t = report.threshold[limit]
        print("| %s | %d | %d | %d |" % (show(limit), t["false"], t["above5e-6"],
                                         t["above limit"]))
    print()
    print("The estimate against the error, over the %d finite inverses with an error from 0 to"
          " 1e-3: at most %s of the error away from it." % (
              report.estimated, show_worst(report.estimate_off)))
    print("Finite inverses whose diagonal of |A| |X| passes: %d settled by the plain residual"
          " (their exact estimate at most %s), %d need the exact residual." % (
              report.settled, show_worst(report.settled_worst), report.double_length))
    if report.notes or report.problems:
        print()
    for note in report.notes:
        print("NOTE: " + note)
    for problem in report.problems:
        print("PROBLEM: " + problem)


def print_side_by_side(reports):
    """The reports one beside the other, family by family, a line per report. They must be of
    the same matrices, else there is nothing to compare and the report ends."""
    first = reports[0]
    for other in reports[1:]:
        if other.keys != first.keys:
            sys.exit("exact_inverse.py: the reports with run options %r and %r are not of the"
                     " same matrices" % (first.options, other.options))
    print()
    print("The reports side by side; a changed outcome is counted against the first report"
          " (run options %s):" % first.options)
    print()
    print("| family | run options | status 0: error at most 5e-6 / 5e-6 .. 1e-5 / above 1e-5"
          " | false alarms | flagged, worse | refused | worst error at status 0"
          " | determinants read 0 or not finite | outcome changed: to status 0 / to flagged /"
          " to refused |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    for k in range(len(first.rows) + 1):
        for report in reports:
            row = report.rows[k] if k < len(first.rows) else report.everything
            base = first.rows[k] if k < len(first.rows) else first.everything
            if report is first:
                changed = "-"
            else:
                moved = [now for was, now in zip(base.classes, row.classes) if was != now]
                changed = " / ".join(str(moved.count(c))
                                     for c in ("status 0", "flagged", "refused"))
            print("| %s | %s | %d / %d / %d | %d | %d | %d | %s | %d | %s |" % (
                row.name if report is first else "", report.options, row.ok0, row.within0,
                row.beyond0, sum(row.false_alarms.values()), row.flagged_worse(),
                sum(row.refused.values()), show_worst(row.worst0),
                sum(row.det_faults[w] for w in CHECKED_DETERMINANTS), changed))


def main():
    options = sys.argv[1:]
    if any(option not in ("--check", "--detail") for option in options):
        print("usage: exact_inverse.py [--check] [--detail] < dump", file=sys.stderr)
        return 2
    detail = "--detail" in options
    reports = []
    for k, (run_options, families, records) in enumerate(read_dump(sys.stdin)):
        print("%sRun options: %s" % ("\n" if k else "", run_options))
        print()
        reports.append(measure(run_options, families, records, detail))
        print_tables(reports[-1])
    if len(reports) > 1:
        print_side_by_side(reports)
    failed = any(report.problems for report in reports)
    return 1 if "--check" in options and failed else 0


if __name__ == "__main__":
    sys.exit(main())
