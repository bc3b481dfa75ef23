// Accuracy of cmatinv's inversion against LAPACK (zgetrf + zgetri), on the kinds of test
// matrices LAPACK's own test programs use and on badly scaled ones (entries whose squares
// overflow, rows and columns scaled by 10^12 or 10^-12), for n = 2 .. 20. For each matrix
// and each method it reports the residual ratio
//
//     ||I - A X||_1 / (n ||A||_1 ||X||_1 eps),  eps = 2^-53,
//
// which stays of order one for a backward stable inversion. Matrices that cmatinv's absolute
// tolerances refuse (the determinant gate, a zero pivot) are counted as refused.
//
// cmatinv's part is a run's own: invert_and_report on a workspace, the screen text sent to
// /dev/null and the result files to a temporary folder, and the run's own check of the
// inverse read back from its error lines (passes, not accurate, not finite, singular to
// working precision). The residual test no longer decides a run: a "not accurate" is the
// forward-error verdict's, and the report asks the residual test (inverse_is_accurate) whether
// it fails that inverse too. Both inverses are also judged by this program's own arithmetic
// (std::complex, the modulus of each entry): an inverse passes LAPACK's test when its ratio is at
// most 30, the bound of LAPACK's own tests. The run's residual test must never fail an inverse that
// passes that test. The forward-error verdict judges something else, how near X is to the inverse
// of A, and may flag an inverse that passes it (a singular or nearly singular A, or one whose
// entries were flushed); each of those is listed with its estimated error, and the exact
// reference of docs/accuracy.md holds that verdict to the truth.
//
// Usage: accuracy [--data FILE] [--check]
//   --data FILE  every matrix as one line: kind, n, sample, outcome, both ratios and the
//                ratio of cmatinv's check (for the plot)
//   --check      exit 1 when the run's residual test fails an inverse that passes LAPACK's
//                test, or when a matrix of the well-scaled kinds is refused, its inverse is
//                not finite, its ratio reaches 100 (a loose bound: the worst seen is far
//                below it) or its forward error is flagged
// Outliers (above twice LAPACK's ratio and above 1) are listed one by one.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "app/run.hpp"
#include "lapack_inverse.hpp"
#include "numeric/check_inverse.hpp"
#include "numeric/forward_error.hpp"
#include "numeric/tolerances.hpp"
#include "run_folder.hpp"
#include "run_matrix.hpp"
#include "test_matrices.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv::bench {
namespace {

constexpr double EPS = 0x1p-53;
constexpr int SAMPLES = 3;
constexpr double CHECK_BOUND = 100.0;
// The bound of LAPACK's own tests, which cmatinv's check applies too.
constexpr double PASS_BOUND = 30.0;

// As LAPACK's tests scale them: the safe minimum over the precision, and its reciprocal.
const double SMALL = 0x1p-1022 / EPS;
const double LARGE = 1.0 / SMALL;

// The shape of a test matrix before any scaling.
enum class Shape {
    DIAGONAL,  // moduli falling from 1 to 1/2, random phases
    UPPER_TRIANGULAR,
    LOWER_TRIANGULAR,
    RANDOM,  // U diag(sigma) V^H of the kind's condition
    ZERO_FIRST_COLUMN,
    ZERO_LAST_COLUMN,
    ZERO_MIDDLE_COLUMN,
};

// Which lines of the matrix are scaled, each by 10^12, 1 or 10^-12 at random.
enum class Lines { NONE, ROWS, COLUMNS, BOTH };

struct Kind {
    const char* name;
    Shape shape;
    double cond;   // of the random shapes
    double scale;  // every entry is multiplied by it
    Lines lines;
    bool well_scaled;  // expected to be admitted and to pass, and checked so by --check
};

// The kinds of LAPACK's tests first, then the badly scaled families: entries whose squares
// overflow, and rows and columns of very different size.
const Kind KINDS[] = {
    {"diagonal, cond 2", Shape::DIAGONAL, 2.0, 1.0, Lines::NONE, true},
    {"upper triangular", Shape::UPPER_TRIANGULAR, 0.0, 1.0, Lines::NONE, true},
    {"lower triangular", Shape::LOWER_TRIANGULAR, 0.0, 1.0, Lines::NONE, true},
    {"random, cond 2", Shape::RANDOM, 2.0, 1.0, Lines::NONE, true},
    {"zero first column", Shape::ZERO_FIRST_COLUMN, 2.0, 1.0, Lines::NONE, false},
    {"zero last column", Shape::ZERO_LAST_COLUMN, 2.0, 1.0, Lines::NONE, false},
    {"zero middle column", Shape::ZERO_MIDDLE_COLUMN, 2.0, 1.0, Lines::NONE, false},
    {"random, cond sqrt(0.1/eps)", Shape::RANDOM, std::sqrt(0.1 / EPS), 1.0, Lines::NONE, true},
    {"random, cond 0.1/eps", Shape::RANDOM, 0.1 / EPS, 1.0, Lines::NONE, false},
    {"cond 2, scaled near underflow", Shape::RANDOM, 2.0, SMALL, Lines::NONE, false},
    {"cond 2, scaled near overflow", Shape::RANDOM, 2.0, LARGE, Lines::NONE, false},
    // Beyond about 1.3e154 a pivot's sum of squares overflows. At n = 2 the determinant's one
    // product can come out with an infinite part, which passes the gate; dividing by the
    // infinite squares then gives zeros, and the check fails the inverse. For n >= 3 the
    // determinant comes out NaN or 0 and the gate refuses the matrix.
    {"diagonal x 1e154", Shape::DIAGONAL, 2.0, 1e154, Lines::NONE, false},
    {"diagonal x 1e160", Shape::DIAGONAL, 2.0, 1e160, Lines::NONE, false},
    {"diagonal x 1e170", Shape::DIAGONAL, 2.0, 1e170, Lines::NONE, false},
    {"diagonal x 1e180", Shape::DIAGONAL, 2.0, 1e180, Lines::NONE, false},
    {"diagonal x 1e190", Shape::DIAGONAL, 2.0, 1e190, Lines::NONE, false},
    {"diagonal x 1e200", Shape::DIAGONAL, 2.0, 1e200, Lines::NONE, false},
    {"random, cond 2, x 1e154", Shape::RANDOM, 2.0, 1e154, Lines::NONE, false},
    {"random, cond 2, x 1e160", Shape::RANDOM, 2.0, 1e160, Lines::NONE, false},
    {"random, cond 2, x 1e170", Shape::RANDOM, 2.0, 1e170, Lines::NONE, false},
    {"random, cond 2, x 1e180", Shape::RANDOM, 2.0, 1e180, Lines::NONE, false},
    {"random, cond 2, x 1e190", Shape::RANDOM, 2.0, 1e190, Lines::NONE, false},
    {"random, cond 2, x 1e200", Shape::RANDOM, 2.0, 1e200, Lines::NONE, false},
    {"cond 2, rows x 10^+-12", Shape::RANDOM, 2.0, 1.0, Lines::ROWS, false},
    {"cond 2, columns x 10^+-12", Shape::RANDOM, 2.0, 1.0, Lines::COLUMNS, false},
    {"cond 2, rows, columns x 10^+-12", Shape::RANDOM, 2.0, 1.0, Lines::BOTH, false},
};
constexpr int KIND_COUNT = sizeof KINDS / sizeof KINDS[0];

bool has_zero_column(Shape shape) {
    return shape == Shape::ZERO_FIRST_COLUMN || shape == Shape::ZERO_LAST_COLUMN ||
           shape == Shape::ZERO_MIDDLE_COLUMN;
}

Dense shaped_matrix(const Kind& kind, int n, Generator& g) {
    Dense a(static_cast<std::size_t>(n * n));
    switch (kind.shape) {
        case Shape::DIAGONAL:
            for (int k = 0; k < n; ++k) {
                a[k * n + k] = std::pow(2.0, -static_cast<double>(k) / (n - 1)) * g.phase();
            }
            return a;
        case Shape::UPPER_TRIANGULAR:
        case Shape::LOWER_TRIANGULAR:
            // Diagonal of modulus 1 to 2, the other triangle small enough (entries below 1/n)
            // to keep the condition moderate.
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    const bool inside =
                        kind.shape == Shape::UPPER_TRIANGULAR ? col > row : col < row;
                    if (row == col) {
                        a[row * n + col] = (1.0 + g.unit()) * g.phase();
                    } else if (inside) {
                        a[row * n + col] = g.unit() / n * g.phase();
                    }
                }
            }
            return a;
        case Shape::RANDOM:
            return g.with_condition(n, kind.cond);
        case Shape::ZERO_FIRST_COLUMN:
        case Shape::ZERO_LAST_COLUMN:
        case Shape::ZERO_MIDDLE_COLUMN: {
            a = g.with_condition(n, kind.cond);
            const int col = kind.shape == Shape::ZERO_FIRST_COLUMN  ? 0
                            : kind.shape == Shape::ZERO_LAST_COLUMN ? n - 1
                                                                    : n / 2;
            for (int row = 0; row < n; ++row) {
                a[row * n + col] = 0.0;
            }
            return a;
        }
    }
    return a;
}

