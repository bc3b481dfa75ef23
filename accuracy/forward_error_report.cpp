// The matrices of the forward-error report and what a run makes of them, for the exact
// reference (accuracy/exact_inverse.py), which computes the true inverse of the very doubles
// given here and so the true error of the run's inverse.
//
// Each matrix goes through a run's own stages: invert_and_report on a workspace (the
// determinant gate, the elimination, the back substitution, the error product and the check
// of the inverse), its screen text kept in memory and its result files sent to a temporary
// folder; the outcome is read from the run's error lines, and the determinants the run
// printed (of the input, the inverse and the error matrix) from its screen text, as the user
// reads them. Beside it, for every finite inverse, the parts of the forward-error verdict, so
// that the reference can tell which part flagged an inverse, hold the run's outcome to them,
// and table the verdict at other limits: the smallest and largest diagonal entry of |A| |X|,
// whether the plain residual settles the estimate, and the exact error estimate ratio, formed
// here whether the run needed it or not. And the normwise residual test (inverse_is_accurate),
// which no longer decides a run: what it would have said is tabled for comparison only.
//
// Usage: forward_error_report [--subset] [--option=NAME]...
//   --subset  n = 2, 3, 5, 8, 12 and 20 and one matrix of each family and n (for CI)
//             instead of every n from 2 to 20 and five of each (twenty exactly singular,
//             ten nearly singular, the one growth 2^(n-1))
//   --option=NAME
//             every run with the run option NAME (take_run_option); the program has none yet
//             that bears on the inverse. A report made so is piped to exact_inverse.py after
//             the one without, and the two are tabled side by side
// Output: "# run options: " and the names given (or "none"), "# families: " and their names,
// each followed by ";", then one matrix after the other:
//   M family n sample outcome normwise settled ratio d_min d_max
//     (normwise 1 when the normwise residual test passes the inverse, settled 1 when the
//     plain residual settles the estimate; both 0 for an inverse that is not finite)
//   A 2 n n words: the parts of A row by row, real part then imaginary part
//   X the same for the inverse (admitted matrices only)
//   E the same for the error matrix A X as the run formed it (admitted matrices only)
//   P which re , im   a determinant as the run printed it, which one of input, inverse and
//                     error (the last two for admitted matrices only), re and im its two
//                     number texts as they stand between the parentheses
// with every double as the 16 hexadecimal digits of its bits (ratio, d_min and d_max too),
// and outcome one of passes, not-finite, not-accurate, singular, refused-determinant,
// refused-pivot.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/check_inverse.hpp"
#include "numeric/forward_error.hpp"
#include "run_folder.hpp"
#include "run_matrix.hpp"
#include "test_matrices.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv::bench {
namespace {

// Matrices of each family and n in the full report, four times as many exactly singular and
// twice as many nearly singular ones.
constexpr int SAMPLES = 5;

enum class Family {
    RANDOM,             // Gaussian parts
    UNITARY,            // Q of a Gaussian matrix
    HERMITIAN,          // U diag(lambda) U^H, lambda > 0 falling to 10^-k, k from 0 to 12
    SYMMETRIC,          // B + B^T, B Gaussian: complex symmetric, not Hermitian
    DFT,                // exp(-2 pi i j k / n)
    TRIANGULAR,         // upper or lower, Gaussian entries
    DIAGONAL_SPREAD,    // diagonal, magnitudes 10^k with k from -150 to 150
    CONDITION,          // U diag(sigma) V^H, condition 10^k with k from 2 to 16
    HILBERT,            // 1 / (j + k + 1 + i (j - k) / n)
    VANDERMONDE,        // z_j^k, z_j in the unit disc
    ROWS_SCALED,        // well-conditioned, each row times 10^k, k from -16 to 200
    COLUMNS_SCALED,     // each column times 10^k
    ONE_ROW_SCALED,     // one row times 10^k
    ONE_COLUMN_SCALED,  // one column times 10^k
    WHOLE_SCALED,       // every entry times 10^k
    SINGULAR,           // B C, B n x r and C r x n of Gaussian integers, rank r = n-1 .. n-3
    NEARLY_SINGULAR,    // B C plus 10^-k times a Gaussian matrix, k from 4 to 14
    WIDE_SPREAD,        // rows and columns times 10^k, k from -150 to 150, or every part
                        // 10^k with k from -300 to 300
    GROWTH,             // 1 on the diagonal, -1 below it, 1 in the last column: growth 2^(n-1)
    GROWTH_PHASES,      // the same with each -1 turned by e^(i t), t uniform in [-0.3, 0.3]
    GROWTH_PERTURBED,   // the same plus 10^-10 times a Gaussian matrix
    REPORTED,           // the three matrices of the report that began this verdict
};

struct FamilyInfo {
    Family family;
    const char* name;
    int samples = SAMPLES;  // of each n in the full report
};

const FamilyInfo FAMILIES[] = {
    {Family::RANDOM, "random complex"},
    {Family::UNITARY, "unitary"},
    {Family::HERMITIAN, "Hermitian positive definite"},
    {Family::SYMMETRIC, "complex symmetric"},
    {Family::DFT, "DFT"},
    {Family::TRIANGULAR, "triangular"},
    {Family::DIAGONAL_SPREAD, "diagonal, spread magnitudes"},
    {Family::CONDITION, "SVD, condition 1e2 .. 1e16"},
    {Family::HILBERT, "Hilbert-like"},
    {Family::VANDERMONDE, "Vandermonde-like"},
    {Family::ROWS_SCALED, "rows x 10^k"},
    {Family::COLUMNS_SCALED, "columns x 10^k"},
    {Family::ONE_ROW_SCALED, "one row x 10^k"},
    {Family::ONE_COLUMN_SCALED, "one column x 10^k"},
    {Family::WHOLE_SCALED, "whole x 10^k"},
    {Family::SINGULAR, "exactly singular", 4 * SAMPLES},
    {Family::NEARLY_SINGULAR, "nearly singular", 2 * SAMPLES},
    {Family::WIDE_SPREAD, "entries spread over 1e-300 .. 1e300"},
    {Family::GROWTH, "growth 2^(n-1)", 1},  // one matrix of each n: there is no other
    {Family::GROWTH_PHASES, "growth, -1s turned by e^(i t)"},
    {Family::GROWTH_PERTURBED, "growth, plus 1e-10 x Gaussian"},
    {Family::REPORTED, "the reported three"},
};

// An integer from lo to hi, each as likely.
int uniform_int(Generator& g, int lo, int hi) {
    return lo + static_cast<int>(g.unit() * (hi - lo + 1));
}

// A Gaussian integer with both parts from -9 to 9.
Z small_gaussian_integer(Generator& g) {
    return {static_cast<double>(uniform_int(g, -9, 9)), static_cast<double>(uniform_int(g, -9, 9))};
}

double power_of_ten(int k) {
    return std::pow(10.0, k);
}

Dense gaussian(int n, Generator& g) {
    Dense a(static_cast<std::size_t>(n * n));
    for (Z& z : a) {
        z = g.gaussian();
    }
    return a;
}

// B C with B n x r and C r x n, Gaussian integers: exactly singular, and exact in doubles
// (every entry is an integer far below 2^53).
Dense singular(int n, Generator& g) {
    const int rank = std::max(1, n - uniform_int(g, 1, 3));
    Dense b(static_cast<std::size_t>(n * rank));
    Dense c(static_cast<std::size_t>(rank * n));
    for (Z& z : b) {
        z = small_gaussian_integer(g);
    }
    for (Z& z : c) {
        z = small_gaussian_integer(g);
    }
    Dense a(static_cast<std::size_t>(n * n));
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            for (int k = 0; k < rank; ++k) {
                a[row * n + col] += b[row * rank + k] * c[k * n + col];
            }
        }
    }
    return a;
}

