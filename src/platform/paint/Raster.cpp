/*
 * Turns shapes into rows of pixel coverage and blurs planes of floats. Rasterize limits the work
 * to the pixels the shape can reach, then picks a method by kind: sampled scanlines for filled
 * polygons, distance to the edges for stroked ones, area overlap for rectangles, and signed
 * distance for the rest, with shortcuts for filled rounded rectangles and discs. Each finished row
 * goes to the RowSink before the buffers are reused, so a sink must copy what it wants to keep.
 * BlurPlane runs apart from this, as horizontal passes followed by vertical ones.
 */
#include "platform/paint/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vt::paint_detail {

namespace {

constexpr int kSubScanlines = 16;  // vertical samples per pixel for polygons; horizontal is exact

float Clamp01(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// Overlap of the pixel [p, p + 1) with [lo, hi).
float Overlap(float p, float lo, float hi) { return Clamp01(std::min(p + 1, hi) - std::max(p, lo)); }

// Adds weight w to the row over the x interval [a, b): partial pixels directly into cov,
// whole ones as a range in diff (prefix-summed later).
void AddSpan(float a, float b, float w, int n, float* cov, float* diff) {
    // Example with w = 1: the span [1.25, 4.5) adds 0.75 to cov[1] and 0.5 to cov[4], and puts +1
    // at diff[2] and -1 at diff[4], which the prefix sum turns into 1 for pixels 2 and 3. The cost
    // is the same however long the span is.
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
    // Clamping t to the ends is what makes stroke joins round; an edge of no length counts as a
    // point.
    const float t = len2 > 0 ? Clamp01((qx * ex + qy * ey) / len2) : 0.0f;
    const float dx = qx - ex * t, dy = qy - ey * t;
    return dx * dx + dy * dy;
}

void BuildEdges(const Shape& s, std::vector<Edge>& edges) {
    edges.clear();
    int start = 0;
    for (int end : s.contourEnds) {
        for (int i = start; i < end; ++i) {
            // Each contour closes on its own start: with ends {4, 7} the closing edges run from
            // point 3 to 0 and from 6 to 4.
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
        // Horizontal edges never cross a sample line and would divide by zero below.
        for (const Edge& e : sc.edges)
            if (e.y0 != e.y1 && std::min(e.y0, e.y1) < bottom && std::max(e.y0, e.y1) > top) sc.active.push_back(e);
        if (sc.active.empty()) continue;
        float lo = float(n), hi = 0;
        for (int k = 0; k < kSubScanlines; ++k) {
            const float ys = top + (float(k) + 0.5f) * w;
            sc.crossings.clear();
            for (const Edge& e : sc.active) {
                // The half-open test counts a vertex lying on the sample line once where the
                // outline passes through and zero or two times at a peak, so the crossings of a
                // closed contour stay even in number.
                if ((e.y0 <= ys) == (e.y1 <= ys)) continue;
                // Crossings left of the region come out negative and are kept, since the winding
                // count needs them; AddSpan trims the span.
                const float x = e.x0 + (ys - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0) - ox;
                sc.crossings.push_back({x, e.y1 > e.y0 ? 1 : -1});
            }
            std::sort(sc.crossings.begin(), sc.crossings.end(),
                      [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < sc.crossings.size(); ++i) {
                // Non-zero adds the edge directions; otherwise crossings are just counted and
                // their parity decides. Two nested contours running the same way give 2 in the
                // middle: filled by the first rule, a hole by the second.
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
        float run = 0;  // diff is zero left of i0: every span starts at or after lo
        for (int i = i0; i < i1; ++i) {
            run += sc.diff[size_t(i)];
            sc.cov[size_t(i)] = Clamp01(sc.cov[size_t(i)] + run);
        }
        sink.Row(y, r.x0 + i0, r.x0 + i1, sc.cov.data() + i0);
        // Every row builds on zeroed buffers. Only the touched range is cleared; diff needs one
        // entry more, for spans ending at n.
        std::fill(sc.cov.begin() + i0, sc.cov.begin() + i1, 0.0f);
        std::fill(sc.diff.begin(), sc.diff.begin() + i1 + 1, 0.0f);
    }
}

// Takes for each pixel the largest coverage any edge gives it, by distance from pixel centre to
// edge. The maximum, rather than a sum, keeps joins and crossings from counting twice.
void StrokePolygon(const Shape& s, float hw, Region r, Scratch& sc, RowSink& sink) {
    BuildEdges(s, sc.edges);
    const int n = r.x1 - r.x0;
    sc.cov.assign(size_t(n), 0.0f);
    float* cov = sc.cov.data();
    const float reach = hw + 1;
    for (int y = r.y0; y < r.y1; ++y) {
        const float py = float(y) + 0.5f;
        int lo = n, hi = 0;
        for (const Edge& e : sc.edges) {
            if (!(std::min(e.y0, e.y1) - reach < py && std::max(e.y0, e.y1) + reach > py)) continue;
            // Only the part of the edge within `reach` of this row can cover it: clip the edge
            // to that band, then widen by reach.
            float ex0 = e.x0, ex1 = e.x1;
            if (e.y0 != e.y1) {
                float t0 = (py - reach - e.y0) / (e.y1 - e.y0), t1 = (py + reach - e.y0) / (e.y1 - e.y0);
                if (t0 > t1) std::swap(t0, t1);
                t0 = Clamp01(t0);
                t1 = Clamp01(t1);
                ex0 = e.x0 + (e.x1 - e.x0) * t0;
                ex1 = e.x0 + (e.x1 - e.x0) * t1;
            }
            const float left = std::min(ex0, ex1) - reach - float(r.x0), right = std::max(ex0, ex1) + reach - float(r.x0);
            // Limiting to -1 before the conversion keeps edges far to the left within int range.
            const int i0 = std::max(int(std::max(std::floor(left), -1.0f)), 0);
            const int i1 = std::min(int(std::min(std::ceil(right), float(n))), n);
            for (int i = i0; i < i1; ++i) {
                const float d = std::sqrt(SegmentDistance2(float(r.x0 + i) + 0.5f, py, e));
                cov[i] = std::max(cov[i], Clamp01(hw + 0.5f - d));
            }
            lo = std::min(lo, i0);
            hi = std::max(hi, i1);
        }
        if (lo >= hi) continue;
        sink.Row(y, r.x0 + lo, r.x0 + hi, cov + lo);
        std::fill(cov + lo, cov + hi, 0.0f);
    }
}

}  // namespace

// Regions that do not meet give an inverted result, so test Empty() before using its sizes.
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

// A Painter binds to the scratch of the thread that constructs it, and all painters made there
// share it, so draws on one scratch must not overlap.
Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

void Rasterize(const Shape& s, float strokeWidth, Region clip, Scratch& sc, RowSink& sink) {
    if (s.IsEmpty() || clip.Empty()) return;
    const bool stroke = strokeWidth > 0;
    if (stroke && !std::isfinite(strokeWidth)) return;
    const float hw = stroke ? strokeWidth * 0.5f : 0.0f;
    const Region r = Cover(s.GetBounds(), hw + 1, clip);
    if (r.Empty()) return;

    if (s.kind == Shape::Kind::Polygon) {
        if (stroke) {
            StrokePolygon(s, hw, r, sc, sink);
            return;
        }
        // The fill needs no anti-aliasing margin; a polygon just outside the clip has none left.
        const Region inner = Intersect(r, Cover(s.GetBounds(), 0, clip));
        if (!inner.Empty()) FillPolygon(s, inner, sc, sink);
        return;
    }

    const int n = r.x1 - r.x0;
    sc.cov.assign(size_t(n), 0.0f);
    float* cov = sc.cov.data();
    if (s.kind == Shape::Kind::Rect) {
        // Exact area coverage, separable: a rectangle on whole pixels comes out with crisp edges.
        const float x0 = s.a.x, y0 = s.a.y, x1 = s.a.x + s.b.x, y1 = s.a.y + s.b.y;
        // A stroke at least as wide as one side leaves no hole, so the band is drawn as a solid
        // rectangle.
        const bool hollow = stroke && s.b.x > strokeWidth && s.b.y > strokeWidth;
        sc.diff.assign(size_t(n) * 2, 0.0f);
        float* outerX = sc.diff.data();
        float* innerX = outerX + n;
        for (int i = 0; i < n; ++i) {
            outerX[i] = Overlap(float(r.x0 + i), x0 - hw, x1 + hw);
            innerX[i] = hollow ? Overlap(float(r.x0 + i), x0 + hw, x1 - hw) : 0.0f;
        }
        for (int y = r.y0; y < r.y1; ++y) {
            const float oy = Overlap(float(y), y0 - hw, y1 + hw);
            const float iy = hollow ? Overlap(float(y), y0 + hw, y1 - hw) : 0.0f;
            if (oy <= 0) continue;
            if (oy >= 1 && iy <= 0) {
                sink.Row(y, r.x0, r.x1, outerX);
                continue;
            }
            // Outer area minus hole: a left edge at 2.25 gives pixel 2 an overlap of 0.75, and on
            // a row that a filled rectangle covers by half the result is 0.375.
            for (int i = 0; i < n; ++i) cov[i] = Clamp01(outerX[i] * oy - innerX[i] * iy);
            sink.Row(y, r.x0, r.x1, cov);
        }
        return;
    }

    if (!stroke && s.kind == Shape::Kind::RoundRect && s.radius >= 0.5f) {
        // Away from the corners a rounded rectangle is a rectangle: rows between the corner
        // arcs take the exact rectangle coverage, and in the corner rows only the pixels beside
        // the arcs need a distance. (With a radius of half a pixel or more the two agree.)
        const float x0 = s.a.x, y0 = s.a.y, x1 = s.a.x + s.b.x, y1 = s.a.y + s.b.y, rr = s.radius;
        sc.diff.assign(size_t(n), 0.0f);
        float* across = sc.diff.data();
        for (int i = 0; i < n; ++i) across[i] = Overlap(float(r.x0 + i), x0, x1);
        for (int y = r.y0; y < r.y1; ++y) {
            if (float(y) >= y0 + rr && float(y) + 1 <= y1 - rr) {
                sink.Row(y, r.x0, r.x1, across);
                continue;
            }
            const float py = float(y) + 0.5f, edge = Overlap(float(y), y0, y1);
            for (int i = 0; i < n; ++i) {
                const float px = float(r.x0 + i);
                // Distance is negative inside the shape, so a centre 0.5 or more inside gives 1
                // and one on the outline gives 0.5.
                cov[i] = px >= x0 + rr && px + 1 <= x1 - rr ? edge : Clamp01(0.5f - s.Distance({px + 0.5f, py}));
            }
            sink.Row(y, r.x0, r.x1, cov);
        }
        return;
    }

    const bool circle = !stroke && s.kind == Shape::Kind::Ellipse && s.b.x == s.b.y;
    for (int y = r.y0; y < r.y1; ++y) {
        const float py = float(y) + 0.5f;
        // A disc's row is fully covered within R - 0.5 of the centre and empty beyond R + 0.5:
        // only the pixels between need the distance.
        int full0 = n, full1 = n;
        if (circle) {
            const float dy = py - s.a.y, inner = s.b.x - 0.5f;
            const float reach = inner * inner - dy * dy;
            if (reach > 0) {
                const float half = std::sqrt(reach);
                // Both ends stop a pixel short, so that rounding cannot fill a soft pixel. Centre
                // (10, 10), radius 5, row 9, region starting at 0: half is 4.47, full0 is 6 + 1 =
                // 7, full1 is 13, and pixels 7 to 12 are filled.
                full0 = std::clamp(int(std::ceil(s.a.x - half - 0.5f)) - r.x0 + 1, 0, n);
                full1 = std::clamp(int(std::floor(s.a.x + half - 0.5f)) - r.x0, 0, n);
                // An empty run must be moved out of range: left in place it would send the loop
                // below back to the same pixel forever.
                if (full1 <= full0) full0 = full1 = n;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (i == full0) {
                std::fill(cov + full0, cov + full1, 1.0f);
                i = full1 - 1;
                continue;
            }
            const float d = s.Distance({float(r.x0 + i) + 0.5f, py});
            cov[i] = Clamp01(0.5f - (stroke ? std::abs(d) - hw : d));
        }
        sink.Row(y, r.x0, r.x1, cov);
    }
}

// Each of the three passes reaches at most int(radius / 3) + 1 pixels, which is within radius + 3
// in all. Radius 8 spreads 9 pixels and gets a margin of 11.
int BlurMargin(float radius) { return radius > 0 ? int(std::ceil(radius)) + 3 : 0; }

namespace {

// One box pass over a line of n values in place; line holds n + 1 prefix sums.
void BoxPass(float* v, int n, int step, float r, std::vector<double>& prefix) {
    // The box has k whole pixels on each side plus the next one at weight f: r = 2.5 gives five
    // full and two half weights, 6 in total, which norm divides out.
    const int k = int(r);
    const float f = r - float(k);
    const double norm = 1.0 / (2.0 * r + 1.0);
    if (k == 0) {
        // A radius under one pixel is a three-tap filter: no running sums needed.
        const float fn = float(norm), ff = f * fn;
        float prev = 0;
        for (int i = 0; i < n; ++i) {
            const float cur = v[i * step], next = i + 1 < n ? v[(i + 1) * step] : 0.0f;
            v[i * step] = cur * fn + (prev + next) * ff;
            prev = cur;
        }
        return;
    }
    prefix[0] = 0;
    for (int i = 0; i < n; ++i) prefix[size_t(i) + 1] = prefix[size_t(i)] + v[i * step];
    // Reads single values back out of the sums, since v is being overwritten from the left.
    auto at = [&](int i) { return i >= 0 && i < n ? prefix[size_t(i) + 1] - prefix[size_t(i)] : 0.0; };
    for (int i = 0; i < n; ++i) {
        const int lo = std::max(i - k, 0), hi = std::min(i + k, n - 1);
        const double sum = prefix[size_t(hi) + 1] - prefix[size_t(lo)] + f * (at(i - k - 1) + at(i + k + 1));
        v[i * step] = float(sum * norm);
    }
}

// One box pass down every column at once, from `in` to `out`, with running column sums.
void VerticalPass(const float* in, float* out, int w, int h, float r, std::vector<double>& acc) {
    // Reads rows above the one being written, so in and out must be different buffers. Going row
    // by row keeps memory access sequential.
    const int k = int(r);
    const float f = r - float(k);
    const double norm = 1.0 / (2.0 * r + 1.0);
    auto row = [&](int y) { return in + size_t(y) * size_t(w); };
    if (k == 0) {
        const float fn = float(norm), ff = f * fn;
        for (int y = 0; y < h; ++y) {
            const float* mid = row(y);
            const float* before = y > 0 ? row(y - 1) : nullptr;
            const float* after = y + 1 < h ? row(y + 1) : nullptr;
            float* o = out + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) o[x] = mid[x] * fn + ((before ? before[x] : 0.0f) + (after ? after[x] : 0.0f)) * ff;
        }
        return;
    }
    acc.assign(size_t(w), 0.0);
    for (int j = 0; j <= std::min(k, h - 1); ++j)
        for (int x = 0; x < w; ++x) acc[size_t(x)] += row(j)[x];
    for (int y = 0; y < h; ++y) {
        const float* before = y - k - 1 >= 0 ? row(y - k - 1) : nullptr;
        const float* after = y + k + 1 < h ? row(y + k + 1) : nullptr;
        float* o = out + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const double edge = (before ? before[x] : 0.0f) + (after ? after[x] : 0.0f);
            o[x] = float((acc[size_t(x)] + f * edge) * norm);
        }
        // Slides the window for the next row: with k = 2 and y = 5 the sum holds rows 3 to 7,
        // gains row 8 and loses row 3.
        if (after)
            for (int x = 0; x < w; ++x) acc[size_t(x)] += after[x];
        if (y - k >= 0)
            for (int x = 0; x < w; ++x) acc[size_t(x)] -= row(y - k)[x];
    }
}

}  // namespace

void BlurPlane(float* data, int w, int h, float radius, std::vector<double>& line, std::vector<float>& tmp) {
    if (!(radius > 0) || w <= 0 || h <= 0) return;
    const float r = radius / 3.0f;
    // Sized for the prefix sums of BoxPass; VerticalPass later reuses it for its w column sums.
    line.resize(size_t(std::max(w, h)) + 1);
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < h; ++y) BoxPass(data + size_t(y) * size_t(w), w, 1, r, line);
    tmp.resize(size_t(w) * size_t(h));
    // Each vertical pass swaps source and target, so after three the result lies in tmp and is
    // copied back.
    VerticalPass(data, tmp.data(), w, h, r, line);
    VerticalPass(tmp.data(), data, w, h, r, line);
    VerticalPass(data, tmp.data(), w, h, r, line);
    std::copy(tmp.begin(), tmp.begin() + std::ptrdiff_t(size_t(w) * size_t(h)), data);
}

}  // namespace vt::paint_detail
