#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "splitmix64.hpp"
#include "workspace/complex.hpp"

namespace cmatinv::bench {

// A fixed, seeded stream of doubles, the same on every machine and with every standard
// library (std::uniform_real_distribution is not specified bit for bit).
class SeededDoubles {
public:
    explicit SeededDoubles(std::uint64_t seed) : bits_(seed) {}

    std::uint64_t next_bits() { return bits_.next(); }
    // Uniform in [0, 1), 53 random bits.
    double unit() { return static_cast<double>(next_bits() >> 11) * 0x1.0p-53; }
    // Uniform in [-1, 1).
    double symmetric() { return 2.0 * unit() - 1.0; }

private:
    SplitMix64 bits_;
};

// The benchmark matrix of dimension n: both parts of every entry uniform in [-1, 1).
inline ComplexMatrix random_matrix(int n, std::uint64_t seed = 2002) {
    SeededDoubles rng(seed + static_cast<std::uint64_t>(n));
    ComplexMatrix m{};
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const double re = rng.symmetric();
            m[row][col] = {re, rng.symmetric()};
        }
    }
    return m;
}

using Z = std::complex<double>;
using Dense = std::vector<Z>;  // n x n, row by row

// Random matrices of the kinds LAPACK's test programs use, from a seeded stream.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    Z gaussian() {
        // Box-Muller: two independent normal parts.
        const double radius = std::sqrt(-2.0 * std::log(1.0 - rng_.unit()));
        const double angle = 2.0 * std::numbers::pi * rng_.unit();
        return {radius * std::cos(angle), radius * std::sin(angle)};
    }

    Z phase() {
        const double angle = 2.0 * std::numbers::pi * rng_.unit();
        return {std::cos(angle), std::sin(angle)};
    }

    double unit() { return rng_.unit(); }

    // e^(i t) with t uniform in [-t_max, t_max).
    Z small_phase(double t_max) {
        const double t = t_max * rng_.symmetric();
        return {std::cos(t), std::sin(t)};
    }

    // A random unitary matrix: Gram-Schmidt, done twice, on the columns of a Gaussian one.
    Dense unitary(int n) {
        Dense q(static_cast<std::size_t>(n * n));
        for (Z& z : q) {
            z = gaussian();
        }
        for (int col = 0; col < n; ++col) {
            for (int pass = 0; pass < 2; ++pass) {
                for (int prev = 0; prev < col; ++prev) {
                    Z dot = 0.0;
                    for (int row = 0; row < n; ++row) {
                        dot += std::conj(q[row * n + prev]) * q[row * n + col];
                    }
                    for (int row = 0; row < n; ++row) {
                        q[row * n + col] -= dot * q[row * n + prev];
                    }
                }
            }
            double norm = 0.0;
            for (int row = 0; row < n; ++row) {
                norm += std::norm(q[row * n + col]);
            }
            norm = std::sqrt(norm);
            for (int row = 0; row < n; ++row) {
                q[row * n + col] /= norm;
            }
        }
        return q;
    }

    // U diag(sigma) V^H with random unitary U and V, sigma falling geometrically from 1 to
    // 1/cond, as LAPACK's generator does in its mode 3.
    Dense with_condition(int n, double cond) {
        const Dense u = unitary(n);
        const Dense v = unitary(n);
        Dense a(static_cast<std::size_t>(n * n));
        for (int k = 0; k < n; ++k) {
            const double sigma = std::pow(cond, -static_cast<double>(k) / (n - 1));
            for (int row = 0; row < n; ++row) {
                for (int col = 0; col < n; ++col) {
                    a[row * n + col] += u[row * n + k] * sigma * std::conj(v[col * n + k]);
                }
            }
        }
        return a;
    }

private:
    SeededDoubles rng_;
};

// The matrix on which elimination with partial pivoting grows most: 1 on the diagonal, -1
// below it, 1 in the last column. Every entry a pivot is chosen from has size 1, so no row is
// exchanged, and each step doubles the last column: its last pivot is 2^(n-1), and so is the
// determinant.
inline Dense growth_factor_matrix(int n) {
    Dense a(static_cast<std::size_t>(n * n));
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < row; ++col) {
            a[row * n + col] = -1.0;
        }
        a[row * n + row] = 1.0;
        a[row * n + n - 1] = 1.0;
    }
    return a;
}

}  // namespace cmatinv::bench
