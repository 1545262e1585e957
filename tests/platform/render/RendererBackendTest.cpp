/*
 * Checks the SDL offscreen renderer by drawing a DrawList into an image and comparing it with
 * known pixels, with the reference rasteriser's picture, or with the same list drawn along another
 * path of the same renderer. Exact equality is asked where two paths must agree to the byte, a few
 * levels of slack where rounding may differ. The path switches on FrameRasteriser are static and
 * so shared by all tests, which is why the helpers that flip one set it back to true before
 * returning. The last test opens a window on SDL's dummy driver instead.
 */
#include "platform/sdl/RendererBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <sched.h>
#include <unistd.h>

#include "platform/render/Rasterise.h"
#include "platform/sdl/GameWindow.h"

namespace vt {
namespace {

// The three colour channels differ, so swapped channels would show in a comparison with it.
constexpr Rgba8 kBackground{20, 40, 60, 255};

// Records a failure and returns null when no target can be made. It cannot use ASSERT_TRUE itself,
// since that needs a function returning void, so callers must check the result.
std::unique_ptr<OffscreenTarget> MakeOffscreen(int w, int h) {
    std::string error;
    auto target = OffscreenTarget::Create(w, h, &error);
    if (!target) ADD_FAILURE() << "SDL's software renderer needs no display, yet: " << error;
    return target;
}

// The list drawn by the software path and by the reference rasteriser, over `background`.
void RenderBothWays(const DrawList& list, int w, int h, Rgba8 background, Image& sdl, Image& reference) {
    auto target = MakeOffscreen(w, h);
    // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
    // check HasFatalFailure before they read the two images.
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->Render(list, sdl, background)) << target->LastError();
    // The rasteriser is handed no background, so the image has to hold it before the list is
    // drawn.
    reference = Image(w, h, background);
    RasteriseDrawList(list, reference);
}

TEST(RenderSdl, OffscreenDrawsAQuadWithoutADisplay) {
    auto target = MakeOffscreen(64, 64);
    ASSERT_TRUE(target);
    DrawList list;
    list.AddRect({16, 16, 32, 32}, Color{1, 0, 0, 1});
    Image out;
    ASSERT_TRUE(target->Render(list, out, kBackground)) << target->LastError();
    ASSERT_EQ(out.width, 64);
    ASSERT_EQ(out.height, 64);
    // The rectangle spans 16 to 48 both ways. (20, 44) lies near its lower left corner, while (50,
    // 32) and (32, 12) lie a few pixels outside.
    EXPECT_EQ(out.At(32, 32), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(out.At(20, 44), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(out.At(4, 4), kBackground);
    EXPECT_EQ(out.At(50, 32), kBackground);
    EXPECT_EQ(out.At(32, 12), kBackground);
}

TEST(RenderSdl, MatchesTheReferenceRasteriser) {
    // Texture orientation, vertex tint, alpha, additive and clipping against the reference.
    Image tex(4, 4);
    // Red above, blue below: a picture drawn upside down would swap the two.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tex.At(x, y) = y < 2 ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255};
    // The second argument is texels per unit: 4 / 0.1 makes the sprite 40 units wide. With the
    // pivot at its lower left corner, the transform below places it over x and y from 0 to 40.
    auto sprite = Sprite::Create(Textures::Create(tex, "halves", false), 0.1f, {0, 0});
    DrawList list;
    list.AddSprite(*sprite, Affine2::Translate(0, 40) * Affine2::Scale(1, -1));
    list.AddRect({40, 0, 40, 20}, Color{1, 1, 1, 0.5f});
    list.AddRect({40, 20, 40, 20}, Color{1, 0, 0, 1});
    // Green added to the red beneath it gives pure yellow, which the check of (60, 30) relies on.
    list.AddRect({40, 20, 40, 20}, Color{0, 1, 0, 1}, {}, BlendMode::Additive);
    // Of the white rectangle only x 0 to 20, y 50 to 60 may appear, so (10, 55) is white while
    // (30, 55) and (10, 45) stay background.
    list.PushClip({0, 50, 20, 10});
    list.AddRect({0, 40, 80, 20}, Color{1, 1, 1, 1});
    list.PopClip();

    Image sdl, reference;
    RenderBothWays(list, 80, 60, kBackground, sdl, reference);
    if (::testing::Test::HasFatalFailure()) return;
    const struct {
        int x, y;
    } probes[] = {{10, 10}, {30, 10}, {10, 30}, {30, 30}, {60, 10}, {60, 30}, {10, 55}, {30, 55}, {10, 45}};
    for (auto p : probes) {
        Rgba8 a = sdl.At(p.x, p.y), b = reference.At(p.x, p.y);
        EXPECT_NEAR(a.r, b.r, 3) << p.x << "," << p.y;
        EXPECT_NEAR(a.g, b.g, 3) << p.x << "," << p.y;
        EXPECT_NEAR(a.b, b.b, 3) << p.x << "," << p.y;
    }
    // These pin the reference itself. Without them, two pictures wrong in the same way would pass.
    EXPECT_EQ(reference.At(10, 10), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(reference.At(60, 30), (Rgba8{255, 255, 0, 255}));
    EXPECT_EQ(reference.At(30, 55), kBackground);
}

// A soft-edged picture (a disc on transparent ground) for the sprite cases below.
TextureRef SoftDisc(bool smooth) {
    Image disc(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Measured from the pixel's centre, hence the half, to the middle of the picture at
            // (12, 12).
            const float d = std::hypot(float(x) + 0.5f - 12, float(y) + 0.5f - 12);
            // Opaque up to radius 7, fading to nothing at 10. At distance 8.5 the alpha is 0.5,
            // stored as 128.
            const float a = std::clamp((10 - d) / 3, 0.0f, 1.0f);
            // Red grows with x and green falls with y, so a shift in either direction changes
            // colours inside the disc too. Over 24 texels red stays within 40 to 224 and green
            // within 112 to 250, so neither wraps.
            if (a > 0) disc.At(x, y) = Rgba8{uint8_t(40 + 8 * x), uint8_t(250 - 6 * y), 90, uint8_t(std::lround(a * 255))};
        }
    return Textures::Create(disc, "disc", smooth);
}

SpriteStyle Styled(Color color, BlendMode blend = BlendMode::Alpha) {
    SpriteStyle style;
    style.color = color;
    style.blend = blend;
    return style;
}

TEST(RenderSdl, EveryPixelOfSpritesAtAnyPlaceSizeAndTurnIsWhereTheReferencePutsIt) {
    // Not only probes: the whole picture, edges included, so a sprite blitted half a pixel
    // off (rounded to whole pixels) or sampled differently shows.
    const TextureRef smooth = SoftDisc(true), pixelated = SoftDisc(false);
    // One texel per unit and a centred pivot: the sprite is 24 units wide and turns and scales
    // about the point its transform translates to.
    const auto sprite = Sprite::Create(smooth, 1, {0.5f, 0.5f});
    const auto blocky = Sprite::Create(pixelated, 1, {0.5f, 0.5f});
    // The sprite pointer does not own; the sprites above must outlive the table.
    struct Case {
        const char* what;
        Affine2 xf;
        const Sprite* sprite;
        SpriteStyle style;
        bool clip;
    } cases[] = {
        {"at a whole pixel, its own size", Affine2::Translate(30, 30) * Affine2::Scale(1, -1), sprite.get(), {}, false},
        {"at a fraction of a pixel", Affine2::Translate(70.3f, 30.6f) * Affine2::Scale(1, -1), sprite.get(), {}, false},
        {"magnified 2.7 times", Affine2::Translate(40, 90) * Affine2::Scale(2.7f, -2.7f), sprite.get(), {}, false},
        {"shrunk to 0.6", Affine2::Translate(100.4f, 80.2f) * Affine2::Scale(0.6f, -0.6f), sprite.get(), {}, false},
        {"turned 33 degrees", Affine2::Translate(100, 120) * Affine2::RotateDegrees(33) * Affine2::Scale(1.8f, -1.8f),
         sprite.get(), {}, false},
        {"nearest sampling, magnified", Affine2::Translate(20.37f, 130.21f) * Affine2::Scale(1.9f, -1.9f), blocky.get(), {},
         false},
        {"tinted half transparent", Affine2::Translate(60.7f, 60.2f) * Affine2::Scale(1.4f, -1.4f), sprite.get(),
         Styled(Color{1, 0.5f, 0.2f, 0.5f}), false},
        {"faded", Affine2::Translate(85, 55) * Affine2::Scale(1.2f, -1.2f), sprite.get(), Styled(Color{1, 1, 1, 0.35f}),
         false},
        {"additive", Affine2::Translate(55, 115) * Affine2::Scale(1.5f, -1.5f), sprite.get(),
         Styled(Color::White(), BlendMode::Additive), false},
        {"clipped", Affine2::Translate(125.5f, 30) * Affine2::Scale(2, -2), sprite.get(), {}, true},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.AddRect({0, 0, 150, 150}, Color{0.2f, 0.3f, 0.8f, 1});
        // At scale 2 the sprite spans about 101 to 150 across and 6 to 54 down, so this clip cuts
        // it on all four sides.
        if (c.clip) list.PushClip({115, 20, 30, 17});
        list.AddSprite(*c.sprite, c.xf, c.style);
        if (c.clip) list.PopClip();
        Image sdl, reference;
        RenderBothWays(list, 150, 150, kBackground, sdl, reference);
        if (::testing::Test::HasFatalFailure()) return;
        // Keeps just the largest difference and its place, so a bad case gives one message instead
        // of thousands.
        int worst = 0, wx = 0, wy = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 150; ++x) {
                const Rgba8 a = sdl.At(x, y), b = reference.At(x, y);
                // Alpha is left out of the comparison; only the visible colour counts.
                const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                if (d > worst) {
                    worst = d;
                    wx = x;
                    wy = y;
                }
            }
        EXPECT_LE(worst, 3) << c.what << ": off by " << worst << " at " << wx << "," << wy;
    }
}

TEST(RenderSdl, AFrameIsTheSameOnOneCoreAsOnMany) {
    // Tall enough to be cut into bands where there are cores for them.
    const TextureRef disc = SoftDisc(true);
    const auto sprite = Sprite::Create(disc, 1, {0.5f, 0.5f});
    DrawList list;
    list.AddRect({0, 0, 120, 400}, Color{0.9f, 0.8f, 0.7f, 1});
    // The centres run from (20, 15) down to about (100, 364), so the sprites spread over nearly
    // the full height and overlap their neighbours. Being translucent, they would give other
    // colours if drawn in another order.
    for (int i = 0; i < 12; ++i)
        list.AddSprite(*sprite, Affine2::Translate(20.0f + 7.3f * float(i), 15.0f + 31.7f * float(i)) *
                                    Affine2::RotateDegrees(float(i) * 17) * Affine2::Scale(3, -3),
                       Styled(Color{1, 1, 1, 0.4f + 0.05f * float(i)}));
    // Makes a new target for each picture, so whatever a target sets up is set up under the
    // affinity in force at that moment.
    auto render = [&] {
        auto target = MakeOffscreen(120, 400);
        Image out;
        if (target) {
            EXPECT_TRUE(target->Render(list, out, kBackground));
        }
        return out;
    };
    const Image many = render();
    cpu_set_t all, one;
    // The present mask is read first for two reasons: it has to be restored afterwards, and the
    // one core kept must come from it, since core 0 may not be allowed to this process.
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    // On Linux a pid of 0 means the calling thread, and threads it starts later inherit the mask.
    // The second render must therefore come after this call.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const Image single = render();
    // Restored before the comparison, so that a mismatch cannot leave later tests on one core.
    sched_setaffinity(0, sizeof all, &all);
    EXPECT_TRUE(many.pixels == single.pixels);
}

// Sprites of every kind the textured paths take: placed, scaled, turned, tinted, faded,
// additive, nearest, clipped, over a plain ground.
DrawList SpriteMix(const Sprite& smooth, const Sprite& blocky) {
    DrawList list;
    list.AddRect({0, 0, 160, 300}, Color{0.2f, 0.3f, 0.8f, 1});
    for (int i = 0; i < 10; ++i) {
        const float k = float(i);
        // Sprites 0, 3, 6 and 9 stay upright and the others turn by 23 degrees times their index.
        // The y scale is negative because sprites are y-up and the target is y-down.
        const Affine2 xf = Affine2::Translate(15 + 13.3f * k, 20 + 27.1f * k) * Affine2::RotateDegrees(i % 3 == 0 ? 0 : 23 * k) *
                           Affine2::Scale(0.6f + 0.3f * k, -(0.6f + 0.3f * k));
        const Color tint = i % 4 == 0 ? Color::White() : Color{1, 0.4f + 0.05f * k, 0.3f, 0.3f + 0.07f * k};
        // Sprite 7 is centred near (108, 210), right of and below this clip, so only part of it
        // shows. It is also the one that is nearest-sampled, tinted and additive at once.
        if (i == 7) list.PushClip({40, 180, 50, 25});
        list.AddSprite(i % 5 == 2 ? blocky : smooth, xf, Styled(tint, i % 3 == 1 ? BlendMode::Additive : BlendMode::Alpha));
        if (i == 7) list.PopClip();
    }
    // Upright ones, which are drawn as rectangles: every blend, tint and sampling, widths that
    // are not a multiple of four pixels, magnified and shrunk.
    for (int i = 0; i < 8; ++i) {
        // Sizes run from 0.45 to 4.3, so the 24-texel sprite is drawn from about 11 to 103 pixels
        // wide.
        const float k = float(i), size = 0.45f + 0.55f * k;
        const Color tint = i % 3 == 0 ? Color::White() : Color{0.9f, 0.5f + 0.05f * k, 0.4f, 0.35f + 0.08f * k};
        list.AddSprite(i % 4 == 3 ? blocky : smooth, Affine2::Translate(12 + 17.7f * k, 150 + 18.3f * k) * Affine2::Scale(size, -size),
                       Styled(tint, i % 2 == 1 ? BlendMode::Additive : BlendMode::Alpha));
    }
    return list;
}

TEST(RenderSdl, TheVectorPathDrawsTheSameBytesAsThePlainOne) {
    const TextureRef smooth = SoftDisc(true), pixelated = SoftDisc(false);
    const auto sprite = Sprite::Create(smooth, 1, {0.5f, 0.5f});
    const auto blocky = Sprite::Create(pixelated, 1, {0.5f, 0.5f});
    const DrawList list = SpriteMix(*sprite, *blocky);
    auto render = [&](bool vector) {
        // Set before the target is made and the list drawn, so the whole frame takes the chosen
        // path.
        FrameRasteriser::UseVectorPath(vector);
        auto target = MakeOffscreen(160, 300);
        Image out;
        if (target) {
            EXPECT_TRUE(target->Render(list, out, kBackground));
        }
        // Reached even when rendering failed, because the check above is an EXPECT and does not
        // leave early.
        FrameRasteriser::UseVectorPath(true);
        return out;
    };
    const Image plain = render(false), vector = render(true);
    ASSERT_EQ(plain.pixels.size(), vector.pixels.size());
    size_t differing = 0;
    // Counts whole pixels, alpha included, so a failure prints one number rather than two pixel
    // arrays.
    for (size_t i = 0; i < plain.pixels.size(); ++i) differing += plain.pixels[i] == vector.pixels[i] ? 0 : 1;
    EXPECT_EQ(differing, 0u);
}

// The largest difference of any channel between two pictures of the same size, and where.
struct Worst {
    int by = 0, x = 0, y = 0;
};
// Loops over the size of `a`, so `b` must be at least as large. Equal differences keep the first
// place found in row order, and alpha is ignored.
Worst Compare(const Image& a, const Image& b) {
    Worst w;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgba8 p = a.At(x, y), q = b.At(x, y);
            const int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (d > w.by) w = {d, x, y};
        }
    return w;
}

// Takes the switch as a function pointer, so one helper serves both UseSpans and UseOcclusion. It
// sets the switch, draws, then sets it to true whatever `on` was. Without a target it returns an
// empty image, the failure being already recorded.
Image RenderWith(const DrawList& list, int w, int h, void (*use)(bool), bool on, const RenderMapping& m = {}) {
    use(on);
    auto target = MakeOffscreen(w, h);
    Image out;
    if (target) {
        EXPECT_TRUE(target->Render(list, out, kBackground, m));
    }
    use(true);
    return out;
}

TEST(RenderSdl, TrianglesFilledByRunsMatchThePixelByPixelPath) {
    // Filled a row's run at a time with stepped texture coordinates, against each pixel tested
    // and sampled on its own: the same pixels covered (an edge pixel gained or lost shows as a
    // jump of the ground's colour), colours at most a level apart, flat ones the same bytes.
    const TextureRef smooth = SoftDisc(true), pixelated = SoftDisc(false);
    const auto sprite = Sprite::Create(smooth, 1, {0.5f, 0.5f});
    const auto blocky = Sprite::Create(pixelated, 1, {0.5f, 0.5f});
    struct Case {
        const char* what;
        Affine2 xf;
        const Sprite* sprite;  // none: a plain rectangle
        SpriteStyle style;
    } cases[] = {
        {"turned 33 degrees", Affine2::Translate(60, 70) * Affine2::RotateDegrees(33) * Affine2::Scale(3.1f, -3.1f), sprite.get(), {}},
        {"turned a little, shrunk", Affine2::Translate(70.4f, 60.3f) * Affine2::RotateDegrees(-4) * Affine2::Scale(0.7f, -0.7f),
         sprite.get(), {}},
        {"turned, magnified past the frame's corner", Affine2::Translate(5, 8) * Affine2::RotateDegrees(71) * Affine2::Scale(6, -6),
         sprite.get(), {}},
        {"turned, past the frame's far edges", Affine2::Translate(128, 110) * Affine2::RotateDegrees(200) * Affine2::Scale(4, -4),
         sprite.get(), {}},
        {"turned, tinted half transparent", Affine2::Translate(60, 60) * Affine2::RotateDegrees(140) * Affine2::Scale(4.4f, -4.4f),
         sprite.get(), Styled(Color{1, 0.5f, 0.2f, 0.5f})},
        {"turned, additive", Affine2::Translate(66, 54) * Affine2::RotateDegrees(17) * Affine2::Scale(5, -5), sprite.get(),
         Styled(Color{0.6f, 0.6f, 0.6f, 1}, BlendMode::Additive)},
        {"turned, nearest sampling", Affine2::Translate(64, 64) * Affine2::RotateDegrees(23) * Affine2::Scale(4.7f, -4.7f),
         blocky.get(), {}},
        {"a plain rectangle turned", Affine2::Translate(64, 64) * Affine2::RotateDegrees(29), nullptr,
         Styled(Color{0.9f, 0.2f, 0.4f, 0.6f})},
        {"a plain rectangle turned, additive, off the frame", Affine2::Translate(120, 10) * Affine2::RotateDegrees(-52),
         nullptr, Styled(Color{0.3f, 0.2f, 0.6f, 1}, BlendMode::Additive)},
    };
    // Serves twice: each case copies it as its first layer, and drawn alone it is the picture that
    // a case must differ from.
    DrawList groundOnly;
    groundOnly.AddRect({0, 0, 128, 128}, Color{0.2f, 0.3f, 0.8f, 1});
    const Image ground = RenderWith(groundOnly, 128, 128, &FrameRasteriser::UseSpans, true);
    for (const Case& c : cases) {
        DrawList list = groundOnly;
        // The plain rectangle is laid out around the origin, 50 to either side and 20 above and
        // below, so that it turns about its middle just as the sprites do.
        if (c.sprite)
            list.AddSprite(*c.sprite, c.xf, c.style);
        else
            list.AddRect({-50, -20, 100, 40}, c.style.color, c.xf, c.style.blend);
        const Image runs = RenderWith(list, 128, 128, &FrameRasteriser::UseSpans, true);
        const Image pixels = RenderWith(list, 128, 128, &FrameRasteriser::UseSpans, false);
        ASSERT_EQ(runs.pixels.size(), pixels.pixels.size());
        const Worst w = Compare(runs, pixels);
        // Stepped texture coordinates may round a sampled colour one level away. A flat colour has
        // nothing to sample, so no difference is allowed.
        EXPECT_LE(w.by, c.sprite ? 1 : 0) << c.what << ": off by " << w.by << " at " << w.x << "," << w.y;
        // Two pictures that both left the shape out would agree perfectly, so the shape must also
        // change the ground by more than 20 levels somewhere.
        EXPECT_GT(Compare(runs, ground).by, 20) << c.what << ": drawn nowhere";
    }
}

TEST(RenderSdl, LayersUnderAnOpaqueCoverAreSkippedWithTheSamePicture) {
    // What a frame draws under a rectangle that hides all of it, against drawing everything:
    // the same bytes, letterbox bars included; covers that let anything through hide nothing.
    Image ground(4, 4, Rgba8{90, 160, 70, 255});
    const TextureRef opaque = Textures::Create(ground, "opaque ground");
    // One texel out of sixteen is enough: this texture must no longer count as an opaque cover.
    ground.At(2, 1).a = 200;
    const TextureRef holed = Textures::Create(ground, "ground with a translucent texel");
    const auto disc = Sprite::Create(SoftDisc(true), 1, {0.5f, 0.5f});
    // The first three covers hide the whole virtual screen. The last three let something through:
    // a translucent texel, an alpha of 0.99, and a bottom row left open because the cover is 119
    // high instead of 120.
    struct Case {
        const char* what;
        TextureId texture;
        Color top, bottom;
        RectF rect;
    } cases[] = {
        {"a plain opaque cover", kNoTexture, Color{0.5f, 0.7f, 0.9f, 1}, Color{0.5f, 0.7f, 0.9f, 1}, {-10, -10, 120, 140}},
        {"an opaque gradient", kNoTexture, Color{1, 0.8f, 0.5f, 1}, Color{0.2f, 0.1f, 0.5f, 1}, {0, 0, 100, 120}},
        {"an opaque texture", opaque->id, Color::White(), Color::White(), {0, 0, 100, 120}},
        {"a texture with a translucent texel", holed->id, Color::White(), Color::White(), {0, 0, 100, 120}},
        {"a cover almost opaque", kNoTexture, Color{1, 1, 1, 0.99f}, Color{1, 1, 1, 0.99f}, {0, 0, 100, 120}},
        {"a cover a pixel short", kNoTexture, Color::White(), Color::White(), {0, 0, 100, 119}},
    };
    // A 100x120 virtual screen in a 240x150 target: bars left and right.
    const RenderMapping m = RenderMapping::Letterbox(100, 120, 240, 150);
    for (const Case& c : cases) {
        DrawList list;
        // These two layers lie under the cover and are what may be skipped. They are bright and
        // large so that a layer skipped wrongly changes the picture.
        list.AddRect({10, 10, 60, 60}, Color{1, 0, 0, 1});
        list.AddSprite(*disc, Affine2::Translate(50, 60) * Affine2::Scale(2, -2));
        // Only red is compared to tell a flat cover from a gradient, so a new gradient case must
        // have different red values at top and bottom or it would be drawn flat.
        if (c.texture == kNoTexture && c.top.r == c.bottom.r) {
            list.AddRect(c.rect, c.top);
        } else {
            // Corners go bottom left, bottom right, top right, top left, with y down. The texture
            // coordinates follow the same order, v = 1 being the bottom.
            const Vec2 pos[4] = {{c.rect.x, c.rect.y + c.rect.h}, {c.rect.x + c.rect.w, c.rect.y + c.rect.h},
                                 {c.rect.x + c.rect.w, c.rect.y}, {c.rect.x, c.rect.y}};
            const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            // Taken before the quad is appended, so it is the index of the quad's first vertex.
            const size_t first = list.vertices.size();
            list.AddQuadCorners(c.texture == kNoTexture ? Textures::White()->id : c.texture, pos, uv, c.top);
            // Vertices hold premultiplied colours, so the bottom colour is converted before it
            // replaces theirs. The quad's first two vertices are its bottom corners.
            const Rgba8 bottom = PremultipliedRgba8(c.bottom);
            list.vertices[first].color = bottom;
            list.vertices[first + 1].color = bottom;
        }
        // Drawn after the cover, so it must survive in both pictures; skipping may only reach what
        // lies beneath.
        list.AddSprite(*disc, Affine2::Translate(30, 90) * Affine2::RotateDegrees(20) * Affine2::Scale(1.5f, -1.5f),
                       Styled(Color{1, 1, 1, 0.6f}));
        const Image skipped = RenderWith(list, 240, 150, &FrameRasteriser::UseOcclusion, true, m);
        const Image drawn = RenderWith(list, 240, 150, &FrameRasteriser::UseOcclusion, false, m);
        ASSERT_EQ(skipped.pixels.size(), drawn.pixels.size());
        const Worst w = Compare(skipped, drawn);
        EXPECT_EQ(w.by, 0) << c.what << ": off by " << w.by << " at " << w.x << "," << w.y;
        // Column 10 lies in the left bar. The cover does not reach it, so it must still be cleared
        // even when the layers are skipped.
        EXPECT_EQ(skipped.At(10, 75), kBackground) << c.what;
    }
}

#if VANTREL_THREADS
TEST(RenderSdl, PicturesPaintedAheadAreDrawnWithoutPaintingInTheFrame) {
    // A picture painted on first use, made after painting ahead began: the thread paints and
    // copies it, and the frame then draws that copy, the same as one painted in the frame.
    auto target = MakeOffscreen(160, 300);
    ASSERT_TRUE(target);
    // Has to come before the lazy texture is created, since the case under test is a picture that
    // appears while painting ahead is already on.
    target->Renderer().PaintAhead();
    const TextureRef disc = SoftDisc(true);
    const Image source = disc->Pixels();
    // The painter captures its own copy of the pixels, so it can run later and on another thread
    // without touching this function's variables.
    const TextureRef lazy = Textures::CreateLazy(source.width, source.height, [source](Image& img) { img = source; }, "lazy disc");
    const auto sprite = Sprite::Create(lazy, 1, {0.5f, 0.5f});
    const auto blocky = Sprite::Create(SoftDisc(false), 1, {0.5f, 0.5f});
    const DrawList list = SpriteMix(*sprite, *blocky);
    // Waits for the thread (a wait, not a measure of its speed).
    for (int i = 0; i < 20000 && (target->Renderer().PaintingAhead() || !lazy->EverPainted()); ++i) usleep(500);
    // The wait gives up after 20000 sleeps of 500 microseconds, at least 10 seconds, so leaving
    // the loop does not prove that the picture was painted.
    ASSERT_TRUE(lazy->EverPainted());
    // Read after the wait and before the frame, so that any painting done inside Render raises the
    // count.
    const size_t paints = Textures::PaintCount();
    Image ahead;
    ASSERT_TRUE(target->Render(list, ahead, kBackground));
    EXPECT_EQ(Textures::PaintCount(), paints) << "the frame painted a picture itself";
    // EverPainted stays true while Painted turns false: the picture has been painted once, but its
    // pixels are no longer held.
    EXPECT_FALSE(lazy->Painted()) << "the pixels stay in memory beside their copy";
    // PaintAhead is not called on this target, so its picture is the one to compare the
    // painted-ahead frame with.
    auto plainTarget = MakeOffscreen(160, 300);
    ASSERT_TRUE(plainTarget);
    Image inFrame;
    ASSERT_TRUE(plainTarget->Render(list, inFrame, kBackground));
    EXPECT_TRUE(ahead.pixels == inFrame.pixels);
}
#endif

TEST(RenderSdl, FlatShapesMatchTheReference) {
    // Untextured rectangles and gradients take the software renderer's fill path, turned
    // shapes its triangles; in any mix they must look as the reference draws them.
    DrawList list;
    const Vec2 column[] = {{30, 0}, {30, 100}};
    list.AddPolyline(column, 40, Color{1, 0, 0, 1}, Color{0, 0, 1, 1});  // top red to bottom blue
    // Overlaps the column between x = 40 and 50, so the probe at (45, 20) sees translucent green
    // over the gradient.
    list.AddRect({40, 10, 30, 30}, Color{0, 1, 0, 0.5f});
    list.AddRect({60, 85, 30, 10}, Color{1, 1, 0, 1});
    // The square is centred on the origin before it is turned and moved. (66, 66) lies near one of
    // its edges, (70, 70) at its middle.
    list.AddRect({-6, -6, 12, 12}, Color{1, 1, 1, 0.5f}, Affine2::Translate(70, 70) * Affine2::RotateDegrees(30));
    list.AddRect({75, 5, 20, 20}, Color{0, 0.5f, 1, 1}, {}, BlendMode::Additive);

    Image sdl, reference;
    RenderBothWays(list, 100, 100, kBackground, sdl, reference);
    if (::testing::Test::HasFatalFailure()) return;
    const struct {
        int x, y;
    } probes[] = {{30, 2}, {30, 50}, {15, 97}, {45, 20}, {20, 20}, {70, 70}, {66, 66}, {74, 88}, {85, 15}, {97, 50}};
    for (auto p : probes) {
        Rgba8 a = sdl.At(p.x, p.y), b = reference.At(p.x, p.y);
        EXPECT_NEAR(a.r, b.r, 3) << p.x << "," << p.y;
        EXPECT_NEAR(a.g, b.g, 3) << p.x << "," << p.y;
        EXPECT_NEAR(a.b, b.b, 3) << p.x << "," << p.y;
    }
    // Halfway down, red and blue should each be near 127. This makes sure that the reference
    // really blends the two ends, so the comparison above is not between two flat columns.
    EXPECT_GT(reference.At(30, 50).r, 100);
    EXPECT_GT(reference.At(30, 50).b, 100);
}

TEST(RenderSdl, SoftEdgesHaveNoDarkFringe) {
    // A white disc with a soft rim, transparent black around it, as the painter leaves them,
    // drawn magnified (filtered) over white, once as it is and once tinted half transparent:
    // nothing may come out darker than white. Filtering straight alpha would mix the black of
    // the transparent texels into the rim.
    Image disc(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            float d = std::hypot(float(x) + 0.5f - 8, float(y) + 0.5f - 8);
            // Opaque up to radius 4, fading to nothing at 7, so the rim is three texels wide and
            // takes up much of this small disc.
            float a = std::clamp((7 - d) / 3, 0.0f, 1.0f);
            if (a > 0) disc.At(x, y) = Rgba8{255, 255, 255, uint8_t(std::lround(a * 255))};
        }
    // 16 texels at 16 / 96 texels per unit make the sprite 96 units wide, a magnification of six,
    // so many pixels fall between texels.
    auto sprite = Sprite::Create(Textures::Create(disc, "soft disc"), 16.0f / 96, {0, 0});
    DrawList list;
    list.AddSprite(*sprite, Affine2::Translate(0, 96) * Affine2::Scale(1, -1));
    SpriteStyle faint;
    faint.color = Color{1, 1, 1, 0.5f};
    list.AddSprite(*sprite, Affine2::Translate(100, 96) * Affine2::Scale(1, -1), faint);

    constexpr Rgba8 kWhite{255, 255, 255, 255};
    Image sdl, reference;
    RenderBothWays(list, 200, 100, kWhite, sdl, reference);
    if (::testing::Test::HasFatalFailure()) return;
    for (const Image* img : {&sdl, &reference})
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                Rgba8 p = img->At(x, y);
                // White over white is white at any alpha, so only black mixed in by filtering can
                // darken a pixel. Three levels are left for rounding.
                ASSERT_GE(std::min({p.r, p.g, p.b}), 252) << (img == &sdl ? "sdl" : "reference") << " at " << x << "," << y;
            }
}

TEST(RenderSdl, UploadsPremultipliedOrBledTextures) {
    Image img(3, 1);
    img.At(0, 0) = {200, 100, 50, 255};
    img.At(1, 0) = {0, 0, 0, 0};
    img.At(2, 0) = {255, 255, 255, 128};
    // Copied first because PremultiplyPixels changes the pixels in place, and the bleeding needs
    // the straight-alpha colours.
    Image bled = img;
    PremultiplyPixels(img.pixels);
    EXPECT_EQ(img.At(0, 0), (Rgba8{200, 100, 50, 255}));
    // 255 * 128 / 255 = 128 for each colour, while the alpha itself stays as it was. The opaque
    // texel above is unchanged.
    EXPECT_EQ(img.At(2, 0), (Rgba8{128, 128, 128, 128}));
    // The mean ignores the neighbours' alpha and rounds down: (200 + 255) / 2 = 227, (100 + 255) /
    // 2 = 177 and (50 + 255) / 2 = 152.
    BleedIntoTransparent(bled);
    // The transparent texel takes its visible neighbours' mean colour and stays transparent.
    EXPECT_EQ(bled.At(1, 0), (Rgba8{227, 177, 152, 0}));
    EXPECT_EQ(bled.At(2, 0), (Rgba8{255, 255, 255, 128}));
}

TEST(RenderSdl, OffscreenPicturesAreOpaque) {
    // Translucent drawing over an opaque clear must leave every pixel opaque.
    DrawList list;
    // The rectangles overlap and their alpha climbs from 0.2 to 0.7, so some pixels are blended
    // several times over, and each blend must keep the alpha at 255.
    for (int i = 0; i < 6; ++i) list.AddRect({float(i) * 5, 0, 30, 30}, Color{0.3f, 0.6f, 0.9f, 0.2f + 0.1f * float(i)});
    list.AddRect({10, 10, 20, 20}, Color{1, 0.5f, 0.2f, 0.4f}, {}, BlendMode::Additive);
    auto target = MakeOffscreen(64, 32);
    ASSERT_TRUE(target);
    Image out;
    ASSERT_TRUE(target->Render(list, out, kBackground)) << target->LastError();
    for (const Rgba8& p : out.pixels) ASSERT_EQ(p.a, 255);
}

TEST(RenderSdl, LetterboxedMappingScalesAndCentres) {
    auto target = MakeOffscreen(200, 120);
    ASSERT_TRUE(target);
    // A 100x100 virtual screen in a 200x120 target: scale 1.2, bars left and right.
    RenderMapping m = RenderMapping::Letterbox(100, 100, 200, 120);
    EXPECT_FLOAT_EQ(m.scale, 1.2f);
    // The height sets the scale, 120 / 100. The picture is then 120 wide, and (200 - 120) / 2 = 40
    // columns remain on either side.
    EXPECT_EQ(m.viewport, (RectI{40, 0, 120, 120}));
    DrawList list;
    // Unclipped it would reach from 40 - 60 = -20 to 40 + 180 = 220 in the target and paint over
    // both bars, which the probes at 35 and 165 would show.
    list.AddRect({-50, 0, 200, 100}, Color{0, 1, 0, 1});  // wider than the screen: clipped to it
    Image out;
    ASSERT_TRUE(target->Render(list, out, kBackground, m));
    EXPECT_EQ(out.At(100, 60), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(out.At(45, 60), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(out.At(35, 60), kBackground);
    EXPECT_EQ(out.At(165, 60), kBackground);
}

TEST(RenderSdl, DeadTexturesLeaveTheCache) {
    auto target = MakeOffscreen(8, 8);
    ASSERT_TRUE(target);
    Image out;
    {
        // The reference lives in this inner scope and the list is given just the id, so the test
        // lets go of the texture at the closing brace.
        TextureRef tex = Textures::Create(Image(2, 2, Rgba8{255, 255, 255, 255}));
        DrawList list;
        list.AddQuad(tex->id, {}, {0, 0, 8, 8}, {0, 0, 1, 1}, Color::White());
        ASSERT_TRUE(target->Render(list, out));
        EXPECT_EQ(target->Renderer().CachedTextureCount(), 1u);
    }
    // Must follow the scope above: while `tex` was alive, its cached copy was still in use and
    // counted as one.
    target->Renderer().PurgeDeadTextures();
    EXPECT_EQ(target->Renderer().CachedTextureCount(), 0u);
}

TEST(RenderSdlWindow, MapsWindowPointsToTheVirtualScreen) {
    WindowOptions options;
    options.videoDriver = "dummy";
    options.hidden = true;
    options.vsync = false;
    std::string error;
    auto window = GameWindow::Open(options, &error);
    // A missing dummy driver says nothing about the mapping, so the test is skipped rather than
    // failed.
    if (!window) GTEST_SKIP() << "SDL's dummy video driver is unavailable here: " << error;
    // The virtual screen is 1080 by 1920 and the checks expect two virtual units per window point:
    // (270, 480) gives (540, 960), the middle. This relies on the default window size in
    // WindowOptions.
    Vec2 centre = window->WindowToVirtual({270, 480});
    EXPECT_NEAR(centre.x, 540, 0.5f);
    EXPECT_NEAR(centre.y, 960, 0.5f);
    Vec2 corner = window->WindowToVirtual({540, 960});
    EXPECT_NEAR(corner.x, 1080, 0.5f);
    EXPECT_NEAR(corner.y, 1920, 0.5f);
    DrawList list;
    list.AddRect({0, 0, 1080, 1920}, Color{1, 0, 0, 1});
    window->Present(list);
    std::vector<PlatformEvent> events;
    window->PollEvents(events);  // must not block or crash without a display
}

}  // namespace
}  // namespace vt
