/*
 * Turns paint functions into textures and sprites, reshapes the point lists that polygons are
 * built from, and adds rims and glows to shapes through coverage masks. The lazy makers keep the
 * paint function inside the texture's callback, so drawing happens when that callback runs, on a
 * canvas made for that run. The point helpers return new lists that can be chained before a
 * polygon is built. The effects share one path: rasterise the shape in a small local mask, change
 * it there, then paint it back at the mask's offset.
 */
#include "game/content/ArtKit.h"

#include <algorithm>
#include <cmath>

namespace Vantrel::content::artkit {

vt::TextureRef ToTexture(Canvas& c, std::string name) { return vt::Textures::Create(std::move(c.image), std::move(name)); }

vt::SpriteRef ToSprite(Canvas& c, float ppu, std::string name, Vec2 pivot, vt::SliceBorders borders) {
    // The name is copied here because the sprite takes it by move on the next line.
    auto texture = vt::Textures::Create(std::move(c.image), name);
    return vt::Sprite::Create(std::move(texture), ppu, pivot, borders, std::move(name));
}

vt::TextureRef LazyTexture(int w, int h, PaintFn paint, std::string name, std::vector<vt::TexturePrelude> preludes) {
    return vt::Textures::CreateLazy(
        w, h,
        [paint = std::move(paint)](vt::Image& out) {
            // A new canvas per run means nothing is left over from an earlier painting; its pixels
            // are then moved into `out`.
            Canvas c(out.width, out.height);
            paint(c);
            out = std::move(c.image);
        },
        std::move(name), true, std::move(preludes));
}

vt::SpriteRef LazySprite(int w, int h, PaintFn paint, float ppu, std::string name, Vec2 pivot, vt::SliceBorders borders,
                         std::vector<vt::TexturePrelude> preludes) {
    auto texture = LazyTexture(w, h, std::move(paint), name, std::move(preludes));
    return vt::Sprite::Create(std::move(texture), ppu, pivot, borders, std::move(name));
}

std::vector<Vec2> Map(const std::vector<Vec2>& unit, float x0, float y0, float w, float h) {
    std::vector<Vec2> out;
    out.reserve(unit.size());
    for (Vec2 p : unit) out.push_back({x0 + p.x * w, y0 + p.y * h});
    return out;
}

std::vector<Vec2> Rotate(std::vector<Vec2> pts, Vec2 c, float a) {
    const float cs = std::cos(a), sn = std::sin(a);
    for (Vec2& p : pts) {
        // Both offsets are taken before `p` is overwritten, since each new coordinate needs the
        // two old ones.
        const float x = p.x - c.x, y = p.y - c.y;
        p = {c.x + x * cs - y * sn, c.y + x * sn + y * cs};
    }
    return pts;
}

std::vector<Vec2> Mirror(std::vector<Vec2> pts, float axisX) {
    for (Vec2& p : pts) p.x = 2 * axisX - p.x;
    std::reverse(pts.begin(), pts.end());  // keeps the winding, so fills and bevels agree
    return pts;
}

Shape RotatedRect(Vec2 c, float w, float h, float a) {
    return Shape::Polygon(Rotate({{c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2},
                                  {c.x - w / 2, c.y + h / 2}},
                                 c, a));
}

// Each pass replaces every corner with two points, a quarter and three quarters along each edge,
// so four points become 16 after two passes. Lists of fewer than three points come back unchanged.
std::vector<Vec2> Smooth(std::vector<Vec2> pts, int passes) {
    for (int k = 0; k < passes && pts.size() >= 3; ++k) {
        std::vector<Vec2> out;
        out.reserve(pts.size() * 2);
        for (size_t i = 0; i < pts.size(); ++i) {
            const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
            out.push_back(a * 0.75f + b * 0.25f);
            out.push_back(a * 0.25f + b * 0.75f);
        }
        pts = std::move(out);
    }
    return pts;
}

std::vector<Vec2> Ribbon(const std::vector<Vec2>& line, float width, float endWidth) {
    std::vector<Vec2> left, right;
    const size_t n = line.size();
    // One point gives no direction, and would make the division by `n - 1` below a division by
    // zero.
    if (n < 2) return {};
    for (size_t i = 0; i < n; ++i) {
        // The direction at a point runs between its two neighbours, which evens out the bends; the
        // end points use their single adjoining segment.
        const Vec2 a = line[i == 0 ? 0 : i - 1], b = line[i + 1 < n ? i + 1 : n - 1];
        float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // When the neighbours coincide the direction stays zero, so both sides meet on the line
        // there.
        if (len > 0) {
            dx /= len;
            dy /= len;
        }
        const float t = float(i) / float(n - 1);
        // Half the width at this point: tapering from 12 to 3, the middle (t = 0.5) gets 3.75 on
        // each side.
        const float hw = 0.5f * (width + (endWidth - width) * t);
        left.push_back({line[i].x - dy * hw, line[i].y + dx * hw});
        right.push_back({line[i].x + dy * hw, line[i].y - dx * hw});
    }
    // Reversed so the outline goes out along one side and back along the other instead of crossing
    // itself.
    std::reverse(right.begin(), right.end());
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

Mask ShapeMask(const Canvas& c, const Shape& s) {
    Mask m(c.image.width, c.image.height);
    m.Fill(s);
    return m;
}

void Multiply(Mask& a, const Mask& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) a.At(x, y) *= b.At(x, y);
}

namespace {

// A mask over just the part of the canvas that the shape, grown by `margin`, can reach:
// blurs and bevels of small shapes on big canvases then cost only their own area.
struct Local {
    Mask m;
    // The mask's top-left corner in canvas pixels, needed again when the mask is painted back.
    int x = 0, y = 0;
    Local(const Canvas& c, const Shape& s, float margin) {
        const vt::Bounds b = s.GetBounds();
        // Rounded outwards, so partly covered pixels are kept, then clamped to the canvas: a left
        // edge at 10.3 with a margin of 4 starts at 6.
        x = std::max(0, int(std::floor(b.x0 - margin)));
        y = std::max(0, int(std::floor(b.y0 - margin)));
        const int x1 = std::min(c.image.width, int(std::ceil(b.x1 + margin)));
        const int y1 = std::min(c.image.height, int(std::ceil(b.y1 + margin)));
        // A shape wholly off the canvas would give a negative size; it becomes zero, and the
        // effects return early on an empty mask.
        m = Mask(std::max(0, x1 - x), std::max(0, y1 - y));
    }
    Shape Here(const Shape& s) const { return s.Translated({-float(x), -float(y)}); }
};

}  // namespace

void Bevel(Canvas& c, const Shape& s, Color light, Color dark, float depth, float soft) {
    Local inside(c, s, depth + soft + 4);
    if (inside.m.Empty()) return;
    inside.m.Fill(inside.Here(s));
    auto rim = [&](Vec2 shift, Color colour) {
        // A fully transparent colour skips its rim and the blur with it, which is how PaintSkin
        // gets a lower rim alone.
        if (!(colour.a > 0)) return;
        Mask m = inside.m;
        // Taking away the shape shifted by `depth` leaves a strip on the side it moved away from:
        // a square spanning 0 to 10, shifted by 2, keeps 0 to 2 on the left and top.
        m.Fill(inside.Here(s).Translated(shift), vt::MaskOp::Subtract);
        if (soft > 0) m = Blur(m, soft);
        // The blur spreads past the outline; this cuts it back to the shape.
        Multiply(m, inside.m);
        c.p.FillMask(m, colour, inside.x, inside.y);
    };
    rim({depth, depth}, light);
    rim({-depth, -depth}, dark);
}

void InnerGlow(Canvas& c, const Shape& s, Color colour, float radius) {
    Local inside(c, s, radius + 4);
    if (inside.m.Empty()) return;
    inside.m.Fill(inside.Here(s));
    Mask outside = inside.m;
    outside.Invert();
    // Blurring the inverted mask carries coverage inwards across the outline, strongest at the
    // edge. The margin in the local mask supplies the outside pixels this starts from.
    Mask glow = Blur(outside, radius);
    Multiply(glow, inside.m);
    c.p.FillMask(glow, colour, inside.x, inside.y);
}

void GlowStroke(Canvas& c, const Shape& s, float width, Color colour, float glow) {
    Local band(c, s, width + glow + 4);
    if (band.m.Empty()) return;
    band.m.Stroke(band.Here(s), width);
    // The halo goes down first so the crisp strokes stay sharp on top. It uses the shape moved
    // into the mask, while the strokes below take it in canvas coordinates.
    c.p.FillMask(Blur(band.m, glow), colour.WithAlpha(colour.a * 0.9f), band.x, band.y);
    c.p.Stroke(s, width, colour);
    c.p.Stroke(s, width * 0.35f, vt::Lighten(colour, 0.6f));
}

}  // namespace Vantrel::content::artkit
