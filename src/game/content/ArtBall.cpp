// The ball's nine skins and their trails, the glows of perfect mode, the break's shock wave
// and the breaker booster. Every skin is a sphere lit from the top-left, with its own pattern
// underneath the same shading, rim and highlight; the centre of each ball shows the skin's
// main colour, which is also the first colour of its trail.
#include <algorithm>
#include <cmath>

#include "game/content/ArtParts.h"

namespace Vantrel::content::artparts {

using namespace artkit;

namespace {

struct SkinSpec {
    const char* name;
    unsigned colour;  // at the ball's centre and at the head of the trail
    unsigned trail;   // where the trail fades to
};

constexpr SkinSpec kSkins[kSkinCount] = {
    {"Pearl", 0xf4efe7, 0xb9e2ff},      // the default: a clean glossy white that suits every palette
    {"Lava", 0xff962e, 0xff2a3a},       // glowing core under black crust
    {"Tennis", 0xcdee3c, 0x7be04a},     // felt with white seams
    {"Earth", 0x2f86e8, 0x3fd6b0},      // ocean, continents and clouds
    {"Moon", 0xc9ccd8, 0x8aa0ff},       // cratered silver
    {"Peppermint", 0xff4f7a, 0xffd0dc}, // a candy swirl
    {"Galaxy", 0xb69cff, 0x4a3ad8},     // a spiral galaxy with a bright core
    {"Neon", 0xff3fd8, 0x33f5e0},       // glowing tubes on black
    {"Gold", 0xffd34d, 0xff8a1f},       // polished metal with a star
};

constexpr int kBall = 128;  // pixels; the ball is one world unit across
constexpr float kR = 58;

float Smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A mask from a noise field: cover where the noise is above `level`, fading over `soft`,
// kept away from the ball's centre (the centre shows the skin's own colour).
Mask NoiseMask(const Canvas& c, uint32_t seed, float cell, float level, float soft, float clearCentre) {
    Mask m(c.image.width, c.image.height);
    const Vec2 o = c.Centre();
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float n = vt::FractalNoise(px / cell, py / cell, seed, 4);
            const float d = std::hypot(px - o.x, py - o.y);
            m.At(x, y) = Smoothstep(level, level + soft, n) * Smoothstep(clearCentre, clearCentre + 10, d);
        }
    return m;
}

void Pattern(Canvas& c, int skin, Color colour) {
    const Vec2 o = c.Centre();
    const Shape disc = Shape::Circle(o, kR);
    auto radialBase = [&](float edgeDarken) {
        c.p.Fill(disc, Paint::Radial(o, kR, colour, Darken(colour, edgeDarken)));
    };
    switch (skin) {
        case 0: {  // Pearl: a soft sheen of pink and blue near the edge.
            radialBase(0.1f);
            c.p.Fill(disc, Paint::Radial({o.x + 14, o.y + 10}, kR * 1.1f,
                                         {{0, Color{1, 0.8f, 0.9f, 0}}, {0.7f, Color{1, 0.8f, 0.9f, 0}}, {1, Color{1, 0.75f, 0.88f, 0.35f}}}));
            c.p.Fill(disc, Paint::Radial({o.x - 12, o.y - 16}, kR * 1.2f,
                                         {{0, Color{0.7f, 0.85f, 1, 0}}, {0.75f, Color{0.7f, 0.85f, 1, 0}}, {1, Color{0.65f, 0.82f, 1, 0.35f}}}));
            break;
        }
        case 1: {  // Lava: crust plates with molten seams glowing between them.
            // Red-orange rock, molten yellow at the heart: the two mix to the skin's colour.
            c.p.Fill(disc, Paint::Radial(o, kR, Hex(0xff6a1f), Darken(Hex(0xff6a1f), 0.15f)));
            c.p.Fill(disc, Paint::Radial(o, kR * 0.5f, Hex(0xffc23a, 0.5f), Hex(0xffc23a, 0)));
            const Mask seams = NoiseMask(c, 11, 13, 0.45f, 0.03f, 8);
            c.p.FillMask(seams, Hex(0xffd84a));
            const Mask crust = NoiseMask(c, 11, 13, 0.49f, 0.03f, 10);
            c.p.FillMask(crust, Paint::Linear({0, 0}, {0, float(kBall)}, Hex(0x5a2418), Hex(0x2a0d08)));
            Rng rng(5);
            for (int i = 0; i < 7; ++i) {
                const float a = rng.Range(0, 2 * kPi), d = rng.Range(22, 50);
                c.p.Fill(Shape::Circle({o.x + std::cos(a) * d, o.y + std::sin(a) * d}, rng.Range(1.2f, 2.4f)), Hex(0xffb13a));
            }
            break;
        }
        case 2: {  // Tennis: felt and two curving seams.
            c.p.Fill(disc, Paint::Noise(Lighten(colour, 0.06f), Darken(colour, 0.08f), 2.5f, 21, 2));
            c.p.Fill(disc, Paint::Radial(o, kR, Color{0, 0, 0, 0}, Color{0.2f, 0.3f, 0, 0.2f}));
            for (float side : {-1.0f, 1.0f}) {
                const Shape seam = Shape::Ring({o.x + side * kR * 1.32f, o.y}, kR * 1.0f + 3, kR * 1.0f - 3);
                c.p.Fill(seam, Hex(0xf7f7ee));
                c.p.Stroke(Shape::Circle({o.x + side * kR * 1.32f, o.y}, kR * 1.0f + 3), 1.2f, Color{0, 0, 0, 0.12f});
            }
            break;
        }
        case 3: {  // Earth: ocean, two-tone land, clouds, and the air glowing at the rim.
            radialBase(0.35f);
            const Mask land = NoiseMask(c, 37, 22, 0.53f, 0.03f, 12);
            c.p.FillMask(land, Paint::Noise(Hex(0x4cc45e), Hex(0xc9b25a), 14, 38, 2));
            const Mask clouds = NoiseMask(c, 91, 10, 0.6f, 0.08f, 14);
            c.p.FillMask(clouds, Color{1, 1, 1, 0.75f});
            InnerGlow(c, disc, Hex(0xa8e6ff, 0.8f), 7);
            break;
        }
        case 4: {  // Moon: dark seas and craters, none of them at the centre.
            radialBase(0.25f);
            const Mask seas = NoiseMask(c, 53, 20, 0.55f, 0.06f, 14);
            c.p.FillMask(seas, Darken(colour, 0.2f).WithAlpha(0.8f));
            struct Crater {
                float x, y, r;
            };
            for (const Crater& k : {Crater{-22, -24, 11}, Crater{24, -14, 8}, Crater{14, 28, 13}, Crater{-30, 16, 7},
                                    Crater{-4, 40, 5}, Crater{36, 16, 5}, Crater{-6, -44, 5}}) {
                const Shape crater = Shape::Circle({o.x + k.x, o.y + k.y}, k.r);
                c.p.Fill(crater, Darken(colour, 0.14f));
                // Sunk, so lit on the far (lower-right) wall and shaded on the near one.
                Bevel(c, crater, Color{0, 0, 0, 0.35f}, Color{1, 1, 1, 0.5f}, std::max(1.5f, k.r * 0.22f), 1);
            }
            break;
        }
        case 5: {  // Peppermint: six twisting stripes on white, a pink heart.
            c.p.Fill(disc, Paint::Radial(o, kR, Hex(0xfff8f8), Hex(0xf0e0e4)));
            for (int i = 0; i < 6; ++i) {
                const float a0 = float(i) / 6.0f * 2 * kPi;
                std::vector<Vec2> edgeA, edgeB;
                for (int k = 0; k <= 16; ++k) {
                    const float t = float(k) / 16.0f;
                    const float r = t * kR * 1.1f, twist = a0 + t * 1.3f, hw = 0.27f;
                    edgeA.push_back({o.x + std::cos(twist - hw) * r, o.y + std::sin(twist - hw) * r});
                    edgeB.push_back({o.x + std::cos(twist + hw) * r, o.y + std::sin(twist + hw) * r});
                }
                edgeA.insert(edgeA.end(), edgeB.rbegin(), edgeB.rend());
                c.p.Fill(Shape::Polygon(edgeA), colour);
            }
            c.p.Fill(Shape::Circle(o, kR * 0.16f), colour);
            break;
        }
        case 6: {  // Galaxy: nebulae, two arms, stars and the core.
            c.p.Fill(disc, Paint::Radial(o, kR, Hex(0x2a1360), Hex(0x100828)));
            c.p.Fill(disc, Paint::Noise(Color{1, 0.3f, 0.85f, 0}, Color{1, 0.3f, 0.85f, 0.55f}, 16, 61, 3));
            c.p.Fill(disc, Paint::Noise(Color{0.25f, 0.5f, 1, 0}, Color{0.25f, 0.5f, 1, 0.5f}, 12, 62, 3));
            for (int arm = 0; arm < 2; ++arm) {
                std::vector<Vec2> line;
                for (int k = 0; k <= 20; ++k) {
                    const float t = float(k) / 20.0f;
                    const float a = float(arm) * kPi + t * 3.4f, r = 6 + t * kR * 0.9f;
                    line.push_back({o.x + std::cos(a) * r, o.y + std::sin(a) * r * 0.8f});
                }
                c.p.Shadow(Shape::Polygon(Ribbon(line, 12, 3)), Lighten(colour, 0.3f).WithAlpha(0.6f), 4);
            }
            Rng rng(66);
            for (int i = 0; i < 26; ++i) {
                const float a = rng.Range(0, 2 * kPi), d = rng.Range(18, kR - 4);
                c.p.Fill(Shape::Circle({o.x + std::cos(a) * d, o.y + std::sin(a) * d}, rng.Range(0.6f, 1.6f)), Color{1, 1, 1, rng.Range(0.5f, 1)});
            }
            c.p.Fill(disc, Paint::Radial(o, kR * 0.42f, {{0, colour}, {0.3f, colour.WithAlpha(0.9f)}, {1, colour.WithAlpha(0)}}));
            break;
        }
        case 7: {  // Neon: two glowing tubes and a hot dot on black glass.
            c.p.Fill(disc, Paint::Radial(o, kR, Hex(0x2a1044), Hex(0x0e0518)));
            GlowStroke(c, Shape::Circle(o, kR * 0.74f), 5, colour, 5);
            GlowStroke(c, Shape::Circle(o, kR * 0.44f), 3.5f, Hex(0x33f5e0), 4);
            c.p.Shadow(Shape::Circle(o, kR * 0.16f), colour.WithAlpha(0.9f), 6);
            c.p.Fill(Shape::Circle(o, kR * 0.16f), colour);
            break;
        }
        case 8: {  // Gold: banded polished metal, an embossed star.
            c.p.Fill(disc, Paint::Linear({o.x - kR, o.y - kR}, {o.x + kR, o.y + kR},
                                         {{0, Hex(0xfff3b0)}, {0.3f, Hex(0xffc933)}, {0.55f, Hex(0xc88a12)}, {0.75f, Hex(0xffd75a)}, {1, Hex(0x8a5a0a)}}));
            const Shape star = Shape::Polygon(vt::StarPolygon(o, 5, kR * 0.24f, kR * 0.55f, -kPi / 2));
            c.p.Shadow(star, Color{0.4f, 0.25f, 0, 0.5f}, 3, {2, 3});
            c.p.Fill(star, Paint::Radial(o, kR * 0.55f, colour, Lighten(colour, 0.35f)));
            Bevel(c, star, Color{1, 1, 1, 0.7f}, Hex(0x8a5a0a, 0.6f), 2, 0.8f);
            break;
        }
        default: radialBase(0.2f);
    }
}

}  // namespace

