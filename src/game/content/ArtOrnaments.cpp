// The nine ornaments that sit on top of the side blocks, their box pictures for the menus,
// and the finish lane's flag. In play an ornament is tinted by the palette's ornament colour,
// so it is painted in white and greys; its box picture paints the same design in full colour
// on a tile of its own.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/content/ArtParts.h"

namespace Vantrel::content::artparts {

using namespace artkit;

namespace {

// The ornament's own pixels: 0.9 x 0.6 world units. Its pivot puts the ornament's foot in the
// middle of the block's lit top face, given the ornament node 0.18 above the block's top.
constexpr int kOrnW = 116, kOrnH = 76;
constexpr float kOrnPpu = 128;
constexpr float kOrnPivotY = 0.28f / (kOrnH / kOrnPpu);

// The inks of one painting: `main` for the body, `accent` for the second colour (petals,
// spots, gems). White and a light grey in play, real colours on the box pictures.
struct Ink {
    Color main, accent;
    Color Light(Color c) const { return Lighten(c, 0.35f); }
    Color Mid(Color c) const { return c; }
    Color Dark(Color c) const { return Darken(c, 0.38f); }
    Color Line(Color c) const { return Darken(c, 0.68f).WithAlpha(0.9f); }
};

std::vector<Vec2> EllipsePoly(Vec2 c, float rx, float ry, float angle, int n = 20) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n) * 2 * kPi;
        pts.push_back({c.x + std::cos(t) * rx, c.y + std::sin(t) * ry});
    }
    return Rotate(std::move(pts), c, angle);
}

// Fill, depth and outline: how every ornament part is finished.
void Part(Canvas& c, const Shape& s, Color colour, const Ink& ink, float bevel = 2.0f) {
    const vt::Bounds b = s.GetBounds();
    c.p.Fill(s, Paint::Linear({0, b.y0}, {0, b.y1}, ink.Light(colour), ink.Mid(colour)));
    Bevel(c, s, Color{1, 1, 1, 0.55f}, Times(Grey(0.0f, 0.3f), colour), bevel, 1);
    c.p.Stroke(s, 1.4f, ink.Line(colour));
}

