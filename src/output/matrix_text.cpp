#include "output/matrix_text.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace cmatinv {

namespace {

char* append(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// Processors differ in the NaN that an invalid operation (0 / 0, inf - inf, 0 x inf) yields:
// x86 sets the sign bit and only the quiet bit, aarch64 leaves the sign bit clear, and a NaN
// operand may pass its own sign on. Every computed NaN is written as the x86 one,
// "-1.#IND0e+000", so that a run prints and writes the same bytes on every processor.
constexpr double INVALID_OPERATION_NAN =
    std::bit_cast<double>(std::uint64_t{0xfff8'0000'0000'0000});

double printed_part(double part) {
    return std::isnan(part) ? INVALID_OPERATION_NAN : part;
}

}  // namespace

char* format_entry(char* out, Complex z, std::string_view tail) {
    *out++ = '(';
    out = format_number(out, printed_part(z.r));
    out = append(out, " , ");
    out = format_number(out, printed_part(z.i));
    return append(out, tail);
}

char* format_scaled_entry(char* out, ScaledComplex z, std::string_view tail) {
    *out++ = '(';
    out = format_scaled_number(out, printed_part(z.m.r), z.e);
    out = append(out, " , ");
    out = format_scaled_number(out, printed_part(z.m.i), z.e);
    return append(out, tail);
}

std::size_t format_row(char* out, const Complex* row, int n, EntryLayout layout) {
    char* end = out;
    for (int col = 0; col < n; ++col) {
        end = format_entry(end, row[col], col < n - 1 ? layout.first : layout.last);
    }
    return static_cast<std::size_t>(end - out);
}

void print_matrix(ConsoleOutput& out, std::string_view heading, const ComplexMatrix& m, int n,
                  EntryLayout layout) {
    if (!shown_on_screen(n)) {
        return;
    }
    out.write(heading);
    char line[ROW_TEXT_MAX];
    for (int row = 0; row < n; ++row) {
        out.write({line, format_row(line, m[row], n, layout)});
    }
}

void write_matrix(ResultFile& file, const ComplexMatrix& m, int n, EntryLayout layout) {
    char line[ROW_TEXT_MAX];
    for (int row = 0; row < n; ++row) {
        file.write({line, format_row(line, m[row], n, layout)});
    }
}

}  // namespace cmatinv
