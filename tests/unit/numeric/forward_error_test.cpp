// The forward-error verdict on the inverse: the error-free transformations it is built on, the
// double-length residual at the edges of the double range, the error ratio, and the verdict's
// boundaries. Every expected value is worked out by hand in powers of two.
#include "numeric/forward_error.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/back_substitute.hpp"
#include "numeric/check_inverse.hpp"
#include "numeric/double_length.hpp"
#include "numeric/error_analysis.hpp"
#include "numeric/exact_sum.hpp"
#include "numeric/forward_eliminate.hpp"
#include "numeric/tolerances.hpp"
#include "residual_fixtures.hpp"
#include "test_support.hpp"
#include "workspace/workspace.hpp"

namespace cmatinv {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const std::string NOT_ACCURATE = "cmatinv: the inverse is not accurate\n";
const std::string SINGULAR = "cmatinv: the matrix is singular to working precision\n";

// ---------------------------------------------------------------- error-free transformations

struct PairCase {
    const char* what;
    double a;
    double b;
    double hi;  // the rounded result, as plain arithmetic gives it
    double lo;  // the exact rest
};

TEST(TwoSum, GivesTheRoundedSumAndItsExactError) {
    const PairCase cases[] = {
        {"a small addend lost", 1.0, 0x1p-60, 1.0, 0x1p-60},
        {"the smaller one first", 0x1p-60, 1.0, 1.0, 0x1p-60},
        {"lost below one", -0x1p-60, 1.0, 1.0, -0x1p-60},
        // 2^53 + 1 is a tie; it goes to the even 2^53.
        {"a tie to even", 0x1p53, 1.0, 0x1p53, 1.0},
        // 1 + 3 x 2^-53 lies halfway between 1 + 2^-52 and 1 + 2^-51; the even one is above.
        {"a tie rounded up", 1.0 + 0x1p-52, 0x1p-53, 1.0 + 0x1p-51, -0x1p-53},
        {"exact", 1.0 + 0x1p-52, -1.0, 0x1p-52, 0.0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a + c.b, c.hi);
        const DoubleLength s = two_sum(c.a, c.b);
        EXPECT_EQ(s.hi, c.hi);
        EXPECT_EQ(s.lo, c.lo);
    }
}

TEST(TwoProduct, GivesTheRoundedProductAndItsExactError) {
    const PairCase cases[] = {
        // (1 + 2^-52)^2 = 1 + 2^-51 + 2^-104.
        {"a square", 1.0 + 0x1p-52, 1.0 + 0x1p-52, 1.0 + 0x1p-51, 0x1p-104},
        // (1 + 2^-30)(1 - 2^-30) = 1 - 2^-60, nearest to 1.
        {"a difference of squares", 1.0 + 0x1p-30, 1.0 - 0x1p-30, 1.0, -0x1p-60},
        // Bits in every place: a = 4/3 - 2^-52 / 3 and b = 6/5 - 2^-52 / 5, so a b = 8/5 -
        // (2/3) 2^-52 + (1/15) 2^-104; the nearest double is 8/5 - (3/5) 2^-52, and the rest
        // -(1/15) 2^-52 (1 - 2^-52) = -0x1.111111111111p-56.
        {"dense bits", 0x1.5555555555555p0, 0x1.3333333333333p0, 0x1.9999999999999p0,
         -0x1.111111111111p-56},
        // (2^27 + 1)^2 = 2^54 + 2^28 + 1; the spacing there is 4.
        {"the splitter squared", 0x1p27 + 1.0, 0x1p27 + 1.0, 0x1p54 + 0x1p28, 1.0},
        {"signs", -(1.0 + 0x1p-52), 1.0 + 0x1p-52, -(1.0 + 0x1p-51), -0x1p-104},
        // Just below where the split overflows: the error is exact.
        // 2^996 (1 - 2^-53)(1 + 2^-52) = 2^996 (1 + 2^-53 - 2^-105), just below a tie.
        {"largest split", 0x1.fffffffffffffp995, 1.0 + 0x1p-52, 0x1p996, 0x1p943 - 0x1p891},
        // The error 2^-1072 is still a (subnormal) double, and exact.
        {"error at the bottom of the range", (1.0 + 0x1p-52) * 0x1p-484, (1.0 + 0x1p-52) * 0x1p-484,
         (1.0 + 0x1p-51) * 0x1p-968, 0x1p-1072},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a * c.b, c.hi);
        const DoubleLength p = two_product(c.a, c.b);
        EXPECT_EQ(p.hi, c.hi);
        EXPECT_EQ(p.lo, c.lo);
    }
}