// Paints ornament k into the box, whose bottom edge is where the ornament stands.
void Ornament(Canvas& c, int k, float x0, float y0, float w, float h, const Ink& ink) {
    auto P = [&](float u, float v) { return Vec2{x0 + u * w, y0 + v * h}; };
    auto M = [&](std::vector<Vec2> unit) { return Map(unit, x0, y0, w, h); };
    // A soft contact shadow where it stands.
    c.p.Shadow(Shape::Ellipse(P(0.5f, 0.97f), w * 0.36f, h * 0.05f), Color{0, 0, 0, 0.35f}, 3);
    const Color m = ink.main, a = ink.accent;
    switch (k) {
        case 0: {  // Grass: a tuft of blades and two leaves.
            const float blades[][3] = {{0.30f, -0.55f, 0.62f}, {0.42f, -0.2f, 0.9f}, {0.52f, 0.08f, 1.0f}, {0.62f, 0.32f, 0.8f}, {0.72f, 0.6f, 0.58f}};
            for (auto [u, lean, tall] : blades) {
                std::vector<Vec2> line;
                for (int i = 0; i <= 8; ++i) {
                    const float t = float(i) / 8.0f;
                    line.push_back(P(u + lean * 0.2f * t * t, 0.98f - tall * 0.92f * t));
                }
                Part(c, Shape::Polygon(Ribbon(line, w * 0.1f, 1.0f)), m, ink, 1.2f);
            }
            for (float side : {-1.0f, 1.0f})
                Part(c, Shape::Polygon(EllipsePoly(P(0.5f + side * 0.22f, 0.82f), w * 0.12f, h * 0.07f, side * 0.5f)), a, ink, 1.2f);
            break;
        }
        case 1: {  // Crown: three points with pearls, a band with gems.
            const auto body = M({{0.16f, 0.95f}, {0.12f, 0.30f}, {0.32f, 0.58f}, {0.5f, 0.16f}, {0.68f, 0.58f}, {0.88f, 0.30f}, {0.84f, 0.95f}});
            Part(c, Shape::Polygon(body), m, ink);
            Part(c, Shape::RoundRect(x0 + w * 0.15f, y0 + h * 0.72f, w * 0.7f, h * 0.22f, 3), m, ink, 1.5f);
            for (Vec2 tip : {P(0.12f, 0.28f), P(0.5f, 0.13f), P(0.88f, 0.28f)}) Part(c, Shape::Circle(tip, h * 0.085f), a, ink, 1.2f);
            for (float u : {0.3f, 0.5f, 0.7f}) Part(c, Shape::Circle(P(u, 0.83f), h * 0.065f), a, ink, 1);
            break;
        }
        case 2: {  // Daisies: three flowers on short stems.
            const float flowers[][3] = {{0.27f, 0.52f, 0.8f}, {0.5f, 0.34f, 1.0f}, {0.73f, 0.55f, 0.78f}};
            for (auto [u, v, s] : flowers) {
                c.p.Fill(Shape::Capsule(P(u, v), P(u + (0.5f - u) * 0.2f, 0.98f), w * 0.045f), Times(Grey(0.7f), m));
                const Vec2 o = P(u, v);
                const float r = h * 0.2f * s;
                for (int i = 0; i < 8; ++i) {
                    const float t = float(i) / 8.0f * 2 * kPi;
                    const Vec2 q{o.x + std::cos(t) * r * 0.62f, o.y + std::sin(t) * r * 0.62f};
                    Part(c, Shape::Polygon(EllipsePoly(q, r * 0.48f, r * 0.2f, t)), a, ink, 1);
                }
                Part(c, Shape::Circle(o, r * 0.34f), m, ink, 1.2f);
            }
            break;
        }
        case 3: {  // Spikes: four studded cones on a rail.
            Part(c, Shape::RoundRect(x0 + w * 0.08f, y0 + h * 0.8f, w * 0.84f, h * 0.17f, 3), m, ink, 1.5f);
            for (int i = 0; i < 4; ++i) {
                const float u = 0.2f + float(i) * 0.2f;
                const auto cone = Smooth(M({{u - 0.085f, 0.82f}, {u, 0.14f}, {u + 0.085f, 0.82f}}), 1);
                const Shape s = Shape::Polygon(cone);
                c.p.Fill(s, Paint::Linear(P(u - 0.08f, 0), P(u + 0.08f, 0), {{0, ink.Light(m)}, {0.45f, ink.Mid(m)}, {1, ink.Dark(m)}}));
                c.p.Stroke(s, 1.3f, ink.Line(m));
                c.p.Fill(Shape::Capsule(P(u - 0.03f, 0.72f), P(u - 0.008f, 0.3f), 2), Color{1, 1, 1, 0.7f});
            }
            break;
        }
        case 4: {  // Star: a plump star with two sparkles.
            const Vec2 o = P(0.5f, 0.54f);
            const auto star = Smooth(vt::StarPolygon(o, 5, h * 0.2f, h * 0.46f, -kPi / 2), 1);
            Part(c, Shape::Polygon(star), m, ink, 2.5f);
            for (auto [u, v, s] : {std::tuple{0.17f, 0.3f, 1.0f}, std::tuple{0.85f, 0.62f, 0.7f}})
                c.p.Fill(Shape::Polygon(vt::StarPolygon(P(u, v), 4, h * 0.03f * s, h * 0.13f * s)), ink.Light(a));
            break;
        }
        case 5: {  // Heart.
            std::vector<Vec2> heart;
            for (int i = 0; i < 48; ++i) {
                const float t = float(i) / 48.0f * 2 * kPi;
                const float x = 16 * std::pow(std::sin(t), 3.0f);
                const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
                heart.push_back(P(0.5f + x / 17.0f * 0.3f, 0.5f - y / 17.0f * 0.46f));
            }
            Part(c, Shape::Polygon(heart), m, ink, 2.5f);
            c.p.Fill(Shape::Polygon(EllipsePoly(P(0.38f, 0.33f), w * 0.06f, h * 0.05f, -0.6f)), Color{1, 1, 1, 0.8f});
            break;
        }
        case 6: {  // Crystals: three prisms, lit faces left, shaded faces right.
            const float gems[][4] = {{0.32f, 0.42f, 0.13f, -0.28f}, {0.52f, 0.10f, 0.15f, 0.05f}, {0.71f, 0.38f, 0.12f, 0.3f}};
            for (auto [u, top, half, tilt] : gems) {
                const Vec2 base = P(u, 0.96f);
                // A copy: lambdas cannot capture structured bindings on the browser build's clang.
                const float angle = tilt;
                auto rot = [&](std::vector<Vec2> pts) { return Rotate(std::move(pts), base, angle); };
                const float hw = half * w, ht = (0.96f - top) * h;
                const auto left = rot({{base.x - hw, base.y}, {base.x - hw, base.y - ht * 0.72f}, {base.x, base.y - ht}, {base.x, base.y}});
                const auto right = rot({{base.x, base.y}, {base.x, base.y - ht}, {base.x + hw, base.y - ht * 0.72f}, {base.x + hw, base.y}});
                c.p.Fill(Shape::Polygon(left), Paint::Linear({0, base.y - ht}, {0, base.y}, ink.Light(a), ink.Mid(a)));
                c.p.Fill(Shape::Polygon(right), Paint::Linear({0, base.y - ht}, {0, base.y}, ink.Mid(a), ink.Dark(a)));
                c.p.Stroke(Shape::Polygon(rot({{base.x - hw, base.y}, {base.x - hw, base.y - ht * 0.72f}, {base.x, base.y - ht},
                                               {base.x + hw, base.y - ht * 0.72f}, {base.x + hw, base.y}})),
                           1.3f, ink.Line(a));
                c.p.Fill(Shape::Polygon(rot({{base.x - hw * 0.6f, base.y - ht * 0.15f}, {base.x - hw * 0.6f, base.y - ht * 0.62f},
                                             {base.x - hw * 0.35f, base.y - ht * 0.75f}, {base.x - hw * 0.35f, base.y - ht * 0.2f}})),
                         Color{1, 1, 1, 0.55f});
            }
            break;
        }
        case 7: {  // Mushrooms: a big one and a small one, spotted caps.
            for (auto [u, s] : {std::tuple{0.38f, 1.0f}, std::tuple{0.7f, 0.68f}}) {
                const float cw = w * 0.3f * s, ch = h * 0.42f * s;
                const Vec2 capBase = P(u, 0.98f - h * 0.0f - 0.5f * s);
                Part(c, Shape::RoundRect(capBase.x - cw * 0.28f, capBase.y - 2, cw * 0.56f, y0 + h * 0.98f - capBase.y, cw * 0.2f), a, ink, 1.2f);
                std::vector<Vec2> cap;
                for (int i = 0; i <= 20; ++i) {
                    const float t = kPi + float(i) / 20.0f * kPi;
                    cap.push_back({capBase.x + std::cos(t) * cw, capBase.y + std::sin(t) * ch});
                }
                cap.push_back({capBase.x + cw * 0.8f, capBase.y + ch * 0.12f});
                cap.push_back({capBase.x - cw * 0.8f, capBase.y + ch * 0.12f});
                Part(c, Shape::Polygon(cap), m, ink, 2);
                for (auto [du, dv, r] : {std::tuple{-0.45f, -0.4f, 0.16f}, std::tuple{0.1f, -0.72f, 0.2f}, std::tuple{0.55f, -0.35f, 0.13f}})
                    c.p.Fill(Shape::Circle({capBase.x + du * cw, capBase.y + dv * ch}, r * cw), ink.Light(a));
            }
            break;
        }
        case 8: {  // Bow: two loops, a knot and two tails.
            for (float side : {-1.0f, 1.0f}) {
                auto mir = [&](std::vector<Vec2> pts) { return side < 0 ? Mirror(std::move(pts), x0 + w * 0.5f) : pts; };
                const auto tail = mir(M({{0.52f, 0.6f}, {0.7f, 0.98f}, {0.62f, 0.9f}, {0.56f, 0.98f}, {0.47f, 0.64f}}));
                Part(c, Shape::Polygon(tail), m, ink, 1.2f);
                const auto loop = mir(Smooth(M({{0.5f, 0.52f}, {0.72f, 0.16f}, {0.92f, 0.24f}, {0.94f, 0.62f}, {0.8f, 0.78f}}), 2));
                Part(c, Shape::Polygon(loop), m, ink, 2);
                c.p.Fill(Shape::Polygon(mir(Smooth(M({{0.6f, 0.5f}, {0.76f, 0.32f}, {0.84f, 0.4f}, {0.74f, 0.56f}}), 2))),
                         ink.Dark(m).WithAlpha(0.6f));
            }
            Part(c, Shape::RoundRect(x0 + w * 0.42f, y0 + h * 0.38f, w * 0.16f, h * 0.3f, 4), a, ink, 1.5f);
            break;
        }
        default: break;
    }
}

