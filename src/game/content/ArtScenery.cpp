// The scenery of the nine backgrounds, one theme per colour index, painted in that palette's
// scenery colours: soft silhouettes that sit behind the lanes without competing with them
// (low contrast against the backdrop, a few lighter accents), ice shards, bridges, and the
// ambient particle dots of the variants that have them.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/content/ArtParts.h"

namespace Vantrel::content::artparts {

using namespace artkit;

namespace {

// Scenery is soft and large: 40 texels per world unit is plenty under bilinear filtering.
constexpr float kPpu = 40;

// What a piece is painted with: its palette and its own random stream. Each piece forks the
// stream when it is made, so its scatter does not depend on which pieces were painted before
// it, nor when.
struct Ctx {
    // Held by value because the paint closures carry a Ctx with them and may run long after the
    // palette reference given to PaintScenery has gone.
    Palette p;
    Rng rng;
    // Takes exactly one number from the parent stream to seed the child. The seeds therefore
    // depend on the order in which pieces are created: inserting a piece in the middle of a scene
    // changes the scatter of those made after it in that scene.
    Ctx Fork() { return Ctx{p, Rng(rng.Next())}; }
    // The scenery colours come with the alpha set in the palette, so shapes filled with them are
    // translucent and overlaps can show.
    Color far() const { return p.sceneryFar; }
    Color near() const { return p.sceneryNear; }
    Color accent() const { return p.sceneryAccent; }
};

// A sprite of the given world size at the scenery's density, painted on first use.
vt::SpriteRef LazyPiece(float worldW, float worldH, PaintFn paint, const char* name) {
    // Rounds to the nearest texel, so a product a hair below a whole number does not lose one. A
    // seaweed 6 units high is 2.7 wide and becomes 108 by 240 texels; passing kPpu on gives the
    // sprite its world size back.
    return LazySprite(int(std::lround(worldW * kPpu)), int(std::lround(worldH * kPpu)), std::move(paint), kPpu, name);
}

// Things that grow from below the screen (weed, trunks, ice) fade out at their foot, so a
// piece placed anywhere never shows a cut edge.
void FadeFoot(Canvas& c, float share) {
    // y runs downwards, so the foot is at h. With a share of 0.25 and a height of 240 the fade
    // covers 180 to 240.
    const float h = c.H(), top = h * (1 - share);
    // Erase takes away what is already on the canvas in proportion to the paint's alpha, so this
    // has to come after the drawing it should fade.
    c.p.SetBlend(vt::Blend::Erase);
    c.p.Fill(Shape::Rect(0, top, c.W(), h - top), Paint::Linear({0, top}, {0, h}, Color{0, 0, 0, 0}, Color{0, 0, 0, 1}));
    // The blend mode stays with the painter; without this reset whatever is painted next would
    // erase as well.
    c.p.SetBlend(vt::Blend::Over);
}

// Pieces whose end would otherwise stop in a hard vertical cut on screen fade out there.
void FadeInnerEnd(Canvas& c, float share, bool innerAtRight) {
    // For a bridge 640 texels wide and a share of 0.15 the span is 96, so the right-hand fade
    // starts at 544 and the left-hand one ends at 96.
    const float w = c.W(), h = c.H(), span = w * share;
    const float x0 = innerAtRight ? w - span : 0;
    const Color clear{0, 0, 0, 0}, gone{0, 0, 0, 1};
    c.p.SetBlend(vt::Blend::Erase);
    // In both cases the erasing alpha reaches 1 at the canvas edge and 0 towards the middle, so
    // the picture runs out smoothly at the chosen end.
    c.p.Fill(Shape::Rect(x0, 0, span, h),
             innerAtRight ? Paint::Linear({x0, 0}, {w, 0}, clear, gone) : Paint::Linear({0, 0}, {span, 0}, gone, clear));
    c.p.SetBlend(vt::Blend::Over);
}

// Nothing is mirrored at the time of the call. The closure holds a reference to the source
// texture, so the left-hand sprite itself may be dropped while its twin still has to be painted.
vt::SpriteRef Flip(const vt::SpriteRef& s, const std::string& name) {
    // The right-hand twin of a left-hand piece: the same picture mirrored. Painting it paints
    // the left-hand piece, whose pixels are kept only if they were already there.
    const vt::TextureRef source = s->texture;
    // The twin has the source's size, which lets the copy loop use one set of bounds for both
    // images.
    auto texture = vt::Textures::CreateLazy(
        source->Width(), source->Height(),
        [source](vt::Image& img) {
            // Has to be asked before Pixels(), which paints the source on demand; asked
            // afterwards, the answer could no longer tell whether the pixels were there before.
            const bool had = source->Painted();
            const vt::Image& src = source->Pixels();
            // Column 0 receives the last column: in an image 108 wide, x = 0 reads 107 and x = 107
            // reads 0. Rows keep their place.
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) img.At(x, y) = src.At(src.width - 1 - x, y);
            if (!had) source->ReleasePixels();
        },
        name);
    // Density and pivot are taken over from the source, so the twin has the same size in the
    // world.
    return vt::Sprite::Create(std::move(texture), s->pixelsPerUnit, s->pivot, {}, name);
}

// ---- Shared motifs ----------------------------------------------------------------------------

// A puffy cloud: a row of overlapping discs on a flat base, lit on top, shaded underneath.
void Cloud(Canvas& c, float x0, float y0, float w, float h, Color body, Color shade, Rng& rng) {
    // All parts are gathered in one mask and painted once. Filling the discs one by one with a
    // translucent body would show each overlap as a denser patch.
    Mask m(c.image.width, c.image.height);
    // A rounded base and puffs along it, the biggest a little left of the middle.
    m.Fill(Shape::RoundRect(x0, y0 + h * 0.5f, w, h * 0.5f, h * 0.25f));
    // Wider clouds get more puffs: 176 by 76 gives 3 + 2 = 5. There are at least three, so the
    // division by puffs - 1 below cannot be by zero.
    const int puffs = 3 + int(w / h);
    for (int i = 0; i < puffs; ++i) {
        // Spreads the centres from 20% to 80% of the width, which keeps the outer puffs over the
        // base.
        const float u = 0.2f + 0.6f * float(i) / float(puffs - 1);
        // The sine peaks near u = 0.43. The cap of 0.42 h keeps the biggest puff inside the box:
        // its top lies at 0.68 h - 1.55 * 0.42 h, about 0.03 h below y0.
        const float r = std::min(h * (0.24f + 0.2f * std::sin(std::clamp(u * 1.15f, 0.0f, 1.0f) * kPi)) * rng.Range(0.85f, 1.1f), h * 0.42f);
        m.Fill(Shape::Circle({x0 + u * w, y0 + h * 0.68f - r * 0.55f}, r));
    }
    c.p.FillMask(m, Paint::Linear({0, y0}, {0, y0 + h}, Lighten(body, 0.3f), body));
    // Confines the shading rectangle to the cloud's outline.
    c.p.SetClip(&m);
    c.p.Fill(Shape::Rect(x0, y0 + h * 0.6f, w, h * 0.4f), Paint::Linear({0, y0 + h * 0.6f}, {0, y0 + h}, shade.WithAlpha(0), shade));
    // The clip was handed over by address and m ends with this function, so it has to be cleared
    // before returning.
    c.p.SetClip(nullptr);
}

// A crystal cluster: `spikes` faceted blades rising from the bottom edge, leaning by `lean`.
void IceCluster(Canvas& c, Rng& rng, int spikes, float lean, Color body, Color lit, Color dark, Color edge, bool glow) {
    const float w = c.W(), h = c.H();
    for (int i = 0; i < spikes; ++i) {
        // A single spike stands in the middle, which also avoids dividing by zero. Three spikes
        // stand at 0.2, 0.5 and 0.8 of the width.
        const float u = spikes == 1 ? 0.5f : 0.2f + 0.6f * float(i) / float(spikes - 1);
        // The spike at index spikes / 2 is the tall one and draws no random number for its height;
        // the others reach 45 to 75% of the canvas.
        const float tall = (i == spikes / 2 ? 0.95f : rng.Range(0.45f, 0.75f)) * h;
        const float half = w * rng.Range(0.12f, 0.18f);
        const Vec2 base{u * w, h};
        // The lean grows with height. On a canvas 120 by 280 with lean 0.5, the tall blade is 266
        // high and its tip moves 0.5 * 266 * 0.35, about 47 texels to the right, before the small
        // jitter. A negative lean moves it left.
        const Vec2 tip{base.x + lean * tall * 0.35f + rng.Range(-0.05f, 0.05f) * w, h - tall};
        // The shoulders take 60% of the tip's shift, so the blade bends along with its lean. The
        // right one sits slightly higher, which keeps the blade from looking symmetrical.
        const Vec2 shoulderL{base.x - half * 0.9f + (tip.x - base.x) * 0.6f, h - tall * 0.7f};
        const Vec2 shoulderR{base.x + half * 0.9f + (tip.x - base.x) * 0.6f, h - tall * 0.72f};
        // The foot of the crease between the two facets. Both facet polygons use the edge from
        // here to the tip, so they meet without a gap.
        const Vec2 ridge{base.x + (tip.x - base.x) * 0.25f + half * 0.1f, h};
        const std::vector<Vec2> left{{base.x - half, h}, shoulderL, tip, ridge};
        const std::vector<Vec2> right{ridge, tip, shoulderR, {base.x + half, h}};
        const Shape whole = Shape::Polygon({{base.x - half, h}, shoulderL, tip, shoulderR, {base.x + half, h}});
        // The halo goes down before the facets so that it lies behind its own blade.
        if (glow) c.p.Shadow(whole, edge.WithAlpha(0.45f), 10);
        // The left facet runs from lit to body and the right one from body to dark, as if the
        // light came from the left.
        c.p.Fill(Shape::Polygon(left), Paint::Linear({0, h - tall}, {0, h}, lit, body));
        c.p.Fill(Shape::Polygon(right), Paint::Linear({0, h - tall}, {0, h}, body, dark));
        c.p.Fill(Shape::Capsule(tip, {ridge.x, h - tall * 0.15f}, 1.6f), edge.WithAlpha(0.8f));
        c.p.Stroke(whole, 1.2f, edge.WithAlpha(glow ? 0.9f : 0.5f));
    }
}

// ---- 0 Lagoon ---------------------------------------------------------------------------------

vt::SpriteRef Seaweed(Ctx& x, float worldH, int fronds) {
    // The fork is taken here, while the piece is being created, and stored in the closure. Taking
    // it inside the closure would tie the scatter to the order of painting.
    return LazyPiece(worldH * 0.45f, worldH, [=, x0 = x.Fork()](Canvas& c) {
        // The captured Ctx is const inside the closure, and drawing numbers changes the stream, so
        // a copy is used. It also means that painting again, for instance after the pixels were
        // released, repeats the same picture.
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        for (int f = 0; f < fronds; ++f) {
            // The max guards the division when there is a single frond, which then stands at 0.25.
            // Three fronds stand at 0.25, 0.5 and 0.75.
            const float u = 0.25f + 0.5f * float(f) / float(std::max(1, fronds - 1));
            const float tall = h * x.rng.Range(0.6f, 0.98f), phase = x.rng.Range(0, 6.28f), sway = w * x.rng.Range(0.08f, 0.16f);
            std::vector<Vec2> line;
            for (int i = 0; i <= 18; ++i) {
                const float t = float(i) / 18;
                // The sway is multiplied by t, so the root stays in place and the tip swings
                // furthest. Over the length the sine runs through 7 radians, a little more than
                // one full wave.
                line.push_back({u * w + std::sin(t * 7 + phase) * sway * t, h - t * tall});
            }
            // Neighbouring fronds alternate between the near colour and a mix with the far one, so
            // they stay distinguishable where they cross.
            const Color body = f % 2 ? x.near() : Mix(x.near(), x.far(), 0.5f);
            const Shape frond = Shape::Polygon(Ribbon(line, w * 0.16f, 2));
            c.p.Fill(frond, Paint::Linear({0, h - tall}, {0, h}, Lighten(body, 0.18f), body));
            c.p.Fill(Shape::Polygon(Ribbon(line, 2, 0.5f)), Lighten(body, 0.3f).WithAlpha(body.a * 0.8f));
        }
        FadeFoot(c, 0.25f);
    }, "seaweed");
}

vt::SpriteRef Coral(Ctx& x, float world) {
    return LazyPiece(world, world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        const Color body = x.near();
        // A branching fan: each branch forks in two until it is a twig; rounded tips get the accent.
        struct Branch {
            // The start of the branch in texels. The angle is in radians with y pointing down, so
            // -kPi / 2 grows straight up; depth counts the forks still to come.
            Vec2 a;
            float angle, length, width;
            int depth;
        };
        // A work list takes the place of recursion. Depth 4 gives five generations, 1 + 2 + 4 + 8
        // + 16 = 31 branches, of which the last 16 carry a tip. Raising the depth by one roughly
        // doubles the work.
        std::vector<Branch> todo{{{w * 0.5f, h}, -kPi / 2, h * 0.34f, w * 0.09f, 4}};
        while (!todo.empty()) {
            // Copied, not referenced: the element is popped at once, and the later push_back calls
            // may reuse or move its storage.
            Branch b = todo.back();
            todo.pop_back();
            const Vec2 e{b.a.x + std::cos(b.angle) * b.length, b.a.y + std::sin(b.angle) * b.length};
            c.p.Fill(Shape::Capsule(b.a, e, b.width), body);
            // Twigs do not fork, which is what empties the list and ends the loop.
            if (b.depth == 0) {
                c.p.Fill(Shape::Circle(e, b.width * 0.75f), x.accent().WithAlpha(0.6f));
                continue;
            }
            // One child turns to each side by 0.3 to 0.6 radians. Each generation keeps 72% of the
            // width, so a stem of 12.6 texels ends in twigs of about 3.4.
            for (float side : {-1.0f, 1.0f})
                todo.push_back({e, b.angle + side * x.rng.Range(0.3f, 0.6f), b.length * x.rng.Range(0.62f, 0.78f), b.width * 0.72f, b.depth - 1});
        }
        FadeFoot(c, 0.25f);
    }, "coral");
}

