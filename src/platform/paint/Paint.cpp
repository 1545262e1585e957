/*
 * Evaluates solid, gradient and noise paints at points or along pixel rows. The factories reduce
 * the geometry to an origin and a scale, and sort and premultiply gradient stops once, so that
 * sampling only has to find t and interpolate. Everything inside works on premultiplied colours;
 * At converts back for callers who want straight alpha. Opacity is applied last, exactly once on
 * each path.
 */
#include "platform/paint/Paint.h"

#include <algorithm>
#include <cmath>

#include "platform/core/InsertionSort.h"
#include "platform/paint/Noise.h"

namespace vt {

namespace {

Color Premultiply(Color c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

Color Unpremultiply(Color c) {
    // Zero alpha has no colour to recover; the negated test catches NaN as well.
    if (!(c.a > 0)) return Color::Clear();
    const float k = 1.0f / c.a;
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Stops relies on this order. Premultiplying before interpolation keeps a transparent stop's
// colour from bleeding in: halfway from opaque red to fully transparent blue is red at half alpha,
// with no blue.
std::vector<ColorStop> Prepare(std::vector<ColorStop> stops) {
    InsertionSort(stops.begin(), stops.end(), [](const ColorStop& a, const ColorStop& b) { return a.offset < b.offset; });
    for (auto& s : stops) s.color = Premultiply(s.color);
    return stops;
}

}  // namespace

Paint Paint::Linear(Vec2 from, Vec2 to, std::vector<ColorStop> stops) {
    Paint p;
    p.kind_ = Kind::Linear;
    p.p0_ = from;
    const Vec2 d = to - from;
    const float len2 = d.x * d.x + d.y * d.y;
    // A degenerate line shows the first stop everywhere.
    p.d_ = len2 > 0 ? Vec2{d.x / len2, d.y / len2} : Vec2{0, 0};
    p.stops_ = Prepare(std::move(stops));
    return p;
}

Paint Paint::Linear(Vec2 from, Vec2 to, Color start, Color end) { return Linear(from, to, {{0, start}, {1, end}}); }

Paint Paint::Radial(Vec2 centre, float radius, std::vector<ColorStop> stops) {
    Paint p;
    p.kind_ = Kind::Radial;
    p.p0_ = centre;
    p.d_ = {radius > 0 ? 1.0f / radius : 1e30f, 0};  // no radius: the outer colour
    p.stops_ = Prepare(std::move(stops));
    return p;
}

Paint Paint::Radial(Vec2 centre, float radius, Color inner, Color outer) {
    return Radial(centre, radius, {{0, inner}, {1, outer}});
}

Paint Paint::Noise(Color a, Color b, float cellSize, uint32_t seed, int octaves) {
    Paint p(a);
    p.kind_ = Kind::Noise;
    p.color2_ = b;
    p.cell_ = cellSize > 0 ? cellSize : 1;
    p.seed_ = seed;
    p.octaves_ = std::max(octaves, 1);
    return p;
}

Paint Paint::WithOpacity(float opacity) const {
    Paint p = *this;
    // Multiplies into what is there, so two calls with 0.5 leave 0.25.
    p.opacity_ *= std::clamp(opacity, 0.0f, 1.0f);
    return p;
}

// Outside the stops' range the end colours carry on. A single stop is always answered by the two
// end tests, so the search needs at least two stops and ends before running off the list.
Color Paint::Stops(float t) const {
    if (stops_.empty()) return Color::Clear();
    if (!(t > stops_.front().offset)) return stops_.front().color;  // NaN lands here too
    if (t >= stops_.back().offset) return stops_.back().color;
    size_t i = 1;
    while (stops_[i].offset <= t) ++i;  // stops_[i-1].offset <= t < stops_[i].offset
    const ColorStop& lo = stops_[i - 1];
    const ColorStop& hi = stops_[i];
    // The divisor is above zero even when stops share an offset, because the search steps past all
    // of them; such a pair makes a hard edge.
    return Color::Lerp(lo.color, hi.color, (t - lo.offset) / (hi.offset - lo.offset));
}

Color Paint::PremultipliedAt(Vec2 p) const {
    Color c;
    switch (kind_) {
        case Kind::Solid: c = Premultiply(color_); break;
        case Kind::Linear: c = Stops((p.x - p0_.x) * d_.x + (p.y - p0_.y) * d_.y); break;
        case Kind::Radial: {
            const float dx = p.x - p0_.x, dy = p.y - p0_.y;
            c = Stops(std::sqrt(dx * dx + dy * dy) * d_.x);
            break;
        }
        case Kind::Noise: {
            const float n = FractalNoise(p.x / cell_, p.y / cell_, seed_, octaves_);
            c = Color::Lerp(Premultiply(color_), Premultiply(color2_), n);
            break;
        }
    }
    // Premultiplied colours fade by scaling all four channels together.
    return opacity_ == 1 ? c : c * opacity_;
}

void Paint::PremultipliedRow(int x, int y, int n, Color* out) const {
    // Samples at pixel centres, so pixel 0 is evaluated at 0.5.
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    switch (kind_) {
        case Kind::Linear: {
            // t moves by a constant step along a row.
            const float t0 = (px - p0_.x) * d_.x + (py - p0_.y) * d_.y;
            // Computed from i rather than summed up, so rounding errors do not build up along a
            // long row.
            for (int i = 0; i < n; ++i) out[i] = Stops(t0 + float(i) * d_.x);
            break;
        }
        case Kind::Radial: {
            const float dy = py - p0_.y;
            for (int i = 0; i < n; ++i) {
                const float dx = px + float(i) - p0_.x;
                out[i] = Stops(std::sqrt(dx * dx + dy * dy) * d_.x);
            }
            break;
        }
        default:
            for (int i = 0; i < n; ++i) out[i] = PremultipliedAt({px + float(i), py});
            // Returns early because PremultipliedAt has already applied the opacity; falling
            // through would apply it twice.
            return;
    }
    if (opacity_ != 1)
        for (int i = 0; i < n; ++i) out[i] = out[i] * opacity_;
}

Color Paint::At(Vec2 p) const { return Unpremultiply(PremultipliedAt(p)); }

}  // namespace vt