vt::Color SkinColor(int skin) { return Hex(kSkins[skin].colour); }

vt::Gradient SkinTrail(int skin) {
    const Color head = Hex(kSkins[skin].colour), tail = Hex(kSkins[skin].trail);
    return vt::Gradient{{{0, head.WithAlpha(0.9f)}, {0.45f, Mix(head, tail, 0.7f).WithAlpha(0.55f)}, {1, tail.WithAlpha(0)}}};
}

vt::SpriteRef PaintSkin(int skin) {
    return LazySprite(kBall, kBall, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        const Shape disc = Shape::Circle(o, kR);
        const Color colour = Hex(kSkins[skin].colour);
        const Mask ball = ShapeMask(c, disc);
        c.p.SetClip(&ball);
        Pattern(c, skin, colour);
        // One shading for all: light from the top-left, the far side in shade.
        c.p.Fill(disc, Paint::Radial({o.x - 0.32f * kR, o.y - 0.36f * kR}, 1.45f * kR,
                                     {{0, Color{1, 1, 1, 0.2f}}, {0.36f, Color{1, 1, 1, 0}}, {0.68f, Color{0, 0, 0, 0.08f}}, {1, Color{0, 0, 0, 0.42f}}}));
        c.p.SetClip(nullptr);
        // Light bounced back onto the lower-right edge (the bevel's lower rim, with no upper
        // one), then the highlight and a fine outline.
        Bevel(c, disc, Color{1, 1, 1, 0}, Color{1, 1, 1, 0.28f}, 3, 1.5f);
        c.p.Shadow(Shape::Ellipse({o.x - 0.34f * kR, o.y - 0.42f * kR}, 0.26f * kR, 0.16f * kR), Color{1, 1, 1, 0.7f}, 5);
        c.p.Fill(Shape::Ellipse({o.x - 0.38f * kR, o.y - 0.46f * kR}, 0.11f * kR, 0.07f * kR), Color{1, 1, 1, 0.9f});
        c.p.Stroke(Shape::Circle(o, kR - 0.5f), 1.6f, Darken(colour, 0.6f).WithAlpha(0.55f));
    }, float(kBall), kSkins[skin].name);
}

