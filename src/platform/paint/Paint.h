// What a shape is filled with: a solid colour, a linear or radial gradient with any number of
// colour stops, or two colours mixed by value noise. Gradients interpolate in premultiplied
// alpha, so a fade to transparent never darkens on the way.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace vt {

struct ColorStop {
    float offset = 0;  // 0 at the gradient's start, 1 at its end
    Color color;
};

class Paint {
public:
    enum class Kind { Solid, Linear, Radial, Noise };

    Paint(Color c = Color::White()) : color_(c) {}  // implicit: a Color is a solid paint
    static Paint Solid(Color c) { return Paint(c); }
    // Colour varies along the line from `from` to `to`, constant across it; beyond either end
    // the end stop's colour continues. Stops are sorted by offset; none gives transparent.
    static Paint Linear(Vec2 from, Vec2 to, std::vector<ColorStop> stops);
    static Paint Linear(Vec2 from, Vec2 to, Color start, Color end);
    // Offset 0 at the centre, 1 on the circle of the given radius and beyond.
    static Paint Radial(Vec2 centre, float radius, std::vector<ColorStop> stops);
    static Paint Radial(Vec2 centre, float radius, Color inner, Color outer);
    // a and b mixed by FractalNoise with cells of `cellSize` pixels.
    static Paint Noise(Color a, Color b, float cellSize, uint32_t seed, int octaves = 4);

    Kind kind() const { return kind_; }
    // The straight-alpha colour at pixel position p.
    Color At(Vec2 p) const;
    // At(p) premultiplied, the form the painter composites with.
    Color PremultipliedAt(Vec2 p) const;
    // PremultipliedAt for the n pixel centres (x + 0.5 + i, y + 0.5), i in [0, n).
    void PremultipliedRow(int x, int y, int n, Color* out) const;
    // Scales the paint's alpha everywhere.
    Paint WithOpacity(float opacity) const;

private:
    Color Stops(float t) const;  // premultiplied

    Kind kind_ = Kind::Solid;
    Color color_;         // solid colour; noise colour a
    Color color2_;        // noise colour b
    Vec2 p0_, d_;         // linear: start and direction / length^2; radial: centre and (1/r, 0)
    float cell_ = 1;      // noise cell size
    uint32_t seed_ = 0;
    int octaves_ = 1;
    float opacity_ = 1;
    std::vector<ColorStop> stops_;  // premultiplied colours, sorted by offset
};

}  // namespace vt
