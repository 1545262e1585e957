/*
 * Pins the colour helpers with exact byte colours and the two noise functions with statistics over
 * 2000 sample points. The colour test converts HSV to colour and back, then checks that each
 * helper moves a translucent teal the expected way. The noise test gathers extremes and counts in
 * one loop and judges them only afterwards.
 */
#include <gtest/gtest.h>

#include "platform/paint/ColorOps.h"
#include "platform/paint/Noise.h"

using namespace vt;

namespace {

TEST(PaintColor, HsvRoundTripsAndHelpersMoveTheRightWay) {
    struct Case { float h, s, v; Rgba8 rgb; };
    // Hue -60 must wrap round to 300, which is magenta. A value of 0.5 is 127.5 in bytes and has
    // to round up to 128.
    for (const Case& c : {Case{0, 1, 1, {255, 0, 0, 255}}, Case{120, 1, 1, {0, 255, 0, 255}},
                          Case{240, 1, 0.5f, {0, 0, 128, 255}}, Case{60, 0.5f, 1, {255, 255, 128, 255}},
                          Case{-60, 1, 1, {255, 0, 255, 255}}, Case{0, 0, 0.5f, {128, 128, 128, 255}}}) {
        EXPECT_EQ(ToRgba8(FromHsv(c.h, c.s, c.v)), c.rgb) << c.h;
        const Color back = FromHsv(ToHsv(FromHsv(c.h, c.s, c.v)));
        EXPECT_EQ(ToRgba8(back), c.rgb) << c.h;
    }
    const Color teal = Color::Hex(0x208080, 0.5f);
    EXPECT_EQ(ToRgba8(Lighten(teal, 1)), (Rgba8{255, 255, 255, 128}));
    EXPECT_EQ(ToRgba8(Darken(teal, 1)), (Rgba8{0, 0, 0, 128}));
    EXPECT_GT(ToHsv(Lighten(teal, 0.3f)).v, ToHsv(teal).v);
    // Teal has hue 180, so the target is 300 and the sum needs no wrap at 360.
    EXPECT_NEAR(ToHsv(ShiftHue(teal, 120)).h, ToHsv(teal).h + 120, 0.5f);
    EXPECT_EQ(ToRgba8(Mix(Color::Hex(0xff0000), Color::Hex(0x0000ff), 0.5f)), (Rgba8{128, 0, 128, 255}));
    EXPECT_EQ(ToRgba8(Saturate(teal, 0)).r, ToRgba8(Saturate(teal, 0)).g);
}

TEST(PaintNoise, DeterministicBoundedSmoothAndSeeded) {
    float lo = 1, hi = 0, maxStep = 0;
    int differ = 0;
    for (int i = 0; i < 2000; ++i) {
        const float x = float(i) * 0.173f, y = float(i % 37) * 0.61f;
        const float n = FractalNoise(x, y, 42);
        EXPECT_EQ(n, FractalNoise(x, y, 42));
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        maxStep = std::max(maxStep, std::abs(ValueNoise(x + 0.01f, y, 42) - ValueNoise(x, y, 42)));
        // Adds one for each point where the seeds disagree; the final bound tolerates up to 99
        // chance matches.
        differ += ValueNoise(x, y, 42) != ValueNoise(x, y, 43);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_GT(hi - lo, 0.4f) << "noise should vary";
    EXPECT_LT(maxStep, 0.05f) << "value noise is continuous";
    EXPECT_GT(differ, 1900) << "the seed changes the pattern";
}

}  // namespace