// Where the transformations stop being exact, which the residual's scaling keeps clear of.
TEST(TwoProduct, SplitOverflowsAbove2To997AndErrorsBelowTheSubnormalsAreLost) {
    const DoubleLength below = split(0x1.fffffffffffffp995);
    EXPECT_EQ(below.hi + below.lo, 0x1.fffffffffffffp995);
    EXPECT_EQ(below.hi, 0x1p996);
    EXPECT_TRUE(std::isnan(split(0x1p997).hi));
    EXPECT_TRUE(std::isnan(two_product(0x1p997, 1.0 + 0x1p-52).lo));
    // (1 + 2^-52)^2 2^-1000: the error 2^-1104 is below the smallest subnormal and comes out 0.
    EXPECT_EQ(two_product((1.0 + 0x1p-52) * 0x1p-500, (1.0 + 0x1p-52) * 0x1p-500).lo, 0.0);
}

// ---------------------------------------------------------------- the exact sum

TEST(ExactSum, AddsWithoutRoundingAndRoundsOnceToNearestTiesToEven) {
    constexpr double INF_ = std::numeric_limits<double>::infinity();
    constexpr double tiny = 0x1p-1074;
    struct Case {
        const char* what;
        std::vector<double> terms;
        int e;        // the sum is taken times 2^e
        double want;  // worked out by hand
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0.0},
        {"a cancellation leaves +0", {1.0, -1.0}, 0, 0.0},
        {"one term", {1.5}, 0, 1.5},
        {"the smallest subnormal", {tiny}, 0, tiny},
        {"below the largest term by 1001 binades", {2.0, 0x1p-1000, -2.0}, 0, 0x1p-1000},
        {"cancelling past 106 bits", {1.0, 0x1p-200, -1.0, -0x1p-300}, 0, 0x1p-200 - 0x1p-300},
        // 1 + 2^-53 is a tie between 1 and 1 + 2^-52: the even one is 1.
        {"a tie to even, down", {1.0, 0x1p-53}, 0, 1.0},
        {"a tie to even, up", {1.0 + 0x1p-52, 0x1p-53}, 0, 1.0 + 0x1p-51},
        // Anything past the half decides, however far below.
        {"past the half by one subnormal", {1.0, 0x1p-53, tiny}, 0, 1.0 + 0x1p-52},
        {"short of the half by one subnormal", {1.0, 0x1p-53, -tiny}, 0, 1.0},
        {"negative", {-1.0, -0x1p-53, -tiny}, 0, -(1.0 + 0x1p-52)},
        {"carries across every digit", {0x1p31, 0x1p31, tiny, -tiny}, 0, 0x1p32},
        {"borrows across every digit", {0x1p31, -tiny}, 0, 0x1p31},
        // Scaled by 2^e: into the subnormals, where fewer bits are kept, and beyond.
        {"scaled into the subnormals", {1.5}, -1073, 3 * tiny},
        {"a subnormal tie to even, down", {1.0}, -1075, 0.0},
        {"a subnormal tie to even, up", {3.0}, -1075, 2 * tiny},
        {"below half the smallest subnormal", {1.0}, -1076, 0.0},
        // Rounded to 53 bits first, 1 + 2^-60 would be 1, and then a tie to 0.
        {"rounded once at the subnormal's last bit", {1.0, 0x1p-60}, -1075, tiny},
        {"scaled up from the bottom", {tiny}, 2000, 0x1p926},
        {"the largest double", {2.0 - 0x1p-52}, 1023, 0x1.fffffffffffffp1023},
        {"rounded up to infinity", {2.0 - 0x1p-52, 0x1p-53}, 1023, INF_},
        {"beyond the range", {-1.0}, 1024, -INF_},
        // What cannot be kept makes the sum NaN, whatever else it holds.
        {"an infinity", {1.0, INF_, -INF_}, 0, std::numeric_limits<double>::quiet_NaN()},
        {"a NaN",
         {std::numeric_limits<double>::quiet_NaN()},
         0,
         std::numeric_limits<double>::quiet_NaN()},
        {"a term of 2^32", {0x1p32}, 0, std::numeric_limits<double>::quiet_NaN()},
        {"the largest term kept", {0x1p32 - 0x1p-20, -0x1p32 + 0x1p-20, 0x1p-1074}, 0, tiny},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExactSum sum;
        for (const double t : c.terms) {
            add(sum, t);
        }
        const double got = rounded(sum, c.e);
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(got)) << got;
            continue;
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(std::signbit(got), std::signbit(c.want));
        // Rounding leaves the sum as it was.
        EXPECT_EQ(rounded(sum, c.e), got);
    }
}