struct BoxSpec {
    unsigned main, accent, tileTop, tileBottom;
};

// Each box picture in its own colours: the ornament's natural colour on a tile that sets it
// off.
constexpr BoxSpec kBoxes[9] = {
    {0x5fd35a, 0xa6ec6a, 0x8fd8ff, 0x3f8fe0},  // grass on sky
    {0xffcb3a, 0xff5a7a, 0x8a5ce0, 0x4a2aa0},  // crown on royal purple
    {0xffd23a, 0xffffff, 0x7ee08a, 0x2f9e5a},  // daisies on meadow
    {0xc4ccd8, 0xffffff, 0x5a6478, 0x2c3242},  // spikes on slate
    {0xffd84a, 0xffffff, 0x3a4fb8, 0x1a2266},  // star on night blue
    {0xff4f6a, 0xffffff, 0xffc6d4, 0xff7a9a},  // heart on pink
    {0x7ae8ff, 0x7ae8ff, 0x6a3fc8, 0x2e1a6e},  // crystals on violet
    {0xff4a3a, 0xfff2e0, 0x9be07a, 0x3f9a4a},  // mushrooms on moss
    {0xff6fb4, 0xffb8dc, 0x5ad8d0, 0x1f8a96},  // bow on teal
};

}  // namespace

