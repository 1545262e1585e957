// What a lane is made of: brick slabs, glass panes in four difficulty styles, the crack mark,
// the break shards, the gears at the screen edges and the small marks on and around a pane.
// Slabs and panes share one depth: a lit top face on the upper 18 % of their height, seen
// from slightly above, so a lane reads as one solid row.
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "game/content/ArtParts.h"
#include "game/content/SceneValues.h"

namespace Vantrel::content::artparts {

using namespace artkit;

namespace {

// Pixels per world unit for the lane's slabs and panes: about the density of a 1080-wide
// phone screen, so the panes are drawn near one texel per pixel.
constexpr float kLanePpu = 80;
constexpr float kTopFace = 0.18f;  // share of a slab's height that is its lit top face

}  // namespace

// ---- Bricks -----------------------------------------------------------------------------------

namespace {

// A brick slab's layout, the same on every palette.
struct BrickLayout {
    // Bricks are wide and mostly off screen: a lower density than the panes keeps them cheap.
    static constexpr float kPpu = 64;
    int H = int(std::lround(kLaneHeight * kPpu));
    // Painted for the widest screen; a narrower one shows the inner end of it (see GameScene).
    int W = int(std::ceil(kBrickPaintedWidth * float(H) / kLaneHeight));  // at the sprite's own density
    float top = std::round(float(H) * kTopFace);
    float bottom = float(H) - 3;
    // Two staggered courses, laid from the inner end (the right edge) so that the bricks end
    // cleanly where the block meets the pane. The lower course starts with a half brick, so
    // the joints are staggered and the course still ends flush with the block's end.
    float mortar = 3, length = 58;
    float courseH = (bottom - top - 3 * mortar) / 2;
    // Calls brick(shape, top of its course, its right end) for every brick, right to left.
    template <class F>
    void EachBrick(F&& brick) const {
        for (int row = 0; row < 2; ++row) {
            const float y = top + mortar + float(row) * (courseH + mortar);
            float x1 = float(W) - 2, first = row == 1 ? length * 0.5f : length;
            while (x1 > 0) {
                const float x0 = std::max(x1 - first, -8.0f);
                brick(Shape::RoundRect(x0, y, x1 - x0, courseH, 3), y, x1);
                x1 = x0 - mortar;
                first = length;
            }
        }
    }
};

// Grain and the bricks' edges are the same on every palette: painted once, in white and
// black, and laid over each palette's bricks; the grain first, the edges over it in a step of
// their own (on a slow phone each is a long step). Only the last few bricks are ever on
// screen, so only those get edges.
const vt::Image& BrickGrain() {
    static const vt::Image grain = [] {
        const BrickLayout b;
        Canvas g(b.W, b.H);
        Mask bricksMask(b.W, b.H);
        b.EachBrick([&](const Shape& brick, float, float) { bricksMask.Fill(brick); });
        g.p.SetClip(&bricksMask);
        g.p.Fill(Shape::Rect(0, b.top, float(b.W), b.bottom - b.top), Paint::Noise(Color{1, 1, 1, 0.07f}, Color{0, 0, 0, 0.09f}, 5, 3, 3));
        g.p.SetClip(nullptr);
        return std::move(g.image);
    }();
    return grain;
}

const vt::Image& BrickOverlay() {
    static const vt::Image overlay = [] {
        const BrickLayout b;
        Canvas g(b.W, b.H);
        g.image = BrickGrain();
        b.EachBrick([&](const Shape& brick, float, float x1) {
            if (x1 > float(b.W) - 6 * b.length) Bevel(g, brick, Color{1, 1, 1, 0.38f}, Color{0, 0, 0, 0.28f}, 2.0f, 1.0f);
        });
        return std::move(g.image);
    }();
    return overlay;
}

}  // namespace

vt::SpriteRef PaintBrick(const Palette& pal, int colourIndex) {
    const BrickLayout layout;
    const int W = layout.W, H = layout.H;
    return LazySprite(W, H, [=](Canvas& c) {
        const Color base = pal.brick;
        const float top = layout.top;
        const float bottom = layout.bottom;

        // Mortar behind everything: the brick in shadow.
        c.p.Fill(Shape::Rect(0, top, float(W), float(H) - top), Darken(base, 0.45f));

        const float mortar = layout.mortar, length = layout.length, courseH = layout.courseH;
        Rng rng(uint32_t(colourIndex) * 97 + 13);
        layout.EachBrick([&](const Shape& b, float y, float) {
            const Color tone = vt::ShiftHue(Mix(base, rng.Unit() < 0.5f ? Lighten(base, 0.3f) : Darken(base, 0.3f),
                                                rng.Range(0.05f, 0.25f)),
                                            rng.Range(-4, 4));
            c.p.Fill(b, Paint::Linear({0, y}, {0, y + courseH}, Lighten(tone, 0.12f), Darken(tone, 0.12f)));
        });
        vt::Composite(c.image, BrickOverlay(), 0, 0);

        // Top face: a slab lid, lighter, with a bright front lip and faint seams.
        c.p.Fill(Shape::Rect(0, 0, float(W), top), Paint::Linear({0, 0}, {0, top}, Lighten(base, 0.42f), Lighten(base, 0.2f)));
        for (float x = float(W) - 2 - 2 * (length + mortar); x > 0; x -= 2 * (length + mortar))
            c.p.Fill(Shape::Rect(x - 1, 1, 1.5f, top - 2), Darken(base, 0.05f).WithAlpha(0.5f));
        c.p.Fill(Shape::Rect(0, 0, float(W), 1.5f), Color{1, 1, 1, 0.55f});
        c.p.Fill(Shape::Rect(0, top - 1.5f, float(W), 1.5f), Lighten(base, 0.6f));
        c.p.Fill(Shape::Rect(0, top, float(W), 2), Color{0, 0, 0, 0.25f});  // the lid's shadow on the face

        // The foot of the slab, in shade.
        c.p.Fill(Shape::Rect(0, bottom, float(W), float(H) - bottom), Darken(base, 0.55f));

        // The inner end: a lit corner edge and a rounded outline.
        c.p.Fill(Shape::Rect(float(W) - 3, 0, 1.5f, float(H)), Color{1, 1, 1, 0.25f});
        c.p.SetBlend(vt::Blend::Erase);
        const float r = 4;
        for (float y : {0.0f, float(H) - r}) {
            Mask corner(W, H);
            corner.Fill(Shape::Rect(float(W) - r, y, r, r));
            corner.Fill(Shape::Circle({float(W) - r, y == 0 ? r : float(H) - r}, r), vt::MaskOp::Subtract);
            c.p.FillMask(corner, Color{0, 0, 0, 1});
        }
        c.p.SetBlend(vt::Blend::Over);
    }, float(H) / kLaneHeight, "brick", {0.5f, 0.5f}, {}, {[] { BrickGrain(); }, [] { BrickOverlay(); }});
}

// ---- Glass ------------------------------------------------------------------------------------

namespace {

struct GlassStyle {
    float post;        // side posts of the frame, pixels
    float rail;        // top and bottom rails
    float alphaTop, alphaBottom;  // the body's opacity, top to bottom
    float tint;        // how far the body leans from the pale glass to its deep colour
    float frameDark;   // 0 a fresh frame .. 1 worn and heavier
    int rivets;        // per side post
    int cracks;        // 0 none, 1 a chip, 2 two hairlines, 3 a shattered web
    float frost;
};

// Easy is clear glass in a slim frame; each step up tints it deeper, thickens and weathers
// the frame, adds rivets and damage: the panes look harder to break, and narrower.
constexpr GlassStyle kGlassStyles[4] = {
    {6, 3, 0.18f, 0.32f, 0.0f, 0.05f, 0, 0, 0.0f},
    {7, 3, 0.28f, 0.44f, 0.25f, 0.35f, 1, 1, 0.05f},
    {9, 4, 0.40f, 0.56f, 0.5f, 0.6f, 2, 2, 0.09f},
    {11, 5, 0.52f, 0.68f, 0.75f, 0.85f, 3, 3, 0.13f},
};

// A jagged crack from `from` heading along `angle`, drawn as a dark split with a lit lower
// lip; branches fork off it.
void Crack(Canvas& c, Rng& rng, Vec2 from, float angle, float length, float width, Color dark, Color light, int depth) {
    std::vector<Vec2> line{from};
    Vec2 p = from;
    const int steps = 4 + int(length / 14);
    for (int i = 0; i < steps; ++i) {
        const float a = angle + rng.Range(-0.45f, 0.45f);
        const float step = length / float(steps);
        p = {p.x + std::cos(a) * step, p.y + std::sin(a) * step};
        line.push_back(p);
    }
    const auto band = Ribbon(line, width, width * 0.25f);
    c.p.Fill(Shape::Polygon(band).Translated({0, 1}), light);
    c.p.Fill(Shape::Polygon(band), dark);
    if (depth > 0)
        for (size_t i = 1; i + 1 < line.size(); i += 2)
            if (rng.Unit() < 0.6f)
                Crack(c, rng, line[i], angle + (rng.Unit() < 0.5f ? -1.0f : 1.0f) * rng.Range(0.5f, 1.0f),
                      length * 0.4f, width * 0.6f, dark, light, depth - 1);
}

// Frost is white whatever the palette: one noise field per difficulty serves all nine, made
// the first time a pane of that difficulty is painted.
Mask MakeFrost(int d) {
    const int fw = int(std::lround(kLaneTemplates[size_t(d)].paneWidth * kLanePpu));
    const int fh = int(std::lround(kLaneHeight * kLanePpu));
    Mask out(fw, fh);
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) out.At(x, y) = vt::FractalNoise((float(x) + 0.5f) / 6, (float(y) + 0.5f) / 6, uint32_t(d) + 40, 3);
    return out;
}

template <int D>
const Mask& FrostOf() {
    static const Mask frost = MakeFrost(D);
    return frost;
}

const Mask& Frost(int d) {
    switch (d) {
        case 0: return FrostOf<0>();
        case 1: return FrostOf<1>();
        case 2: return FrostOf<2>();
        default: return FrostOf<3>();
    }
}

}  // namespace