// ---------------------------------------------------------------- the double-length residual

using test_support::matrix;

struct EntryCase {
    const char* what;
    ComplexMatrix a;
    ComplexMatrix x;
    int row;
    int col;
    Complex want;  // entry (row, col) of I - A X, exact, then rounded once
};

TEST(DoubleLengthResidual, IsExactWherePlainArithmeticRoundsAtEveryScale) {
    constexpr Complex o{0, 0};
    constexpr Complex l{1, 0};
    // (1 + 2^-52)(1 - 2^-53) = 1 + 2^-53 - 2^-105, which plain arithmetic rounds to 1.
    constexpr double up = 1.0 + 0x1p-52;
    constexpr double down = 1.0 - 0x1p-53;
    constexpr double rest = -0x1p-53 + 0x1p-105;
    const EntryCase cases[] = {
        {"one product",
         matrix(2, {{up, 0}, o, o, l}),
         matrix(2, {{down, 0}, o, o, l}),
         0,
         0,
         {rest, 0}},
        // Unscaled, the split of 2^1000 would overflow.
        {"a near 2^1000, x near 2^-1000",
         matrix(2, {{up * 0x1p1000, 0}, o, o, l}),
         matrix(2, {{down * 0x1p-1000, 0}, o, o, l}),
         0,
         0,
         {rest, 0}},
        {"a near 2^-1000, x near 2^1000",
         matrix(2, {{up * 0x1p-1000, 0}, o, o, l}),
         matrix(2, {{down * 0x1p1000, 0}, o, o, l}),
         0,
         0,
         {rest, 0}},
        // Products of 1.5 x 2^-1076 round to 0 one by one; their sum, 0.75 x 2^-1074, to
        // the smallest subnormal.
        {"products below the subnormals",
         matrix(2, {{0x1p-500, 0}, {0x1p-500, 0}, o, l}),
         matrix(2, {l, {0x1.8p-576, 0}, o, {0x1.8p-576, 0}}),
         0,
         1,
         {-0x1p-1074, 0}},
        // (1 + 2^-60 i)(1 - 2^-60 i) = 1 + 2^-120: the imaginary parts' product counts with
        // a plus in the real part.
        {"the real part's second product",
         matrix(2, {{1, 0x1p-60}, {-1, 0}, o, l}),
         matrix(2, {{1, -0x1p-60}, {0x1p-60, 1}, o, {0, 1}}),
         0,
         0,
         {-0x1p-120, 0}},
        // (1 + 2^-60 i)(2^-60 + i) - i = 2^-120 i: both cross products count with a plus in
        // the imaginary part.
        {"the imaginary part",
         matrix(2, {{1, 0x1p-60}, {-1, 0}, o, l}),
         matrix(2, {{1, -0x1p-60}, {0x1p-60, 1}, o, {0, 1}}),
         0,
         1,
         {0, -0x1p-120}},
        {"the identity's term",
         matrix(2, {{1, 0x1p-60}, {-1, 0}, o, l}),
         matrix(2, {{1, -0x1p-60}, {0x1p-60, 1}, o, {0, 1}}),
         1,
         1,
         {1, -1}},
        // 1 - (2^1000 x 2^1000): the square overflows.
        {"an entry beyond the range",
         matrix(2, {{0x1p1000, 0}, o, o, l}),
         matrix(2, {{0x1p1000, 0}, o, o, l}),
         0,
         0,
         {-INF, 0}},
        {"nothing but zeros", matrix(2, {o, o, o, l}), matrix(2, {l, o, o, l}), 0, 1, {0, 0}},
        {"the identity's 1 alone", matrix(2, {o, o, o, l}), matrix(2, {l, o, o, l}), 0, 0, {1, 0}},
        // 1 - 2^-1200: the products are not scaled up past the 1.
        {"the identity's 1 beside a tiny product",
         matrix(2, {{0x1p-600, 0}, o, o, l}),
         matrix(2, {{0x1p-600, 0}, o, o, l}),
         0,
         0,
         {1, 0}},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComplexMatrix r{};
        double_length_residual(c.a, c.x, 2, r);
        EXPECT_EQ(r[c.row][c.col].r, c.want.r);
        EXPECT_EQ(r[c.row][c.col].i, c.want.i);
    }
}

