// The game's one random engine: xoshiro256** seeded through splitmix64, with the two
// distributions the game uses written out here so that a seed gives the same sequence
// on every compiler and standard library.
#pragma once
#include <algorithm>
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
    // Inline: a burst of particles draws several for each one.
    float Range(float a, float b) {
        // 24 bits over 2^24 - 1 steps: t reaches exactly 0 and exactly 1.
        const uint64_t bits = Next() >> 40;
        if (bits == 0) return a;
        constexpr uint64_t kTop = (uint64_t(1) << 24) - 1;
        if (bits == kTop) return b;
        const double t = double(bits) / double(kTop);
        const double v = double(a) + (double(b) - double(a)) * t;
        return std::clamp(float(v), std::min(a, b), std::max(a, b));
    }

    // Raw 64 random bits.
    uint64_t Next() {
        const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // The whole state, for a replay's header: restoring it continues the same sequence.
    struct State {
        uint64_t words[4];
        friend bool operator==(const State&, const State&) = default;
    };
    State GetState() const { return {{s_[0], s_[1], s_[2], s_[3]}}; }
    // False (and nothing changed) for all-zero words, the one state the engine cannot leave.
    bool SetState(const State& state);

private:
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

}  // namespace vt