Dense make_matrix(Family family, int n, int sample, Generator& g) {
    Dense a(static_cast<std::size_t>(n * n));
    const auto at = [&a, n](int row, int col) -> Z& { return a[row * n + col]; };
    switch (family) {
        case Family::RANDOM:
            return gaussian(n, g);
        case Family::UNITARY:
            return g.unitary(n);
        case Family::HERMITIAN: {
            const Dense u = g.unitary(n);
            const double cond = power_of_ten(uniform_int(g, 0, 12));
            for (int k = 0; k < n; ++k) {
                const double lambda = std::pow(cond, -static_cast<double>(k) / (n - 1));
                for (int row = 0; row < n; ++row) {
                    for (int col = row; col < n; ++col) {
                        at(row, col) += u[row * n + k] * lambda * std::conj(u[col * n + k]);
                    }
                }
            }
            for (int row = 0; row < n; ++row) {
                at(row, row) = at(row, row).real();
                for (int col = 0; col < row; ++col) {
                    at(row, col) = std::conj(at(col, row));
                }
            }
            return a;
        }
        case Family::SYMMETRIC: {
            const Dense b = gaussian(n, g);
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    at(row, col) = b[row * n + col] + b[col * n + row];
                }
            }
            return a;
        }
        case Family::DFT:
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    const double angle = -2.0 * std::numbers::pi * (row * col % n) / n;
                    at(row, col) = {std::cos(angle), std::sin(angle)};
                }
            }
            return a;
        case Family::TRIANGULAR: {
            const bool upper = sample % 2 == 0;
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    if (upper ? col >= row : col <= row) {
                        at(row, col) = g.gaussian();
                    }
                }
            }
            return a;
        }
        case Family::DIAGONAL_SPREAD:
            for (int k = 0; k < n; ++k) {
                at(k, k) = power_of_ten(uniform_int(g, -150, 150)) * (1.0 + g.unit()) * g.phase();
            }
            return a;
        case Family::CONDITION:
            return g.with_condition(n, power_of_ten(2 + 2 * uniform_int(g, 0, 7)));
        case Family::HILBERT:
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    at(row, col) = 1.0 / Z(row + col + 1.0, static_cast<double>(row - col) / n);
                }
            }
            return a;
        case Family::VANDERMONDE: {
            for (int row = 0; row < n; ++row) {
                const Z z = std::sqrt(g.unit()) * g.phase();
                Z power = 1.0;
                for (int col = 0; col < n; ++col) {
                    at(row, col) = power;
                    power *= z;
                }
            }
            return a;
        }
        case Family::ROWS_SCALED:
        case Family::COLUMNS_SCALED:
        case Family::ONE_ROW_SCALED:
        case Family::ONE_COLUMN_SCALED:
        case Family::WHOLE_SCALED: {
            a = g.with_condition(n, 10.0);
            const bool rows = family == Family::ROWS_SCALED || family == Family::ONE_ROW_SCALED;
            const bool one =
                family == Family::ONE_ROW_SCALED || family == Family::ONE_COLUMN_SCALED;
            const int chosen = uniform_int(g, 0, n - 1);
            const double whole = power_of_ten(uniform_int(g, -16, 200));
            for (int line = 0; line < n; ++line) {
                const double scale = family == Family::WHOLE_SCALED ? whole
                                     : one && line != chosen
                                         ? 1.0
                                         : power_of_ten(uniform_int(g, -16, 200));
                for (int other = 0; other < n; ++other) {
                    (rows ? at(line, other) : at(other, line)) *= scale;
                }
            }
            return a;
        }
        case Family::SINGULAR: {
            a = singular(n, g);
            // Exact scales: an entry of B C is an integer below 2^12, and times 10^k, k up to
            // 14, it is an integer below 2^53 times 2^k, a double. Half of them also have
            // rows and columns scaled by powers of two.
            const double scale = power_of_ten(2 * uniform_int(g, 0, 7));
            for (Z& z : a) {
                z *= scale;
            }
            if (sample % 2 == 1) {
                for (int line = 0; line < n; ++line) {
                    const double row_scale = std::ldexp(1.0, uniform_int(g, -30, 30));
                    const double col_scale = std::ldexp(1.0, uniform_int(g, -30, 30));
                    for (int other = 0; other < n; ++other) {
                        at(line, other) *= row_scale;
                        at(other, line) *= col_scale;
                    }
                }
            }
            return a;
        }
        case Family::NEARLY_SINGULAR: {
            a = singular(n, g);
            const double size = power_of_ten(-uniform_int(g, 4, 14));
            for (Z& z : a) {
                z += size * g.gaussian();
            }
            return a;
        }
        case Family::WIDE_SPREAD:
            if (sample % 3 != 2) {
                // D B D^-1, B Gaussian, D diagonal with entries 10^k, k from -75 to 75 or from
                // -150 to 150: entries from 1e-150 to 1e150 or 1e-300 to 1e300, the
                // determinant that of B.
                a = gaussian(n, g);
                const int most = sample % 3 == 0 ? 75 : 150;
                for (int line = 0; line < n; ++line) {
                    const double scale = power_of_ten(uniform_int(g, -most, most));
                    for (int other = 0; other < n; ++other) {
                        at(line, other) *= scale;
                        at(other, line) /= scale;
                    }
                }
                return a;
            }
            // Every part on its own, 10^k with k from -300 to 300.
            for (Z& z : a) {
                const double re = power_of_ten(uniform_int(g, -300, 300)) * (g.unit() - 0.5);
                z = {re, power_of_ten(uniform_int(g, -300, 300)) * (g.unit() - 0.5)};
            }
            return a;
        case Family::GROWTH:
            return growth_factor_matrix(n);
        case Family::GROWTH_PHASES:
            a = growth_factor_matrix(n);
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < row; ++col) {
                    at(row, col) *= g.small_phase(0.3);
                }
            }
            return a;
        case Family::GROWTH_PERTURBED:
            a = growth_factor_matrix(n);
            for (Z& z : a) {
                z += 1e-10 * g.gaussian();
            }
            return a;
        case Family::REPORTED:
            break;
    }
    return a;
}