// A row (u, 1, -u, 1), u = 1 + 2^-52, against the column (u 2^93, 2^-80, u 2^93, -2^-80 +
// 2^-130): the products u^2 2^93 cancel, and so must the rest of their rounding, 2^-11, while
// 2^-80 and -2^-80 + 2^-130 leave -2^-130 behind them. A double-length sum carries 2^-80 in
// the low part beside 2^-11, where it is rounded away, and gives 2^-80 - 2^-130.
TEST(DoubleLengthResidual, KeepsWhatRemainsWhereProductsCancelPastDoubleLength) {
    constexpr double u = 1.0 + 0x1p-52;
    constexpr Complex o{0, 0};
    constexpr Complex l{1, 0};
    const ComplexMatrix a = matrix(4, {{u, 0},
                                       l,
                                       {-u, 0},
                                       l,  //
                                       o,
                                       l,
                                       o,
                                       o,  //
                                       o,
                                       o,
                                       l,
                                       o,  //
                                       o,
                                       o,
                                       o,
                                       l});
    const ComplexMatrix x = matrix(4, {l,
                                       {u * 0x1p93, 0},
                                       o,
                                       o,  //
                                       o,
                                       {0x1p-80, 0},
                                       o,
                                       o,  //
                                       o,
                                       {u * 0x1p93, 0},
                                       l,
                                       o,  //
                                       o,
                                       {-0x1p-80 + 0x1p-130, 0},
                                       o,
                                       l});
    ComplexMatrix r{};
    double_length_residual(a, x, 4, r);
    EXPECT_EQ(r[0][1].r, -0x1p-130);
    EXPECT_EQ(r[0][1].i, 0.0);
}

// Accurate inverses of matrices whose entries span many orders of magnitude, where the
// products of one entry cancel far past double length: every part of every entry is the
// exact residual rounded once (residual_fixtures.py works it out in rational arithmetic).
TEST(DoubleLengthResidual, IsTheExactResidualRoundedOnceOnScaledMatrices) {
    const auto load = [](const std::uint64_t* words, int n) {
        ComplexMatrix m{};
        for (int k = 0; k < n * n; ++k) {
            m[k / n][k % n] = {std::bit_cast<double>(words[2 * k]),
                               std::bit_cast<double>(words[2 * k + 1])};
        }
        return m;
    };
    for (const residual_fixtures::Fixture& f : residual_fixtures::FIXTURES) {
        SCOPED_TRACE(f.what);
        ComplexMatrix r{};
        double_length_residual(load(f.a, f.n), load(f.x, f.n), f.n, r);
        const ComplexMatrix want = load(f.r, f.n);
        for (int p = 0; p < f.n; ++p) {
            for (int q = 0; q < f.n; ++q) {
                SCOPED_TRACE(testing::Message() << "entry " << p << ", " << q);
                EXPECT_EQ(r[p][q].r, want[p][q].r);
                EXPECT_EQ(r[p][q].i, want[p][q].i);
            }
        }
    }
}

