// Reads generated decimal texts through the program's number reader (read_number over a
// CharSource, as an input file is read) and checks every double read against its text exactly:
// it must be the text's value rounded to nearest, ties to even, which integer arithmetic on the
// text's digits decides. `count` texts of each kind:
//   short     1 to 17 random digits, exponents -30 to 29: numbers as programs write them
//   wide      1 to 19 random digits, exponents -345 to 310: subnormals, underflow, overflow
//   halfway   the exact midpoint between a random double and the next one up (up to 767
//             significant digits): only the tie rule decides it
//   near      such a midpoint with its last digit one lower followed by nines, or followed by
//             zeros and a 1; some run past the 800 digits the reader keeps
// each in a random written form (digits and exponent, a point anywhere, leading zeros, a sign
// or none), several on a line, so that some lie across the end of the reader's block.
// Prints per kind the texts read and those read otherwise, then a digest of all the doubles
// read in order, which a build for another processor must print alike.
// Usage: read_check [count] [seed]. Status 1 when a text was read otherwise, 2 on an argument
// that is not a whole number (a count of at least 1).
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "count_and_seed.hpp"
#include "input/number_reader.hpp"
#include "splitmix64.hpp"
#include "workspace/char_source.hpp"

namespace {

// The same numbers from the same seed on every processor and C++ library.
class Random {
public:
    explicit Random(std::uint64_t seed) : bits_(seed) {}
    std::uint64_t next() { return bits_.next(); }
    // In [low, high].
    long long between(long long low, long long high) {
        return low + static_cast<long long>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    cmatinv::bench::SplitMix64 bits_;
};

// ---- natural numbers in base 10^9, least significant limb first, no zero limb on top ----

using Natural = std::vector<std::uint32_t>;
constexpr std::uint64_t BASE = 1'000'000'000;

Natural natural(std::uint64_t value) {
    Natural n;
    for (; value != 0; value /= BASE) {
        n.push_back(static_cast<std::uint32_t>(value % BASE));
    }
    return n;
}

Natural from_digits(std::string_view digits) {
    Natural n;
    for (auto end = static_cast<std::ptrdiff_t>(digits.size()); end > 0; end -= 9) {
        const std::ptrdiff_t begin = end > 9 ? end - 9 : 0;
        std::uint32_t limb = 0;
        for (std::ptrdiff_t k = begin; k < end; ++k) {
            limb =
                limb * 10 + static_cast<std::uint32_t>(digits[static_cast<std::size_t>(k)] - '0');
        }
        n.push_back(limb);
    }
    while (!n.empty() && n.back() == 0) {
        n.pop_back();
    }
    return n;
}

std::string to_digits(const Natural& n) {
    if (n.empty()) {
        return "0";
    }
    std::string text = std::to_string(n.back());
    for (auto k = n.size() - 1; k-- > 0;) {
        const std::string limb = std::to_string(n[k]);
        text.append(9 - limb.size(), '0').append(limb);
    }
    return text;
}

Natural multiply(const Natural& a, const Natural& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    std::vector<std::uint64_t> sum(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            // < 10^18 + 2 x 10^9: no overflow.
            const std::uint64_t cell = sum[i + j] + std::uint64_t{a[i]} * b[j] + carry;
            sum[i + j] = cell % BASE;
            carry = cell / BASE;
        }
        sum[i + b.size()] += carry;
    }
    Natural n(sum.begin(), sum.end());
    while (!n.empty() && n.back() == 0) {
        n.pop_back();
    }
    return n;
}

int compare(const Natural& a, const Natural& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (auto k = a.size(); k-- > 0;) {
        if (a[k] != b[k]) {
            return a[k] < b[k] ? -1 : 1;
        }
    }
    return 0;
}

// base^k, kept once made.
const Natural& power(std::vector<Natural>& table, std::uint32_t base, long long k) {
    if (table.empty()) {
        table.push_back(natural(1));
    }
    while (static_cast<long long>(table.size()) <= k) {
        table.push_back(multiply(table.back(), natural(base)));
    }
    return table[static_cast<std::size_t>(k)];
}

std::vector<Natural> g_powers_of_2;
std::vector<Natural> g_powers_of_5;

// ---- doubles as exact binary values ----

constexpr std::uint64_t INF_BITS = 0x7ff0000000000000ULL;

// m x 2^e.
struct Binary {
    std::uint64_t m;
    long long e;
};

// The value of the positive double with bit pattern `bits`; that of infinity is taken as
// 2^1024, where the next binade would begin, which is where the rounding puts it.
Binary binary_value(std::uint64_t bits) {
    const auto field = static_cast<long long>(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0) {
        return {fraction, -1074};
    }
    return {fraction | (std::uint64_t{1} << 52), field - 1075};
}

// The midpoint between the doubles of patterns `bits` and `bits + 1` (odd: m < 2^54).
Binary midpoint_above(std::uint64_t bits) {
    const Binary low = binary_value(bits);
    const Binary high = binary_value(bits + 1);
    return {low.m + (high.m << (high.e - low.e)), low.e - 1};
}

// The sign of digits x 10^exponent - mid.
int compare_with(const Natural& digits, long long exponent, Binary mid) {
    Natural left = digits;
    Natural right = natural(mid.m);
    // 10^x = 5^x 2^x: the powers of 5 to one side, then the powers of 2.
    if (exponent >= 0) {
        left = multiply(left, power(g_powers_of_5, 5, exponent));
    } else {
        right = multiply(right, power(g_powers_of_5, 5, -exponent));
    }
    if (exponent > mid.e) {
        left = multiply(left, power(g_powers_of_2, 2, exponent - mid.e));
    } else if (mid.e > exponent) {
        right = multiply(right, power(g_powers_of_2, 2, mid.e - exponent));
    }
    return compare(left, right);
}

// Whether `value` is digits x 10^exponent with the sign given, rounded to nearest, ties to
// the even significand.
bool correctly_rounded(bool negative, const Natural& digits, long long exponent, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    if (((bits >> 63) != 0) != negative || magnitude > INF_BITS) {
        return false;
    }
    if (digits.empty()) {
        return magnitude == 0;
    }
    const bool even = magnitude % 2 == 0;
    if (magnitude > 0) {
        const int below = compare_with(digits, exponent, midpoint_above(magnitude - 1));
        if (below < 0 || (below == 0 && !even)) {
            return false;
        }
    }
    if (magnitude < INF_BITS) {
        const int above = compare_with(digits, exponent, midpoint_above(magnitude));
        if (above > 0 || (above == 0 && !even)) {
            return false;
        }
    }
    return true;
}

// ---- the texts ----

// A number as the check knows it: sign, digits (leading zeros allowed) and decimal exponent.
struct Number {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

std::string random_digits(Random& random, long long count) {
    std::string digits;
    for (long long k = 0; k < count; ++k) {
        digits += static_cast<char>('0' + random.between(0, 9));
    }
    return digits;
}

// The exact midpoint above a random positive finite double (above the largest: the least
// value that overflows), in decimal.
Number random_midpoint(Random& random) {
    const Binary mid = midpoint_above(random.next() % INF_BITS);
    if (mid.e >= 0) {
        return {false, to_digits(multiply(natural(mid.m), power(g_powers_of_2, 2, mid.e))), 0};
    }
    return {false, to_digits(multiply(natural(mid.m), power(g_powers_of_5, 5, -mid.e))), mid.e};
}

// Zeros or nines appended: mostly a few, sometimes past the 800 digits the reader keeps.
long long appended(Random& random) {
    return random.between(0, 9) == 0 ? random.between(780, 900) : random.between(0, 40);
}

Number make_number(int kind, Random& random) {
    Number number;
    switch (kind) {
        case 0:
            number.digits = random_digits(random, random.between(1, 17));
            number.exponent = random.between(-30, 29);
            break;
        case 1:
            number.digits = random_digits(random, random.between(1, 19));
            number.exponent = random.between(-345, 310);
            break;
        case 2:
            number = random_midpoint(random);
            break;
        default: {
            number = random_midpoint(random);
            std::string& digits = number.digits;
            while (digits.back() == '0') {  // the last digit is not 0
                digits.pop_back();
                ++number.exponent;
            }
            const long long count = appended(random);
            if (random.between(0, 1) == 0) {  // just below the midpoint
                --digits.back();
                digits.append(static_cast<std::size_t>(count) + 1, '9');
                number.exponent -= count + 1;
            } else {  // just above
                digits.append(static_cast<std::size_t>(count), '0').append("1");
                number.exponent -= count + 1;
            }
            break;
        }
    }
    number.negative = random.between(0, 2) == 0;
    return number;
}

// The number in one of the forms the reader takes, with a plus sign or none when positive.
void write_number(const Number& number, Random& random, std::string& out) {
    out += number.negative ? "-" : random.between(0, 2) == 0 ? "+" : "";
    out.append(static_cast<std::size_t>(random.between(0, 3) == 0 ? random.between(1, 3) : 0), '0');
    const auto length = static_cast<long long>(number.digits.size());
    // The point after `point` digits (or none), so the written exponent makes up the rest.
    const long long point = random.between(0, 2) == 0 ? length : random.between(0, length);
    out.append(number.digits, 0, static_cast<std::size_t>(point));
    long long written = number.exponent;
    if (point < length || random.between(0, 3) == 0) {
        out += '.';
        out.append(number.digits, static_cast<std::size_t>(point));
        written += length - point;
    }
    if (written != 0 || random.between(0, 3) == 0) {
        out += random.between(0, 1) == 0 ? 'e' : 'E';
        out += written >= 0 && random.between(0, 1) == 0 ? "+" : "";
        out += std::to_string(written);
    }
}

void write_separator(Random& random, std::string& out) {
    constexpr std::string_view SEPARATORS[] = {" ", " ", " ", "\t", "  ", "\n", "\r\n"};
    out += SEPARATORS[random.between(0, static_cast<long long>(std::size(SEPARATORS)) - 1)];
}

struct Kind {
    const char* name;
    long long read = 0;
    long long otherwise = 0;
};

std::uint64_t g_digest = 0xcbf29ce484222325ULL;  // FNV-1a over the bits, low byte first

void add_to_digest(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) {
        g_digest = (g_digest ^ ((bits >> shift) & 0xff)) * 0x100000001b3ULL;
    }
}

// One batch of texts of every kind, written to a stream and read back; false when the reads
// lost step with the texts.
bool check_batch(Kind (&kinds)[4], long long per_kind, Random& random) {
    std::vector<Number> numbers;
    std::vector<int> kind_of;
    std::vector<std::size_t> written_at;  // and one more: where the last text ends
    std::string text;
    for (long long k = 0; k < per_kind; ++k) {
        for (int kind = 0; kind < 4; ++kind) {
            numbers.push_back(make_number(kind, random));
            kind_of.push_back(kind);
            written_at.push_back(text.size());
            write_number(numbers.back(), random, text);
            write_separator(random, text);
        }
    }
    written_at.push_back(text.size());
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (file == nullptr) {
        std::perror("read_check: fmemopen");
        return false;
    }
    cmatinv::CharSource in(file);
    bool in_step = true;
    for (std::size_t k = 0; k < numbers.size() && in_step; ++k) {
        const Number& number = numbers[k];
        Kind& kind = kinds[kind_of[k]];
        double value = 0.0;
        const cmatinv::NumberRead read = cmatinv::read_number(in, value);
        in_step = read != cmatinv::NumberRead::NONE;
        // Out of range means the value rounds to 2^1024 or beyond: held to that as an
        // infinity of its sign, which the check takes for 2^1024.
        if (read == cmatinv::NumberRead::OUT_OF_RANGE) {
            value = number.negative ? -std::numeric_limits<double>::infinity()
                                    : std::numeric_limits<double>::infinity();
        }
        add_to_digest(value);
        ++kind.read;
        const std::size_t first = number.digits.find_first_not_of('0');
        const Natural digits =
            from_digits(first == std::string::npos ? "" : number.digits.substr(first));
        if (!in_step || !correctly_rounded(number.negative, digits, number.exponent, value)) {
            if (++kind.otherwise <= 10) {
                std::string_view written(text.data() + written_at[k],
                                         written_at[k + 1] - written_at[k]);
                written = written.substr(0, written.find_first_of(" \t\r\n"));
                std::printf("%s: %.*s%s read as %a (%016llx)\n", kind.name,
                            static_cast<int>(written.size() < 80 ? written.size() : 80),
                            written.data(), written.size() > 80 ? "..." : "", value,
                            static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
            }
        }
    }
    double after = 0.0;
    if (in_step && cmatinv::read_number(in, after) != cmatinv::NumberRead::NONE) {
        in_step = false;
    }
    std::fclose(file);
    if (!in_step) {
        std::printf("the reads lost step with the texts\n");
    }
    return in_step;
}

}  // namespace

int main(int argc, char** argv) {
    long long count = 750'000;
    std::uint64_t seed = 1;
    if (!cmatinv::bench::read_count_and_seed(argc, argv, "read_check", count, seed)) {
        return 2;
    }
    Random random(seed);
    Kind kinds[] = {{"short: 1 to 17 digits, exponents -30 to 29"},
                    {"wide: 1 to 19 digits, exponents -345 to 310"},
                    {"halfway between two doubles"},
                    {"next to halfway"}};
    constexpr long long BATCH = 2'000;
    for (long long done = 0; done < count; done += BATCH) {
        if (!check_batch(kinds, count - done < BATCH ? count - done : BATCH, random)) {
            return 1;
        }
    }
    long long otherwise = 0;
    for (const Kind& kind : kinds) {
        std::printf("%-46s %lld texts, %lld read otherwise\n", kind.name, kind.read,
                    kind.otherwise);
        otherwise += kind.otherwise;
    }
    std::printf("digest of the %lld doubles read: %016llx\n", 4 * count,
                static_cast<unsigned long long>(g_digest));
    return otherwise == 0 ? 0 : 1;
}