// The three matrices the verdict was made for: an exactly singular 3 x 3 of multiples of
// 1e12, the same singular kind times 1e8 at 4 x 4, and [[1, 1e155], [2, 3e155]].
Dense reported_matrix(int which, int& n) {
    if (which == 0) {
        n = 3;
        Dense a(9);
        for (int k = 0; k < 9; ++k) {
            a[k] = (k + 1) * 1e12;
        }
        return a;
    }
    if (which == 1) {
        n = 4;
        const double parts[] = {3, 1,  6, 2,  -1, 4, 2,  -6, 1, -2, 2, -4, 5, 0, -7, 1,
                                4, -1, 8, -2, 4,  4, -5, -5, 2, 3,  4, 6,  0, 1, 1,  -1};
        Dense a(16);
        for (int k = 0; k < 16; ++k) {
            a[k] = {parts[2 * k] * 1e8, parts[2 * k + 1] * 1e8};
        }
        return a;
    }
    n = 2;
    return {1.0, 1e155, 2.0, 3e155};
}

// Takes the run option `name` (--option=NAME) into `options`, which every run of the report
// is given (the workspace's Options), so that the families can be reported again with it and
// tabled beside the first report (exact_inverse.py). The program has no run option yet that
// bears on the inverse (--no-wait only skips the key at the end, which these runs never
// reach), so every name is refused; one that does gets its line here.
bool take_run_option(const char* name, Options& options) {
    static_cast<void>(name);
    static_cast<void>(options);
    return false;
}