// ---------------------------------------------------------------- the error ratio

TEST(ErrorEstimateRatio, IsTheLargestColumnErrorOverItsSize) {
    // X = diag(2, 4i) and A = (I - R) X^-1 = [[1/2, 2^-12 i], [-2^-21 i, -i/4]], so that
    // R = I - A X = [[0, 2^-10], [2^-20 i, 0]]: D = X R = [[0, 2^-9], [-2^-18, 0]], so the
    // ratios are 2^-18 / 2 and 2^-9 / 4.
    const ComplexMatrix a = matrix(2, {{0.5, 0}, {0, 0x1p-12}, {0, -0x1p-21}, {0, -0.25}});
    const ComplexMatrix x = matrix(2, {{2, 0}, {0, 0}, {0, 0}, {0, 4}});
    EXPECT_EQ(error_estimate_ratio(a, x, 2), 0x1p-11);
    // A zero column of X has an infinite ratio, also where D is zero there (not 0 / 0).
    const ComplexMatrix zero_column = matrix(2, {{0, 0}, {1, 0}, {0, 0}, {1, 0}});
    EXPECT_EQ(error_estimate_ratio(ComplexMatrix{}, zero_column, 2), INF);
}

// ---------------------------------------------------------------- the verdict

// The line check_inverse adds for input a, inverse x and error matrix e, or "".
std::string verdict(int n, const ComplexMatrix& a, const ComplexMatrix& x, const ComplexMatrix& e) {
    Workspace ws(nullptr, nullptr, nullptr);
    clear_workspace(ws);
    ws.n = n;
    ws.a_copy = a;
    ws.inv = x;
    ws.err_mat = e;
    check_inverse(ws);
    test_support::MemoryStream err;
    ws.error_lines.print(err.stream());
    return err.text();
}

// A = [[-2^54, 0], [-2^54, 0]] and X = [[1, -1], [1, -1]]: R = I - A X = [[2^54 + 1, -2^54],
// [2^54, 1 - 2^54]], whose 1s lie below the rounding of R to double (2^54 + 1 rounds to 2^54,
// 1 - 2^54 to -2^54). X R = [[1, -1], [1, -1]]: the error is the whole of X, ratio 1; from R
// rounded, X R would be zero and X would pass. d = (2^54, 2^54) makes it singular.
TEST(ErrorEstimateRatio, FormsTheEstimateFromEveryBitOfTheResidual) {
    const ComplexMatrix a = matrix(2, {{-0x1p54, 0}, {0, 0}, {-0x1p54, 0}, {0, 0}});
    const ComplexMatrix x = matrix(2, {{1, 0}, {-1, 0}, {1, 0}, {-1, 0}});
    const ComplexMatrix e = matrix(2, {{-0x1p54, 0}, {0x1p54, 0}, {-0x1p54, 0}, {0x1p54, 0}});
    ComplexMatrix r{};
    double_length_residual(a, x, 2, r);
    EXPECT_EQ(r[0][0].r, 0x1p54);
    EXPECT_EQ(r[1][1].r, -0x1p54);
    EXPECT_EQ(error_estimate_ratio(a, x, 2), 1.0);
    EXPECT_EQ(verdict(2, a, x, e), SINGULAR);
}

