#include "numeric/forward_eliminate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numeric/row_operations.hpp"
#include "numeric/tolerances.hpp"
#include "output/print.hpp"
#include "workspace/error_stop.hpp"

namespace cmatinv {

namespace {

// Every row below p that beats the running maximum is exchanged with row p at once, so
// later rows are compared with the entry that now stands at p. The test is written
// !(best >= mag): a NaN magnitude, on either side, always causes an exchange, and an
// equal magnitude never does, so the topmost of equal rows wins.
//
// No whole run shows which way a NaN goes. The input holds none, and a NaN magnitude that the
// elimination makes has a part beside the NaN that survived the flush (both parts NaN flush to
// zero). Exchanged to p, it fails the zero-pivot test at once; left below p, it makes that
// row's multiplier NaN, which flushes the row of a to zero, and a zero row ends the run at a
// later zero pivot. Either way the run ends with "zero in diagonal" and nothing else printed
// or written; only the workspace, which the unit tests build by hand, shows the exchange.
void search_pivot(Workspace& ws, int p) {
    const int n = ws.n;
    double best = c_mag(ws.a[p][p]);
    for (int j = p + 1; j < n; ++j) {
        const double mag = c_mag(ws.a[j][p]);
        if (!(best >= mag)) {
            best = mag;
            std::swap_ranges(ws.a[p], ws.a[p] + n, ws.a[j]);
            std::swap_ranges(ws.inv[p], ws.inv[p] + n, ws.inv[j]);
        }
    }
}

// Every pivot is tested, the last one too although no row lies below it: a zero there (the
// flush makes one of any last pivot below 1e-10) would turn the whole inverse into NaN.
void eliminate_below(Workspace& ws, int p) {
    const int n = ws.n;
    // The pivot row does not change while the rows below it are eliminated, so its magnitude
    // and the divisor of every multiplier are the same for each of them: formed once.
    const Complex pivot = ws.a[p][p];
    const double divisor = square_sum(pivot);
    // c_mag squares without scaling, so a pivot below about 1e-162 has magnitude 0; a NaN
    // magnitude counts as zero too.
    if (!(std::sqrt(divisor) >= ZERO_PIVOT_TOLERANCE)) {
        char cause[128];
        std::snprintf(cause, sizeof cause,
                      "the matrix is singular: pivot %d is below %g (entries below %g count as "
                      "zero)",
                      p + 1, ZERO_PIVOT_TOLERANCE, FLUSH_TOLERANCE);
        ws.error_lines.add(ErrorLines::Topic::CAUSE, cause);
        print(ws.io.out, "\n Error:  zero in diagonal.\n");
        throw ErrorStop{1};
    }
    for (int k = p + 1; k < n; ++k) {
        const Complex mult = divide_by(ws.a[k][p], pivot, divisor);
        // One multiplier serves both rows: the row of inv is updated first, then that of a.
        subtract_multiple(ws.inv[k], ws.inv[p], mult, n);
        // Entries whose parts both fall below the threshold are set to (positive) zero. The
        // flush acts on a only, on every entry from column p on, also on one that a zero
        // multiplier left unchanged.
        subtract_multiple_and_flush(ws.a[k] + p, ws.a[p] + p, mult, n - p, FLUSH_TOLERANCE);
    }
}

}  // namespace

void forward_eliminate(Workspace& ws) {
    for (int p = 0; p < ws.n; ++p) {
        search_pivot(ws, p);
        eliminate_below(ws, p);
    }
}

}  // namespace cmatinv