vt::SpriteRef Starfish(Ctx& x, float world) {
    return LazyPiece(world, world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Vec2 o = c.Centre();
        // The first arm points straight up; the dots below rely on the same starting angle.
        const auto star = Smooth(vt::StarPolygon(o, 5, c.W() * 0.16f, c.W() * 0.46f, -kPi / 2), 2);
        const Color body = x.far();
        c.p.Fill(Shape::Polygon(star), Paint::Radial(o, c.W() * 0.5f, Lighten(body, 0.3f), body));
        for (int i = 0; i < 5; ++i) {
            // Steps of 72 degrees put the dots along the arms. The furthest, at 0.32 of the width,
            // is still well inside the arm's outer radius of 0.46.
            const float a = -kPi / 2 + float(i) * 2 * kPi / 5;
            for (float d : {0.12f, 0.22f, 0.32f})
                c.p.Fill(Shape::Circle({o.x + std::cos(a) * c.W() * d, o.y + std::sin(a) * c.W() * d}, c.W() * 0.025f),
                         x.accent().WithAlpha(0.55f));
        }
    }, "starfish");
}

vt::SpriteRef Shell(Ctx& x, float world) {
    return LazyPiece(world, world * 0.9f, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        const Vec2 hinge{w * 0.5f, h * 0.92f};
        const Color body = x.far();
        // The outline starts at the hinge, and the polygon closes back to it, which gives the fan
        // its two straight sides.
        std::vector<Vec2> fan{hinge};
        for (int i = 0; i <= 24; ++i) {
            // From pi to 2 pi the sine is negative, so with y pointing down the rim runs from the
            // left over the top to the right. Its highest point is 0.92 h - 0.86 h = 0.06 h.
            const float t = kPi + float(i) / 24 * kPi;
            fan.push_back({hinge.x + std::cos(t) * w * 0.46f, hinge.y + std::sin(t) * h * 0.86f});
        }
        c.p.Fill(Shape::Polygon(fan), Paint::Linear({0, 0}, {0, h}, Lighten(body, 0.3f), body));
        // Starts at 1 and stops before 8: ribs at the two ends would lie along the flat sides of
        // the fan.
        for (int i = 1; i < 8; ++i) {
            const float t = kPi + float(i) / 8 * kPi;
            // The ribs reach 0.42 w and 0.8 h against the rim's 0.46 and 0.86, so they stop short
            // of the edge.
            c.p.Fill(Shape::Capsule(hinge, {hinge.x + std::cos(t) * w * 0.42f, hinge.y + std::sin(t) * h * 0.8f}, 2.2f),
                     Darken(body, 0.25f).WithAlpha(body.a));
        }
    }, "shell");
}

