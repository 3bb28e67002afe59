#pragma once
// A random stream that gives the same numbers on every machine: xoshiro256** (Blackman and
// Vigna 2018, "Scrambled linear pseudorandom number generators") started from a 64-bit seed
// through splitmix64 (Steele, Lea and Flood 2014). Only integer arithmetic, so the raw stream
// is exact everywhere; the conversions to reals below use one multiplication by a power of two.
#include <cstdint>

namespace study {

// splitmix64: the next output of the sequence whose state is `state` (advanced in place).
std::uint64_t splitmix64(std::uint64_t& state);

class RandomStream {
public:
    // The four state words are the first four outputs of splitmix64 started at `seed`.
    explicit RandomStream(std::uint64_t seed);

    std::uint64_t next();

    // A real strictly between 0 and 1: the top 53 bits and a half, times 2^-53.
    double uniform();

    // A whole number in [0, n), every value equally likely (rejects the incomplete top range).
    std::uint64_t below(std::uint64_t n);

private:
    std::uint64_t s_[4];
};

}  // namespace study
