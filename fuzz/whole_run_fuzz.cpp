// A whole run in this process, over arbitrary answers and an arbitrary input file.
//
// Input: what comes before the first "\n#file\n" is standard input; what follows it (if
// the marker is there) is written to the file "m" in the run directory, which the answers
// may name. The run directory is a fresh temporary folder that the process enters once;
// every file is removed before each run, so one run does not see the files of another.
// Answers naming a path with "/" are skipped: they could reach devices that never end
// (/dev/zero) or wait (/dev/tty).
//
// Checked after every run: an error end has status 1 and prints no closing summary; a
// completed run ends with the closing summary, reports no result-file failure, and leaves
// "inv_data.out" and "inv_err.out" of n CR LF lines each (and "inv_data.in" too for keyboard
// entry); its status is 1, with exactly the line NOT_FINITE on the error stream, when any
// part of the inverse is an infinity or a NaN, and otherwise as the forward error of the
// inverse, worked out here, says (the normwise residual test decides nothing): 1 with NOT_ACCURATE
// when some diagonal entry of |A| |X| is below 1/2; then the largest ratio ||(X R)_j||_1 /
// ||X_j||_1 with R = I - A X formed here, its own way (fused multiply-add for the exact products,
// frexp-style exponents and ldexp for the scaling, an exact Shewchuk expansion for the sum of
// all the parts, and X R formed so from every component of R): at most the limit (by a margin of
// 2^-20 of it, for the rounding in which the two ways of forming R may differ), 0 with nothing on
// the error stream; above it (by the margin) or NaN, 1 with SINGULAR or NOT_ACCURATE as 2^-53 times
// the largest diagonal entry reaches 2^-10 or not; in the margin, either.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.hpp"
#include "support/read_file.hpp"

namespace {

constexpr std::string_view FILE_MARKER = "\n#file\n";
constexpr std::string_view SUMMARY_END = "\n Calculation complete. \n Press any key to exit. \n\n";
constexpr std::string_view NOT_FINITE = "cmatinv: the inverse is not finite\n";
constexpr std::string_view NOT_ACCURATE = "cmatinv: the inverse is not accurate\n";
constexpr std::string_view SINGULAR = "cmatinv: the matrix is singular to working precision\n";
// The limit of the forward-error ratio.
constexpr double RATIO_LIMIT = 1e-5;
const char* const RUN_FILES[] = {"m", "inv_data.in", "inv_data.out", "inv_err.out"};

char g_run_dir[] = "/tmp/cmatinv-fuzz-XXXXXX";

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void remove_run_files() {
    for (const char* name : RUN_FILES) {
        unlink(name);
    }
}

void leave_run_dir() {
    remove_run_files();
    if (chdir("/") == 0) {
        rmdir(g_run_dir);
    }
}

// n lines, each of n entries, each line ending in CR LF.
void check_result_file(const char* name, int n) {
    const std::string text = test_support::read_file(name, "<missing>");
    int lines = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            fail("a result file does not end with CR LF");
        }
        int entries = 0;
        for (std::size_t k = start; k < end; ++k) {
            entries += text[k] == '(' ? 1 : 0;
        }
        if (entries != n) {
            fail("a result file line does not hold n entries");
        }
        ++lines;
        start = end + 2;
    }
    if (lines != n) {
        fail("a result file does not hold n lines");
    }
}

// Looked at here, apart from the program's own check.
bool has_non_finite_part(const cmatinv::ComplexMatrix& m, int n) {
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const cmatinv::Complex z = m[row][col];
            // x - x is 0 for every finite x and NaN for an infinity or a NaN.
            if ((z.r - z.r) != 0.0 || (z.i - z.i) != 0.0) {
                return true;
            }
        }
    }
    return false;
}

// c(z) = |re| + |im|.
double size(cmatinv::Complex z) {
    return std::fabs(z.r) + std::fabs(z.i);
}

// A sum of terms sign x u x v (and the identity's 1) kept exactly, as a Shewchuk expansion:
// each product made exact by a fused multiply-add after scaling every product by the same
// power of two (2^-m, m the largest exponent sum of a product's factors), the rounded products
// and their errors grown into the expansion, whose components are scaled back one by one. A
// cascaded sum in twice the precision is not enough: the products of one entry of R = I - A X
// can cancel past its 106 bits
// (fuzz/corpus/whole_run/regression_fuzz_target_products_cancel_past_double_length), and X R
// can cancel below the rounding of R (regression_estimate_cancels_below_the_residual).
struct Term {
    double u;
    double v;
    double sign;
};