vt::SpriteRef Bubble() {
    // 32 texels at 80 per unit make a dot 0.4 units across. It is painted in white, because the
    // particle's colour is handed over separately as particleColor.
    return LazySprite(32, 32, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        // Nearly clear in the middle and densest at the rim, so it reads as a hollow film. Radius
        // 14 around a centre at 16 leaves room for the outline.
        c.p.Fill(Shape::Circle(o, 14), Paint::Radial(o, 14, {{0, Color{1, 1, 1, 0.05f}}, {0.75f, Color{1, 1, 1, 0.2f}}, {1, Color{1, 1, 1, 0.7f}}}));
        c.p.Stroke(Shape::Circle(o, 14), 1.5f, Color{1, 1, 1, 0.85f});
        c.p.Fill(Shape::Ellipse({o.x - 5, o.y - 6}, 3.5f, 2.2f), Color{1, 1, 1, 0.9f});
    }, 80, "bubble");
}

// ---- 1 Glacier, 6 Polar night -----------------------------------------------------------------

vt::SpriteRef Ice(Ctx& x, float worldW, float worldH, int spikes, float lean, bool night) {
    // Left and right clusters are both made through here with opposite leans, each with its own
    // fork, so the two sides are not mirror images of each other.
    return LazyPiece(worldW, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        // By night the blades take the fainter far colour and get their light from the accent, in
        // the facets, the edges and the glow; by day they take the near colour with white edges.
        const Color body = night ? x.far() : x.near();
        const Color lit = night ? Mix(x.far(), x.accent(), 0.25f) : Lighten(body, 0.55f).WithAlpha(body.a);
        const Color dark = Darken(body, night ? 0.3f : 0.18f).WithAlpha(body.a);
        IceCluster(c, x.rng, spikes, lean, body, lit, dark, night ? x.accent() : Color{1, 1, 1, 1}, night);
        FadeFoot(c, 0.25f);
    }, "ice");
}

vt::SpriteRef Snowflake() {
    return LazySprite(32, 32, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        c.p.Fill(Shape::Circle(o, 13), Paint::Radial(o, 13, Color{1, 1, 1, 0.45f}, Color{1, 1, 1, 0}));
        // Each capsule passes through the centre, so three of them at 60-degree steps make six
        // arms.
        for (int i = 0; i < 3; ++i) {
            const float a = float(i) * kPi / 3;
            c.p.Fill(Shape::Capsule({o.x - std::cos(a) * 10, o.y - std::sin(a) * 10}, {o.x + std::cos(a) * 10, o.y + std::sin(a) * 10}, 2),
                     Color::White());
        }
        c.p.Fill(Shape::Circle(o, 3), Color::White());
    }, 80, "snowflake");
}

