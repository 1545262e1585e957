/*
 * Paints a square picture from back to front: a gradient backdrop, a lane of two blocks with a
 * translucent pane between them, then a ball with its shadow, glow and highlight. The order
 * matters, because later fills cover earlier ones. The motif's positions and sizes are fractions
 * of an inner square, so the same numbers serve any picture size. The two theme functions read the
 * same palette entry as the backdrop, which keeps their colours in step with the picture.
 */
#include "app/Icon.h"

#include "game/content/Art.h"
#include "platform/paint/Painter.h"

namespace Vantrel::app {

using namespace vt;

namespace {

// A fresh player's start menu shows this palette entry.
constexpr int kMenuPalette = 8;

}  // namespace

Image PaintIcon(int size, float safe, bool roundCorners) {
    const auto& art = Vantrel::content::GetArt();
    const auto& pal = art.palettes[kMenuPalette];
    // Starts fully transparent, so the corners a rounded backdrop leaves uncovered stay
    // see-through.
    Image img(size, size, Rgba8{0, 0, 0, 0});
    Painter p(img);
    const float s = float(size);
    const Shape back = roundCorners ? Shape::RoundRect(0, 0, s, s, s * 0.18f) : Shape::Rect(0, 0, s, s);
    p.Fill(back, Paint::Linear({0, 0}, {0, s}, pal.backdropTop, pal.backdropBottom));

    // With size 100 and safe 0.16, m is 16 and w is 68, so X(0.5) is 16 + 34 = 50, the middle. At
    // a safe of 0.5 the square has no width left.
    const float m = s * safe, w = s - 2 * m;  // the motif's square
    auto X = [&](float u) { return m + u * w; };
    auto Y = [&](float v) { return m + v * w; };
    // The lane: two blocks and the glass between them, slightly below the middle.
    const float laneTop = Y(0.62f), laneH = w * 0.12f;
    p.Shadow(Shape::Rect(X(0.04f), laneTop, w * 0.92f, laneH), Paint::Solid(Color{0, 0, 0, 0.35f}), w * 0.04f,
             {0, w * 0.025f});
    p.Fill(Shape::RoundRect(X(0.04f), laneTop, w * 0.24f, laneH, laneH * 0.18f), Paint::Solid(pal.brick));
    p.Fill(Shape::RoundRect(X(0.72f), laneTop, w * 0.24f, laneH, laneH * 0.18f), Paint::Solid(pal.brick));
    Color glass = pal.glass;
    glass.a = 0.85f;
    p.Fill(Shape::Rect(X(0.29f), laneTop + laneH * 0.12f, w * 0.42f, laneH * 0.76f),
           Paint::Linear({0, laneTop}, {0, laneTop + laneH}, glass, Color::Lerp(glass, Color::White(), 0.35f)));
    p.Fill(Shape::Rect(X(0.31f), laneTop + laneH * 0.2f, w * 0.38f, laneH * 0.12f), Paint::Solid(Color{1, 1, 1, 0.45f}));

    // The ball above the glass, lit from the top-left like every sprite of the game.
    const Color ball = art.skinColors.empty() ? Color::White() : art.skinColors[0];
    const Vec2 c{X(0.5f), Y(0.36f)};
    const float r = w * 0.15f;
    p.Fill(Shape::Ellipse({c.x, laneTop - w * 0.01f}, r * 0.9f, r * 0.22f), Paint::Solid(Color{0, 0, 0, 0.25f}));
    p.Glow(Shape::Circle(c, r), Paint::Solid(ball.WithAlpha(0.45f)), r * 0.6f);
    p.Fill(Shape::Circle(c, r), Paint::Radial({c.x - r * 0.35f, c.y - r * 0.4f}, r * 1.6f,
                                              Color::Lerp(ball, Color::White(), 0.55f), ball * Color{0.6f, 0.6f, 0.6f, 1}));
    p.Fill(Shape::Circle({c.x - r * 0.38f, c.y - r * 0.42f}, r * 0.22f), Paint::Solid(Color{1, 1, 1, 0.7f}));
    return img;
}


Color IconThemeTop() { return Vantrel::content::GetArt().palettes[kMenuPalette].backdropTop; }
Color IconThemeBottom() { return Vantrel::content::GetArt().palettes[kMenuPalette].backdropBottom; }

}  // namespace Vantrel::app
