/*
 * Draws onto tiny images and masks and compares single pixels with values worked out by hand. The
 * cases cover source-over blending with straight (not premultiplied) colour, erasing, gradient
 * lookup and blur. Gradients are checked both through a painted image and by asking the paint
 * directly for a point. Blur is checked through sums over the whole picture as well as through
 * chosen pixels.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/paint/Painter.h"

using namespace vt;

namespace {

// Compares channel by channel, so a failure names the channel that is off. The default tolerance
// of 1 absorbs byte rounding; callers pass 0 where the result must be exact. The int casts make
// channels print as numbers, not characters.
void ExpectNear(Rgba8 got, Rgba8 want, int tolerance = 1) {
    EXPECT_LE(std::abs(got.r - want.r), tolerance) << int(got.r) << " vs " << int(want.r);
    EXPECT_LE(std::abs(got.g - want.g), tolerance) << int(got.g) << " vs " << int(want.g);
    EXPECT_LE(std::abs(got.b - want.b), tolerance) << int(got.b) << " vs " << int(want.b);
    EXPECT_LE(std::abs(got.a - want.a), tolerance) << int(got.a) << " vs " << int(want.a);
}

TEST(PaintCompositing, HalfTransparentOverOpaqueMixesOverClearKeepsColour) {
    Image img(2, 1);
    img.At(0, 0) = {0, 0, 255, 255};
    Painter(img).Fill(Color{1, 0, 0, 0.5f});
    ExpectNear(img.At(0, 0), {128, 0, 128, 255});
    ExpectNear(img.At(1, 0), {255, 0, 0, 128});

    // Two half layers over clear stack to three quarters, colour weighted by what shows.
    Image two(1, 1);
    Painter p(two);
    p.Fill(Color{0, 0, 1, 0.5f});
    p.Fill(Color{1, 0, 0, 0.5f});
    // Alpha is 0.5 + 0.5 * 0.5 = 0.75, or 191. Red supplies 0.5 of that 0.75, giving 170, and blue
    // the other 0.25, giving 85.
    ExpectNear(two.At(0, 0), {170, 0, 85, 191});
}

TEST(PaintCompositing, CompositeAndEraseUseTheSameAlphaRules) {
    Image dst(4, 4, {0, 0, 255, 255});
    Image src(2, 2, {255, 0, 0, 255});
    // The source covers columns 3 to 4 and rows -1 to 0, so its pixel (0, 1) is the one that
    // lands.
    Composite(dst, src, 3, -1, 0.5f);  // only (3, 0) overlaps
    ExpectNear(dst.At(3, 0), {128, 0, 128, 255});
    EXPECT_EQ(dst.At(2, 0), (Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(dst.At(3, 1), (Rgba8{0, 0, 255, 255}));

    Painter p(dst);
    p.SetBlend(Blend::Erase);
    // Erasing goes by the colour's alpha: black at 0.5 halves the alpha and leaves the blue alone,
    // while opaque white clears the next pixel.
    p.Fill(Shape::Rect(0, 0, 1, 1), Color{0, 0, 0, 0.5f});
    p.Fill(Shape::Rect(1, 0, 1, 1), Color::White());
    ExpectNear(dst.At(0, 0), {0, 0, 255, 128});
    EXPECT_EQ(dst.At(1, 0).a, 0);
}

TEST(PaintGradient, EndpointsHoldTheStopsAndTheMiddleIsTheMix) {
    Image img(101, 3);
    // Pixel centres 0.5 and 100.5 are the gradient's ends.
    Painter(img).Fill(Paint::Linear({0.5f, 0}, {100.5f, 0}, Color::Hex(0xff0000), Color::Hex(0x0000ff)));
    ExpectNear(img.At(0, 1), {255, 0, 0, 255}, 0);
    ExpectNear(img.At(100, 1), {0, 0, 255, 255}, 0);
    ExpectNear(img.At(50, 1), {128, 0, 128, 255});

    // Three stops, unsorted on purpose, and a fade to transparent that keeps its colour.
    const Paint three = Paint::Linear({0, 0}, {100, 0}, {{1, Color::Hex(0x0000ff)}, {0, Color::Hex(0xff0000)}, {0.5f, Color::Hex(0x00ff00)}});
    ExpectNear(ToRgba8(three.At({50, 0})), {0, 255, 0, 255}, 0);
    // A quarter of the way along is halfway between the red stop at 0 and the green one at 0.5.
    ExpectNear(ToRgba8(three.At({25, 0})), {128, 128, 0, 255});
    ExpectNear(ToRgba8(three.At({-40, 7})), {255, 0, 0, 255}, 0);  // clamped before the start
    const Paint fade = Paint::Linear({0, 0}, {10, 0}, Color::Hex(0xff0000, 1), Color::Hex(0xff0000, 0));
    ExpectNear(ToRgba8(fade.At({5, 0})), {255, 0, 0, 128});

    const Paint radial = Paint::Radial({0, 0}, 10, Color::White(), Color{0, 0, 0, 1});
    ExpectNear(ToRgba8(radial.At({0, 0})), {255, 255, 255, 255}, 0);
    ExpectNear(ToRgba8(radial.At({3, 4})), {128, 128, 128, 255});  // distance 5 of 10
    ExpectNear(ToRgba8(radial.At({30, 0})), {0, 0, 0, 255}, 0);
}

TEST(PaintBlur, KeepsTotalAlphaAndSpreadsIt) {
    Image img(64, 64);
    Painter(img).Fill(Shape::Rect(28, 28, 8, 8), Color::Hex(0xffffff));
    auto total = [](const Image& i) {
        long sum = 0;
        for (Rgba8 p : i.pixels) sum += p.a;
        return sum;
    };
    const Image blurred = Blur(img, 6);
    // The square holds 64 * 255 = 16320 of alpha; the 3% slack allows for rounding in each blurred
    // pixel.
    EXPECT_NEAR(double(total(blurred)), double(total(img)), total(img) * 0.03);
    EXPECT_GT(blurred.At(24, 32).a, 0);    // spread past the old edge
    EXPECT_LT(blurred.At(32, 32).a, 255);  // and the centre gave some away
    EXPECT_EQ(blurred.At(32, 32).r, 255) << "transparent neighbours must not darken the colour";

    Mask m(64, 64);
    m.Fill(Shape::Rect(28, 28, 8, 8));
    const Mask soft = Blur(m, 6);
    double before = 0, after = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) before += m.At(x, y), after += soft.At(x, y);
    EXPECT_NEAR(after, before, before * 0.01);
    // The square is centred on x = 32, and the centres 20.5 and 43.5 both lie 11.5 away from it.
    EXPECT_NEAR(soft.At(20, 32), soft.At(43, 32), 1e-4) << "symmetric spread";
}

}  // namespace