// 10^12, 1 or 10^-12, each as likely.
double line_scale(Generator& g) {
    const double u = g.unit();
    return u < 1.0 / 3.0 ? 1e-12 : u < 2.0 / 3.0 ? 1.0 : 1e12;
}

// The kind's shape, every entry times its scale, then D1 A D2 with the random line scales.
Dense make_matrix(const Kind& kind, int n, Generator& g) {
    Dense a = shaped_matrix(kind, n, g);
    if (kind.scale != 1.0) {
        for (Z& z : a) {
            z *= kind.scale;
        }
    }
    if (kind.lines == Lines::ROWS || kind.lines == Lines::BOTH) {
        for (int row = 0; row < n; ++row) {
            const double d = line_scale(g);
            for (int col = 0; col < n; ++col) {
                a[row * n + col] *= d;
            }
        }
    }
    if (kind.lines == Lines::COLUMNS || kind.lines == Lines::BOTH) {
        for (int col = 0; col < n; ++col) {
            const double d = line_scale(g);
            for (int row = 0; row < n; ++row) {
                a[row * n + col] *= d;
            }
        }
    }
    return a;
}

double norm1(const Dense& a, int n) {
    double best = 0.0;
    for (int col = 0; col < n; ++col) {
        double sum = 0.0;
        for (int row = 0; row < n; ++row) {
            sum += std::abs(a[row * n + col]);
        }
        best = std::max(best, sum);
    }
    return best;
}

