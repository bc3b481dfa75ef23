#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/back_substitute.hpp"
#include "numeric/check_inverse.hpp"
#include "numeric/complex_det.hpp"
#include "numeric/error_analysis.hpp"
#include "numeric/forward_eliminate.hpp"
#include "numeric/row_operations.hpp"
#include "output/matrix_text.hpp"
#include "test_support.hpp"
#include "workspace/error_stop.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using test_support::matrix;

ComplexMatrix identity() {
    ComplexMatrix m{};
    for (int p = 0; p < MAX_DIM; ++p) {
        m[p][p] = {1.0, 0.0};
    }
    return m;
}

// Equal values (so 0 == -0), or NaN in the same places.
bool same_value(double x, double y) {
    return x == y || (std::isnan(x) && std::isnan(y));
}

void expect_block(const ComplexMatrix& want, const ComplexMatrix& got, int n, const char* name) {
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const Complex w = want[row][col];
            const Complex g = got[row][col];
            EXPECT_TRUE(same_value(w.r, g.r) && same_value(w.i, g.i))
                << name << "[" << row << "][" << col << "] is (" << g.r << ", " << g.i
                << "), expected (" << w.r << ", " << w.i << ")";
        }
    }
}

Complex det_of(int n, const ComplexMatrix& m) {
    Complex det{NaN, NaN};
    complex_det(n, m, det.r, det.i);
    return det;
}

using Capture = test_support::MemoryStream;

// A workspace as the run leaves it right before the elimination: inv the identity, the
// input in a and a_copy.
struct Prepared {
    Prepared(int n, const ComplexMatrix& input) {
        clear_workspace(ws);
        ws.n = n;
        ws.a = input;
        save_input_copy(ws);
    }
    // The status of the ErrorStop thrown by the elimination, or 0 when it ends normally.
    int eliminate() {
        try {
            forward_eliminate(ws);
        } catch (const ErrorStop& stop) {
            return stop.status;
        }
        return 0;
    }

    Capture out;
    Capture err;
    Workspace ws{nullptr, out.stream(), err.stream()};
};

// ---------------------------------------------------------------- row operations

// The NaN an invalid operation produces at run time. A NaN folded by the compiler may carry
// other bits.
double invalid_operation_nan() {
    volatile double zero = 0.0;
    return zero / zero;
}

// Room for a row of every length at two offsets, and for the entries past its end that an
// operation must leave alone.
constexpr int ROW_ROOM = MAX_DIM + 4;
using Row = Complex[ROW_ROOM];

// Rows of every kind of value: ordinary, tiny (the flush), huge (products overflow), zero of
// both signs, infinities and NaN.
void fill_row(Row& row, std::uint64_t seed) {
    const double specials[] = {0.0,
                               -0.0,
                               1e-11,
                               -3e-11,
                               1e-10,
                               1e300,
                               -1e300,
                               1e-170,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               invalid_operation_nan()};
    for (Complex& z : row) {
        double parts[2];
        for (double& part : parts) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const auto pick = static_cast<int>(seed >> 59);  // 0 .. 31
            if (pick < 11) {
                part = specials[pick];
            } else {
                part =
                    (static_cast<double>(seed >> 11) * 0x1p-53 - 0.5) * std::ldexp(1.0, pick - 20);
            }
        }
        z = {parts[0], parts[1]};
    }
}

// The same bits, except that any NaN stands for any other: which NaN an operation yields
// differs between processors, and the number format writes them all alike.
bool same_entry(Complex x, Complex y) {
    const auto same = [](double u, double v) {
        return std::bit_cast<std::uint64_t>(u) == std::bit_cast<std::uint64_t>(v) ||
               (std::isnan(u) && std::isnan(v));
    };
    return same(x.r, y.r) && same(x.i, y.i);
}