vt::SpriteRef PaintGlass(const Palette& pal, int difficulty) {
    const GlassStyle& s = kGlassStyles[difficulty];
    const float worldW = kLaneTemplates[size_t(difficulty)].paneWidth;
    const int W = int(std::lround(worldW * kLanePpu));
    const int H = int(std::lround(kLaneHeight * kLanePpu));
    // The slices keep the frame and the top face unstretched (the face as painted below).
    const float faceTop = std::round(float(H) * kTopFace) - s.rail;
    const vt::SliceBorders borders{s.post + 3, s.rail + 3, s.post + 3, faceTop + s.rail + 2};
    return LazySprite(W, H, [=](Canvas& c) {
        const float w = float(W), h = float(H);
        const Color pale = pal.glass;
        const Color deep = Darken(vt::Saturate(pal.glass, 4.0f), 0.35f);
        const Color body = Mix(pale, deep, s.tint);

        // The frame is what tells a pane from a block at speed, so it is whichever of bright
        // silver or dark iron stands further from the brick in brightness: silver beside dark
        // bricks, iron beside light ones. Harder panes weather it a little, never so far that
        // it stops standing off the brick.
        const Color silver = Lighten(pale, 0.6f), iron = Mix(deep, Color{0.04f, 0.04f, 0.07f, 1}, 0.85f);
        const bool silverFrame = vt::ContrastRatio(silver, pal.brick) >= vt::ContrastRatio(iron, pal.brick);
        const Color frameLight = silverFrame ? Darken(silver, 0.12f * s.frameDark) : Lighten(iron, 0.08f * s.frameDark);
        const Color frameDark = silverFrame ? Darken(frameLight, 0.12f) : Darken(frameLight, 0.3f);
        const Shape outer = Shape::RoundRect(0, 0, w, h, 5);
        c.p.Fill(outer, Paint::Linear({0, 0}, {0, h}, Lighten(frameLight, 0.1f), frameDark));
        const float ix = s.post, iy = s.rail, iw = w - 2 * s.post, ih = h - 2 * s.rail;
        const Shape inner = Shape::RoundRect(ix, iy, iw, ih, 3);
        c.p.SetBlend(vt::Blend::Erase);
        c.p.Fill(inner, Color{0, 0, 0, 1});
        c.p.SetBlend(vt::Blend::Over);
        Bevel(c, outer, Color{1, 1, 1, silverFrame ? 0.5f : 0.12f}, Color{0, 0, 0, silverFrame ? 0.15f : 0.35f}, 1.5f, 0.8f);

        // The body: translucent, deeper towards the bottom, where the light has come through more
        // glass.
        const Mask innerMask = ShapeMask(c, inner);
        c.p.SetClip(&innerMask);
        c.p.Fill(Paint::Linear({0, iy}, {0, iy + ih}, body.WithAlpha(s.alphaTop), Darken(body, 0.15f).WithAlpha(s.alphaBottom)));
        if (s.frost > 0) c.p.FillMask(Frost(difficulty), Color{1, 1, 1, s.frost * 2.5f});
        // The top face: the pane's upper edge seen from above, bright and nearly opaque.
        const float faceH = std::round(h * kTopFace) - iy;
        c.p.Fill(Shape::Rect(ix, iy, iw, faceH), Paint::Linear({0, iy}, {0, iy + faceH}, Lighten(body, 0.55f).WithAlpha(0.8f),
                                                               Lighten(body, 0.3f).WithAlpha(0.65f)));
        c.p.Fill(Shape::Rect(ix, iy + faceH - 1, iw, 1.2f), Color{1, 1, 1, 0.7f});
        c.p.Fill(Shape::Rect(ix, iy + faceH + 0.2f, iw, 1.5f), deep.WithAlpha(0.18f));
        // Reflections: a broad and a thin slanted streak left of the middle, a small glint right.
        auto streak = [&](float x, float width, float alpha) {
            const float slant = h * 0.45f;
            c.p.Fill(Shape::Polygon({{x + slant, iy + faceH}, {x + slant + width, iy + faceH}, {x + width, h}, {x, h}}),
                     Color{1, 1, 1, alpha});
        };
        streak(w * 0.12f, std::max(6.0f, w * 0.09f), 0.34f);
        streak(w * 0.12f + std::max(6.0f, w * 0.09f) + 4, 3, 0.26f);
        streak(w * 0.80f, 4, 0.2f);
        // Light caught along the bottom edge, as in the thick of a real pane.
        c.p.Fill(Shape::Rect(ix, iy + ih - 3, iw, 2), Color{1, 1, 1, 0.3f});
        c.p.SetClip(nullptr);
        // Thick glass glows at its edges where the light bends through it.
        InnerGlow(c, inner, Lighten(body, 0.8f).WithAlpha(0.5f), 5);
        Bevel(c, inner, Color{1, 1, 1, 0.55f}, deep.WithAlpha(0.35f), 2.0f, 1.0f);
        // The rims of the glass where it sits in the frame.
        c.p.Stroke(inner, 1.0f, Lighten(body, 0.7f).WithAlpha(0.6f));

        // Rivets on the side posts.
        for (int i = 0; i < s.rivets; ++i) {
            const float y = h * (float(i) + 1) / float(s.rivets + 1);
            for (float x : {s.post * 0.5f, w - s.post * 0.5f}) {
                const float r = std::min(s.post * 0.28f, 2.6f);
                c.p.Fill(Shape::Circle({x + 0.6f, y + 0.8f}, r), Color{0, 0, 0, 0.35f});
                c.p.Fill(Shape::Circle({x, y}, r), Paint::Radial({x - r * 0.4f, y - r * 0.4f}, r * 1.6f, Lighten(frameLight, 0.55f),
                                                                  frameDark));
            }
        }

        // Damage: the harder the pane, the more it has already taken.
        Rng rng(uint32_t(difficulty) * 31 + 7);
        const Color crackDark = Darken(deep, 0.4f).WithAlpha(0.55f), crackLight{1, 1, 1, 0.75f};
        c.p.SetClip(&innerMask);
        if (s.cracks == 1) {
            Crack(c, rng, {ix + iw - 2, iy + ih - 2}, kPi * 1.15f, 14, 1.4f, crackDark, crackLight, 0);
        } else if (s.cracks == 2) {
            Crack(c, rng, {ix + 1, iy + ih - 1}, -kPi * 0.2f, iw * 0.28f, 1.6f, crackDark, crackLight, 1);
            Crack(c, rng, {ix + iw - 1, iy + faceH + 2}, kPi * 0.82f, iw * 0.24f, 1.4f, crackDark, crackLight, 1);
        } else if (s.cracks == 3) {
            // A web around an old impact right of the middle, its strands aimed clear of the centre.
            const Vec2 hit{ix + iw * 0.76f, iy + ih * 0.42f};
            for (float a : {-2.5f, -1.6f, -0.7f, 0.1f, 0.9f, 1.7f, 2.6f})
                Crack(c, rng, hit, a, std::min(iw, ih) * 0.62f, 1.8f, crackDark, crackLight, 1);
            for (float ring : {7.0f, 14.0f}) {
                std::vector<Vec2> loop;
                for (int k = 0; k < 9; ++k) {
                    const float a = float(k) / 9.0f * 2 * kPi;
                    const float rr = ring * rng.Range(0.8f, 1.2f);
                    loop.push_back({hit.x + std::cos(a) * rr, hit.y + std::sin(a) * rr * 0.8f});
                }
                loop.push_back(loop.front());
                c.p.Fill(Shape::Polygon(Ribbon(loop, 1.1f, 1.1f)), crackDark.WithAlpha(0.4f));
            }
            c.p.Fill(Shape::Circle(hit, 2.5f), crackLight);
        }
        c.p.SetClip(nullptr);

    }, kLanePpu, "glass", {0.5f, 0.5f}, borders, s.frost > 0 ? std::vector<vt::TexturePrelude>{[difficulty] { Frost(difficulty); }} : std::vector<vt::TexturePrelude>{});
}