// ---- Glows ------------------------------------------------------------------------------------

vt::SpriteRef PaintSoftDot() {
    return LazySprite(64, 64, [=](Canvas& c) {
        c.p.Fill(Shape::Circle(c.Centre(), 31), Paint::Radial(c.Centre(), 31, {{0, Color::White()}, {0.4f, Color{1, 1, 1, 0.8f}}, {1, Color{1, 1, 1, 0}}}));
    }, 64, "dot");
}

vt::SpriteRef PaintPerfectLine() {
    const int W = 24, H = 360;
    return LazySprite(W, H, [=](Canvas& c) {
        c.p.Shadow(Shape::Capsule({W * 0.5f, 24}, {W * 0.5f, float(H) - 24}, 6), Color{1, 1, 1, 0.8f}, 8);
        c.p.Fill(Shape::Capsule({W * 0.5f, 28}, {W * 0.5f, float(H) - 28}, 3), Color::White());
        // Both ends fade out, so the line seems to come from and go into nothing.
        c.p.SetBlend(vt::Blend::Erase);
        c.p.Fill(Shape::Rect(0, 0, float(W), 90), Paint::Linear({0, 0}, {0, 90}, Color{0, 0, 0, 1}, Color{0, 0, 0, 0}));
        c.p.Fill(Shape::Rect(0, float(H) - 90, float(W), 90), Paint::Linear({0, float(H) - 90}, {0, float(H)}, Color{0, 0, 0, 0}, Color{0, 0, 0, 1}));
        c.p.SetBlend(vt::Blend::Over);
    }, 60, "perfect_line");
}

