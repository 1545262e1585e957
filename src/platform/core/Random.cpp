#include "platform/core/Random.h"

namespace vt {

namespace {

uint64_t SplitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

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

}  // namespace vt