// ---- Crack mark -------------------------------------------------------------------------------

vt::SpriteRef PaintCrack(const Palette& pal) {
    const int S = 80;
    return LazySprite(S, S, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        Rng rng(uint32_t(pal.brick.r * 1000 + pal.brick.g * 100));
        const Color dark = pal.crack.WithAlpha(0.95f);
        const Color lit = Lighten(pal.brick, 0.5f).WithAlpha(0.75f);
        // A few long fractures running out from the impact, forking as they go, the way a
        // struck slab splits: long thin lines, no blob in the middle.
        const int branches = 5;
        const float start = rng.Range(0, 2 * kPi);
        for (int i = 0; i < branches; ++i) {
            const float a = start + (float(i) + rng.Range(-0.25f, 0.25f)) / float(branches) * 2 * kPi;
            Crack(c, rng, o, a, rng.Range(28, 37), 3.4f, dark, lit, 1);
        }
        // The point of impact: a small chipped star of fresh, lighter stone.
        std::vector<Vec2> chip;
        for (int k = 0; k < 10; ++k) {
            const float a = float(k) / 10.0f * 2 * kPi, r = (k & 1) ? rng.Range(1.5f, 2.5f) : rng.Range(4, 6);
            chip.push_back({o.x + std::cos(a) * r, o.y + std::sin(a) * r});
        }
        c.p.Fill(Shape::Polygon(chip), Lighten(pal.brick, 0.35f));
        c.p.Stroke(Shape::Polygon(chip), 1.2f, dark);
    }, 100, "crack");
}

