#include "platform/paint/Raster.h"

#include <algorithm>
#include <cmath>

namespace vt::paint_detail {

namespace {

constexpr int kSubScanlines = 16;  // vertical samples per pixel for polygons; horizontal is exact

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// Overlap of the pixel [p, p + 1) with [lo, hi).
float Overlap(float p, float lo, float hi) { return Clamp01(std::min(p + 1, hi) - std::max(p, lo)); }

// Adds weight w to the row over the x interval [a, b): partial pixels directly into cov,
// whole ones as a range in diff (prefix-summed later).
void AddSpan(float a, float b, float w, int n, float* cov, float* diff) {
    a = std::max(a, 0.0f);
    b = std::min(b, float(n));
    if (!(b > a)) return;
    const int ia = int(a), ib = int(b);
    if (ia == ib) {
        cov[ia] += (b - a) * w;
        return;
    }
    cov[ia] += (float(ia + 1) - a) * w;
    diff[ia + 1] += w;
    diff[ib] -= w;
    if (ib < n) cov[ib] += (b - float(ib)) * w;
}

float SegmentDistance2(float px, float py, const Edge& e) {
    const float ex = e.x1 - e.x0, ey = e.y1 - e.y0, qx = px - e.x0, qy = py - e.y0;
    const float len2 = ex * ex + ey * ey;
    const float t = len2 > 0 ? Clamp01((qx * ex + qy * ey) / len2) : 0.0f;
    const float dx = qx - ex * t, dy = qy - ey * t;
    return dx * dx + dy * dy;
}

void BuildEdges(const Shape& s, std::vector<Edge>& edges) {
    edges.clear();
    int start = 0;
    for (int end : s.contourEnds) {
        for (int i = start; i < end; ++i) {
            const Vec2 u = s.points[size_t(i)], v = s.points[size_t(i + 1 < end ? i + 1 : start)];
            edges.push_back({u.x, u.y, v.x, v.y});
        }
        start = end;
    }
}

void FillPolygon(const Shape& s, Region r, Scratch& sc, RowSink& sink) {
    BuildEdges(s, sc.edges);
    const int n = r.x1 - r.x0;
    sc.cov.assign(size_t(n), 0.0f);
    sc.diff.assign(size_t(n) + 1, 0.0f);
    const float ox = float(r.x0), w = 1.0f / kSubScanlines;
    for (int y = r.y0; y < r.y1; ++y) {
        const float top = float(y), bottom = top + 1;
        sc.active.clear();
        for (const Edge& e : sc.edges)
            if (e.y0 != e.y1 && std::min(e.y0, e.y1) < bottom && std::max(e.y0, e.y1) > top) sc.active.push_back(e);
        if (sc.active.empty()) continue;
        float lo = float(n), hi = 0;
        for (int k = 0; k < kSubScanlines; ++k) {
            const float ys = top + (float(k) + 0.5f) * w;
            sc.crossings.clear();
            for (const Edge& e : sc.active) {
                if ((e.y0 <= ys) == (e.y1 <= ys)) continue;
                const float x = e.x0 + (ys - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0) - ox;
                sc.crossings.push_back({x, e.y1 > e.y0 ? 1 : -1});
            }
            std::sort(sc.crossings.begin(), sc.crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < sc.crossings.size(); ++i) {
                winding += s.rule == FillRule::NonZero ? sc.crossings[i].dir : 1;
                const bool inside = s.rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                if (!inside) continue;
                const float a = sc.crossings[i].x, b = sc.crossings[i + 1].x;
                AddSpan(a, b, w, n, sc.cov.data(), sc.diff.data());
                lo = std::min(lo, a);
                hi = std::max(hi, b);
            }
        }
        const int i0 = std::clamp(int(std::floor(lo)), 0, n), i1 = std::clamp(int(std::ceil(hi)) + 1, 0, n);
        if (i0 >= i1) continue;
        float run = 0;
        for (int i = 0; i < i0; ++i) run += sc.diff[size_t(i)];
        for (int i = i0; i < i1; ++i) {
            run += sc.diff[size_t(i)];
            sc.cov[size_t(i)] = Clamp01(sc.cov[size_t(i)] + run);
        }
        sink.Row(y, r.x0 + i0, r.x0 + i1, sc.cov.data() + i0);
        std::fill(sc.cov.begin() + i0, sc.cov.begin() + i1, 0.0f);
        std::fill(sc.diff.begin(), sc.diff.begin() + i1 + 1, 0.0f);
    }
}

void StrokePolygon(const Shape& s, float hw, Region r, Scratch& sc, RowSink& sink) {
    BuildEdges(s, sc.edges);
    const int n = r.x1 - r.x0;
    sc.cov.assign(size_t(n), 0.0f);
    const float reach = hw + 1;
    for (int y = r.y0; y < r.y1; ++y) {
        const float py = float(y) + 0.5f;
        sc.active.clear();
        for (const Edge& e : sc.edges)
            if (std::min(e.y0, e.y1) - reach < py && std::max(e.y0, e.y1) + reach > py) sc.active.push_back(e);
        if (sc.active.empty()) continue;
        for (int i = 0; i < n; ++i) {
            const float px = float(r.x0 + i) + 0.5f;
            float best = INFINITY;
            for (const Edge& e : sc.active) best = std::min(best, SegmentDistance2(px, py, e));
            sc.cov[size_t(i)] = Clamp01(hw + 0.5f - std::sqrt(best));
        }
        sink.Row(y, r.x0, r.x1, sc.cov.data());
    }
}

}  // namespace

Region Intersect(Region a, Region b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Region Cover(Bounds b, float grow, Region clip) {
    // Clamping in float first keeps the int conversion defined; a NaN fails every test below
    // and gives the empty region.
    auto lo = [](float v, int min, int max) {
        v = std::floor(v);
        return v > float(min) ? (v < float(max) ? int(v) : max) : min;
    };
    auto hi = [](float v, int min, int max) {
        v = std::ceil(v);
        return v < float(max) ? (v > float(min) ? int(v) : min) : max;
    };
    if (!(b.x0 <= b.x1 && b.y0 <= b.y1) || !(grow >= 0)) return {};
    Region r{lo(b.x0 - grow, clip.x0, clip.x1), lo(b.y0 - grow, clip.y0, clip.y1), hi(b.x1 + grow, clip.x0, clip.x1),
             hi(b.y1 + grow, clip.y0, clip.y1)};
    return r.Empty() ? Region{} : r;
}

void Rasterize(const Shape& s, float strokeWidth, Region clip, Scratch& sc, RowSink& sink) {
    if (s.IsEmpty() || clip.Empty()) return;
    const bool stroke = strokeWidth > 0;
    if (stroke && !std::isfinite(strokeWidth)) return;
    const float hw = stroke ? strokeWidth * 0.5f : 0.0f;
    const Region r = Cover(s.GetBounds(), hw + 1, clip);
    if (r.Empty()) return;

    if (s.kind == Shape::Kind::Polygon) {
        if (stroke) StrokePolygon(s, hw, r, sc, sink);
        else FillPolygon(s, Intersect(r, Cover(s.GetBounds(), 0, clip)), sc, sink);
        return;
    }

    const int n = r.x1 - r.x0;
    sc.cov.assign(size_t(n), 0.0f);
    float* cov = sc.cov.data();
    if (s.kind == Shape::Kind::Rect) {
        // Exact area coverage: a rectangle on whole pixels comes out with crisp edges.
        const float x0 = s.a.x, y0 = s.a.y, x1 = s.a.x + s.b.x, y1 = s.a.y + s.b.y;
        const bool hollow = stroke && s.b.x > strokeWidth && s.b.y > strokeWidth;
        for (int y = r.y0; y < r.y1; ++y) {
            const float oy = Overlap(float(y), y0 - hw, y1 + hw);
            const float iy = hollow ? Overlap(float(y), y0 + hw, y1 - hw) : 0.0f;
            if (oy <= 0) continue;
            for (int i = 0; i < n; ++i) {
                const float px = float(r.x0 + i);
                float c = Overlap(px, x0 - hw, x1 + hw) * oy;
                if (hollow) c -= Overlap(px, x0 + hw, x1 - hw) * iy;
                cov[i] = Clamp01(c);
            }
            sink.Row(y, r.x0, r.x1, cov);
        }
        return;
    }

    for (int y = r.y0; y < r.y1; ++y) {
        const float py = float(y) + 0.5f;
        for (int i = 0; i < n; ++i) {
            const float d = s.Distance({float(r.x0 + i) + 0.5f, py});
            cov[i] = Clamp01(0.5f - (stroke ? std::abs(d) - hw : d));
        }
        sink.Row(y, r.x0, r.x1, cov);
    }
}

int BlurMargin(float radius) { return radius > 0 ? int(std::ceil(radius)) + 3 : 0; }

namespace {

// One box pass over a line of n values in place; line holds n + 1 prefix sums.
void BoxPass(float* v, int n, int step, float r, std::vector<double>& prefix) {
    const int k = int(r);
    const float f = r - float(k);
    const double norm = 1.0 / (2.0 * r + 1.0);
    prefix[0] = 0;
    for (int i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + v[i * step];
    auto at = [&](int i) { return i >= 0 && i < n ? prefix[size_t(i) + 1] - prefix[size_t(i)] : 0.0; };
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(i - k, 0), hi = std::min(i + k, n - 1);
        const double sum = prefix[size_t(hi) + 1] - prefix[size_t(lo)] + f * (at(i - k - 1) + at(i + k + 1));
        v[i * step] = float(sum * norm);
    }
}

}  // namespace

void BlurPlane(float* data, int w, int h, float radius, std::vector<double>& line) {
    if (!(radius > 0) || w <= 0 || h <= 0) return;
    const float r = radius / 3.0f;
    line.resize(size_t(std::max(w, h)) + 1);
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < h; ++y) BoxPass(data + size_t(y) * size_t(w), w, 1, r, line);
    for (int pass = 0; pass < 3; ++pass)
        for (int x = 0; x < w; ++x) BoxPass(data + x, h, w, r, line);
}

}  // namespace vt::paint_detail
