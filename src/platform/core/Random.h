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

    // The whole state, for a replay's header: restoring it continues the same sequence.
    struct State {
        uint64_t words[4];
        friend bool operator==(const State&, const State&) = default;
    };
    State GetState() const { return {{s_[0], s_[1], s_[2], s_[3]}}; }
    // False (and nothing changed) for all-zero words, the one state the engine cannot leave.
    bool SetState(const State& state);

private:
    uint64_t s_[4];
};

}  // namespace vt