// ---- Break particles --------------------------------------------------------------------------

namespace {

// A splinter of glass: an irregular triangle-ish piece with a lit facet.
void PaintSplinter(Canvas& c, Color face, Color edge, Color facet) {
    const float s = c.W();
    const std::vector<Vec2> piece = Map({{0.18f, 0.10f}, {0.88f, 0.34f}, {0.70f, 0.90f}, {0.12f, 0.66f}}, 0, 0, s, s);
    const Shape shape = Shape::Polygon(piece);
    c.p.Fill(shape, Paint::Linear({0, 0}, {s, s}, Lighten(face, 0.3f), face));
    c.p.Fill(Shape::Polygon(Map({{0.18f, 0.10f}, {0.88f, 0.34f}, {0.45f, 0.45f}}, 0, 0, s, s)), facet);
    Bevel(c, shape, Color{1, 1, 1, 0.8f}, edge, s * 0.05f, 0.8f);
}

}  // namespace

vt::TextureRef PaintParticleTexture(const Palette& pal) {
    return LazyTexture(48, 48, [=](Canvas& c) {
        const Color deep = Darken(vt::Saturate(pal.glass, 4.0f), 0.2f);
        PaintSplinter(c, Mix(pal.glass, deep, 0.35f).WithAlpha(0.9f), deep.WithAlpha(0.7f), Color{1, 1, 1, 0.55f});
    }, "particle");
}