// ---- 2 Cosmos ---------------------------------------------------------------------------------

vt::SpriteRef Planet(Ctx& x, float world, bool ringed) {
    // A ringed planet needs a wider canvas: the ring's outer radius is 0.42 * 1.75 = 0.735 of
    // world, so it spans 1.47 and fits into 1.6.
    return LazyPiece(world * (ringed ? 1.6f : 1.0f), world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Vec2 o = c.Centre();
        // Derived from world and not from the canvas width, which is 1.6 times larger for ringed
        // planets and would blow up the disc.
        const float R = world * kPpu * 0.42f;
        const Color body = x.near();
        // Called twice, for the far half before the disc and for the near half after it, so the
        // ring appears to pass around the planet.
        auto ringHalf = [&](bool front) {
            if (!ringed) return;
            // The ring is flattened by drawing it into a mask squashed vertically.
            Mask m(c.image.width, c.image.height);
            for (int y = 0; y < m.Height(); ++y)
                for (int xx = 0; xx < m.Width(); ++xx) {
                    // Stretching dy by 3.2 before measuring the distance turns a circular ring
                    // into an ellipse 3.2 times flatter than it is wide.
                    const float dy = (float(y) + 0.5f - o.y) * 3.2f, dx = float(xx) + 0.5f - o.x;
                    // Rows below the centre belong to the front half and rows above it to the back
                    // half, so the two calls do not paint the same texel.
                    if ((dy > 0) != front) continue;
                    const float d = std::sqrt(dx * dx + dy * dy);
                    // The distance to the nearer of the two ring edges, clamped to 0..1, serves as
                    // coverage. This gives edges that soften over about one texel.
                    m.At(xx, y) = std::clamp(std::min(d - R * 1.35f, R * 1.75f - d), 0.0f, 1.0f);
                }
            c.p.FillMask(m, x.accent().WithAlpha(front ? 0.75f : 0.45f));
        };
        ringHalf(false);
        const Shape disc = Shape::Circle(o, R);
        c.p.Fill(disc, Paint::Radial({o.x - R * 0.4f, o.y - R * 0.4f}, R * 1.7f, Lighten(body, 0.35f), Darken(body, 0.3f).WithAlpha(body.a)));
        // The cloud bands are ellipses wider than the disc (1.2 R); the clip cuts them off at its
        // rim.
        const Mask dm = ShapeMask(c, disc);
        c.p.SetClip(&dm);
        for (int b = 0; b < 3; ++b)
            c.p.Fill(Shape::Ellipse({o.x, o.y - R * 0.45f + float(b) * R * 0.45f}, R * 1.2f, R * 0.09f), Lighten(body, 0.2f).WithAlpha(0.35f));
        // Has to happen before the front half is drawn, or the ring would be cut off at the disc.
        c.p.SetClip(nullptr);
        ringHalf(true);
    }, ringed ? "planet_ringed" : "planet");
}

vt::SpriteRef Moon(Ctx& x, float world) {
    return LazyPiece(world, world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Vec2 o = c.Centre();
        const float R = c.W() * 0.44f;
        const Color body = Mix(x.near(), x.accent(), 0.2f);
        const Shape disc = Shape::Circle(o, R);
        c.p.Fill(disc, Paint::Radial({o.x - R * 0.4f, o.y - R * 0.4f}, R * 1.7f, Lighten(body, 0.3f), Darken(body, 0.35f)));
        // Offsets and radii of the craters as shares of R. The furthest reaches about 0.6 R from
        // the centre, so no clip is needed.
        for (auto [dx, dy, r] : {std::tuple{-0.3f, -0.2f, 0.22f}, std::tuple{0.35f, 0.1f, 0.16f}, std::tuple{-0.05f, 0.45f, 0.14f}})
            c.p.Fill(Shape::Circle({o.x + dx * R, o.y + dy * R}, r * R), Darken(body, 0.18f));
    }, "moon");
}

vt::SpriteRef Sparkle(Ctx& x, float world, int points) {
    return LazyPiece(world, world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Vec2 o = c.Centre();
        const float R = c.W() * 0.48f;
        c.p.Fill(Shape::Circle(o, R * 0.6f), Paint::Radial(o, R * 0.6f, x.accent().WithAlpha(0.45f), x.accent().WithAlpha(0)));
        // Four points use a thin inner radius for a glint; other counts use 0.4, which keeps the
        // star fuller.
        c.p.Fill(Shape::Polygon(vt::StarPolygon(o, points, R * (points == 4 ? 0.16f : 0.4f), R, -kPi / 2)), x.accent().WithAlpha(0.85f));
        c.p.Fill(Shape::Circle(o, R * 0.12f), Color::White());
    }, "sparkle");
}

// ---- 3 Harbour --------------------------------------------------------------------------------

