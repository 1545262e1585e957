#include "platform/core/Random.h"

#include <algorithm>

namespace vt {

namespace {

uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(uint64_t seed) {
    // splitmix64 never yields four zero words, the one state xoshiro cannot leave.
    for (uint64_t& word : s_) word = SplitMix64(seed);
}

bool Random::SetState(const State& state) {
    if ((state.words[0] | state.words[1] | state.words[2] | state.words[3]) == 0) return false;
    for (int i = 0; i < 4; ++i) s_[i] = state.words[i];
    return true;
}

uint64_t Random::Next() {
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

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    // Reject the lowest (2^64 mod span) values so every residue is equally likely.
    const uint64_t threshold = (0 - span) % span;
    uint64_t r;
    do {
        r = Next();
    } while (r < threshold);
    return int(int64_t(minInclusive) + int64_t(r % span));
}

float Random::Range(float a, float b) {
    // 24 bits over 2^24 - 1 steps: t reaches exactly 0 and exactly 1.
    const uint64_t bits = Next() >> 40;
    if (bits == 0) return a;
    constexpr uint64_t kTop = (uint64_t(1) << 24) - 1;
    if (bits == kTop) return b;
    const double t = double(bits) / double(kTop);
    const double v = double(a) + (double(b) - double(a)) * t;
    return std::clamp(float(v), std::min(a, b), std::max(a, b));
}

}  // namespace vt
