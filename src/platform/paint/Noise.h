// Deterministic value noise for procedural textures (frosted glass, grain, clouds).
// A lattice of hashed values smoothly interpolated: the same (x, y, seed) gives the same
// value on every platform, and nothing is stored between calls.
#pragma once
#include <cstdint>

namespace vt {

// Smooth noise in [0, 1] with one lattice cell per unit of x and y.
float ValueNoise(float x, float y, uint32_t seed);

// Sum of octaves of ValueNoise, each at twice the frequency and gain times the weight of the
// one before, normalised back to [0, 1]. octaves below 1 count as 1.
float FractalNoise(float x, float y, uint32_t seed, int octaves = 4, float gain = 0.5f);

}  // namespace vt