vt::SpriteRef Bridge(Ctx& x, float worldW, float worldH, int kind, bool nearLayer) {
    return LazyPiece(worldW, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        const Color body = nearLayer ? x.near() : x.far();
        const Color lamp = x.accent();
        // The deck's y position. The suspension bridge has it lower, which leaves more height
        // above it for towers and cables.
        const float deck = kind == 1 ? h * 0.62f : h * 0.45f, deckH = std::max(6.0f, h * 0.07f);
        if (kind == 0) {  // stone arches
            Mask m(c.image.width, c.image.height);
            // Starts with a solid wall below the deck and cuts the arches out of it, so the
            // translucent stone is filled in a single pass.
            m.Fill(Shape::Rect(0, deck, w, h - deck));
            const int arches = 4;
            for (int i = 0; i < arches; ++i) {
                // With a width of 640 each arch has 160 texels and a radius of 60.8, which leaves
                // 38.4 of stone between neighbouring openings.
                const float cx = (float(i) + 0.5f) / arches * w, r = w / arches * 0.38f;
                m.Fill(Shape::Circle({cx, h}, r), vt::MaskOp::Subtract);
                // Clears the lowest row across the opening, where the circle is centred exactly on
                // the canvas edge.
                m.Fill(Shape::Rect(cx - r, h - 1, 2 * r, 2), vt::MaskOp::Subtract);
            }
            c.p.FillMask(m, body);
            c.p.Fill(Shape::Rect(0, deck - deckH * 0.5f, w, deckH * 0.6f), Lighten(body, 0.12f).WithAlpha(body.a));
            for (int i = 0; i <= 8; ++i) {
                const float lx = float(i) / 8 * w;
                c.p.Fill(Shape::Rect(lx - 1.5f, deck - h * 0.14f, 3, h * 0.14f), body);
                c.p.Fill(Shape::Circle({lx, deck - h * 0.15f}, 5), Paint::Radial({lx, deck - h * 0.15f}, 12, lamp, lamp.WithAlpha(0)));
                c.p.Fill(Shape::Circle({lx, deck - h * 0.15f}, 2.5f), Lighten(lamp, 0.5f));
            }
        } else if (kind == 1) {  // suspension: two towers, sagging cables, hangers
            const float towers[2] = {w * 0.22f, w * 0.78f};
            for (float tx : towers) {
                c.p.Fill(Shape::Rect(tx - 7, h * 0.05f, 14, h * 0.95f), body);
                c.p.Fill(Shape::Rect(tx - 10, h * 0.05f, 20, 6), body);
                c.p.Fill(Shape::Circle({tx, h * 0.04f}, 3), Lighten(lamp, 0.4f));
            }
            // Adds a parabola to the straight line between the ends: 4t(1 - t) is 0 at both ends
            // and 1 in the middle, so sag is the full drop there. y points down, so a negative sag
            // bows upwards.
            auto cable = [&](float xa, float xb, float ya, float yb, float sag) {
                std::vector<Vec2> line;
                for (int i = 0; i <= 24; ++i) {
                    const float t = float(i) / 24;
                    line.push_back({xa + (xb - xa) * t, ya + (yb - ya) * t + sag * 4 * t * (1 - t)});
                }
                c.p.Fill(Shape::Polygon(Ribbon(line, 2.5f, 2.5f)), body);
                return line;
            };
            // The lowest point comes to 0.07 h + 0.62 h - 0.12 h = 0.57 h, just above the deck at
            // 0.62 h. The points are kept because the hangers start from them.
            const auto main = cable(towers[0], towers[1], h * 0.07f, h * 0.07f, deck - h * 0.12f);
            cable(0, towers[0], deck - 4, h * 0.07f, -h * 0.05f);
            cable(towers[1], w, h * 0.07f, deck - 4, -h * 0.05f);
            // Uses points 2, 4 and so on up to 22 of the 25, which skips the towers at both ends.
            // Writing i + 2 < size avoids the wrap-around of an unsigned subtraction.
            for (size_t i = 2; i + 2 < main.size(); i += 2) c.p.Fill(Shape::Rect(main[i].x - 0.8f, main[i].y, 1.6f, deck - main[i].y), body);
            c.p.Fill(Shape::Rect(0, deck, w, deckH), body);
            for (int i = 0; i < 16; ++i) c.p.Fill(Shape::Circle({(float(i) + 0.5f) / 16 * w, deck + deckH * 0.5f}, 1.8f), lamp.WithAlpha(0.9f));
        } else {  // a steel truss on piers, near and dark
            c.p.Fill(Shape::Rect(0, deck, w, deckH), body);
            const float trussTop = deck - h * 0.3f;
            c.p.Fill(Shape::Rect(0, trussTop, w, 5), body);
            const int bays = 10;
            // Each bay gets a rising diagonal and the post on its left.
            for (int i = 0; i < bays; ++i) {
                const float xa = float(i) / bays * w, xb = float(i + 1) / bays * w;
                c.p.Fill(Shape::Capsule({xa, deck}, {xb, trussTop}, 4), body);
                c.p.Fill(Shape::Capsule({xa, trussTop}, {xa, deck}, 4), body);
            }
            for (float px : {w * 0.2f, w * 0.5f, w * 0.8f}) c.p.Fill(Shape::Rect(px - 10, deck, 20, h - deck), body);
            for (int i = 0; i < 10; ++i) c.p.Fill(Shape::Circle({(float(i) + 0.5f) / 10 * w, trussTop - 3}, 2.4f), lamp);
        }
        // Piers and arches sink into the haze over the water.
        if (kind != 1) FadeFoot(c, 0.3f);
        // Far bridges are wider than the view and placed off centre: their ends melt into the haze
        // rather than stopping in a cut on screen.
        if (!nearLayer) {
            FadeInnerEnd(c, 0.15f, true);
            FadeInnerEnd(c, 0.15f, false);
        }
    }, "bridge");
}

// ---- 4 Balloons -------------------------------------------------------------------------------

vt::SpriteRef Balloon(Ctx& x, float world, Color a, Color b) {
    return LazyPiece(world, world * 1.35f, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        const Vec2 o{w * 0.5f, h * 0.38f};
        const float R = w * 0.44f;
        std::vector<Vec2> env;
        for (int i = 0; i < 40; ++i) {
            const float t = float(i) / 40 * 2 * kPi;
            // With y down, a positive sine is the lower half. At a sine of 0.8 the half width
            // shrinks from 0.6 R to about 0.43 R, while the upper half stays round.
            const float squeeze = std::sin(t) > 0 ? 1 - 0.45f * std::sin(t) * std::sin(t) : 1.0f;  // tapers to the mouth
            env.push_back({o.x + std::cos(t) * R * squeeze, o.y + std::sin(t) * R * (std::sin(t) > 0 ? 1.25f : 1.0f)});
        }
        const Shape envelope = Shape::Polygon(env);
        // The base colour, stripes and shading are all painted through this mask, so the stripes
        // can be plain tall ellipses that overrun the envelope.
        const Mask em = ShapeMask(c, envelope);
        c.p.SetClip(&em);
        c.p.Fill(Paint::Solid(a));
        // Steps by two, so the stripes lie at -0.6 R, 0 and 0.6 R.
        for (int g = -2; g <= 2; g += 2) {
            const float gx = o.x + float(g) * R * 0.3f;
            c.p.Fill(Shape::Ellipse({gx, o.y}, R * 0.16f, R * 1.6f), b);
        }
        c.p.Fill(envelope, Paint::Radial({o.x - R * 0.4f, o.y - R * 0.5f}, R * 2, {{0, Color{1, 1, 1, 0.35f}}, {0.45f, Color{1, 1, 1, 0}}, {1, Color{0, 0, 0, 0.3f}}}));
        // The ropes and the basket hang below the envelope and would be clipped away otherwise.
        c.p.SetClip(nullptr);
        const float mouthY = o.y + R * 1.22f, basketY = h * 0.86f;
        const Color rope = Darken(x.p.brick, 0.2f);
        c.p.Fill(Shape::Capsule({o.x - R * 0.28f, mouthY}, {o.x - R * 0.18f, basketY}, 1.5f), rope);
        c.p.Fill(Shape::Capsule({o.x + R * 0.28f, mouthY}, {o.x + R * 0.18f, basketY}, 1.5f), rope);
        c.p.Fill(Shape::RoundRect(o.x - R * 0.24f, basketY, R * 0.48f, h * 0.1f, 3), Hex(0x9a5a32));
        c.p.Fill(Shape::Rect(o.x - R * 0.24f, basketY + h * 0.03f, R * 0.48f, 2), Hex(0x6a3a20));
    }, "balloon");
}

