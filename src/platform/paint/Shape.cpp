/*
 * Builds shapes as tagged values and answers questions about them by switching on the tag. The
 * factories fill the shared fields a, b, radius and radius2, whose meaning depends on the kind, or
 * the vertex list with its contour ends. They mostly store what they are given, so bad sizes
 * surface in IsEmpty; GetBounds and Distance do not repeat that test. The free generators at the
 * end return plain vertex lists, which Polygon or Contours can turn into shapes.
 */
#include "platform/paint/Shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

namespace {

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Projects p onto the line through a and b and clamps the position t to the segment, so points
// beyond an end measure to that end. With a = (0,0), b = (10,0), p = (13,4), t clamps from 1.3 to
// 1 and the result is 5. A zero-length segment keeps t at 0 and measures to a.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const float ex = b.x - a.x, ey = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
    const float len2 = ex * ex + ey * ey;
    const float t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0f, 1.0f) : 0.0f;
    return Length(px - ex * t, py - ey * t);
}

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

Shape Shape::Rect(float x, float y, float w, float h) {
    Shape s;
    s.kind = Kind::Rect;
    s.a = {x, y};
    s.b = {w, h};
    return s;
}

Shape Shape::RoundRect(float x, float y, float w, float h, float r) {
    Shape s = Rect(x, y, w, h);
    s.kind = Kind::RoundRect;
    // The inner max keeps the upper limit from falling below 0 for negative sizes, since
    // std::clamp requires ordered limits.
    s.radius = std::clamp(r, 0.0f, std::max(0.0f, std::min(w, h) * 0.5f));
    // A NaN radius passes through std::clamp unchanged; only NaN differs from itself.
    if (!(s.radius == s.radius)) s.radius = 0;
    return s;
}

Shape Shape::Circle(Vec2 c, float r) { return Ellipse(c, r, r); }

Shape Shape::Ellipse(Vec2 c, float rx, float ry) {
    Shape s;
    s.kind = Kind::Ellipse;
    s.a = c;
    s.b = {rx, ry};
    return s;
}

Shape Shape::Ring(Vec2 c, float outer, float inner) {
    Shape s;
    s.kind = Kind::Ring;
    s.a = c;
    s.radius = outer;
    s.radius2 = std::max(inner, 0.0f);
    return s;
}

Shape Shape::Capsule(Vec2 a, Vec2 b, float width) {
    Shape s;
    s.kind = Kind::Capsule;
    s.a = a;
    s.b = b;
    s.radius = width * 0.5f;
    return s;
}

Shape Shape::Triangle(Vec2 a, Vec2 b, Vec2 c) { return Polygon({a, b, c}); }

Shape Shape::Polygon(std::vector<Vec2> pts, FillRule rule) {
    Shape s;
    s.kind = Kind::Polygon;
    s.rule = rule;
    s.points = std::move(pts);
    s.contourEnds = {int(s.points.size())};
    return s;
}

Shape Shape::Contours(const std::vector<std::vector<Vec2>>& contours, FillRule rule) {
    Shape s;
    s.kind = Kind::Polygon;
    s.rule = rule;
    for (const auto& c : contours) {
        if (c.size() < 3) continue;
        s.points.insert(s.points.end(), c.begin(), c.end());
        // Ends are cumulative indices into points: contours of 4 and 3 vertices store 4 and 7.
        s.contourEnds.push_back(int(s.points.size()));
    }
    return s;
}

// The comparisons are written positively and then negated because any comparison with NaN is
// false, which makes a NaN size count as empty.
bool Shape::IsEmpty() const {
    switch (kind) {
        case Kind::Rect:
        case Kind::RoundRect: return !(b.x > 0 && b.y > 0 && Finite(a) && Finite(b));
        case Kind::Ellipse: return !(b.x > 0 && b.y > 0 && Finite(a) && Finite(b));
        case Kind::Ring: return !(radius > radius2 && std::isfinite(radius) && Finite(a));
        case Kind::Capsule: return !(radius > 0 && std::isfinite(radius) && Finite(a) && Finite(b));
        case Kind::Polygon:
            if (points.size() < 3) return true;
            return !std::all_of(points.begin(), points.end(), Finite);
    }
    return true;
}

