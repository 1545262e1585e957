// An RGBA8 picture in memory, row-major from the top-left, straight (not premultiplied) alpha.
// The painter fills these, textures are made from them and screenshots are written from them.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace vt {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(Rgba8, Rgba8) = default;
};

// The one conversion between float colours and 8-bit pixels, for painted pictures and vertex
// colours alike: channels are clamped to [0, 1] (NaN to 0) and rounded to the nearest step.
inline Rgba8 ToRgba8(Color c) {
    auto byte = [](float v) { return uint8_t(v > 0 ? (v < 1 ? int(v * 255.0f + 0.5f) : 255) : 0); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}
inline Color FromRgba8(Rgba8 p) { return {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, p.a / 255.0f}; }

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;  // width * height entries

    Image() = default;
    Image(int w, int h, Rgba8 fill = {}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgba8& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba8& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool Empty() const { return width <= 0 || height <= 0; }
};

}  // namespace vt