// ||I - A X||_1 / (n ||A||_1 ||X||_1 eps), the product and the difference in double precision,
// as LAPACK's own test forms it. NaN when X is not finite.
double residual_ratio(const Dense& a, const Dense& x, int n) {
    Dense r(static_cast<std::size_t>(n * n));
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            Z sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += a[row * n + k] * x[k * n + col];
            }
            r[row * n + col] = (row == col ? 1.0 : 0.0) - sum;
        }
    }
    const double ax = norm1(a, n) * norm1(x, n);
    if (!std::isfinite(ax) || !std::isfinite(norm1(r, n))) {
        return NAN;
    }
    return norm1(r, n) / (n * ax * EPS);
}

// NOT_ACCURATE: flagged, and failed by the residual test too. FORWARD_ERROR: passed by it,
// flagged by the forward-error verdict (not accurate, or singular to working precision).
enum class Outcome {
    PASSES,
    NOT_ACCURATE,
    NOT_FINITE,
    FORWARD_ERROR,
    REFUSED_BY_GATE,
    REFUSED_ZERO_PIVOT
};

const char* outcome_name(Outcome o) {
    switch (o) {
        case Outcome::PASSES:
            return "passes";
        case Outcome::NOT_ACCURATE:
            return "not-accurate";
        case Outcome::NOT_FINITE:
            return "not-finite";
        case Outcome::FORWARD_ERROR:
            return "forward-error";
        case Outcome::REFUSED_BY_GATE:
            return "refused-determinant";
        case Outcome::REFUSED_ZERO_PIVOT:
            return "refused-zero-pivot";
    }
    return "";
}

bool admitted(Outcome o) {
    return o != Outcome::REFUSED_BY_GATE && o != Outcome::REFUSED_ZERO_PIVOT;
}

// How the run's check judged the inverse, from the error lines the run would print at its
// end. Any other line (a result file that could not be written) ends the report: it would
// not be measuring the inverse.
Outcome judged_by_check(const Workspace& ws) {
    if (ws.error_lines.empty()) {
        return Outcome::PASSES;
    }
    char text[2 * ErrorLines::TEXT_MAX] = {};
    std::FILE* lines = fmemopen(text, sizeof text - 1, "w");
    ws.error_lines.print(lines);
    std::fclose(lines);
    if (std::strcmp(text, "cmatinv: the inverse is not accurate\n") == 0) {
        return inverse_is_accurate(ws) ? Outcome::FORWARD_ERROR : Outcome::NOT_ACCURATE;
    }
    if (std::strcmp(text, "cmatinv: the inverse is not finite\n") == 0) {
        return Outcome::NOT_FINITE;
    }
    if (std::strcmp(text, "cmatinv: the matrix is singular to working precision\n") == 0) {
        return Outcome::FORWARD_ERROR;
    }
    std::fprintf(stderr, "accuracy: unexpected error lines of a run:\n%s", text);
    std::exit(2);
}