vt::SpriteRef PaintShard() {
    return LazySprite(48, 48, [=](Canvas& c) {
        PaintSplinter(c, Grey(0.86f, 0.95f), Grey(0.45f, 0.8f), Color{1, 1, 1, 0.8f});
    }, 160, "shard");
}

// ---- Gears ------------------------------------------------------------------------------------

namespace {

constexpr int kGearCell = 128;

void PaintGear(Canvas& c, Vec2 o, float outer, int teeth, int holes, Color metal, bool silhouette) {
    const float root = outer * 0.84f;
    const float axle = outer * 0.1f;
    const auto rim = vt::GearPolygon(o, teeth, root, outer, 0.55f, 0.32f, 0.1f);
    std::vector<std::vector<Vec2>> contours{rim, vt::RegularPolygon(o, 24, axle)};
    std::vector<Vec2> holeCentres;
    const float holeR = outer * (holes > 4 ? 0.13f : 0.16f);
    for (int i = 0; i < holes; ++i) {
        const float a = float(i) / float(holes) * 2 * kPi - kPi / 2;
        holeCentres.push_back({o.x + std::cos(a) * outer * 0.53f, o.y + std::sin(a) * outer * 0.53f});
        contours.push_back(vt::RegularPolygon(holeCentres.back(), 20, holeR));
    }
    const Shape gear = Shape::Contours(contours, vt::FillRule::EvenOdd);
    if (silhouette) {
        c.p.Fill(gear, Color::White());
        return;
    }
    c.p.Fill(gear, Paint::Radial({o.x - outer * 0.35f, o.y - outer * 0.4f}, outer * 1.6f,
                                 {{0, Lighten(metal, 0.35f)}, {0.5f, metal}, {1, Darken(metal, 0.35f)}}));
    // A recessed band between the teeth and the hub, and a raised hub.
    const Mask gearMask = ShapeMask(c, gear);
    c.p.SetClip(&gearMask);
    const Shape band = Shape::Ring(o, outer * 0.72f, outer * 0.34f);
    c.p.Fill(band, Darken(metal, 0.14f).WithAlpha(0.9f));
    c.p.SetClip(nullptr);
    Bevel(c, band, Color{0, 0, 0, 0.3f}, Color{1, 1, 1, 0.35f}, 2, 1);
    Bevel(c, gear, Color{1, 1, 1, 0.6f}, Color{0, 0, 0, 0.45f}, 2.5f, 1);
    // Hole walls: shaded on their upper-left insides, where the light cannot reach.
    for (Vec2 h : holeCentres) {
        c.p.Stroke(Shape::Circle({h.x, h.y + 0.8f}, holeR + 0.8f), 1.6f, Color{1, 1, 1, 0.35f});
        c.p.Stroke(Shape::Circle({h.x, h.y - 0.5f}, holeR + 0.8f), 1.2f, Color{0, 0, 0, 0.3f});
    }
    const Shape hub = Shape::Ring(o, outer * 0.26f, axle);
    c.p.Fill(hub, Paint::Radial({o.x - outer * 0.1f, o.y - outer * 0.1f}, outer * 0.3f, Lighten(metal, 0.4f), metal));
    Bevel(c, hub, Color{1, 1, 1, 0.55f}, Color{0, 0, 0, 0.4f}, 1.5f, 0.8f);
    c.p.Stroke(Shape::Circle(o, axle + 1), 2, Darken(metal, 0.55f));
}

}  // namespace