// The outcome from the run's error lines; any other line ends the report.
const char* outcome_of(const Workspace& ws) {
    if (ws.error_lines.empty()) {
        return "passes";
    }
    char text[2 * ErrorLines::TEXT_MAX] = {};
    std::FILE* lines = fmemopen(text, sizeof text - 1, "w");
    ws.error_lines.print(lines);
    std::fclose(lines);
    if (std::strcmp(text, "cmatinv: the inverse is not accurate\n") == 0) {
        return "not-accurate";
    }
    if (std::strcmp(text, "cmatinv: the inverse is not finite\n") == 0) {
        return "not-finite";
    }
    if (std::strcmp(text, "cmatinv: the matrix is singular to working precision\n") == 0) {
        return "singular";
    }
    std::fprintf(stderr, "forward_error_report: unexpected error lines of a run:\n%s", text);
    std::exit(2);
}

void print_bits(double v) {
    std::printf(" %016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
}

void print_matrix(char tag, const ComplexMatrix& m, int n) {
    std::printf("%c", tag);
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            print_bits(m[row][col].r);
            print_bits(m[row][col].i);
        }
    }
    std::printf("\n");
}

bool is_finite(const ComplexMatrix& m, int n) {
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            if (!std::isfinite(m[row][col].r) || !std::isfinite(m[row][col].i)) {
                return false;
            }
        }
    }
    return true;
}