vt::SpriteRef CloudPiece(Ctx& x, float worldW, float worldH, bool farLayer) {
    return LazyPiece(worldW, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Color body = farLayer ? x.far() : x.near();
        // Leaves a margin of two texels around the cloud. The shade comes from the lower backdrop
        // colour, which ties the underside to the sky behind it.
        Cloud(c, 2, 2, c.W() - 4, c.H() - 4, body, Darken(x.p.backdropBottom, 0.05f).WithAlpha(0.35f), x.rng);
    }, "cloud");
}

// ---- 5 Autumn ---------------------------------------------------------------------------------

vt::SpriteRef Trunk(Ctx& x, float worldH) {
    return LazyPiece(worldH * 0.42f, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        const Color body = x.near();
        // The trunk leans in from the edge and thins to a point, so no cut end ever shows.
        c.p.Fill(Shape::Polygon({{0, h}, {0, h * 0.04f}, {w * 0.12f, 0}, {w * 0.3f, h * 0.5f}, {w * 0.42f, h}}), body);
        // Each entry gives the start as a share of the height, the tip's x as a share of the
        // width, and the rise. On a canvas 151 by 360 the first branch runs from about (42, 79) to
        // (136, 49).
        for (auto [y, len, up] : {std::tuple{0.22f, 0.9f, -0.5f}, std::tuple{0.45f, 0.7f, -0.7f}, std::tuple{0.68f, 0.55f, -0.4f}}) {
            const Vec2 a{w * 0.28f, h * y}, b{w * len, h * y + up * w * 0.4f};
            c.p.Fill(Shape::Capsule(a, b, w * 0.07f), body);
            // A thinner twig leaves from the middle of the branch and rises above its tip.
            c.p.Fill(Shape::Capsule({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}, {b.x * 0.9f, b.y - w * 0.25f}, w * 0.035f), body);
            // A clump of leaves at the tip in the accent colour.
            for (int k = 0; k < 4; ++k)
                c.p.Fill(Shape::Circle({b.x + x.rng.Range(-8, 8), b.y + x.rng.Range(-8, 8)}, x.rng.Range(6, 11)), x.accent().WithAlpha(0.55f));
        }
        FadeFoot(c, 0.25f);
    }, "trunk");
}

vt::SpriteRef Tree(Ctx& x, float worldH) {
    return LazyPiece(worldH * 0.7f, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        const Color body = x.near();
        c.p.Fill(Shape::Polygon({{w * 0.44f, h}, {w * 0.47f, h * 0.4f}, {w * 0.53f, h * 0.4f}, {w * 0.56f, h}}), body);
        Mask crown(c.image.width, c.image.height);
        for (int i = 0; i < 9; ++i) {
            const float a = float(i) / 9 * 2 * kPi;
            // Nine discs of varying size on an ellipse give the uneven outline; the larger disc
            // added after the loop fills the middle.
            crown.Fill(Shape::Circle({w * 0.5f + std::cos(a) * w * 0.24f, h * 0.36f + std::sin(a) * h * 0.17f}, w * x.rng.Range(0.16f, 0.22f)));
        }
        crown.Fill(Shape::Circle({w * 0.5f, h * 0.36f}, w * 0.28f));
        c.p.FillMask(crown, Paint::Linear({0, 0}, {0, h * 0.6f}, Mix(body, x.accent(), 0.35f), body));
        c.p.SetClip(&crown);
        for (int i = 0; i < 14; ++i)
            c.p.Fill(Shape::Circle({w * x.rng.Range(0.2f, 0.8f), h * x.rng.Range(0.15f, 0.5f)}, w * 0.05f), x.accent().WithAlpha(0.35f));
        // Has to come before FadeFoot: with the crown still as the clip, the erasing would not
        // reach the foot of the trunk.
        c.p.SetClip(nullptr);
        FadeFoot(c, 0.25f);
    }, "tree");
}

std::vector<Vec2> MapleLeaf(Vec2 o, float r) {
    // Five lobes, deeper notches between them, a short stem.
    std::vector<Vec2> pts;
    // Radii at steps of 36 degrees, clockwise from the top. The list reads the same in both
    // directions around the leaf, so a change on one side needs its partner: entry i matches entry
    // 10 - i.
    const float lobes[] = {1.0f, 0.55f, 0.85f, 0.45f, 0.6f, 0.3f, 0.6f, 0.45f, 0.85f, 0.55f};
    for (int i = 0; i < 10; ++i) {
        const float a = -kPi / 2 + float(i) / 10 * 2 * kPi;
        pts.push_back({o.x + std::cos(a) * r * lobes[i], o.y + std::sin(a) * r * lobes[i]});
    }
    return pts;
}

// Takes no Ctx and draws no random numbers, so adding or removing a leaf does not shift the seeds
// of other pieces.
vt::SpriteRef Leaf(float world, Color colour, bool maple) {
    return LazyPiece(world, world, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        const float r = c.W() * 0.46f;
        const std::vector<Vec2> shape = maple ? MapleLeaf(o, r) : Rotate({{o.x, o.y - r}, {o.x + r * 0.45f, o.y}, {o.x, o.y + r}, {o.x - r * 0.45f, o.y}}, o, 0.5f);
        // The maple outline is smoothed once and the diamond twice; more passes would round off
        // the lobes.
        const Shape leaf = Shape::Polygon(Smooth(shape, maple ? 1 : 2));
        c.p.Fill(leaf, Paint::Linear({o.x - r, o.y - r}, {o.x + r, o.y + r}, Lighten(colour, 0.2f), Darken(colour, 0.15f)));
        c.p.Fill(Shape::Capsule({o.x, o.y + r * 0.9f}, {o.x, o.y - r * 0.6f}, 1.5f), Darken(colour, 0.3f));
    }, "leaf");
}