// A = [[1, 0], [b, 1/s]], X = diag(1, s): A X = [[1, 0], [b, 1]] exactly, so R = -b at
// (1, 0), and D = X R = -s b there: column 0 has the ratio s b / 1. The residual test passes
// (||I - A X||_1 = b, below 60 eps s). With s = 2^60 the plain residual cannot settle it
// (4 x 4 eps ||A|| ||X|| = 2^11); with s = 2^20 its rounding term is 2^-29, but the plain
// residual shows the error itself (s b is at least the limit), so the double-length residual
// decides either way.
TEST(ForwardError, AcceptsARatioUpToTheLimitAndNotTheNextDouble) {
    const double next = std::nextafter(FORWARD_ERROR_LIMIT, INF);
    for (const double s : {0x1p60, 0x1p20}) {
        for (const double ratio : {FORWARD_ERROR_LIMIT, next}) {
            SCOPED_TRACE(testing::Message() << "scale " << s << ", ratio " << ratio);
            const double b = ratio / s;
            const ComplexMatrix a = matrix(2, {{1, 0}, {0, 0}, {b, 0}, {1 / s, 0}});
            const ComplexMatrix x = matrix(2, {{1, 0}, {0, 0}, {0, 0}, {s, 0}});
            const ComplexMatrix e = matrix(2, {{1, 0}, {0, 0}, {b, 0}, {1, 0}});
            EXPECT_EQ(error_estimate_ratio(a, x, 2), ratio);
            // d = (1, 1): eps x 1 is far below 2^-10.
            EXPECT_EQ(verdict(2, a, x, e), ratio == next ? NOT_ACCURATE : "");
        }
    }
}

// A = [[h, 0], [2^50, 2^50 + 1]], X = [[1, -1], [-1, 1]]: A X = [[h, -h], [-1, 1]] exactly,
// d_0 = h and d_1 = 2^51 + 1, and the residual test passes (||I - A X||_1 = 1.5 within
// 60 eps ||A|| ||X|| = 15). The estimate is far above the limit, so with d_0 = 1/2 the verdict
// reaches the wording, and eps d_1 = 2^-2 makes it singular; just below 1/2 it stops at d_0.
TEST(ForwardError, GoesOnFromADiagonalOfExactlyOneHalf) {
    const double below = std::nextafter(0.5, 0.0);
    const std::string want[] = {SINGULAR, NOT_ACCURATE};
    int index = 0;
    for (const double h : {0.5, below}) {
        SCOPED_TRACE(h);
        const ComplexMatrix a = matrix(2, {{h, 0}, {0, 0}, {0x1p50, 0}, {0x1p50 + 1, 0}});
        const ComplexMatrix x = matrix(2, {{1, 0}, {-1, 0}, {-1, 0}, {1, 0}});
        const ComplexMatrix e = matrix(2, {{h, 0}, {-h, 0}, {-1, 0}, {1, 0}});
        double d[MAX_DIM];
        abs_product_diagonal(a, x, 2, d);
        EXPECT_EQ(d[0], h);
        EXPECT_EQ(d[1], 0x1p51 + 1);
        EXPECT_EQ(verdict(2, a, x, e), want[index++]);
    }
}