// The screen text of the runs, in memory, so that what a run printed can be read back.
class ScreenText {
public:
    ScreenText() : stream_(open_memstream(&text_, &size_)) {
        if (stream_ == nullptr) {
            std::perror("forward_error_report: screen text");
            std::exit(2);
        }
    }
    ScreenText(const ScreenText&) = delete;
    ScreenText& operator=(const ScreenText&) = delete;
    ~ScreenText() {
        std::fclose(stream_);
        std::free(text_);
    }

    std::FILE* stream() const { return stream_; }
    // What was written since the last call; valid until the next write.
    std::string_view since_last_call() {
        std::fflush(stream_);
        const std::string_view text(text_ + start_, size_ - start_);
        start_ = size_;
        return text;
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::size_t start_ = 0;
    std::FILE* stream_;
};

// Writes the P line of the determinant the run printed after "<D>eterminant of `which`
// matrix" ("Determinant of input matrix", and "Error:  determinant of input matrix" when the
// gate refuses): the text between the parentheses after it. A run that did not print it ends
// the report, since its tables would then be wrong.
void print_printed_determinant(std::string_view screen, const char* which) {
    const std::string label = std::string("eterminant of ") + which + " matrix";
    const std::size_t at = screen.find(label);
    const std::size_t open = screen.find('(', at);
    const std::size_t close = screen.find(')', open);
    if (at == std::string_view::npos || close == std::string_view::npos) {
        std::fprintf(stderr, "forward_error_report: no determinant of the %s in a run's text\n",
                     which);
        std::exit(2);
    }
    const std::string_view text = screen.substr(open + 1, close - open - 1);
    std::printf("P %s %.*s\n", which, static_cast<int>(text.size()), text.data());
}

// One run on the matrix, and its record.
void report(Workspace& ws, ScreenText& screen, int family, const Dense& a, int n, int sample) {
    const char* outcome = nullptr;
    if (run_on_matrix(ws, a, n)) {
        outcome = outcome_of(ws);
    } else {
        outcome = passed_the_gate(ws) ? "refused-pivot" : "refused-determinant";
    }
    const bool admitted = std::strncmp(outcome, "refused", 7) != 0;
    const bool finite = admitted && is_finite(ws.inv, n);
    const double nan = std::nan("");
    double ratio = nan;
    double d_min = nan;
    double d_max = nan;
    bool normwise = false;
    bool settled = false;
    if (finite) {
        normwise = inverse_is_accurate(ws);
        settled = plain_residual_settles(ws);
        double d[MAX_DIM];
        abs_product_diagonal(ws.a_copy, ws.inv, n, d);
        d_min = d[0];
        d_max = d[0];
        for (int i = 1; i < n; ++i) {
            // A NaN d_i is kept as the smallest, where fmin would drop it: the verdict counts
            // it below 1/2. The largest matters only when none is.
            if (std::isnan(d[i]) || d[i] < d_min) {
                d_min = d[i];
            }
            d_max = std::fmax(d_max, d[i]);
        }
        ratio = error_estimate_ratio(ws.a_copy, ws.inv, n);
    }
    std::printf("M %d %d %d %s %d %d", family, n, sample, outcome, normwise ? 1 : 0,
                settled ? 1 : 0);
    print_bits(ratio);
    print_bits(d_min);
    print_bits(d_max);
    std::printf("\n");
    print_matrix('A', ws.a_copy, n);
    if (admitted) {
        print_matrix('X', ws.inv, n);
        print_matrix('E', ws.err_mat, n);
    }
    ws.io.out.flush();
    const std::string_view text = screen.since_last_call();
    print_printed_determinant(text, "input");
    if (admitted) {
        print_printed_determinant(text, "inverse");
        print_printed_determinant(text, "error");
    }
}

}  // namespace
}  // namespace cmatinv::bench