// Adds v to the expansion e, whose nonzero components do not overlap and grow in magnitude,
// exactly: Shewchuk's grow-expansion, zeros dropped.
void grow_expansion(std::vector<double>& e, double v) {
    double q = v;
    std::size_t kept = 0;
    for (const double component : e) {
        const double s = q + component;
        const double z = s - q;
        const double error = (q - (s - z)) + (component - z);
        q = s;
        if (error != 0.0) {
            e[kept++] = error;
        }
    }
    e.resize(kept);
    if (q != 0.0) {
        e.push_back(q);
    }
}

std::vector<double> exact_sum(const std::vector<Term>& terms, bool identity) {
    int m = identity ? 0 : std::numeric_limits<int>::min();
    for (const Term& t : terms) {
        if (t.u != 0.0 && t.v != 0.0) {
            m = std::max(m, std::ilogb(t.u) + std::ilogb(t.v));
        }
    }
    std::vector<double> sum;
    if (m == std::numeric_limits<int>::min()) {
        return sum;
    }
    if (identity) {
        grow_expansion(sum, std::ldexp(1.0, -m));
    }
    for (const Term& t : terms) {
        if (t.u == 0.0 || t.v == 0.0) {
            continue;
        }
        const int e = std::ilogb(t.u);
        const double u = t.sign * std::ldexp(t.u, -e);
        const double v = std::ldexp(t.v, e - m);
        const double product = u * v;
        grow_expansion(sum, product);
        grow_expansion(sum, std::fma(u, v, -product));
    }
    for (double& component : sum) {
        component = std::ldexp(component, m);
    }
    return sum;
}

// The components from the smallest up: each lies below the last bit of the next, so the total
// is within a unit or so in the last place of the exact sum.
double value_of(const std::vector<double>& sum) {
    double total = 0.0;
    for (const double component : sum) {
        total += component;
    }
    return total;
}

enum class Forward { ACCURATE, NOT_ACCURATE, SINGULAR, EITHER };

// The forward-error verdict, worked out here from the input and the inverse alone: R = I - A X
// kept exactly, and D = X R, the first-order error of X, from every component of R.
Forward forward_error(const cmatinv::ComplexMatrix& a, const cmatinv::ComplexMatrix& x, int n) {
    double largest_d = 0.0;
    for (int i = 0; i < n; ++i) {
        double d = 0.0;
        for (int k = 0; k < n; ++k) {
            d = d + size(a[i][k]) * size(x[k][i]);
        }
        if (!(d >= 0.5)) {
            return Forward::NOT_ACCURATE;
        }
        largest_d = std::max(largest_d, d);
    }
    std::vector<double> r_re[cmatinv::MAX_DIM][cmatinv::MAX_DIM];
    std::vector<double> r_im[cmatinv::MAX_DIM][cmatinv::MAX_DIM];
    std::vector<Term> terms;
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            terms.clear();
            for (int k = 0; k < n; ++k) {
                terms.push_back({a[p][k].r, x[k][q].r, -1.0});
                terms.push_back({a[p][k].i, x[k][q].i, 1.0});
            }
            r_re[p][q] = exact_sum(terms, p == q);
            terms.clear();
            for (int k = 0; k < n; ++k) {
                terms.push_back({a[p][k].r, x[k][q].i, -1.0});
                terms.push_back({a[p][k].i, x[k][q].r, -1.0});
            }
            r_im[p][q] = exact_sum(terms, false);
        }
    }
    double largest = 0.0;
    bool not_a_number = false;
    for (int q = 0; q < n; ++q) {
        double error = 0.0;
        double column = 0.0;
        for (int i = 0; i < n; ++i) {
            // (X R)_iq = sum over p of (x.r + i x.i)(R.re + i R.im).
            std::vector<Term> re;
            std::vector<Term> im;
            for (int p = 0; p < n; ++p) {
                for (const double c : r_re[p][q]) {
                    re.push_back({x[i][p].r, c, 1.0});
                    im.push_back({x[i][p].i, c, 1.0});
                }
                for (const double c : r_im[p][q]) {
                    re.push_back({x[i][p].i, c, -1.0});
                    im.push_back({x[i][p].r, c, 1.0});
                }
            }
            error = error + (std::fabs(value_of(exact_sum(re, false))) +
                             std::fabs(value_of(exact_sum(im, false))));
            column = column + size(x[i][q]);
        }
        const double ratio =
            column == 0.0 ? std::numeric_limits<double>::infinity() : error / column;
        not_a_number = not_a_number || std::isnan(ratio);
        largest = std::max(largest, ratio);
    }
    if (!not_a_number && largest <= RATIO_LIMIT * (1 - 0x1p-20)) {
        return Forward::ACCURATE;
    }
    if (!not_a_number && largest <= RATIO_LIMIT * (1 + 0x1p-20)) {
        return Forward::EITHER;
    }
    return 0x1p-53 * largest_d >= 0x1p-10 ? Forward::SINGULAR : Forward::NOT_ACCURATE;
}