vt::SpriteRef LeafParticle() {
    return LazySprite(32, 32, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        c.p.Fill(Shape::Polygon(Smooth(Rotate({{o.x, o.y - 14}, {o.x + 7, o.y}, {o.x, o.y + 14}, {o.x - 7, o.y}}, o, 0.6f), 2)), Color::White());
        // The ends of the vein are turned by the same 0.6 radians about the same centre as the
        // outline, so the two stay aligned.
        c.p.Fill(Shape::Capsule(Rotate({{o.x, o.y - 10}}, o, 0.6f)[0], Rotate({{o.x, o.y + 13}}, o, 0.6f)[0], 1.2f), Grey(0.75f));
    }, 80, "leaf_particle");
}

// ---- 7 Neon -----------------------------------------------------------------------------------

vt::SpriteRef NeonShape(Ctx& x, float world, int kind, bool pink) {
    return LazyPiece(world, world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Vec2 o = c.Centre();
        const float R = c.W() * 0.36f;
        const Color line = pink ? x.accent() : x.near().WithAlpha(1);
        // The circle is also what remains for kind 0 and for values not handled below.
        Shape s = Shape::Circle(o, R);
        if (kind == 1) s = Shape::Polygon(vt::RegularPolygon(o, 3, R, -kPi / 2));
        // Starting at 45 degrees makes the square stand on a side and not on a corner.
        if (kind == 2) s = Shape::Polygon(vt::RegularPolygon(o, 4, R, kPi / 4));
        if (kind == 3) {
            const float t = R * 0.3f;
            // A plus sign, listed corner by corner; t is half the thickness of its arms.
            s = Shape::Polygon({{o.x - t, o.y - R}, {o.x + t, o.y - R}, {o.x + t, o.y - t}, {o.x + R, o.y - t}, {o.x + R, o.y + t}, {o.x + t, o.y + t},
                                {o.x + t, o.y + R}, {o.x - t, o.y + R}, {o.x - t, o.y + t}, {o.x - R, o.y + t}, {o.x - R, o.y - t}, {o.x - t, o.y - t}});
        }
        // The line is at least 3 texels wide. A shape of 1.3 units is 52 texels across and would
        // get 2.6, so the minimum applies; at 2.2 units it is 4.4.
        GlowStroke(c, s, std::max(3.0f, c.W() * 0.05f), line.WithAlpha(0.9f), c.W() * 0.06f);
    }, "neon");
}

vt::SpriteRef NeonSun(Ctx& x, float world) {
    return LazyPiece(world, world, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const Vec2 o = c.Centre();
        const float R = c.W() * 0.42f;
        const Shape disc = Shape::Circle(o, R);
        // Painted before the clip is set, because the halo lies outside the disc.
        c.p.Shadow(disc, x.accent().WithAlpha(0.5f), R * 0.25f);
        const Mask dm = ShapeMask(c, disc);
        c.p.SetClip(&dm);
        c.p.Fill(disc, Paint::Linear({0, o.y - R}, {0, o.y + R}, Hex(0xfff23a), x.accent()));
        // The synthwave sun's bands: cut-outs growing towards the bottom.
        c.p.SetBlend(vt::Blend::Erase);
        for (int i = 0; i < 6; ++i) {
            // In a sun of 3.6 units the bands start about 9.7 texels apart and grow from 2 to 10
            // texels in height, so the stripes left between them shrink from about 7.7 to 1.3. The
            // clip is still on, so the halo beside the disc is not cut.
            const float y = o.y + R * (0.05f + float(i) * 0.16f);
            c.p.Fill(Shape::Rect(0, y, c.W(), 2 + float(i) * 1.6f), Color{0, 0, 0, 1});
        }
        // Blend mode and clip both go back to normal; dm is local, so the painter must not keep
        // its address.
        c.p.SetBlend(vt::Blend::Over);
        c.p.SetClip(nullptr);
    }, "neon_sun");
}

vt::SpriteRef NeonMountains(Ctx& x, float worldW, float worldH, bool left) {
    return LazyPiece(worldW, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        std::vector<Vec2> ridge{{0, h}};
        // Odd points are peaks and even ones valleys, since a smaller y is higher. Nine points
        // give four peaks, and both ends lie in a valley.
        for (int i = 0; i <= 8; ++i) ridge.push_back({float(i) / 8 * w, i % 2 ? h * x.rng.Range(0.1f, 0.35f) : h * x.rng.Range(0.55f, 0.75f)});
        ridge.push_back({w, h});
        // Dark hills under the glowing ridge line, fading out below so the piece has no edge.
        c.p.Fill(Shape::Polygon(ridge), Paint::Linear({0, h * 0.2f}, {0, h}, Darken(x.far(), 0.2f).WithAlpha(0.8f), Darken(x.far(), 0.2f).WithAlpha(0)));
        // Drops the two bottom corners, which belong to the filled hill but not to the glowing
        // line.
        std::vector<Vec2> top(ridge.begin() + 1, ridge.end() - 1);
        c.p.Fill(Shape::Polygon(Ribbon(top, 3, 3)), x.near().WithAlpha(1));
        GlowStroke(c, Shape::Polygon(Ribbon(top, 1, 1)), 2, x.near().WithAlpha(1), 4);
        // The left-hand piece fades at its right end and the right-hand piece at its left, so the
        // range dissolves towards the middle of the view.
        FadeInnerEnd(c, 0.3f, left);
    }, "neon_mountains");
}

// ---- 8 Daybreak -------------------------------------------------------------------------------

vt::SpriteRef CloudBank(Ctx& x, float worldW, float worldH) {
    return LazyPiece(worldW, worldH, [=, x0 = x.Fork()](Canvas& c) {
        Ctx x = x0;
        const float w = c.W(), h = c.H();
        // The far cloud goes first and the near one is laid over its upper part. Both draw from
        // the same stream, so swapping the two calls would change both shapes.
        Cloud(c, 2, h * 0.45f, w - 4, h * 0.55f - 2, x.far(), Darken(x.p.backdropBottom, 0.1f).WithAlpha(0.3f), x.rng);
        Cloud(c, w * 0.1f, h * 0.12f, w * 0.7f, h * 0.5f, x.near(), Darken(x.p.backdropBottom, 0.1f).WithAlpha(0.3f), x.rng);
    }, "cloud_bank");
}

vt::SpriteRef SparkleParticle() {
    return LazySprite(32, 32, [=](Canvas& c) {
        const Vec2 o = c.Centre();
        c.p.Fill(Shape::Circle(o, 10), Paint::Radial(o, 10, Color{1, 1, 1, 0.6f}, Color{1, 1, 1, 0}));
        c.p.Fill(Shape::Polygon(vt::StarPolygon(o, 4, 2.2f, 14, -kPi / 2)), Color::White());
    }, 80, "sparkle_particle");
}

}  // namespace