vt::SpriteRef PaintOrnament(int k) {
    return LazySprite(kOrnW, kOrnH, [=](Canvas& c) {
        Ornament(c, k, 6, 4, float(kOrnW) - 12, float(kOrnH) - 8, Ink{Color::White(), Grey(0.92f)});
    }, kOrnPpu, "ornament", {0.5f, kOrnPivotY});
}

vt::SpriteRef PaintOrnamentBox(int k) {
    const int S = 128;
    return LazySprite(S, S, [=](Canvas& c) {
        const BoxSpec& b = kBoxes[k];
        const Shape tile = Shape::RoundRect(8, 6, float(S) - 16, float(S) - 16, 24);
        c.p.Shadow(tile, Color{0, 0, 0, 0.35f}, 5, {0, 4});
        c.p.Fill(tile, Paint::Linear({0, 6}, {0, float(S) - 10}, Hex(b.tileTop), Hex(b.tileBottom)));
        // A soft spotlight behind the ornament and a glossy upper half.
        c.p.Fill(tile, Paint::Radial({S * 0.5f, S * 0.55f}, 52, Color{1, 1, 1, 0.35f}, Color{1, 1, 1, 0}));
        const Mask tileMask = ShapeMask(c, tile);
        c.p.SetClip(&tileMask);
        c.p.Fill(Shape::Ellipse({S * 0.5f, 4}, S * 0.62f, S * 0.34f), Color{1, 1, 1, 0.14f});
        c.p.SetClip(nullptr);
        InnerGlow(c, tile, Color{1, 1, 1, 0.3f}, 5);
        Bevel(c, tile, Color{1, 1, 1, 0.35f}, Color{0, 0, 0, 0.25f}, 3, 1.5f);
        Ornament(c, k, 18, 26, float(S) - 36, 66, Ink{Hex(b.main), Hex(b.accent)});
    }, float(S), "ornament_box");
}