// The ratio cmatinv's check compares with 30, from its own norms of its own error matrix.
double check_ratio(const Workspace& ws) {
    return residual_norm_1(ws.err_mat, ws.n) /
           (ws.n * cmatinv::EPS * norm_1(ws.a_copy, ws.n) * norm_1(ws.inv, ws.n));
}

// The forward-error verdict's estimate of the relative error of the inverse's worst column
// (the exact residual formed whether or not the run needed it).
double forward_error_estimate(const Workspace& ws) {
    return error_estimate_ratio(ws.a_copy, ws.inv, ws.n);
}

struct CmatinvResult {
    Outcome outcome;
    double check_ratio;    // NaN unless admitted
    double forward_error;  // NaN unless admitted with a finite inverse
};

// What a run makes of the matrix after it is read: the determinant gate, the inversion, the
// error product and the check of the inverse, all by invert_and_report.
CmatinvResult invert_with_cmatinv(const Dense& a, int n, Dense& x, Workspace& ws) {
    if (!run_on_matrix(ws, a, n)) {
        return {passed_the_gate(ws) ? Outcome::REFUSED_ZERO_PIVOT : Outcome::REFUSED_BY_GATE, NAN,
                NAN};
    }
    x.assign(static_cast<std::size_t>(n * n), 0.0);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            x[row * n + col] = {ws.inv[row][col].r, ws.inv[row][col].i};
        }
    }
    const Outcome outcome = judged_by_check(ws);
    return {outcome, check_ratio(ws),
            outcome == Outcome::NOT_FINITE ? NAN : forward_error_estimate(ws)};
}

// LAPACK's inverse, or false when zgetrf finds an exactly zero pivot.
bool invert_with_lapack(const Dense& a, int n, Dense& x) {
    static LapackInverse lapack(reference_lapack());
    ComplexMatrix m{};
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            m[row][col] = {a[row * n + col].real(), a[row * n + col].imag()};
        }
    }
    if (lapack.invert_and_multiply(m, n) != 0) {
        return false;
    }
    x.assign(static_cast<std::size_t>(n * n), 0.0);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const Complex z = lapack.inverse(row, col);
            x[row * n + col] = {z.r, z.i};
        }
    }
    return true;
}

struct Summary {
    int admitted = 0;
    int passes = 0;        // admitted, and the run's check passes the inverse
    int not_accurate = 0;  // admitted, finite, but the check fails it
    int not_finite = 0;    // admitted, but the inverse holds infinities or NaNs
    // Admitted, passed by the residual test, flagged by the forward-error verdict.
    int forward_error = 0;
    int refused_by_gate = 0;
    int refused_zero_pivot = 0;
    // Admitted and failed by the residual test although the same inverse passes LAPACK's
    // test: never allowed.
    int check_fails_passing_inverse = 0;
    // Admitted and failed by the residual test, or not finite, where LAPACK's own inverse
    // passes: the inversion's weakness (overflowing squares, the flush), not the check's.
    int failed_where_lapack_passes = 0;
    int lapack_singular = 0;
    int lapack_inverted = 0;
    int lapack_passes = 0;
    double worst_passing = 0.0;  // the check's own ratio, over the inverses it passes
    double worst_cmatinv = 0.0;  // this program's ratio, over the finite inverses
    double worst_lapack = 0.0;   // over every matrix LAPACK inverted
    // Above twice LAPACK's ratio and above 1: below 1 both sit at the rounding floor, where
    // their quotient says nothing.
    int outliers = 0;
};

}  // namespace
}  // namespace cmatinv::bench