vt::TextureRef PaintGearAtlas(Color metal, bool silhouette) {
    return LazyTexture(kGearCell * 2, kGearCell, [=](Canvas& c) {
        const float half = kGearCell * 0.5f;
        PaintGear(c, {half, half}, half - 4, 12, 5, metal, silhouette);
        // The small gear is drawn smaller on screen: fewer, chunkier teeth keep it legible.
        PaintGear(c, {kGearCell + half, half}, half - 4, 9, 3, Darken(metal, 0.06f), silhouette);
    }, silhouette ? "gear_silhouettes" : "gears");
}

vt::SpriteRef GearSprite(const vt::TextureRef& atlas, bool big, const char* name) {
    // Big gear 1.6 units, small 0.9, as the housings place them.
    const float world = big ? 1.6f : 0.9f;
    return vt::Sprite::Create(atlas, vt::RectI{big ? 0 : kGearCell, 0, kGearCell, kGearCell}, float(kGearCell) / world,
                              {0.5f, 0.5f}, {}, name);
}

vt::SpriteRef PaintGearHousing() {
    const int W = 180, H = 100;
    return LazySprite(W, H, [=](Canvas& c) {
        const Color steel = Hex(0x3d465c), steelDark = Hex(0x222838);
        const Shape plate = Shape::RoundRect(2, 2, float(W) - 4, float(H) - 4, 16);
        c.p.Shadow(plate, Color{0, 0, 0, 0.35f}, 4, {0, 3});
        c.p.Fill(plate, Paint::Linear({0, 0}, {0, float(H)}, Lighten(steel, 0.12f), steelDark));
        Bevel(c, plate, Color{1, 1, 1, 0.3f}, Color{0, 0, 0, 0.45f}, 2.5f, 1);
        const Shape panel = Shape::RoundRect(16, 16, float(W) - 32, float(H) - 32, 10);
        c.p.Fill(panel, Darken(steel, 0.3f));
        Bevel(c, panel, Color{0, 0, 0, 0.45f}, Color{1, 1, 1, 0.18f}, 2, 1);
        // Grooves on the panel, like the vents of a machine.
        for (int i = 0; i < 4; ++i)
            c.p.Fill(Shape::RoundRect(30, 30 + float(i) * 11, float(W) - 60, 4, 2), Color{0, 0, 0, 0.3f});
        for (Vec2 r : {Vec2{10, 10}, Vec2{float(W) - 10, 10}, Vec2{10, float(H) - 10}, Vec2{float(W) - 10, float(H) - 10}}) {
            c.p.Fill(Shape::Circle(r, 3.5f), Paint::Radial({r.x - 1.5f, r.y - 1.5f}, 5, Hex(0xaab3c8), steelDark));
        }
    }, 100, "gear_housing");
}