vt::SpriteRef PaintPerfectCircle() {
    return LazySprite(128, 128, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        c.p.Fill(Shape::Circle(o, 54), Paint::Radial(o, 54, {{0, Color{1, 1, 1, 0}}, {0.6f, Color{1, 1, 1, 0.06f}}, {1, Color{1, 1, 1, 0.3f}}}));
        GlowStroke(c, Shape::Circle(o, 54), 3, Color::White(), 4);
    }, 128, "perfect_circle");
}

vt::SpriteRef PaintWave() {
    return LazySprite(128, 128, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        c.p.Fill(Shape::Circle(o, 63), Paint::Radial(o, 63, {{0, Color{1, 1, 1, 0}}, {0.55f, Color{1, 1, 1, 0.05f}}, {0.84f, Color{1, 1, 1, 0.7f}},
                                                             {0.9f, Color::White()}, {1, Color{1, 1, 1, 0}}}));
    }, 64, "wave");
}

// ---- Booster ----------------------------------------------------------------------------------

vt::SpriteRef PaintBoosterCore() {
    const int S = 104;
    return LazySprite(S, S, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        const float R = 46;
        const Shape orb = Shape::Circle(o, R);
        c.p.Fill(orb, Paint::Radial({o.x - 10, o.y - 12}, R * 1.5f, {{0, Hex(0xfff7c2)}, {0.45f, Hex(0xffc93c)}, {1, Hex(0xff7a00)}}));
        InnerGlow(c, orb, Color{1, 1, 1, 0.55f}, 6);
        // A lightning bolt: the booster breaks everything in its way.
        const std::vector<Vec2> bolt = Map({{0.56f, 0.12f}, {0.28f, 0.55f}, {0.47f, 0.55f}, {0.40f, 0.88f}, {0.72f, 0.42f}, {0.53f, 0.42f}}, 0, 0,
                                           float(S), float(S));
        c.p.Shadow(Shape::Polygon(bolt), Hex(0xb34a00, 0.6f), 3, {1.5f, 2});
        c.p.Fill(Shape::Polygon(bolt), Color::White());
        Bevel(c, Shape::Polygon(bolt), Color{1, 1, 1, 0}, Hex(0xffb000, 0.7f), 2, 0.6f);
        c.p.Shadow(Shape::Ellipse({o.x - 16, o.y - 20}, 12, 7), Color{1, 1, 1, 0.75f}, 4);
        c.p.Stroke(Shape::Circle(o, R - 0.5f), 2, Hex(0xc25a00, 0.7f));
    }, 130, "booster");
}

vt::SpriteRef PaintBoosterAura() {
    return LazySprite(96, 96, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        c.p.Fill(Shape::Circle(o, 47), Paint::Radial(o, 47, {{0, Color{1, 1, 1, 0.95f}}, {0.35f, Color{1, 1, 1, 0.55f}}, {1, Color{1, 1, 1, 0}}}));
    }, 60, "booster_aura");
}

vt::SpriteRef PaintBoosterRing() {
    return LazySprite(128, 128, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        GlowStroke(c, Shape::Circle(o, 54), 3, Color::White(), 3);
        // Four sparkles on the ring, so its turning shows.
        for (int i = 0; i < 4; ++i) {
            const float a = float(i) * kPi / 2 + kPi / 4;
            const Vec2 q{o.x + std::cos(a) * 54, o.y + std::sin(a) * 54};
            c.p.Fill(Shape::Polygon(vt::StarPolygon(q, 4, 2.2f, 8, 0)), Color::White());
        }
    }, 128 / 1.2f, "booster_ring");
}

}  // namespace Vantrel::content::artparts