// The wording's boundary, eps x the largest d_i = 2^-10, in a 4 x 4 of two blocks. The first,
// [[1, 0], [2^-70, 2^-60]] with X = diag(1, 2^60), has the error ratio 2^-10 in column 0 and
// d = (1, 1), as in the test above. The second, [[s, t], [1, 1]] with t - s = 1 and X =
// [[-1, t], [1, -s]], is inverted exactly, and d = (s + t, s + t): 2^43 exactly for
// s = 2^42 - 1/2, and 2^43 - 2^-9 (two doubles below) for s, t each 2^-10 less.
TEST(ForwardError, CallsTheMatrixSingularFromEpsTimesDOf2ToMinus10) {
    struct Case {
        double s;
        double t;
        double d;
        std::string line;
    };
    const Case cases[] = {
        {0x1p42 - 0.5, 0x1p42 + 0.5, 0x1p43, SINGULAR},
        {0x1p42 - 0.5 - 0x1p-10, 0x1p42 + 0.5 - 0x1p-10, 0x1p43 - 0x1p-9, NOT_ACCURATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        constexpr Complex o{0, 0};
        constexpr Complex l{1, 0};
        const ComplexMatrix a = matrix(4, {l,
                                           o,
                                           o,
                                           o,
                                           {0x1p-70, 0},
                                           {0x1p-60, 0},
                                           o,
                                           o,  //
                                           o,
                                           o,
                                           {c.s, 0},
                                           {c.t, 0},
                                           o,
                                           o,
                                           l,
                                           l});
        const ComplexMatrix x = matrix(4, {l,
                                           o,
                                           o,
                                           o,
                                           o,
                                           {0x1p60, 0},
                                           o,
                                           o,  //
                                           o,
                                           o,
                                           {-1, 0},
                                           {c.t, 0},
                                           o,
                                           o,
                                           l,
                                           {-c.s, 0}});
        const ComplexMatrix e = matrix(4, {l,
                                           o,
                                           o,
                                           o,
                                           {0x1p-70, 0},
                                           l,
                                           o,
                                           o,  //
                                           o,
                                           o,
                                           l,
                                           o,
                                           o,
                                           o,
                                           o,
                                           l});
        double d[MAX_DIM];
        abs_product_diagonal(a, x, 4, d);
        EXPECT_EQ(d[0], 1.0);
        EXPECT_EQ(d[2], c.d);
        EXPECT_EQ(d[3], c.d);
        EXPECT_EQ(verdict(4, a, x, e), c.line);
    }
}

// A = [[1, 1], [1, 1 + 2^-45]], whose inverse is [[2^45 + 1, -2^45], [-2^45, 2^45]], and X
// that inverse with 2^34 (1, -1) added to its first column. A X = [[1, 0], [-2^-11, 1]]
// exactly, but the error product rounds (1 + 2^-45)(-2^45 - 2^34) to -2^45 - 2^34 - 1 and
// comes out the identity: the plain residual is zero. The true error of column 0 is
// 2^35 / (2^46 + 2^35 + 1), about 4.9e-4, and the double-length residual finds it; the
// plain residual's bound must own up to its rounding, which eps ||A|| ||X|| makes large.
TEST(ForwardError, FindsAnErrorThatThePlainResidualRoundsAway) {
    const double t = 0x1p34;
    const ComplexMatrix a = matrix(2, {{1, 0}, {1, 0}, {1, 0}, {1 + 0x1p-45, 0}});
    const ComplexMatrix x =
        matrix(2, {{0x1p45 + 1 + t, 0}, {-0x1p45, 0}, {-0x1p45 - t, 0}, {0x1p45, 0}});
    const ComplexMatrix e = matrix(2, {{1, 0}, {0, 0}, {0, 0}, {1, 0}});
    ComplexMatrix r{};
    double_length_residual(a, x, 2, r);
    EXPECT_EQ(r[1][0].r, 0x1p-11);
    EXPECT_EQ(r[0][0].r, 0.0);
    EXPECT_EQ(r[1][1].r, 0.0);
    // d_0 is about 2^46: eps d_0 = 2^-7, singular to working precision.
    EXPECT_EQ(verdict(2, a, x, e), SINGULAR);
}

// The run's own inverses of random matrices with entries uniform in [-1, 1] (both parts): all
// accurate, and settled by the plain residual alone, so the run forms no double-length
// residual for them; the double-length ratio agrees.
TEST(ForwardError, SettlesWellConditionedInversesWithoutTheDoubleLengthResidual) {
    const test_support::InTempDir dir;
    test_support::MemoryStream out;
    for (int n = 2; n <= MAX_DIM; n += 3) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << n << ", seed " << seed);
            std::mt19937_64 random(seed * 1000 + n);
            std::uniform_real_distribution<double> part(-1.0, 1.0);
            Workspace ws(nullptr, out.stream(), nullptr);
            clear_workspace(ws);
            ws.n = n;
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    ws.a[row][col] = {part(random), part(random)};
                }
            }
            save_input_copy(ws);
            forward_eliminate(ws);
            back_substitute(ws);
            error_analysis(ws);
            EXPECT_TRUE(plain_residual_settles(ws));
            EXPECT_LE(error_estimate_ratio(ws.a_copy, ws.inv, n), FORWARD_ERROR_LIMIT / 1000);
            check_inverse(ws);
            EXPECT_TRUE(ws.error_lines.empty());
        }
    }
}

}  // namespace
}  // namespace cmatinv