// The row operations run over whole rows, and the compiler may take several entries at
// once; each entry must still come out as the formulas of c_mul and c_div give it, the flush
// must give positive zero, and nothing past the row's end may change.
TEST(RowOperations, GiveEachEntryTheBitsOfTheScalarFormulasAndStayInsideTheRow) {
    const Complex multipliers[] = {{0.5, -2.0},
                                   {0.0, 0.0},
                                   {1e300, 1e300},
                                   {-1e-200, 3.0},
                                   {invalid_operation_nan(), 1.0},
                                   {std::numeric_limits<double>::infinity(), 0.0}};
    const auto flushed = [](Complex z) {
        const bool tiny = !(std::fabs(z.r) >= 1e-10) && !(std::fabs(z.i) >= 1e-10);
        return tiny ? Complex{0.0, 0.0} : z;
    };
    for (int count = 0; count <= MAX_DIM; ++count) {
        for (int offset = 0; offset < 2; ++offset) {
            for (std::uint64_t seed = 1; seed <= 4; ++seed) {
                Row start;
                Row other;
                fill_row(start, seed * 977 + static_cast<std::uint64_t>(count));
                fill_row(other, seed * 1999 + 7);
                for (const Complex m : multipliers) {
                    SCOPED_TRACE(testing::Message()
                                 << "count " << count << ", offset " << offset << ", seed " << seed
                                 << ", m " << m.r << "," << m.i);
                    Row sub;
                    Row flush;
                    Row add;
                    Row divided;
                    for (Row* row : {&sub, &flush, &add, &divided}) {
                        std::memcpy(*row, start, sizeof start);
                    }
                    subtract_multiple(sub + offset, other + offset, m, count);
                    subtract_multiple_and_flush(flush + offset, other + offset, m, count, 1e-10);
                    add_multiple(add + offset, other + offset, m, count);
                    divide_row(divided + offset, m, square_sum(m), count);
                    for (int q = 0; q < ROW_ROOM; ++q) {
                        SCOPED_TRACE(testing::Message() << "entry " << q);
                        const Complex x = start[q];
                        const Complex y = other[q];
                        const bool inside = q >= offset && q < offset + count;
                        const Complex t = c_mul(m, y);
                        const Complex difference{x.r - t.r, x.i - t.i};
                        EXPECT_TRUE(same_entry(sub[q], inside ? difference : x));
                        EXPECT_TRUE(same_entry(flush[q], inside ? flushed(difference) : x));
                        EXPECT_TRUE(same_entry(add[q], inside ? Complex{t.r + x.r, t.i + x.i} : x));
                        EXPECT_TRUE(same_entry(divided[q], inside ? c_div(x, m) : x));
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------- determinant

TEST(ComplexDet, ReducesTheTwoByTwoExampleToExactlyMinusOnePlusThreeI) {
    // Multiplier 1.5 - 1.5i, reduced second row (0, 1 + 2i), product (1 + i)(1 + 2i).
    const ComplexMatrix m = matrix(2, {{1, 1}, {2, 0}, {3, 0}, {4, -1}});
    const Complex det = det_of(2, m);
    EXPECT_EQ(det.r, -1.0);
    EXPECT_EQ(det.i, 3.0);
}

TEST(ComplexDet, GivesTheDiagonalProductAndExactlyOneForEveryIdentity) {
    for (int n = 1; n <= MAX_DIM; ++n) {
        const Complex det = det_of(n, identity());
        EXPECT_EQ(det.r, 1.0) << "n " << n;
        EXPECT_EQ(det.i, 0.0) << "n " << n;
    }
    // (2)(i)(3) = 6i
    const Complex det = det_of(3, matrix(3, {{2, 0}, {}, {}, {}, {0, 1}, {}, {}, {}, {3, 0}}));
    EXPECT_EQ(det.r, 0.0);
    EXPECT_EQ(det.i, 6.0);
}

// A zero pivot with a usable row below is exchanged with the first such row; each
// exchange flips the sign of the result.
TEST(ComplexDet, ExchangesPastAZeroPivotAndSignsByTheNumberOfExchanges) {
    struct Case {
        const char* what;
        int n;
        ComplexMatrix m;
        Complex want;
    };
    const Complex o{0, 0};
    const Complex l{1, 0};
    const Case cases[] = {
        {"swapped identity, one exchange", 2, matrix(2, {o, l, l, o}), {-1, 0}},
        {"reversed 3 x 3 identity, one exchange",
         3,
         matrix(3, {o, o, l, o, l, o, l, o, o}),
         {-1, 0}},
        {"reversed 4 x 4 identity, two exchanges",
         4,
         matrix(4, {o, o, o, l, o, o, l, o, o, l, o, o, l, o, o, o}),
         {1, 0}},
        {"cyclic 3 x 3 permutation, two exchanges",
         3,
         matrix(3, {o, l, o, o, o, l, l, o, o}),
         {1, 0}},
        {"zero pivot at the second step only", 3, matrix(3, {l, o, o, o, o, l, o, l, o}), {-1, 0}},
        // 0 * 0 - (2i)(3) = -6i
        {"complex entries, one exchange", 2, matrix(2, {o, {0, 2}, {3, 0}, o}), {0, -6}},
        // The first usable row, not the last: with row 1 as the pivot row the multipliers
        // are 0, 3 and -1/2 and the result is exact; row 2 (-3) would leave rounding in it.
        {"first usable row taken",
         3,
         matrix(3, {o, {2, 0}, o, {-1, 0}, l, {-1, 0}, {-3, 0}, {2, 0}, o}),
         {6, 0}},
    };
    for (const Case& c : cases) {
        const Complex det = det_of(c.n, c.m);
        EXPECT_EQ(det.r, c.want.r) << c.what;
        EXPECT_EQ(det.i, c.want.i) << c.what;
    }
}

// The sign change of an odd number of exchanges is for numbers: a NaN part keeps its bits.
// Negated, a NaN with the sign bit clear (as aarch64 makes it) would turn into x86's and the
// other way round.
TEST(ComplexDet, LeavesANaNPartAsItIsWhenChangingTheSign) {
    const double positive_nan = std::bit_cast<double>(std::uint64_t{0x7ff8'0000'0000'0000});
    const double negative_nan = std::bit_cast<double>(std::uint64_t{0xfff8'0000'0000'0000});
    const Complex o{0, 0};
    const Complex l{1, 0};
    for (const double nan : {positive_nan, negative_nan}) {
        // One exchange; then the NaN spreads into both parts of the reduced last entry and of
        // the product, each operation passing on the one NaN it is given.
        const Complex det = det_of(2, matrix(2, {o, l, l, {nan, 0}}));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(det.r), std::bit_cast<std::uint64_t>(nan));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(det.i), std::bit_cast<std::uint64_t>(nan));
    }
}

TEST(ComplexDet, ExchangesPastATinyLeadingPivotForTheTrueDeterminant) {
    // (1e-51 + 1e-51i) * 4 - 2 * 3 = -6 + 4e-51i. The leading pivot counts as zero; the
    // exchange with the row below gives the true value instead of 0.
    const ComplexMatrix m = matrix(2, {{1e-51, 1e-51}, {2, 0}, {3, 0}, {4, 0}});
    const Complex det = det_of(2, m);
    EXPECT_EQ(det.r, -6.0);
    EXPECT_NEAR(det.i, 4e-51, 4e-51 * 1e-14);
}

// A pivot that does not count as zero but is smaller than 1e-6 times the largest entry
// below it (by |re| + |im|) is exchanged with that entry's row, counted for the sign like the
// exchange past a zero pivot. Each value is exact: it is what the reduction gives with the
// exchange, and differs from what it gives without it, or with another row.
TEST(ComplexDet, ExchangesATinyPivotWithTheRowOfTheLargestEntryBelow) {
    const Complex o{0, 0};
    const Complex l{1, 0};
    // 2^20, and 1e-6 x 2^20 exactly: the multiplication by a power of two is exact.
    constexpr double big = 0x1p20;
    constexpr double at_limit = 1e-6 * big;
    const double below_limit = std::nextafter(at_limit, 0.0);
    struct Case {
        const char* what;
        int n;
        ComplexMatrix m;
        Complex want;
    };
    const Case cases[] = {
        // Without the exchange, -2.999999999999999 (printed -3.00000e+000); the true value
        // is -2.
        {"tiny leading pivot",
         3,
         matrix(3, {{2e-16, 0}, l, l, l, l, o, l, o, l}),
         {-1.9999999999999996, -0.0}},
        // Without the exchange, 0: the matrix was refused as singular.
        {"tiny leading pivot that hid the determinant",
         3,
         matrix(3, {{1e-16, 0}, l, l, l, l, o, l, o, l}),
         {-1.9999999999999998, -0.0}},
        // The largest below, not the first nonzero one (that would give 5.7500000044999995).
        {"row of the largest entry",
         3,
         matrix(3, {{1e-9, 0}, {3, 0}, {2, 0}, {0.25, 0}, {0.5, 0}, {2, 0}, l, {-3, 0}, {-3, 0}}),
         {5.7500000045, -0.0}},
        // The first of two equal entries, not the last (that would give -16.999999995 - 0i).
        {"first of equal entries",
         3,
         matrix(3, {{1e-9, 0}, {-3, 0}, {7, 0}, l, {-1, 0}, {2, 0}, l, {-3, 0}, l}),
         {-16.999999994999996, 0.0}},
        // Exactly 1e-6 times the entry below is not exchanged: the product is +0 + 0i.
        // One unit less is, and the sign change of the one exchange gives -0 - 0i.
        {"pivot of exactly the limit stays",
         2,
         matrix(2, {{at_limit, 0}, o, {big, 0}, o}),
         {0.0, 0.0}},
        {"pivot just below the limit",
         2,
         matrix(2, {{below_limit, 0}, o, {big, 0}, o}),
         {-0.0, -0.0}},
        // |re| + |im| of the pivot is 1.2 times the limit: it stays, although its modulus,
        // 0.85 times the limit, would be tiny.
        {"both parts of the pivot count in full",
         2,
         matrix(2, {{0.6 * at_limit, 0.6 * at_limit}, o, {big, 0}, o}),
         {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        const Complex det = det_of(c.n, c.m);
        EXPECT_EQ(det.r, c.want.r) << c.what;
        EXPECT_EQ(det.i, c.want.i) << c.what;
        EXPECT_EQ(std::signbit(det.r), std::signbit(c.want.r)) << c.what;
        EXPECT_EQ(std::signbit(det.i), std::signbit(c.want.i)) << c.what;
    }
}

TEST(ComplexDet, GivesPositiveZeroWhenAZeroPivotHasNoUsableRowBelow) {
    struct Case {
        const char* what;
        int n;
        ComplexMatrix m;
    };
    const Complex tiny{1e-51, -1e-51};
    const Case cases[] = {
        {"zero first column", 3,
         matrix(3, {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {3, 0}, {4, 0}, {0, 0}, {5, 0}, {6, 1}})},
        {"first column below the threshold", 2, matrix(2, {tiny, {1, 0}, tiny, {2, 0}})},
        // After the first step the second column is zero in rows 1 and 2.
        {"second column vanishes", 3,
         matrix(3, {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 0}, {3, 0}})},
        // An inverse whose entries overflowed to NaN: NaN counts as zero, no row is usable.
        {"all NaN", 2, matrix(2, {{NaN, NaN}, {NaN, NaN}, {NaN, NaN}, {NaN, NaN}})},
    };
    for (const Case& c : cases) {
        const Complex det = det_of(c.n, c.m);
        EXPECT_EQ(det.r, 0.0) << c.what;
        EXPECT_EQ(det.i, 0.0) << c.what;
        EXPECT_FALSE(std::signbit(det.r) || std::signbit(det.i)) << c.what;
    }
}

TEST(ComplexDet, TestsEachPivotPartStrictlyAgainstTheThresholdWithNaNAsBelow) {
    // diag(pivot, 1): a pivot that counts as zero has no usable row below it (a zero
    // there), so the result is 0 + 0i; any other pivot is divided into the zero below.
    struct Case {
        const char* what;
        Complex pivot;
        Complex want;
    };
    const Case cases[] = {
        {"both parts below", {1e-51, 1e-51}, {0, 0}},
        {"negative parts below", {-9.9e-51, -1e-51}, {0, 0}},
        {"real part exactly at the threshold", {1e-50, 0}, {1e-50, 0}},
        {"imaginary part exactly at the threshold", {0, -1e-50}, {0, -1e-50}},
        {"NaN parts", {NaN, NaN}, {0, 0}},
        {"NaN beside a zero", {NaN, 0}, {0, 0}},
        // Not zero, so the division by it goes ahead and spreads the NaN.
        {"NaN beside a large part", {NaN, 1}, {NaN, NaN}},
    };
    for (const Case& c : cases) {
        const Complex det = det_of(2, matrix(2, {c.pivot, {0, 0}, {0, 0}, {1, 0}}));
        EXPECT_TRUE(same_value(det.r, c.want.r) && same_value(det.i, c.want.i))
            << c.what << ": (" << det.r << ", " << det.i << ")";
    }
}

TEST(ComplexDet, NeverTestsTheLastPivot) {
    // A tested last pivot would give 0 + 0i for each of these.
    const Complex tiny = det_of(2, matrix(2, {{1, 0}, {0, 0}, {0, 0}, {1e-60, 0}}));
    EXPECT_EQ(tiny.r, 1e-60);
    EXPECT_EQ(tiny.i, 0.0);
    const Complex nan = det_of(2, matrix(2, {{1, 0}, {0, 0}, {0, 0}, {NaN, 0}}));
    EXPECT_TRUE(std::isnan(nan.r));
    // Rows (1, 2) and (2, 4): the zero last pivot only enters the product.
    const Complex zero = det_of(2, matrix(2, {{1, 0}, {2, 0}, {2, 0}, {4, 0}}));
    EXPECT_EQ(zero.r, 0.0);
    EXPECT_EQ(zero.i, 0.0);
}

// The printed determinants of the inverse and of the error matrix: a pivot counts as zero only
// when it is exactly zero or NaN, and the product of the pivots is carried as m x 2^e. Each
// value is worked out by hand in powers of two; the gate's product, beside it, shows what
// plain arithmetic and the gate's tolerance make of the same matrix.
TEST(ComplexDet, CarriesTheProductOfThePivotsBeyondTheRangeOfDouble) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Complex o{0, 0};
    struct Case {
        const char* what;
        int n;
        ComplexMatrix m;
        ScaledComplex want;  // determinant(.., EXACT).carried
        Complex gate;        // determinant(.., BELOW_TOLERANCE).product
    };
    const Complex big{0x1p332, 0};
    const Complex small{0x1p-332, 0};
    const Case cases[] = {
        // 2^1328, about 1e400: the plain product overflows.
        {"a determinant of about 1e400",
         4,
         matrix(4, {big, o, o, o, o, big, o, o,  //
                    o, o, big, o, o, o, o, big}),
         {{1, 0}, 1328},
         {inf, 0}},
        // 2^-1328, about 1e-400: the plain product underflows, and the gate's tolerance
        // already counts each pivot as zero.
        {"a determinant of about 1e-400",
         4,
         matrix(4, {small, o, o, o, o, small, o, o,  //
                    o, o, small, o, o, o, o, small}),
         {{1, 0}, -1328},
         {0, 0}},
        // (1 + i)^4 2^1200 = -4 x 2^1200: each partial product brought back between 1 and 2.
        {"complex pivots",
         4,
         matrix(4, {{0x1p300, 0x1p300},
                    o,
                    o,
                    o,  //
                    o,
                    {0x1p300, 0x1p300},
                    o,
                    o,  //
                    o,
                    o,
                    {0x1p300, 0x1p300},
                    o,  //
                    o,
                    o,
                    o,
                    {0x1p300, 0x1p300}}),
         {{-1, 0}, 1202},
         {-inf, NaN}},
        // Rows (1, 2) and (2, 4): the last pivot is exactly zero.
        {"an exact zero", 2, matrix(2, {{1, 0}, {2, 0}, {2, 0}, {4, 0}}), {{0, 0}, 0}, {0, 0}},
        // A pivot of 2^-280, about 1e-84, below the gate's 1e-50: the gate's elimination counts
        // it as zero and finds no usable row below; here the determinant is exactly 1.
        {"a pivot of 1e-84 that does not count as zero",
         2,
         matrix(2, {{0x1p-280, 0}, o, o, {0x1p280, 0}}),
         {{1, 0}, 0},
         {0, 0}},
        // A pivot of 2^-600, whose square, 2^-1200, is zero in double; yet the multiplier of
        // the row below comes out exactly 1: ((2^-600, 1), (2^-600, 2)) has the determinant
        // 2^-600.
        {"the division by a pivot whose square underflows",
         2,
         matrix(2, {{0x1p-600, 0}, {1, 0}, {0x1p-600, 0}, {2, 0}}),
         {{1, 0}, -600},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScaledComplex got = determinant(c.n, c.m, ZeroPivot::EXACT).carried;
        EXPECT_EQ(got.m.r, c.want.m.r);
        EXPECT_EQ(got.m.i, c.want.m.i);
        EXPECT_EQ(got.e, c.want.e);
        const Complex gate = determinant(c.n, c.m, ZeroPivot::BELOW_TOLERANCE).product;
        EXPECT_TRUE(same_value(gate.r, c.gate.r) && same_value(gate.i, c.gate.i))
            << "(" << gate.r << ", " << gate.i << ")";
    }
}

// The texts the run prints for them: 1e100 and 1e-100 are not powers of two, and their
// fourth powers, 1.00000000000000006e400 and 1.00000000000000008e-400 to 18 digits (worked out
// from the doubles in rational arithmetic), print as 1e400 and 1e-400.
TEST(ComplexDet, PrintsADeterminantOf1e400And1eMinus400) {
    const Complex o{0, 0};
    struct Case {
        double d;
        const char* text;
    };
    const Case cases[] = {
        {1e100, "(1.00000e+400 , 0.00000e+000)"},
        {1e-100, "(1.00000e-400 , 0.00000e+000)"},
        {-1e-100, "(1.00000e-400 , 0.00000e+000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        const Complex d{c.d, 0};
        const ScaledComplex det =
            determinant(4, matrix(4, {d, o, o, o, o, d, o, o, o, o, d, o, o, o, o, d}),
                        ZeroPivot::EXACT)
                .carried;
        char text[SCALED_ENTRY_TEXT_MAX];
        EXPECT_EQ(std::string(text, format_scaled_entry(text, det, ")")), c.text);
    }
}

TEST(ComplexDet, LeavesTheCallersMatrixUntouched) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> part(-1.0, 1.0);
    ComplexMatrix full;  // all 20 x 20 entries set, so a stray write anywhere shows
    for (auto& row : full.e) {
        for (Complex& z : row) {
            z = {part(random), part(random)};
        }
    }
    ComplexMatrix swapped = full;  // its leading block needs an exchange
    swapped[0][0] = {0, 0};
    ComplexMatrix singular = full;  // its leading block has no usable pivot
    for (int row = 0; row < 4; ++row) {
        singular[row][0] = {0, 0};
    }
    for (const ComplexMatrix* m : {&full, &swapped, &singular}) {
        for (const int n : {2, 4, MAX_DIM}) {
            const ComplexMatrix before = *m;
            det_of(n, *m);
            EXPECT_EQ(std::memcmp(&before, m, sizeof before), 0) << "n " << n;
        }
    }
}

// ---------------------------------------------------------------- elimination

TEST(ForwardEliminate, ReducesAAndAppliesEveryRowOperationToInv) {
    struct Case {
        const char* what;
        int n;
        ComplexMatrix input;
        ComplexMatrix a;    // expected on exit, below the diagonal included
        ComplexMatrix inv;  // expected on exit
        bool stops;         // at a zero pivot, with a and inv as they stand then
    };
    const Complex o{0, 0};
    const Complex l{1, 0};
    const Complex j{0, 1};
    const Complex x{NaN, NaN};
    const Case cases[] = {
        // |i| == |1|: no exchange. Multiplier 1 / i = -i, so inv row 1 becomes (i, 1).
        {"equal magnitudes keep the top row", 2, matrix(2, {j, o, l, l}), matrix(2, {j, o, o, l}),
         matrix(2, {l, o, j, l}), false},
        // One exchange, then a zero multiplier.
        {"swapped identity", 2, matrix(2, {o, l, l, o}), matrix(2, {l, o, o, l}),
         matrix(2, {o, l, l, o}), false},
        // Column 0 has magnitudes 1, 2, 4: rows 0 and 1 are exchanged, then rows 0 and 2,
        // leaving the former rows 2, 0, 1 (inv rows e2, e0, e1). Multipliers 1/4 and 1/2
        // make rows 1 and 2 (0, 1, 0) and (0, 1, 1); their tie keeps the order at the
        // second step, whose multiplier 1 leaves inv row 2 = (e1 - e2/2) - (e0 - e2/4).
        // Had the search given 2, 1, 0, inv would end as (e2, e1 - e2/2, e0 - e1 + e2/4).
        {"successive winners", 3, matrix(3, {l, l, o, {2, 0}, l, l, {4, 0}, o, o}),
         matrix(3, {{4, 0}, o, o, o, l, o, o, o, l}),
         matrix(3, {o, o, l, l, o, {-0.25, 0}, {-1, 0}, l, {-0.25, 0}}), false},
        // Magnitudes 1, 4, 2: row 2 beats the first pivot but not the running maximum, so
        // only rows 0 and 1 are exchanged. The same reduction as above follows.
        {"later row below the running maximum", 3, matrix(3, {l, l, o, {4, 0}, o, o, {2, 0}, l, l}),
         matrix(3, {{4, 0}, o, o, o, l, o, o, o, l}),
         matrix(3, {o, l, o, l, {-0.25, 0}, o, {-1, 0}, {-0.25, 0}, l}), false},
        // A NaN magnitude on either side of the comparison exchanges the rows. No whole run
        // shows it (see search_pivot), so these workspaces are made by hand, NaN in the input.
        // Exchanged up, the NaN fails the zero-pivot test at once; left below, it would have
        // made its row's multiplier NaN, inv's row NaN and a's row zero.
        {"NaN magnitude below the pivot is exchanged up", 2, matrix(2, {l, o, {NaN, 0}, l}),
         matrix(2, {{NaN, 0}, l, l, o}), matrix(2, {o, l, l, o}), true},
        // The exchange brings 1 to the pivot; the NaN multiplier of the row below makes inv's
        // row NaN and flushes a's row to zero, whose last pivot ends the run.
        {"NaN magnitude at the pivot gives way to the row below", 2, matrix(2, {{NaN, 0}, o, l, l}),
         matrix(2, {l, l, o, o}), matrix(2, {o, l, x, x}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepared run(c.n, c.input);
        ASSERT_EQ(run.eliminate(), c.stops ? 1 : 0);
        expect_block(c.a, run.ws.a, c.n, "a");
        expect_block(c.inv, run.ws.inv, c.n, "inv");
        EXPECT_EQ(run.out.text(), c.stops ? "\n Error:  zero in diagonal.\n" : "");
    }
}

TEST(ForwardEliminate, FlushesEntriesOfAWhoseTwoPartsAreBothBelowTheThreshold) {
    // a = [(1, 1), (below, entry)]. With a zero `below` the multiplier is 0 and the entry is
    // only flushed; with `below` = 1 the entry loses 1 by a real subtraction. The entry is
    // the last pivot: a flushed one (or a NaN magnitude) then stops the run, after the flush.
    struct Case {
        const char* what;
        Complex below;
        Complex entry;
        Complex want;
        bool stops;
    };
    const double two_m40 = std::ldexp(1.0, -40);  // ~9.1e-13
    const double two_m30 = std::ldexp(1.0, -30);  // ~9.3e-10
    const Case cases[] = {
        {"both parts below", {0, 0}, {3e-11, -5e-11}, {0, 0}, true},
        {"imaginary part above", {0, 0}, {3e-11, 2e-10}, {3e-11, 2e-10}, false},
        {"real part exactly 1e-10", {0, 0}, {1e-10, 0}, {1e-10, 0}, false},
        {"imaginary part exactly -1e-10", {0, 0}, {0, -1e-10}, {0, -1e-10}, false},
        {"NaN parts count as below", {0, 0}, {NaN, NaN}, {0, 0}, true},
        {"NaN beside a large part", {0, 0}, {NaN, 1}, {NaN, 1}, true},
        {"remainder of a subtraction below", {1, 0}, {1 + two_m40, 0}, {0, 0}, true},
        {"remainder of a subtraction above", {1, 0}, {1 + two_m30, 0}, {two_m30, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepared run(2, matrix(2, {{1, 0}, {1, 0}, c.below, c.entry}));
        EXPECT_EQ(run.eliminate(), c.stops ? 1 : 0);
        const Complex got = run.ws.a[1][1];
        EXPECT_TRUE(same_value(got.r, c.want.r) && same_value(got.i, c.want.i))
            << "(" << got.r << ", " << got.i << ")";
    }
}

TEST(ForwardEliminate, FlushesToPositiveZero) {
    Prepared run(2, matrix(2, {{1, 0}, {0, 0}, {0, 0}, {-0.0, -0.0}}));
    EXPECT_EQ(run.eliminate(), 1);  // the flushed entry is the last pivot
    EXPECT_FALSE(std::signbit(run.ws.a[1][1].r));
    EXPECT_FALSE(std::signbit(run.ws.a[1][1].i));
}

TEST(ForwardEliminate, NeverFlushesInv) {
    // Multiplier 1e-12: inv[1][0] = 0 - 1e-12 stays, while a[1][0] = 1e-12 - 1e-12 is zero.
    Prepared run(2, matrix(2, {{1, 0}, {0, 0}, {1e-12, 0}, {1, 0}}));
    ASSERT_EQ(run.eliminate(), 0);
    EXPECT_EQ(run.ws.inv[1][0].r, -1e-12);
    EXPECT_EQ(run.ws.inv[1][0].i, 0.0);
}

TEST(ForwardEliminate, StopsTheRunAtAPivotWhoseMagnitudeIsBelowTheThreshold) {
    struct Case {
        const char* what;
        int n;
        ComplexMatrix input;
        int pivot;  // the pivot, from 1, that stops the run; 0: none does
    };
    const Complex o{0, 0};
    const Complex l{1, 0};
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        // The zero multiplier of the first step flushes a[1][1]; nothing below beats it.
        {"flushed middle pivot of diag(1, 1e-11, 1)", 3,
         matrix(3, {l, o, o, o, {1e-11, 0}, o, o, o, l}), 2},
        // c_mag squares the parts unscaled: 1e-170 has magnitude 0, 1e-150 does not.
        {"pivot 1e-170", 2, matrix(2, {{1e-170, 0}, o, o, l}), 1},
        {"pivot 1e-150", 2, matrix(2, {{1e-150, 0}, o, o, l}), 0},
        {"pivot 1e-150 i", 2, matrix(2, {{0, 1e-150}, o, o, l}), 0},
        // A NaN magnitude wins the search, then fails the zero test.
        {"NaN below the pivot", 2, matrix(2, {l, o, {NaN, 0}, l}), 1},
        // The last pivot is tested like the others. The update of the last row, even by a
        // zero multiplier, flushes an entry below 1e-10 first, so a last pivot of 1e-11,
        // 1e-150 or 1e-170 reaches the test as zero.
        {"flushed last pivot of diag(1, 1e-11)", 2, matrix(2, {l, o, o, {1e-11, 0}}), 2},
        {"flushed last pivot of diag(1, 1e-150)", 2, matrix(2, {l, o, o, {1e-150, 0}}), 2},
        {"flushed last pivot of diag(1, 1e-170)", 2, matrix(2, {l, o, o, {1e-170, 0}}), 2},
        {"last pivot 1e-10 is not flushed and passes", 2, matrix(2, {l, o, o, {1e-10, 0}}), 0},
        // Rows 1 and 2 are equal: the last pivot cancels to an exact zero.
        {"last pivot of a 3 x 3 cancelled", 3, matrix(3, {l, o, o, o, l, l, o, l, l}), 3},
        {"NaN last pivot beside a large part", 2, matrix(2, {l, o, o, {NaN, 1}}), 2},
        {"infinite last pivot passes", 2, matrix(2, {l, o, o, {inf, 0}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepared run(c.n, c.input);
        const int status = run.eliminate();
        const bool stops = c.pivot != 0;
        EXPECT_EQ(status, stops ? 1 : 0);
        EXPECT_EQ(run.out.text(), stops ? "\n Error:  zero in diagonal.\n" : "");
        // Standard error names the pivot, counted from 1.
        run.ws.error_lines.print(run.err.stream());
        EXPECT_EQ(run.err.text(),
                  stops ? "cmatinv: the matrix is singular: pivot " + std::to_string(c.pivot) +
                              " is below 1e-200 (entries below 1e-10 count as zero)\n"
                        : "");
    }
}

// ---------------------------------------------------------------- back substitution

TEST(BackSubstitute, SolvesEveryColumnOfInvAgainstTheUpperTriangle) {
    struct Case {
        const char* what;
        int n;
        ComplexMatrix a;
        ComplexMatrix inv;
        ComplexMatrix want;
    };
    const Complex o{0, 0};
    const Complex l{1, 0};
    const Complex x{NaN, NaN};  // below the diagonal: must not be read
    const Case cases[] = {
        {"identity stays", 3, identity(), identity(), identity()},
        {"complex 2 x 2", 2, matrix(2, {{0, 1}, l, o, {2, 0}}), identity(),
         matrix(2, {{0, -1}, {0, 0.5}, o, {0.5, 0}})},
        {"entries below the diagonal are ignored", 2, matrix(2, {{0, 1}, l, x, {2, 0}}), identity(),
         matrix(2, {{0, -1}, {0, 0.5}, o, {0.5, 0}})},
        // The inverse of [(2, 1, 3), (0, 4, 1), (0, 0, 8)], every value exact in binary:
        // x02 = (1 * 1 - 3 * 4) / 64.
        {"3 x 3 upper triangle", 3, matrix(3, {{2, 0}, l, {3, 0}, x, {4, 0}, l, x, x, {8, 0}}),
         identity(),
         matrix(3, {{0.5, 0},
                    {-0.125, 0},
                    {-11.0 / 64, 0},
                    o,
                    {0.25, 0},
                    {-1.0 / 32, 0},
                    o,
                    o,
                    {0.125, 0}})},
        // Right-hand sides other than the identity: each column is solved on its own.
        {"swapped right-hand sides", 2, matrix(2, {{2, 0}, l, o, {4, 0}}), matrix(2, {o, l, l, o}),
         matrix(2, {{-0.125, 0}, {0.5, 0}, {0.25, 0}, o})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws(nullptr, nullptr, nullptr);
        ws.n = c.n;
        ws.a = c.a;
        ws.inv = c.inv;
        back_substitute(ws);
        expect_block(c.want, ws.inv, c.n, "inv");
    }
}

TEST(BackSubstitute, ZeroLastPivotMakesEveryEntryOfTheInverseNaN) {
    Workspace ws(nullptr, nullptr, nullptr);
    ws.n = 2;
    ws.a = matrix(2, {{1, 0}, {0, 0}, {0, 0}, {0, 0}});
    ws.inv = identity();
    back_substitute(ws);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            const Complex z = ws.inv[row][col];
            EXPECT_TRUE(std::isnan(z.r) && std::isnan(z.i)) << row << "," << col;
        }
    }
}

// ---------------------------------------------------------------- the check of the inverse

// The line check_inverse adds, or "" when it adds none.
std::string check_line(Workspace& ws) {
    check_inverse(ws);
    test_support::MemoryStream err;
    ws.error_lines.print(err.stream());
    return err.text();
}

TEST(CheckInverse, ReportsAnInverseWithAnyInfiniteOrNaNPart) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string NOT_FINITE = "cmatinv: the inverse is not finite\n";
    struct Case {
        const char* what;
        int row;
        int col;
        Complex entry;  // placed into the 3 x 3 identity as the inverse of the identity
        std::string line;
    };
    const Case cases[] = {
        {"finite", 2, 2, {1, -1e-320}, ""},
        {"NaN real part", 0, 0, {NaN, 0}, NOT_FINITE},
        {"NaN imaginary part of the last entry", 2, 2, {1, NaN}, NOT_FINITE},
        {"infinite real part", 1, 2, {inf, 0}, NOT_FINITE},
        {"negative infinite imaginary part", 2, 0, {0, -inf}, NOT_FINITE},
        // Outside the leading 3 x 3 block nothing belongs to the inverse.
        {"NaN beyond the last column", 0, 3, {NaN, NaN}, ""},
        {"infinity beyond the last row", 3, 0, {inf, inf}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws(nullptr, nullptr, nullptr);
        clear_workspace(ws);
        ws.n = 3;
        ws.a_copy = identity();
        ws.err_mat = identity();
        ws.inv[c.row][c.col] = c.entry;
        EXPECT_EQ(check_line(ws), c.line);
    }
}

// The 2 x 2 identity as input and inverse, err_mat the identity but for the entries given:
// ||A||_1 = ||X||_1 = 1, so the limit is 30 x 2 x 2^-53 = 60 eps and ||I - err_mat||_1 is
// the largest column sum of |re| + |im| of the differences. The test no longer decides the
// run: the line is the forward-error verdict's, and A X is exactly the identity here but in
// the last four cases. An infinite input (no run reads one) makes d_0 infinite and the
// residual NaN: singular to working precision; a NaN one makes d_0 NaN: not accurate. With
// a_00 = 1e300 and x_00 = 1e10, (A X)_00 overflows and d_0 is infinite: singular again.
TEST(CheckInverse, ResidualTestAcceptsUpToThirtyTimesNEpsNormANormXAndDecidesNothing) {
    constexpr double eps = 0x1p-53;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string NOT_ACCURATE = "cmatinv: the inverse is not accurate\n";
    const std::string SINGULAR = "cmatinv: the matrix is singular to working precision\n";
    struct Change {
        int row;
        int col;
        Complex entry;
    };
    struct Case {
        const char* what;
        std::vector<Change> err_mat;
        bool accepted;
        std::string line = "";
        Complex a_entry = {1, 0};  // a_copy[0][0]
        Complex x_entry = {1, 0};  // inv[0][0]
    };
    const Case cases[] = {
        {"exact identity", {}, true},
        {"exactly the limit", {{0, 0, {1 - 60 * eps, 0}}}, true},
        {"one unit beyond the limit", {{0, 0, {1 - 61 * eps, 0}}}, false},
        {"off the diagonal, 0 - e", {{1, 0, {-60 * eps, 0}}}, true},
        {"off the diagonal, beyond", {{1, 0, {61 * eps, 0}}}, false},
        // |re| + |im|: the modulus of (31, 30) eps would be 43 eps, below the limit.
        {"both parts count in full", {{0, 0, {1 - 31 * eps, 30 * eps}}}, false},
        {"both parts at the limit", {{0, 0, {1 - 30 * eps, -30 * eps}}}, true},
        // Row 0 sums to 80 eps, each column to 40: the norm is of columns.
        {"columns, not rows", {{0, 0, {1 - 40 * eps, 0}}, {0, 1, {40 * eps, 0}}}, true},
        {"a column over the limit", {{0, 1, {40 * eps, 0}}, {1, 1, {1 - 21 * eps, 0}}}, false},
        {"NaN in the error matrix", {{1, 1, {1, NaN}}}, false},
        {"infinity in the error matrix", {{0, 1, {-inf, 0}}}, false},
        {"infinite input, finite inverse", {}, false, SINGULAR, {inf, 0}},
        {"NaN input", {}, false, NOT_ACCURATE, {1, NaN}},
        // 60 eps x 1e300 x 1e10 = 6.7e295 from the left; 1e300 x 1e10 first would be inf and
        // accept anything.
        {"limit formed from the left",
         {{0, 0, {1 - 1e296, 0}}},
         false,
         SINGULAR,
         {1e300, 0},
         {1e10, 0}},
        {"below that limit", {{0, 0, {1 - 1e295, 0}}}, true, SINGULAR, {1e300, 0}, {1e10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws(nullptr, nullptr, nullptr);
        clear_workspace(ws);
        ws.n = 2;
        ws.a_copy = identity();
        ws.a_copy[0][0] = c.a_entry;
        ws.inv[0][0] = c.x_entry;
        ws.err_mat = identity();
        for (const Change& change : c.err_mat) {
            ws.err_mat[change.row][change.col] = change.entry;
        }
        EXPECT_EQ(inverse_is_accurate(ws), c.accepted);
        EXPECT_EQ(check_line(ws), c.line);
    }
}

TEST(CheckInverse, NormsAreLargestColumnSumsOfTheLeadingBlock) {
    ComplexMatrix m{};
    m[0][0] = {3, -4};     // 7
    m[1][0] = {-0.5, 0};   // column 0: 7.5
    m[0][1] = {0, 8};      // column 1: 8
    m[5][5] = {100, 100};  // outside a 2 x 2 block
    EXPECT_EQ(norm_1(m, 2), 8.0);
    EXPECT_EQ(norm_1(m, 6), 200.0);
    // The identity itself has no residual; a zero matrix is as far from it as can be.
    EXPECT_EQ(residual_norm_1(identity(), MAX_DIM), 0.0);
    EXPECT_EQ(residual_norm_1(ComplexMatrix{}, 3), 1.0);
    m[1][1] = {NaN, 0};
    EXPECT_TRUE(std::isnan(norm_1(m, 2)));
}

// ---------------------------------------------------------------- whole inversion

// Runs in a fresh temporary directory: the error analysis writes "inv_err.out".
class Inversion : public testing::Test {
private:
    test_support::InTempDir dir_;
};

using Cx = std::complex<double>;

Cx cx(Complex z) {
    return {z.r, z.i};
}

double norm1(const ComplexMatrix& m, int n) {
    double most = 0.0;
    for (int col = 0; col < n; ++col) {
        double sum = 0.0;
        for (int row = 0; row < n; ++row) {
            sum += std::abs(cx(m[row][col]));
        }
        most = std::max(most, sum);
    }
    return most;
}

// || m - I ||_1
double distance_from_identity(const ComplexMatrix& m, int n) {
    ComplexMatrix d = m;
    for (int p = 0; p < n; ++p) {
        d[p][p].r -= 1.0;
    }
    return norm1(d, n);
}

// a x b, independently of the program's own arithmetic.
ComplexMatrix product(const ComplexMatrix& a, const ComplexMatrix& b, int n) {
    ComplexMatrix c{};
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            Cx sum = 0.0;
            for (int k = 0; k < n; ++k) {
                sum += cx(a[p][k]) * cx(b[k][q]);
            }
            c[p][q] = {sum.real(), sum.imag()};
        }
    }
    return c;
}

// Determinant by elimination with partial pivoting, independently of complex_det.
Cx reference_det(ComplexMatrix m, int n) {
    Cx det = 1.0;
    for (int p = 0; p < n; ++p) {
        int best = p;
        for (int k = p + 1; k < n; ++k) {
            if (std::abs(cx(m[k][p])) > std::abs(cx(m[best][p]))) {
                best = k;
            }
        }
        if (best != p) {
            std::swap(m.e[p], m.e[best]);
            det = -det;
        }
        det *= cx(m[p][p]);
        for (int k = p + 1; k < n; ++k) {
            const Cx mult = cx(m[k][p]) / cx(m[p][p]);
            for (int q = p; q < n; ++q) {
                const Cx v = cx(m[k][q]) - mult * cx(m[p][q]);
                m[k][q] = {v.real(), v.imag()};
            }
        }
    }
    return det;
}

// Random matrices, entries uniform in [-1, 1] in both parts, of every size. The bounds
// are the usual ones for elimination with partial pivoting, c * n * eps * ||A|| ||A^-1||,
// with room for the determinant's own elimination, which makes no pivot search; on 200
// seeds per size the worst cases reach 0.4 (inverse) and 0.9 (determinants) of n * eps *
// ||A|| ||A^-1||. A wrong index or a swapped operand misses them by orders of magnitude.
TEST_F(Inversion, InvertsRandomMatricesOfEverySizeWithinRoundingError) {
    constexpr double EPS = std::numeric_limits<double>::epsilon();
    constexpr double C = 10.0;
    constexpr double C_DET = 100.0;
    for (int n = 2; n <= MAX_DIM; ++n) {
        for (std::uint64_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", seed " << seed);
            std::mt19937_64 random(seed * 1000 + n);
            std::uniform_real_distribution<double> part(-1.0, 1.0);
            ComplexMatrix input{};
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    input[row][col] = {part(random), part(random)};
                }
            }
            Prepared run(n, input);
            Workspace& ws = run.ws;
            ASSERT_EQ(run.eliminate(), 0);
            back_substitute(ws);
            error_analysis(ws);

            const double condition = norm1(ws.a_copy, n) * norm1(ws.inv, n);
            const double bound = C * n * EPS * condition;
            EXPECT_LE(distance_from_identity(product(ws.a_copy, ws.inv, n), n), bound);
            EXPECT_LE(distance_from_identity(ws.err_mat, n), bound);

            const Cx det_a = cx(det_of(n, ws.a_copy));
            const Cx det_inv = cx(det_of(n, ws.inv));
            const Cx want = reference_det(ws.a_copy, n);
            const double det_bound = C_DET * n * EPS * condition;
            EXPECT_LE(std::abs(det_a - want), det_bound * std::abs(want));
            EXPECT_LE(std::abs(det_a * det_inv - 1.0), det_bound);
        }
    }
}

TEST_F(Inversion, TurnsAnIdentityInputIntoAnExactIdentityErrorMatrix) {
    Prepared run(5, identity());
    Workspace& ws = run.ws;
    ASSERT_EQ(run.eliminate(), 0);
    back_substitute(ws);
    error_analysis(ws);
    const ComplexMatrix want = identity();
    // The whole 20 x 20 extent: nothing outside the leading block is written.
    for (int row = 0; row < MAX_DIM; ++row) {
        for (int col = 0; col < MAX_DIM; ++col) {
            const bool inside = row < 5 && col < 5;
            const Complex w = inside ? want[row][col] : Complex{0, 0};
            EXPECT_EQ(ws.err_mat[row][col].r, w.r) << row << "," << col;
            EXPECT_EQ(ws.err_mat[row][col].i, w.i) << row << "," << col;
        }
    }
    const Complex det = det_of(5, ws.err_mat);
    EXPECT_EQ(det.r, 1.0);
    EXPECT_EQ(det.i, 0.0);
}

TEST_F(Inversion, MultipliesWithTheInputOnTheLeft) {
    // a_copy x inv swaps the columns of a_copy; inv x a_copy would swap its rows.
    Capture out;
    Workspace ws(nullptr, out.stream(), nullptr);
    clear_workspace(ws);
    ws.n = 2;
    ws.a_copy = matrix(2, {{1, 1}, {2, 0}, {3, 0}, {4, -1}});
    ws.inv = matrix(2, {{0, 0}, {1, 0}, {1, 0}, {0, 0}});
    error_analysis(ws);
    expect_block(matrix(2, {{2, 0}, {1, 1}, {4, -1}, {3, 0}}), ws.err_mat, 2, "err_mat");
}

}  // namespace
}  // namespace cmatinv
