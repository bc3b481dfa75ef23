#pragma once

#include <cstdint>

namespace cmatinv::bench {

// splitmix64: a fixed stream of 64-bit words from a seed, the same on every processor and with
// every C++ library (the library's engines and distributions are not specified bit for bit).
// The test matrices, the number format's check and the reader's generated texts all draw from
// it, so a seed names the same values wherever they are made.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

}  // namespace cmatinv::bench
