// 2D affine transforms (a 3x2 matrix) and axis-aligned rectangles: the geometry the draw
// list is built with. Composition reads right to left: (A * B).Apply(p) == A.Apply(B.Apply(p)).
#pragma once
#include <algorithm>
#include <cmath>

#include "platform/core/Math.h"

namespace vt {

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    float Right() const { return x + w; }
    float Bottom() const { return y + h; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    friend bool operator==(const RectF&, const RectF&) = default;
};

struct RectI {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const RectI&, const RectI&) = default;
    static RectI Intersect(const RectI& a, const RectI& b) {
        int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
        int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

// | a c tx |
// | b d ty |
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2 Identity() { return {}; }
    static Affine2 Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2 Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    // Counter-clockwise when y points up (clockwise on a y-down screen).
    static Affine2 Rotate(float radians) {
        // Most things drawn are not turned: cos(+-0) is 1 and sin(+-0) is +-0, exactly, without
        // the calls (a particle of every burst comes here).
        if (radians == 0) return {1, radians, -radians, 1, 0, 0};
        float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static Affine2 RotateDegrees(float degrees) { return Rotate(degrees * 3.14159265358979f / 180.0f); }
    static Affine2 Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine2 Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2 Scale(float s) { return {s, 0, 0, s, 0, 0}; }
    // Translate * Rotate * Scale: scale first, then rotate, then move.
    static Affine2 TRS(Vec2 t, float radians, Vec2 s) { return Translate(t) * Rotate(radians) * Scale(s); }

    friend Affine2 operator*(const Affine2& l, const Affine2& r) {
        return {l.a * r.a + l.c * r.b,         l.b * r.a + l.d * r.b,
                l.a * r.c + l.c * r.d,         l.b * r.c + l.d * r.d,
                l.a * r.tx + l.c * r.ty + l.tx, l.b * r.tx + l.d * r.ty + l.ty};
    }
    // *this * Translate(x, y), without the products with the translation's ones and zeros: the
    // same values, but for the sign of a zero.
    Affine2 Translated(float x, float y) const { return {a, b, c, d, a * x + c * y + tx, b * x + d * y + ty}; }
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float Determinant() const { return a * d - b * c; }
    // The identity for a singular matrix: callers map pointers back and need something finite.
    Affine2 Inverse() const {
        float det = Determinant();
        if (std::fabs(det) < 1e-12f) return {};
        float id = 1.0f / det;
        float ia = d * id, ib = -b * id, ic = -c * id, idd = a * id;
        return {ia, ib, ic, idd, -(ia * tx + ic * ty), -(ib * tx + idd * ty)};
    }
};

}  // namespace vt
