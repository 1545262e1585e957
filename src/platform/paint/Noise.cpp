#include "platform/paint/Noise.h"

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// An integer hash (lowbias32 family) of the lattice point and seed, mapped to [0, 1].
float Lattice(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0f / 16777215.0f);
}

float Smooth(float t) { return t * t * (3 - 2 * t); }

}  // namespace

float ValueNoise(float x, float y, uint32_t seed) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    const float fx = std::floor(x), fy = std::floor(y);
    // Clamping keeps the int conversion defined for huge coordinates (which float cannot
    // resolve into cells anyway).
    const int32_t ix = int32_t(std::clamp(fx, -1e9f, 1e9f)), iy = int32_t(std::clamp(fy, -1e9f, 1e9f));
    const float tx = Smooth(x - fx), ty = Smooth(y - fy);
    const float a = Lattice(ix, iy, seed), b = Lattice(ix + 1, iy, seed);
    const float c = Lattice(ix, iy + 1, seed), d = Lattice(ix + 1, iy + 1, seed);
    const float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float FractalNoise(float x, float y, uint32_t seed, int octaves, float gain) {
    if (octaves < 1) octaves = 1;
    float sum = 0, weight = 1, total = 0, frequency = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed so that the lattices do not line up at the origin.
        sum += weight * ValueNoise(x * frequency, y * frequency, seed + uint32_t(i) * 0x9e3779b9u);
        total += weight;
        weight *= gain;
        frequency *= 2;
    }
    return total > 0 ? sum / total : 0;
}

}  // namespace vt