// ---- Marks on and around the pane -------------------------------------------------------------

vt::SpriteRef PaintBeam() {
    const int W = 48, H = 160;
    return LazySprite(W, H, [=](Canvas& c) {
        const Shape core = Shape::Capsule({W * 0.5f, 16}, {W * 0.5f, float(H) - 16}, 8);
        c.p.Shadow(core, Color{1, 1, 1, 0.85f}, 14);
        c.p.Fill(Shape::Capsule({W * 0.5f, 22}, {W * 0.5f, float(H) - 22}, 4), Color::White());
    }, 160, "beam");
}

vt::SpriteRef PaintLaneShadow() {
    return LazySprite(160, 32, [=](Canvas& c) {
        c.p.Shadow(Shape::RoundRect(16, 9, 128, 14, 7), Color{0, 0, 0, 0.5f}, 7);
    }, 40, "lane_shadow");
}

vt::SpriteRef PaintPerfectZone() {
    // Sliced: the round ends stay round whatever width the zone is given.
    const int W = 96, H = 16;
    return LazySprite(W, H, [=](Canvas& c) {
        const Shape bar = Shape::Capsule({8, H * 0.5f}, {float(W) - 8, H * 0.5f}, 6);
        c.p.Shadow(bar, Color{1, 1, 1, 0.6f}, 3);
        c.p.Fill(bar, Color{1, 1, 1, 0.95f});
        c.p.Fill(Shape::Capsule({10, H * 0.5f - 1.2f}, {float(W) - 10, H * 0.5f - 1.2f}, 1.6f), Color::White());
    }, float(H) / 0.12f, "perfect_zone", {0.5f, 0.5f}, {12, 0, 12, 0});
}