void write_input_file(std::string_view content) {
    std::FILE* f = std::fopen("m", "wb");
    if (f == nullptr || std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
        std::fclose(f) != 0) {
        fail("cannot write the input file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    if (mkdtemp(g_run_dir) == nullptr || chdir(g_run_dir) != 0) {
        fail("cannot enter a temporary run directory");
    }
    std::atexit(leave_run_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t marker = all.find(FILE_MARKER);
    const std::string answers(all.substr(0, marker));
    if (answers.find('/') != std::string::npos) {
        return 0;
    }
    remove_run_files();
    if (marker != std::string_view::npos) {
        write_input_file(all.substr(marker + FILE_MARKER.size()));
    }

    std::FILE* in = answers.empty()
                        ? std::fopen("/dev/null", "rb")
                        : fmemopen(const_cast<char*>(answers.data()), answers.size(), "rb");
    char* out_text = nullptr;
    std::size_t out_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    char* err_text = nullptr;
    std::size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    if (in == nullptr || out == nullptr || err == nullptr) {
        fail("cannot open the console streams");
    }

    cmatinv::RunEnd end{};
    int n = 0;
    int method = 0;
    bool non_finite = false;
    Forward forward = Forward::ACCURATE;
    {
        // About 30 kB: on the heap, as main keeps it for the whole run.
        const auto ws = std::make_unique<cmatinv::Workspace>(in, out, err);
        end = cmatinv::run_to_end(*ws);
        n = ws->n;
        method = ws->method;
        non_finite = end.completed && has_non_finite_part(ws->inv, n);
        if (end.completed && !non_finite) {
            forward = forward_error(ws->a_copy, ws->inv, n);
        }
    }  // every file of the run is closed here
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    const std::string_view printed(out_text, out_size);
    const bool summary = printed.size() >= SUMMARY_END.size() &&
                         printed.substr(printed.size() - SUMMARY_END.size()) == SUMMARY_END;
    if (!end.completed) {
        if (end.status != 1) {
            fail("an error end with a status other than 1");
        }
        if (printed.find("Calculation complete") != std::string_view::npos) {
            fail("an error end printed the closing summary");
        }
    } else {
        if (!summary) {
            fail("a completed run does not end with the closing summary");
        }
        const std::string_view err_printed(err_text, err_size);
        if (non_finite) {
            if (end.status != 1 || err_printed != NOT_FINITE) {
                fail("a non-finite inverse without status 1 and its one line");
            }
        } else if (forward == Forward::NOT_ACCURATE) {
            if (end.status != 1 || err_printed != NOT_ACCURATE) {
                fail("an inverse with a large forward error without status 1 and its line");
            }
        } else if (forward == Forward::SINGULAR) {
            if (end.status != 1 || err_printed != SINGULAR) {
                fail("the inverse of a matrix singular to working precision without its line");
            }
        } else if (forward == Forward::EITHER && end.status == 1) {
            const bool flagged = err_printed == NOT_ACCURATE || err_printed == SINGULAR;
            if (!flagged) {
                fail("an inverse at the forward-error limit with some other line");
            }
        } else if (end.status != 0 || err_size != 0) {
            fail("a result file failed in a writable directory, or an accurate inverse failed");
        }
        if (n < 2 || n > 20 || (method != 1 && method != 2)) {
            fail("a completed run with a dimension or method out of range");
        }
        check_result_file("inv_data.out", n);
        check_result_file("inv_err.out", n);
        if (method == 1) {
            check_result_file("inv_data.in", n);
        }
    }
    std::free(out_text);
    std::free(err_text);
    return 0;
}
