#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace cmatinv::bench {

// The arguments every check takes, `[count] [seed]`, read into `count` and `seed`, which come
// in holding the defaults. Both must be whole numbers and the count at least 1; otherwise the
// usage line goes to standard error and the answer is false, on which the check exits 2, so
// that a mistyped check in CI cannot pass by checking nothing.
inline bool read_count_and_seed(int argc, char** argv, const char* program, long long& count,
                                std::uint64_t& seed) {
    const auto whole = [](std::string_view text, auto& value) {
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        return result.ec == std::errc() && result.ptr == text.data() + text.size();
    };
    if (argc > 3 || (argc > 1 && (!whole(argv[1], count) || count < 1)) ||
        (argc > 2 && !whole(argv[2], seed))) {
        std::fprintf(stderr, "usage: %s [count] [seed]   (whole numbers, count >= 1)\n", program);
        return false;
    }
    return true;
}

}  // namespace cmatinv::bench
