/*
 * Forms I - A X in three ways. plain_residual works from err_mat in plain double.
 * double_length_residual rounds each exact entry once. exact_residual_column keeps each entry of
 * one column as a list of doubles whose sum is exact. residual_entry builds every exact entry
 * through exact_dot, subtracting from 1 on the diagonal and from 0 elsewhere.
 */
#include "numeric/residual.hpp"

#include "numeric/exact_dot.hpp"

namespace cmatinv {

namespace {

// Entry (p, q) of I - A X, exactly: 1 or 0 less the sum over k of a_pk x_kq.
void residual_entry(const ComplexMatrix& a, const ComplexMatrix& x, int n, int p, int q,
                    ExactComplex& r) {
    ScaledProduct products[MAX_DIM];
    for (int k = 0; k < n; ++k) {
        // Shift 0 passes the products in unscaled; exact_dot picks the common scale itself.
        products[k] = {a[p][k], x[k][q], 0};
    }
    exact_dot(products, n, p == q ? 1.0 : 0.0, true, r);
}

}  // namespace

void plain_residual(const ComplexMatrix& err_mat, int n, ComplexMatrix& r) {
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            const Complex e = err_mat[p][q];
            // 0.0 - e.i rather than -e.i: for e.i = +0 it gives +0, not -0.
            r[p][q] = {(p == q ? 1.0 : 0.0) - e.r, 0.0 - e.i};
        }
    }
}

void double_length_residual(const ComplexMatrix& a, const ComplexMatrix& x, int n,
                            ComplexMatrix& r) {
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            ExactComplex entry;
            residual_entry(a, x, n, p, q, entry);
            r[p][q] = {rounded(entry.re, entry.scale), rounded(entry.im, entry.scale)};
        }
    }
}

void exact_residual_column(const ComplexMatrix& a, const ComplexMatrix& x, int n, int q,
                           ExactColumn& r) {
    for (int p = 0; p < n; ++p) {
        ExactComplex entry;
        residual_entry(a, x, n, p, q, entry);
        r.scale[p] = entry.scale;
        int count = 0;
        for (;;) {
            // Both parts are peeled together, each giving the nearest double to what is left of
            // it; the entry ends once both give 0.
            const Complex term{take_nearest(entry.re), take_nearest(entry.im)};
            if (term.r == 0.0 && term.i == 0.0) {
                break;
            }
            r.term[p][count++] = term;
            // A lost sum gives NaN again and again: one term says it.
            if (entry.re.lost || entry.im.lost) {
                break;
            }
        }
        // A count of 0 means the entry was exactly zero, and it then adds no products in
        // error_estimate_ratio.
        r.count[p] = count;
    }
}

}  // namespace cmatinv