Bounds Shape::GetBounds() const {
    switch (kind) {
        case Kind::Rect:
        case Kind::RoundRect: return {a.x, a.y, a.x + b.x, a.y + b.y};
        case Kind::Ellipse: return {a.x - b.x, a.y - b.y, a.x + b.x, a.y + b.y};
        case Kind::Ring: return {a.x - radius, a.y - radius, a.x + radius, a.y + radius};
        case Kind::Capsule:
            return {std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius, std::max(a.x, b.x) + radius,
                    std::max(a.y, b.y) + radius};
        case Kind::Polygon: {
            if (points.empty()) return {};
            Bounds r{points[0].x, points[0].y, points[0].x, points[0].y};
            for (Vec2 p : points) {
                r.x0 = std::min(r.x0, p.x);
                r.y0 = std::min(r.y0, p.y);
                r.x1 = std::max(r.x1, p.x);
                r.y1 = std::max(r.y1, p.y);
            }
            return r;
        }
    }
    return {};
}

float Shape::Distance(Vec2 p) const {
    switch (kind) {
        case Kind::Rect:
        case Kind::RoundRect: {
            const float r = kind == Kind::RoundRect ? radius : 0.0f;
            const float hx = b.x * 0.5f, hy = b.y * 0.5f;
            // The absolute values fold p into one quadrant around the box centre; q is then
            // measured from the centre of the corner arc. For a 20 by 10 box at the origin with r
            // = 2, p = (23,5) gives q = (5,-3) and a distance of 5 + 0 - 2 = 3.
            const float qx = std::abs(p.x - (a.x + hx)) - hx + r, qy = std::abs(p.y - (a.y + hy)) - hy + r;
            return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
        }
        case Kind::Ellipse: {
            const float px = p.x - a.x, py = p.y - a.y;
            if (b.x == b.y) return Length(px, py) - b.x;
            // The implicit function divided by its gradient: exact on the outline, which is
            // all a one-pixel edge needs.
            const float k0 = Length(px / b.x, py / b.y), k1 = Length(px / (b.x * b.x), py / (b.y * b.y));
            // k1 is 0 at the centre, where the quotient would be 0/0; the shorter radius is the
            // depth there.
            return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(b.x, b.y);
        }
        case Kind::Ring: {
            // Measures from the circle midway between both radii: for 10 and 6, a point 9 from the
            // centre gives |9 - 8| - 2 = -1.
            const float mid = (radius + radius2) * 0.5f, half = (radius - radius2) * 0.5f;
            return std::abs(Length(p.x - a.x, p.y - a.y) - mid) - half;
        }
        case Kind::Capsule: return SegmentDistance(p, a, b) - radius;
        case Kind::Polygon: {
            float best = INFINITY;
            int winding = 0, crossings = 0, start = 0;
            for (int end : contourEnds) {
                for (int i = start; i < end; ++i) {
                    // The last vertex pairs with the first of its own contour, so contours close
                    // without a repeated point.
                    const Vec2 u = points[size_t(i)], v = points[size_t(i + 1 < end ? i + 1 : start)];
                    best = std::min(best, SegmentDistance(p, u, v));
                    // Casts a ray from p towards +x. The half-open test counts a vertex lying on
                    // the ray with one side only, and it skips horizontal edges, so the division
                    // below never sees a zero height.
                    if ((u.y <= p.y) != (v.y <= p.y)) {
                        const float x = u.x + (p.y - u.y) * (v.x - u.x) / (v.y - u.y);
                        if (x > p.x) {
                            // Edges going up and down cancel, so under NonZero a hole must run
                            // opposite to its surrounding contour; EvenOdd ignores direction.
                            winding += v.y > u.y ? 1 : -1;
                            ++crossings;
                        }
                    }
                }
                start = end;
            }
            const bool inside = rule == FillRule::NonZero ? winding != 0 : (crossings & 1) != 0;
            return inside ? -best : best;
        }
    }
    return INFINITY;
}

