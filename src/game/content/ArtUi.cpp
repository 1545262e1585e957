/*
 * Describes the interface pictures as painter lambdas and hands each to LazySprite with its size,
 * name and pixels per unit. Building the set therefore only stores recipes; a painter later
 * receives a Canvas, clears it and fills shapes into it. Icon and Sliced wrap that call for the
 * white pictures, while the flag and the counter stages call LazySprite themselves because they
 * have their own scale and pivot. Painters run after the building function has returned, so they
 * must capture what they need by value, never by reference. GetUiArt holds the one shared set.
 */
#include "game/content/ArtUi.h"

#include <cmath>
#include <string>

#include "game/content/ArtKit.h"

namespace Vantrel::content {

namespace {
using namespace artkit;
using vt::Shape;

constexpr Color kWhite{1, 1, 1, 1};
const Paint kInk = Paint::Solid(kWhite);

// A white icon on a square canvas of `size` pixels, drawn by `draw` in a unit box scaled
// to the canvas (0..1 on both axes, y down). Painted when first drawn: a headless run, which
// shows nothing, never pays for it.
template <class Draw>
// Painted on first use, like the scene's pictures: most screens are not shown at start.
vt::SpriteRef Icon(const char* name, int size, Draw draw) {
    // Both `draw` and its captures are copied into the painter, since Icon has returned by the
    // time it runs. The canvas is square, so its width alone serves as the scale for both axes.
    return LazySprite(size, size, [draw](Canvas& c) {
        c.p.Clear();
        draw(c, c.W());
    }, 1, name);
}

vt::SpriteRef Sliced(const char* name, int size, float radius) {
    // The border must hold the whole rounded corner: the radius, the one pixel inset of the shape,
    // and one pixel more. With radius 36 on 96 pixels it is 38, leaving a 20 pixel middle to
    // stretch; with 46 it is 48, so the borders meet at the centre and no larger radius fits that
    // size.
    const float b = radius + 2;
    return LazySprite(size, size, [radius](Canvas& c) {
        c.p.Clear();
        c.p.Fill(Shape::RoundRect(1, 1, c.W() - 2, c.H() - 2, radius), kInk);
    }, 1, name, {0.5f, 0.5f}, {b, b, b, b});
}

// Scales unit-box points to pixels. Their order is kept, as it is the order in which the polygon's
// outline is walked.
std::vector<Vec2> Pts(std::initializer_list<Vec2> unit, float s) {
    std::vector<Vec2> out;
    for (Vec2 p : unit) out.push_back({p.x * s, p.y * s});
    return out;
}

// A speaker: box and cone.
void Speaker(Canvas& c, float s) {
    c.p.Fill(Shape::Polygon(Pts({{0.14f, 0.38f}, {0.32f, 0.38f}, {0.56f, 0.16f}, {0.56f, 0.84f}, {0.32f, 0.62f},
                                 {0.14f, 0.62f}},
                                s)),
             kInk);
}

// A phone with shake marks.
void Phone(Canvas& c, float s, bool marks) {
    c.p.Fill(Shape::RoundRect(0.32f * s, 0.14f * s, 0.36f * s, 0.72f * s, 0.07f * s), kInk);
    // Erase cuts the screen out of the body, leaving it transparent. Over has to be restored
    // before anything else is drawn, or the shake marks and a following Strike would cut holes as
    // well.
    c.p.SetBlend(vt::Blend::Erase);
    c.p.Fill(Shape::RoundRect(0.38f * s, 0.22f * s, 0.24f * s, 0.52f * s, 0.03f * s), kInk);
    c.p.SetBlend(vt::Blend::Over);
    if (!marks) return;
    for (float side : {-1.0f, 1.0f}) {
        // The inner marks land at x 0.2 and 0.8, the shorter outer ones at 0.09 and 0.91.
        float x = 0.5f + side * 0.3f;
        c.p.Fill(Shape::Capsule({x * s, 0.36f * s}, {x * s, 0.64f * s}, 0.05f * s), kInk);
        x = 0.5f + side * 0.41f;
        c.p.Fill(Shape::Capsule({x * s, 0.42f * s}, {x * s, 0.58f * s}, 0.05f * s), kInk);
    }
}

void Strike(Canvas& c, float s) {
    c.p.Fill(Shape::Capsule({0.16f * s, 0.16f * s}, {0.84f * s, 0.84f * s}, 0.09f * s), kInk);
}

// An arc as a polyline of capsules, from angle a0 to a1 (radians, clockwise from +x).
void Arc(Canvas& c, Vec2 centre, float r, float a0, float a1, float width) {
    const int n = 24;
    for (int i = 0; i < n; ++i) {
        // Each step ends at the angle where the next begins, so the capsules' round ends overlap
        // and hide the joints. The ink must stay opaque, because a translucent one would show
        // darker or denser spots at those overlaps.
        float t0 = a0 + (a1 - a0) * float(i) / n, t1 = a0 + (a1 - a0) * float(i + 1) / n;
        c.p.Fill(Shape::Capsule({centre.x + r * std::cos(t0), centre.y + r * std::sin(t0)},
                                {centre.x + r * std::cos(t1), centre.y + r * std::sin(t1)}, width),
                 kInk);
    }
}

}  // namespace

UiArt BuildUiArt() {
    UiArt a;
    a.panel = Sliced("ui_panel", 96, 36);
    a.pill = Sliced("ui_pill", 96, 46);
    a.disc = Icon("ui_disc", 256, [](Canvas& c, float s) { c.p.Fill(Shape::Circle({s / 2, s / 2}, s / 2 - 1), kInk); });
    a.ring = Icon("ui_ring", 256, [](Canvas& c, float s) {
        // At 256 pixels the radii are 127 and 106: a band 21 pixels thick that stays one pixel
        // clear of the canvas edge.
        c.p.Fill(Shape::Ring({s / 2, s / 2}, s / 2 - 1, s / 2 - 22), kInk);
    });
    a.glow = Icon("ui_glow", 128, [](Canvas& c, float s) {
        // The outer colour is white at zero alpha, reached at the middle of each side, so the blob
        // has faded out before the canvas cuts it.
        c.p.Fill(Paint::Radial({s / 2, s / 2}, s / 2, kWhite, kWhite.WithAlpha(0)));
    });
    a.shine = Icon("ui_shine", 512, [](Canvas& c, float s) {
        const Vec2 m{s / 2, s / 2};
        // Twelve rays that fade towards their tips.
        c.p.SetClip(nullptr);
        // The rays stand 30 degrees apart and each is about 12.6 degrees wide. Their far corners
        // lie a full `s` from the centre, well off the canvas, but the paint reaches zero alpha at
        // `s / 2`, so the cut ends never show.
        for (int i = 0; i < 12; ++i) {
            float ang = float(i) * kPi / 6;
            float w = 0.11f;
            std::vector<Vec2> ray = {m, {m.x + std::cos(ang - w) * s, m.y + std::sin(ang - w) * s},
                                     {m.x + std::cos(ang + w) * s, m.y + std::sin(ang + w) * s}};
            c.p.Fill(Shape::Polygon(ray), Paint::Radial(m, s / 2, kWhite.WithAlpha(0.9f), kWhite.WithAlpha(0)));
        }
    });
    a.play = Icon("ui_play", 128, [](Canvas& c, float s) {
        c.p.Fill(Shape::Polygon(Pts({{0.32f, 0.2f}, {0.82f, 0.5f}, {0.32f, 0.8f}}, s)), kInk);
    });
    a.next = Icon("ui_next", 128, [](Canvas& c, float s) {
        c.p.Fill(Shape::Polygon(Smooth(Pts({{0.18f, 0.2f}, {0.56f, 0.5f}, {0.18f, 0.8f}}, s), 1)), kInk);
        c.p.Fill(Shape::Polygon(Smooth(Pts({{0.48f, 0.2f}, {0.86f, 0.5f}, {0.48f, 0.8f}}, s), 1)), kInk);
    });
    a.replay = Icon("ui_replay", 128, [](Canvas& c, float s) {
        // Runs from -63 to 243 degrees, leaving a gap of 54 degrees centred on the top, since y
        // points down.
        Arc(c, {s / 2, s / 2}, 0.3f * s, -kPi * 0.35f, kPi * 1.35f, 0.11f * s);
        // The arrow head at the arc's start, pointing along the turn.
        c.p.Fill(Shape::Polygon(Pts({{0.62f, 0.06f}, {0.86f, 0.3f}, {0.56f, 0.38f}}, s)), kInk);
    });
    a.close = Icon("ui_close", 96, [](Canvas& c, float s) {
        c.p.Fill(Shape::Capsule({0.24f * s, 0.24f * s}, {0.76f * s, 0.76f * s}, 0.13f * s), kInk);
        c.p.Fill(Shape::Capsule({0.76f * s, 0.24f * s}, {0.24f * s, 0.76f * s}, 0.13f * s), kInk);
    });
    a.gear = Icon("ui_gear", 128, [](Canvas& c, float s) {
        // Under the even-odd rule the inner polygon, lying inside the gear's outline, becomes the
        // hole. Its 32 sides pass for a circle at this size.
        c.p.Fill(Shape::Contours({vt::GearPolygon({s / 2, s / 2}, 8, 0.3f * s, 0.42f * s, 0.55f, 0.35f),
                                  vt::RegularPolygon({s / 2, s / 2}, 32, 0.14f * s)},
                                 vt::FillRule::EvenOdd),
                 kInk);
    });
    a.skins = Icon("ui_skins", 128, [](Canvas& c, float s) {
        // A ball with a band: the skins.
        c.p.Fill(Shape::Circle({s / 2, s / 2}, 0.38f * s), kInk);
        c.p.SetBlend(vt::Blend::Erase);
        c.p.Fill(Shape::Capsule({0.1f * s, 0.62f * s}, {0.9f * s, 0.38f * s}, 0.09f * s), kInk);
        c.p.Fill(Shape::Circle({0.38f * s, 0.34f * s}, 0.07f * s), kInk);
        c.p.SetBlend(vt::Blend::Over);
    });
    a.trophy = Icon("ui_trophy", 128, [](Canvas& c, float s) {
        c.p.Fill(Shape::Polygon(Smooth(Pts({{0.26f, 0.16f}, {0.74f, 0.16f}, {0.7f, 0.44f}, {0.5f, 0.6f}, {0.3f, 0.44f}}, s), 1)),
                 kInk);
        // The handles bulge outwards: this one sweeps from 90 to 270 degrees through the left, the
        // next from -90 to 90 through the right.
        Arc(c, {0.27f * s, 0.3f * s}, 0.1f * s, kPi * 0.5f, kPi * 1.5f, 0.05f * s);
        Arc(c, {0.73f * s, 0.3f * s}, 0.1f * s, -kPi * 0.5f, kPi * 0.5f, 0.05f * s);
        c.p.Fill(Shape::Rect(0.45f * s, 0.58f * s, 0.1f * s, 0.16f * s), kInk);
        c.p.Fill(Shape::RoundRect(0.3f * s, 0.74f * s, 0.4f * s, 0.1f * s, 0.03f * s), kInk);
    });
    a.star = Icon("ui_star", 128, [](Canvas& c, float s) {
        c.p.Fill(Shape::Polygon(vt::StarPolygon({s / 2, s * 0.53f}, 5, 0.19f * s, 0.42f * s, -kPi / 2)), kInk);
    });
    a.share = Icon("ui_share", 128, [](Canvas& c, float s) {
        Vec2 p0{0.28f * s, 0.5f * s}, p1{0.72f * s, 0.26f * s}, p2{0.72f * s, 0.74f * s};
        c.p.Fill(Shape::Capsule(p0, p1, 0.07f * s), kInk);
        c.p.Fill(Shape::Capsule(p0, p2, 0.07f * s), kInk);
        for (Vec2 p : {p0, p1, p2}) c.p.Fill(Shape::Circle(p, 0.12f * s), kInk);
    });
    a.soundOn = Icon("ui_sound_on", 128, [](Canvas& c, float s) {
        Speaker(c, s);
        Arc(c, {0.5f * s, 0.5f * s}, 0.18f * s, -kPi * 0.3f, kPi * 0.3f, 0.06f * s);
        Arc(c, {0.5f * s, 0.5f * s}, 0.32f * s, -kPi * 0.3f, kPi * 0.3f, 0.06f * s);
    });
    a.soundOff = Icon("ui_sound_off", 128, [](Canvas& c, float s) {
        Speaker(c, s);
        Strike(c, s);
    });
    a.vibrateOn = Icon("ui_vibrate_on", 128, [](Canvas& c, float s) { Phone(c, s, true); });
    a.vibrateOff = Icon("ui_vibrate_off", 128, [](Canvas& c, float s) {
        Phone(c, s, false);
        Strike(c, s);
    });
    a.video = Icon("ui_video", 128, [](Canvas& c, float s) {
        c.p.Fill(Shape::RoundRect(0.1f * s, 0.26f * s, 0.56f * s, 0.48f * s, 0.08f * s), kInk);
        c.p.Fill(Shape::Polygon(Pts({{0.7f, 0.42f}, {0.92f, 0.28f}, {0.92f, 0.72f}, {0.7f, 0.58f}}, s)), kInk);
    });
    a.hand = Icon("ui_hand", 160, [](Canvas& c, float s) {
        // A fingertip pressing, with its touch ring.
        c.p.Fill(Shape::Ring({0.5f * s, 0.3f * s}, 0.2f * s, 0.15f * s), Paint::Solid(kWhite.WithAlpha(0.6f)));
        c.p.Fill(Shape::Capsule({0.5f * s, 0.3f * s}, {0.5f * s, 0.72f * s}, 0.16f * s), kInk);
        c.p.Fill(Shape::RoundRect(0.32f * s, 0.55f * s, 0.4f * s, 0.4f * s, 0.14f * s), kInk);
    });
    a.lock = Icon("ui_lock", 128, [](Canvas& c, float s) {
        // With y down, the sweep from 180 to 360 degrees passes over the top. It ends at x 0.33
        // and 0.67, where the two straight legs take over and run down into the body.
        Arc(c, {0.5f * s, 0.42f * s}, 0.17f * s, kPi, 2 * kPi, 0.08f * s);
        c.p.Fill(Shape::Capsule({0.33f * s, 0.42f * s}, {0.33f * s, 0.5f * s}, 0.08f * s), kInk);
        c.p.Fill(Shape::Capsule({0.67f * s, 0.42f * s}, {0.67f * s, 0.5f * s}, 0.08f * s), kInk);
        c.p.Fill(Shape::RoundRect(0.24f * s, 0.48f * s, 0.52f * s, 0.38f * s, 0.06f * s), kInk);
    });
    // The flag: a pole and a pennant, drawn at 128 pixels per world unit.
    a.flag = LazySprite(96, 160, [](Canvas& c) {
        c.p.Clear();
        // A dark rim around pole and pennant: the pennant's warm colours are the sunset skies'
        // own, and without it the flag melts into them.
        const Shape pole = Shape::Capsule({14, 10}, {14, 154}, 7);
        const Shape pennant = Shape::Polygon(Smooth({{18, 14}, {90, 34}, {18, 62}}, 1));
        const Paint rim = Paint::Solid(Hex(0x2b2f45));
        // Both rims go down before either fill, so the pennant's rim cannot cross the pole and the
        // fills cover whatever rim falls inside them.
        c.p.Stroke(pole, 6, rim);
        c.p.Stroke(pennant, 6, rim);
        c.p.Fill(pole, Paint::Solid(Grey(0.92f)));
        c.p.Fill(pennant, Paint::Linear({18, 14}, {90, 60}, Hex(0xffd34d), Hex(0xff7a3d)));
    }, 128, "ui_flag", {14.0f / 96, 6.0f / 160});
    // The perfect counter: a half ring over the ball that fills in four steps, then a full
    // flash; painted white, coloured by the stage colours.
    for (int stage = 1; stage <= 5; ++stage) {
        // `stage` is captured by value because the loop is long over when the picture is painted.
        // Stage n ends up at index n - 1, and the pivot is the arc's centre, 12 pixels above the
        // bottom edge.
        a.halfCircles.push_back(LazySprite(256, 144, [stage](Canvas& c) {
            c.p.Clear();
            const Vec2 m{128, 132};
            // Stages 1 to 4 sweep 45, 90, 135 and 180 degrees, from the left over the top. Stage 5
            // repeats the full half ring with a thicker line, 20 instead of 16.
            const float turn = stage == 5 ? 1.0f : float(stage) / 4;
            Arc(c, m, 108, kPi, kPi + kPi * turn, stage == 5 ? 20 : 16);
        }, 128, "ui_half_circle_" + std::to_string(stage), {0.5f, 12.0f / 144}));
    }
    return a;
}

const UiArt& GetUiArt() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const UiArt art = BuildUiArt();
    return art;
}

}  // namespace Vantrel::content