// Only sets up the scene: sizes and random streams are fixed here, while the pixels are painted
// when a sprite is first used. The sprites are created in a fixed order, because a braced list is
// evaluated from left to right, and each fork depends on that.
SceneryArt PaintScenery(int index, const Palette& p) {
    SceneryArt s;
    // The seed depends on the index alone, for example 2 * 131 + 17 = 279, so a background gets
    // the same scatter in each run.
    Ctx x{p, Rng(uint32_t(index) * 131 + 17)};
    s.farTint = Color{1, 1, 1, 0.55f};
    // Only the twins are returned; the left-hand originals are never listed in the scene and serve
    // as the source of the pixels.
    auto mirrored = [](const std::vector<vt::SpriteRef>& left) {
        std::vector<vt::SpriteRef> out;
        for (const auto& l : left) out.push_back(Flip(l, l->name));
        return out;
    };
    switch (index) {
        case 0:
            s.theme = "lagoon: seaweed and coral at the sides, starfish and shells drifting, bubbles";
            s.objectsLeft = {Seaweed(x, 6, 3), Coral(x, 3.5f), Seaweed(x, 4, 2)};
            s.objectsMiddle = {Starfish(x, 1.4f), Shell(x, 1.3f), Starfish(x, 1.0f)};
            s.objectsRight = mirrored({Coral(x, 3.0f), Seaweed(x, 5, 3), Coral(x, 2.4f)});
            s.particle = Bubble();
            s.particleColor = p.ambient;
            break;
        case 1:
            s.theme = "glacier: ice shards along both edges";
            // The lean is positive on the left and negative on the right, so the blades on both
            // sides tilt towards the middle.
            s.icesLeft = {Ice(x, 3, 7, 3, 0.5f, false), Ice(x, 2.4f, 5, 2, 0.4f, false), Ice(x, 3.2f, 6, 3, 0.6f, false)};
            s.icesRight = {Ice(x, 3, 7, 3, -0.5f, false), Ice(x, 2.4f, 5, 2, -0.4f, false), Ice(x, 3.2f, 6, 3, -0.6f, false)};
            break;
        case 2:
            s.theme = "cosmos: planets at the sides, stars turning in the middle";
            s.objectsLeft = {Planet(x, 3.2f, true), Moon(x, 2.2f), Planet(x, 1.8f, false)};
            s.objectsMiddle = {Sparkle(x, 1.2f, 4), Sparkle(x, 0.9f, 5), Sparkle(x, 0.7f, 4)};
            s.objectsRight = {Planet(x, 2.6f, false), Planet(x, 2.4f, true), Moon(x, 1.6f)};
            break;
        case 3:
            s.theme = "harbour: far bridges in the haze, near steel trusses with lamps";
            s.bridgesBackground = {Bridge(x, 16, 4, 0, false), Bridge(x, 18, 6, 1, false)};
            s.bridgesForeground = {Bridge(x, 16, 3.2f, 2, true), Bridge(x, 14, 3.6f, 0, true)};
            break;
        case 4:
            s.theme = "balloons: morning clouds at the sides, hot-air balloons drifting in the middle";
            s.objectsLeft = {CloudPiece(x, 4.5f, 2, false), CloudPiece(x, 3.2f, 1.5f, true), CloudPiece(x, 5, 2.2f, false)};
            // The first colour is the envelope and the second the stripes. Taking them from the
            // palette keeps the balloons in step with the scene when its colours change.
            s.objectsMiddle = {Balloon(x, 1.6f, p.sceneryAccent, Hex(0xfff1c2)), Balloon(x, 1.3f, p.perfectZone, Hex(0xffffff)),
                               Balloon(x, 1.1f, p.ornament, p.sceneryAccent)};
            s.objectsRight = mirrored({CloudPiece(x, 4, 1.8f, false), CloudPiece(x, 3, 1.4f, true), CloudPiece(x, 4.8f, 2, false)});
            break;
        case 5:
            s.theme = "autumn: trunks at the left edge, round trees at the right, leaves tumbling";
            s.objectsLeft = {Trunk(x, 9), Trunk(x, 7)};
            s.objectsMiddle = {Leaf(1.0f, p.sceneryAccent, true), Leaf(0.8f, Hex(0xd9452f), false), Leaf(0.9f, Hex(0xffc14d), true)};
            s.objectsRight = {Tree(x, 6), Tree(x, 4.5f), Tree(x, 5.5f)};
            s.particle = LeafParticle();
            s.particleColor = p.ambient;
            break;
        case 6:
            s.theme = "polar night: dark ice shards lit by the aurora, falling snow";
            s.icesLeft = {Ice(x, 3, 7.5f, 3, 0.5f, true), Ice(x, 2.6f, 5.5f, 2, 0.35f, true), Ice(x, 3.4f, 6.5f, 4, 0.6f, true)};
            s.icesRight = {Ice(x, 3, 7.5f, 3, -0.5f, true), Ice(x, 2.6f, 5.5f, 2, -0.35f, true), Ice(x, 3.4f, 6.5f, 4, -0.6f, true)};
            s.particle = Snowflake();
            s.particleColor = p.ambient;
            break;
        case 7:
            s.theme = "neon: a striped sun and glowing ridges at the sides, outlined shapes spinning";
            s.objectsLeft = {NeonSun(x, 3.6f), NeonMountains(x, 5, 2.2f, true)};
            s.objectsMiddle = {NeonShape(x, 1.3f, 1, true), NeonShape(x, 1.1f, 2, false), NeonShape(x, 1.0f, 0, true), NeonShape(x, 0.9f, 3, false)};
            s.objectsRight = {NeonMountains(x, 4.5f, 2.6f, false), NeonShape(x, 2.2f, 0, false)};
            break;
        // Handles index 8 and also any index without a case of its own, so an unexpected value
        // still gives a complete scene.
        default:
            s.theme = "daybreak: banks of cloud at the sides, sparkles drifting up";
            s.objectsLeft = {CloudBank(x, 5, 3.5f), CloudBank(x, 4, 2.8f)};
            s.objectsRight = mirrored({CloudPiece(x, 4.2f, 1.9f, false), CloudPiece(x, 3, 1.4f, true), CloudBank(x, 4.6f, 3)});
            s.particle = SparkleParticle();
            s.particleColor = p.ambient;
            break;
    }
    return s;
}

}  // namespace Vantrel::content::artparts
