// The game's one random engine: xoshiro256** seeded through splitmix64, with the two
// distributions the game uses written out here so that a seed gives the same sequence
// on every compiler and standard library.
#pragma once
#include <cstdint>

namespace vt {

class Random {
public:
    static constexpr uint64_t kDefaultSeed = 0x5eed5eed5eed5eedull;

    explicit Random(uint64_t seed = kDefaultSeed) { Seed(seed); }

    // Restarts the sequence: the same seed always gives the same draws.
    void Seed(uint64_t seed);

    // Uniform integer in [minInclusive, maxExclusive); min itself when max <= min.
    int Range(int minInclusive, int maxExclusive);

    // Uniform float between a and b, both ends included; a may be greater than b.
    float Range(float a, float b);

    // Raw 64 random bits.
    uint64_t Next();

private:
    uint64_t s_[4];
};

}  // namespace vt
