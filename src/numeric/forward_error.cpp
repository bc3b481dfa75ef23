/*
 * Judges the computed inverse in three steps of rising cost. abs_product_diagonal screens each d_i
 * first. plain_residual_settles then tries to accept X from the plain residual that err_mat
 * already gives. Only if both pass without a verdict does error_estimate_ratio form I - A X
 * exactly, column by column through exact_residual_column, and sum X R exactly with exact_dot. The
 * SINGULAR verdict reuses the largest d_i found in the first step. Nothing is written to the
 * workspace.
 */
#include "numeric/forward_error.hpp"

#include <cmath>
#include <limits>

#include "numeric/exact_dot.hpp"
#include "numeric/residual.hpp"
#include "numeric/tolerances.hpp"

namespace cmatinv {

void abs_product_diagonal(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                          double (&d)[MAX_DIM]) {
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            sum = sum + size_of(a[i][k]) * size_of(x[k][i]);
        }
        d[i] = sum;
    }
}

double error_estimate_ratio(const ComplexMatrix& a, const ComplexMatrix& x, int n) {
    double largest = 0.0;
    ExactColumn r;
    // Holds the products of one entry of X R: x_ip times each term of every R_pq, so it is sized
    // for n rows of up to TERMS_MAX terms each.
    ScaledProduct products[MAX_DIM * ExactColumn::TERMS_MAX];
    for (int q = 0; q < n; ++q) {
        exact_residual_column(a, x, n, q, r);
        double error = 0.0;
        for (int i = 0; i < n; ++i) {
            // (X R)_iq: every term of every R_pq times x_ip, summed exactly.
            int count = 0;
            for (int p = 0; p < n; ++p) {
                for (int j = 0; j < r.count[p]; ++j) {
                    // The shift r.scale[p] puts the term back in R_pq's units, since a term times
                    // 2^scale is its value.
                    products[count++] = {x[i][p], r.term[p][j], r.scale[p]};
                }
            }
            ExactComplex d;
            exact_dot(products, count, 0.0, false, d);
            // rounded applies 2^scale while rounding, so each part of D_iq is rounded exactly
            // once; the sizes are then added in plain double.
            error = error + size_of({rounded(d.re, d.scale), rounded(d.im, d.scale)});
        }
        const double size = column_norm_1(x, n, q);
        // A column of zeros has no error relative to its size that could pass.
        const double ratio = size == 0.0 ? std::numeric_limits<double>::infinity() : error / size;
        // A NaN ratio must leave at once: ratio > largest is false for NaN, so the loop would drop
        // it.
        if (std::isnan(ratio)) {
            return ratio;
        }
        if (ratio > largest) {
            largest = ratio;
        }
    }
    return largest;
}

bool plain_residual_settles(const Workspace& ws) {
    const int n = ws.n;
    double column[MAX_DIM];  // ||X_p||_1
    for (int p = 0; p < n; ++p) {
        column[p] = column_norm_1(ws.inv, n, p);
    }
    // The rounding term is the same for every column, so it is formed once.
    const double rounding = 4.0 * (n + 2) * EPS * norm_1(ws.a_copy, n) * norm_1(ws.inv, n);
    ComplexMatrix r{};
    plain_residual(ws.err_mat, n, r);
    for (int q = 0; q < n; ++q) {
        double bound = 0.0;
        for (int p = 0; p < n; ++p) {
            bound = bound + column[p] * size_of(r[p][q]);
        }
        // !(<=): a zero column divides to infinity or NaN, and NaN must not pass.
        if (!(bound / column[q] + rounding <= FORWARD_ERROR_LIMIT / 2)) {
            return false;
        }
    }
    return true;
}

ForwardError judge_forward_error(const Workspace& ws) {
    const int n = ws.n;
    double d[MAX_DIM];
    abs_product_diagonal(ws.a_copy, ws.inv, n, d);
    double largest_d = 0.0;
    for (int i = 0; i < n; ++i) {
        // !(>=): a NaN counts as below.
        if (!(d[i] >= DIAGONAL_LEAST)) {
            return ForwardError::NOT_ACCURATE;
        }
        if (d[i] > largest_d) {
            largest_d = d[i];
        }
    }
    if (plain_residual_settles(ws)) {
        return ForwardError::ACCURATE;
    }
    // Reached only when the cheap test fails; a NaN ratio fails <= and falls through to the last
    // line.
    if (error_estimate_ratio(ws.a_copy, ws.inv, n) <= FORWARD_ERROR_LIMIT) {
        return ForwardError::ACCURATE;
    }
    return EPS * largest_d >= SINGULAR_FRACTION ? ForwardError::SINGULAR
                                                : ForwardError::NOT_ACCURATE;
}

}  // namespace cmatinv