vt::SpriteRef PaintGlassSilhouette() {
    const int W = int(std::lround(kLaneTemplates[0].paneWidth * kLanePpu)), H = int(std::lround(kLaneHeight * kLanePpu));
    return LazySprite(W, H, [=](Canvas& c) {
        const Shape pane = Shape::RoundRect(2, 2, float(W) - 4, float(H) - 4, 6);
        c.p.Fill(pane, Color{1, 1, 1, 0.45f});
        c.p.Stroke(pane, 3, Color::White());
        for (float x : {W * 0.14f, W * 0.14f + 18}) {
            const float slant = H * 0.45f, width = x > W * 0.15f ? 4.0f : 12.0f;
            c.p.Fill(Shape::Polygon({{x + slant, 8}, {x + slant + width, 8}, {x + width, float(H) - 8}, {x, float(H) - 8}}),
                     Color{1, 1, 1, 0.5f});
        }
    }, kLanePpu, "glass_silhouette", {0.5f, 0.5f}, {8, 8, 8, 8});
}

vt::SpriteRef PaintTutorialMarker() {
    const int W = int(std::lround(kLaneTemplates[0].paneWidth * kLanePpu)), H = int(std::lround(kLaneHeight * kLanePpu));
    return LazySprite(W, H, [=](Canvas& c) {
        const Shape frame = Shape::RoundRect(6, 6, float(W) - 12, float(H) - 12, 8);
        Mask glow(W, H);
        glow.Stroke(frame, 4);
        c.p.FillMask(Blur(glow, 6), Color{1, 1, 1, 0.9f});
        c.p.Fill(frame, Color{1, 1, 1, 0.12f});
        c.p.Stroke(frame, 3, Color::White());
        // Bright corner brackets, the "aim here" of the marker.
        const float L = 16, x0 = 6, y0 = 6, x1 = float(W) - 6, y1 = float(H) - 6;
        for (auto [a, b, d] : {std::tuple{Vec2{x0, y0 + L}, Vec2{x0, y0}, Vec2{x0 + L, y0}},
                               std::tuple{Vec2{x1 - L, y0}, Vec2{x1, y0}, Vec2{x1, y0 + L}},
                               std::tuple{Vec2{x0, y1 - L}, Vec2{x0, y1}, Vec2{x0 + L, y1}},
                               std::tuple{Vec2{x1 - L, y1}, Vec2{x1, y1}, Vec2{x1, y1 - L}}}) {
            c.p.Fill(Shape::Capsule(a, b, 6), Color::White());
            c.p.Fill(Shape::Capsule(b, d, 6), Color::White());
        }
    }, kLanePpu, "tutorial_marker", {0.5f, 0.5f}, {24, 24, 24, 24});
}

}  // namespace Vantrel::content::artparts