int main(int argc, char** argv) {
    using namespace cmatinv::bench;
    const char* data_path = nullptr;
    bool check = false;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--data") == 0 && k + 1 < argc) {
            data_path = argv[++k];
        } else if (std::strcmp(argv[k], "--check") == 0) {
            check = true;
        } else {
            std::fprintf(stderr, "usage: accuracy [--data FILE] [--check]\n");
            return 2;
        }
    }
    std::FILE* data = data_path != nullptr ? std::fopen(data_path, "w") : nullptr;
    if (data_path != nullptr && data == nullptr) {
        std::perror(data_path);
        return 2;
    }
    if (data != nullptr) {
        std::fprintf(data, "# kind\tn\tsample\toutcome\tcmatinv\tlapack\tcheck\n");
    }
    std::FILE* sink = std::fopen("/dev/null", "w");

    Summary summaries[KIND_COUNT];
    bool failed = false;
    // Says why --check fails, for the matrix at hand.
    const auto fail = [&failed](const char* kind, int n, int sample, const char* why) {
        std::printf("CHECK: %s, n = %d, sample %d: %s\n", kind, n, sample, why);
        failed = true;
    };
    {
        const RunFolder folder("accuracy");
        static cmatinv::Workspace ws(nullptr, sink, sink);
        Generator g(20020517);
        for (int kind = 0; kind < KIND_COUNT; ++kind) {
            Summary& s = summaries[kind];
            const char* name = KINDS[kind].name;
            const bool demanded = check && KINDS[kind].well_scaled;
            for (int n = 2; n <= cmatinv::MAX_DIM; ++n) {
                for (int sample = 0; sample < SAMPLES; ++sample) {
                    const Dense a = make_matrix(KINDS[kind], n, g);
                    Dense x_cm;
                    Dense x_la;
                    const CmatinvResult cm = invert_with_cmatinv(a, n, x_cm, ws);
                    const bool lapack_ok = invert_with_lapack(a, n, x_la);
                    const double r_cm = admitted(cm.outcome) ? residual_ratio(a, x_cm, n) : NAN;
                    const double r_la = lapack_ok ? residual_ratio(a, x_la, n) : NAN;
                    if (data != nullptr) {
                        std::fprintf(data, "%d\t%d\t%d\t%s\t%.6g\t%.6g\t%.6g\n", kind, n, sample,
                                     outcome_name(cm.outcome), r_cm, r_la, cm.check_ratio);
                    }
                    s.lapack_singular += lapack_ok ? 0 : 1;
                    const bool lapack_passes = r_la <= PASS_BOUND;
                    s.lapack_passes += lapack_passes ? 1 : 0;
                    if (std::isfinite(r_la)) {
                        ++s.lapack_inverted;
                        s.worst_lapack = std::max(s.worst_lapack, r_la);
                    }
                    switch (cm.outcome) {
                        case Outcome::REFUSED_BY_GATE:
                        case Outcome::REFUSED_ZERO_PIVOT:
                            ++(cm.outcome == Outcome::REFUSED_BY_GATE ? s.refused_by_gate
                                                                      : s.refused_zero_pivot);
                            if (demanded) {
                                fail(name, n, sample, outcome_name(cm.outcome));
                            }
                            continue;
                        case Outcome::PASSES:
                            ++s.passes;
                            s.worst_passing = std::max(s.worst_passing, cm.check_ratio);
                            break;
                        case Outcome::NOT_ACCURATE:
                        case Outcome::NOT_FINITE:
                            ++(cm.outcome == Outcome::NOT_ACCURATE ? s.not_accurate : s.not_finite);
                            if (r_cm <= PASS_BOUND) {
                                ++s.check_fails_passing_inverse;
                                if (check) {
                                    fail(name, n, sample,
                                         "the residual test fails an inverse that passes "
                                         "LAPACK's test");
                                }
                            }
                            if (lapack_passes) {
                                ++s.failed_where_lapack_passes;
                                std::printf(
                                    "fails where LAPACK passes: %s, n = %d, sample %d: %s, "
                                    "LAPACK %.3g\n",
                                    name, n, sample, outcome_name(cm.outcome), r_la);
                            }
                            break;
                        case Outcome::FORWARD_ERROR:
                            ++s.forward_error;
                            std::printf(
                                "forward error flagged: %s, n = %d, sample %d: estimated %.3g, "
                                "LAPACK's test %.3g (LAPACK's own inverse %.3g)\n",
                                name, n, sample, cm.forward_error, r_cm, r_la);
                            if (demanded) {
                                fail(name, n, sample, "the forward error of the inverse flagged");
                            }
                            break;
                    }
                    ++s.admitted;
                    // NaN for an inverse that is not finite; an inverse of zeros has ratio
                    // infinity, and counts among the worst.
                    if (std::isnan(r_cm)) {
                        if (demanded) {
                            fail(name, n, sample, "inverse not finite");
                        }
                        continue;
                    }
                    s.worst_cmatinv = std::max(s.worst_cmatinv, r_cm);
                    if (std::isfinite(r_la) && r_cm > 2.0 * r_la && r_cm > 1.0) {
                        ++s.outliers;
                        std::printf("outlier: %s, n = %d, sample %d: cmatinv %.3g, LAPACK %.3g\n",
                                    name, n, sample, r_cm, r_la);
                    }
                    if (demanded && !(r_cm < CHECK_BOUND)) {
                        char why[32];
                        std::snprintf(why, sizeof why, "ratio %.3g", r_cm);
                        fail(name, n, sample, why);
                    }
                }
            }
        }
    }

    std::printf(
        "Residual ratio ||I - A X||_1 / (n ||A||_1 ||X||_1 eps), n = 2 .. 20, %d matrices "
        "of each kind and n\n\n",
        SAMPLES);
    std::printf("| %-31s | %8s | %6s | %15s | %13s | %13s | %13s | %12s | %13s | %20s | %8s |\n",
                "kind", "admitted", "passes", "fails A / F / E", "refused D / P", "worst passing",
                "worst cmatinv", "worst LAPACK", "LAPACK passes", "fails, LAPACK passes",
                "outliers");
    std::printf(
        "|---------------------------------|---------:|-------:|----------------:|--------------:|"
        "--------------:|--------------:|-------------:|--------------:|---------------------:|"
        "---------:|\n");
    Summary total;
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        const Summary& s = summaries[kind];
        const auto cell = [](int count, double value, char(&text)[16]) {
            std::snprintf(text, sizeof text, count == 0 ? "-" : "%.3g", value);
            return text;
        };
        char fails[16];
        std::snprintf(fails, sizeof fails, "%d / %d / %d", s.not_accurate, s.not_finite,
                      s.forward_error);
        char refused[16];
        std::snprintf(refused, sizeof refused, "%d / %d", s.refused_by_gate, s.refused_zero_pivot);
        char worst_pass[16];
        char worst_cm[16];
        char worst_la[16];
        const int finite = s.passes + s.not_accurate + s.forward_error;
        std::printf(
            "| %-31s | %8d | %6d | %15s | %13s | %13s | %13s | %12s | %13d | %20d | %8d |\n",
            KINDS[kind].name, s.admitted, s.passes, fails, refused,
            cell(s.passes, s.worst_passing, worst_pass), cell(finite, s.worst_cmatinv, worst_cm),
            cell(s.lapack_inverted, s.worst_lapack, worst_la), s.lapack_passes,
            s.failed_where_lapack_passes, s.outliers);
        total.admitted += s.admitted;
        total.passes += s.passes;
        total.forward_error += s.forward_error;
        total.failed_where_lapack_passes += s.failed_where_lapack_passes;
        total.check_fails_passing_inverse += s.check_fails_passing_inverse;
        total.worst_passing = std::max(total.worst_passing, s.worst_passing);
    }
    std::printf(
        "\nFails, by cmatinv's own check of the inverse: A not accurate by the residual test, F "
        "not finite,\nE passed by the residual test and flagged by the forward-error verdict. "
        "Refused: D by the\ndeterminant gate, P by the zero-pivot test of the elimination. Worst "
        "passing: the ratio of\ncmatinv's residual test over the inverses the check passes; the "
        "other ratios are this program's.\n");
    std::printf(
        "\n%d matrices admitted, %d pass cmatinv's check, worst passing ratio %.3g. The residual "
        "test\nfails %d inverses that pass LAPACK's test; it, or a non-finite inverse, fails %d "
        "where LAPACK's\nown inverse passes. The forward-error verdict flags %d inverses that "
        "pass the residual test.\n",
        total.admitted, total.passes, total.worst_passing, total.check_fails_passing_inverse,
        total.failed_where_lapack_passes, total.forward_error);
    // The zero-column matrices are singular: LAPACK should find an exactly zero pivot.
    int zero_column_matrices = 0;
    int zero_column_singular = 0;
    for (int kind = 0; kind < KIND_COUNT; ++kind) {
        if (has_zero_column(KINDS[kind].shape)) {
            zero_column_matrices += (cmatinv::MAX_DIM - 1) * SAMPLES;
            zero_column_singular += summaries[kind].lapack_singular;
        }
    }
    std::printf("\nLAPACK found %d of the %d zero-column matrices exactly singular.\n",
                zero_column_singular, zero_column_matrices);
    if (data != nullptr) {
        std::fclose(data);
    }
    std::fclose(sink);
    return failed ? 1 : 0;
}