Shape Shape::Translated(Vec2 d) const {
    Shape s = *this;
    switch (kind) {
        case Kind::Rect:
        case Kind::RoundRect:
        case Kind::Ellipse:
        // b holds a size or radii for these kinds, so only a moves.
        case Kind::Ring: s.a = a + d; break;
        case Kind::Capsule:
            s.a = a + d;
            s.b = b + d;
            break;
        case Kind::Polygon:
            for (Vec2& p : s.points) p = p + d;
            break;
    }
    return s;
}

std::vector<Vec2> RegularPolygon(Vec2 c, int sides, float radius, float rotation) {
    std::vector<Vec2> out;
    if (sides < 3) return out;
    out.reserve(size_t(sides));
    for (int i = 0; i < sides; ++i) {
        const float t = rotation + 2 * std::numbers::pi_v<float> * float(i) / float(sides);
        out.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
    }
    return out;
}

// Vertices are half a spike apart, even ones on the outer radius: 5 spikes give 10 vertices at 36
// degree steps.
std::vector<Vec2> StarPolygon(Vec2 c, int spikes, float inner, float outer, float rotation) {
    std::vector<Vec2> out;
    if (spikes < 2) return out;
    out.reserve(size_t(spikes) * 2);
    for (int i = 0; i < spikes * 2; ++i) {
        const float t = rotation + std::numbers::pi_v<float> * float(i) / float(spikes);
        const float r = (i & 1) ? inner : outer;
        out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
    return out;
}

std::vector<Vec2> GearPolygon(Vec2 c, int teeth, float inner, float outer, float toothBase, float toothTip,
                              float rotation) {
    std::vector<Vec2> out;
    if (teeth < 1 || !(outer > 0)) return out;
    const float pitch = 2 * std::numbers::pi_v<float> / float(teeth);
    // toothBase is clamped first because it is the upper limit for toothTip, which keeps a tooth
    // from widening towards its tip.
    toothBase = std::clamp(toothBase, 0.0f, 1.0f);
    toothTip = std::clamp(toothTip, 0.0f, toothBase);
    // Appends the arc from angle t0 to t1 at radius r, start point included, end excluded,
    // in chords of at most about three pixels.
    auto arc = [&](float r, float t0, float t1) {
        // At least one step, so even a zero-length arc emits its start point.
        const int steps = std::clamp(int(std::ceil(std::abs(t1 - t0) * r / 3.0f)), 1, 64);
        for (int k = 0; k < steps; ++k) {
            const float t = t0 + (t1 - t0) * float(k) / float(steps);
            out.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
        }
    };
    for (int i = 0; i < teeth; ++i) {
        const float mid = rotation + pitch * float(i);
        // Half angles around the tooth's middle: 8 teeth have a 45 degree pitch, so a base
        // fraction of 0.5 gives 11.25 degrees.
        const float baseHalf = pitch * toothBase * 0.5f, tipHalf = pitch * toothTip * 0.5f;
        arc(inner, mid - pitch * 0.5f, mid - baseHalf);  // root gap before the tooth
        // The arc left out its end point, so the foot of the flank is added here.
        out.push_back({c.x + inner * std::cos(mid - baseHalf), c.y + inner * std::sin(mid - baseHalf)});
        arc(outer, mid - tipHalf, mid + tipHalf);         // tooth top; the flanks are the joins
        out.push_back({c.x + outer * std::cos(mid + tipHalf), c.y + outer * std::sin(mid + tipHalf)});
        // The omitted end is where the next tooth's first arc starts, or the outline's first
        // vertex after the last tooth.
        arc(inner, mid + baseHalf, mid + pitch * 0.5f);  // root gap after the tooth
    }
    return out;
}

}  // namespace vt