int main(int argc, char** argv) {
    using namespace cmatinv::bench;
    bool subset = false;
    cmatinv::Options run_options;
    std::string options;
    constexpr std::string_view OPTION = "--option=";
    for (int k = 1; k < argc; ++k) {
        const std::string_view arg = argv[k];
        if (arg == "--subset") {
            subset = true;
        } else if (arg.starts_with(OPTION) &&
                   take_run_option(argv[k] + OPTION.size(), run_options)) {
            options += " ";
            options += arg.substr(OPTION.size());
        } else if (arg.starts_with(OPTION)) {
            std::fprintf(stderr, "forward_error_report: no run option %s\n",
                         argv[k] + OPTION.size());
            return 2;
        } else {
            std::fprintf(stderr, "usage: forward_error_report [--subset] [--option=NAME]...\n");
            return 2;
        }
    }
    std::FILE* sink = std::fopen("/dev/null", "w");
    {
        const RunFolder folder("forward_error_report");
        ScreenText screen;
        static cmatinv::Workspace ws(nullptr, screen.stream(), sink);
        ws.options = run_options;
        std::printf("# run options:%s\n", options.empty() ? " none" : options.c_str());
        std::printf("# families:");
        for (const FamilyInfo& f : FAMILIES) {
            std::printf(" %s;", f.name);
        }
        std::printf("\n");
        const int subset_sizes[] = {2, 3, 5, 8, 12, 20};
        int family = 0;
        for (const FamilyInfo& info : FAMILIES) {
            // Each family its own stream, so a subset draws the matrices the full report has.
            Generator g(20020517 + 1000 * static_cast<std::uint64_t>(family));
            if (info.family == Family::REPORTED) {
                for (int which = 0; which < 3; ++which) {
                    int n = 0;
                    const Dense a = reported_matrix(which, n);
                    report(ws, screen, family, a, n, which);
                }
                ++family;
                continue;
            }
            for (int n = 2; n <= cmatinv::MAX_DIM; ++n) {
                bool wanted = !subset;
                for (const int size : subset_sizes) {
                    wanted = wanted || size == n;
                }
                for (int sample = 0; sample < info.samples; ++sample) {
                    // Drawn whether or not it is reported, so the streams stay in step.
                    const Dense a = make_matrix(info.family, n, sample, g);
                    if (wanted && (sample == 0 || !subset)) {
                        report(ws, screen, family, a, n, sample);
                    }
                }
            }
            ++family;
        }
    }
    std::fclose(sink);
    return 0;
}