vt::SpriteRef PaintOrnamentFinish() {
    // A chequered flag on a golden pole: 1.2 x 0.8 world units, standing like the ornaments.
    const int W = 154, H = 102;
    const float ppu = 128;
    return LazySprite(W, H, [=](Canvas& c) {
        const float baseY = float(H) - 4;
        c.p.Shadow(Shape::Ellipse({W * 0.3f, baseY - 1}, 22, 4), Color{0, 0, 0, 0.35f}, 3);
        const Color gold = Hex(0xffc933);
        const float poleX = W * 0.28f, poleTop = 12;
        const Shape pole = Shape::RoundRect(poleX - 3.5f, poleTop, 7, baseY - poleTop - 4, 3.5f);
        c.p.Fill(pole, Paint::Linear({poleX - 3.5f, 0}, {poleX + 3.5f, 0}, Lighten(gold, 0.5f), Darken(gold, 0.35f)));
        c.p.Stroke(pole, 1.2f, Darken(gold, 0.6f));
        const Shape foot = Shape::RoundRect(poleX - 16, baseY - 8, 32, 8, 4);
        c.p.Fill(foot, Paint::Linear({0, baseY - 8}, {0, baseY}, Lighten(gold, 0.3f), Darken(gold, 0.3f)));
        c.p.Stroke(foot, 1.2f, Darken(gold, 0.6f));
        const Shape knob = Shape::Circle({poleX, poleTop - 2}, 6);
        c.p.Fill(knob, Paint::Radial({poleX - 2, poleTop - 4}, 8, Lighten(gold, 0.6f), Darken(gold, 0.2f)));
        c.p.Stroke(knob, 1.2f, Darken(gold, 0.6f));

        // The cloth: a grid of checks over a waving surface.
        const float fx = poleX + 3, fw = float(W) - fx - 8, fy = poleTop + 2, fh = 52;
        auto at = [&](float u, float v) {
            const float wave = std::sin(u * 2.6f * kPi - 0.3f) * 5 * u;
            return Vec2{fx + u * fw, fy + v * fh + wave};
        };
        const int cols = 6, rows = 4;
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < rows; ++j) {
                const float u0 = float(i) / cols, u1 = float(i + 1) / cols, v0 = float(j) / rows, v1 = float(j + 1) / rows;
                std::vector<Vec2> cell;
                for (int s = 0; s <= 4; ++s) cell.push_back(at(u0 + (u1 - u0) * float(s) / 4, v0));
                for (int s = 4; s >= 0; --s) cell.push_back(at(u0 + (u1 - u0) * float(s) / 4, v1));
                c.p.Fill(Shape::Polygon(cell), ((i + j) & 1) ? Hex(0x20222a) : Hex(0xfafafa));
            }
        // Light and shade across the folds.
        for (int s = 0; s < 24; ++s) {
            const float u0 = float(s) / 24, u1 = float(s + 1) / 24;
            const float slope = std::cos(((u0 + u1) * 0.5f) * 2.6f * kPi - 0.3f);
            const Color shade = slope > 0 ? Color{1, 1, 1, 0.18f * slope} : Color{0, 0, 0, -0.3f * slope};
            c.p.Fill(Shape::Polygon({at(u0, 0), at(u1, 0), at(u1, 1), at(u0, 1)}), shade);
        }
        std::vector<Vec2> edge;
        for (int s = 0; s <= 24; ++s) edge.push_back(at(float(s) / 24, 0));
        for (int s = 24; s >= 0; --s) edge.push_back(at(float(s) / 24, 1));
        c.p.Stroke(Shape::Polygon(edge), 1.4f, Hex(0x15161c, 0.8f));
    }, ppu, "ornament_finish", {0.5f, 0.28f / (float(H) / ppu)});
}

}  // namespace Vantrel::content::artparts
