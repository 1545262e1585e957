// Our own trigonometry stays within two float ulps of the C library's everywhere the game
// takes it (angles in degrees turned to radians, eases on [0, 1], matrix decompositions).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/core/StableMath.h"

namespace {

// Distance in representable floats; tiny values near zero compare absolutely.
bool Near(float ours, double truth) {
    const float t = float(truth);
    if (std::fabs(truth) < 1e-6) return std::fabs(double(ours) - truth) < 1e-7;
    return std::fabs(double(ours) - truth) <= 2.0 * std::fabs(double(std::nextafter(t, 2 * t) - t));
}

TEST(StableMathTest, MatchesTheTrueValuesToTwoUlps) {
    for (int i = -200000; i <= 200000; ++i) {
        const float x = float(i) * 0.0037f;  // about ±740 rad: every gear angle the game makes
        ASSERT_TRUE(Near(vt::stable::Sin(x), std::sin(double(x)))) << x;
        ASSERT_TRUE(Near(vt::stable::Cos(x), std::cos(double(x)))) << x;
    }
    for (int i = -1000; i <= 1000; ++i) {
        const float v = float(i) / 1000.0f;
        ASSERT_TRUE(Near(vt::stable::Asin(v), std::asin(double(v)))) << v;
        ASSERT_TRUE(Near(vt::stable::Exp2(v * 10), std::exp2(double(v * 10)))) << v;
        for (int j = -20; j <= 20; ++j) {
            const float y = float(j) * 0.37f;
            ASSERT_TRUE(Near(vt::stable::Atan2(y, v * 5), std::atan2(double(y), double(v * 5)))) << y << "," << v * 5;
        }
    }
}

TEST(StableMathTest, TheEdgesAreTheLibrarysToo) {
    struct Case {
        float ours, want;
    };
    const Case cases[] = {
        {vt::stable::Sin(0), 0},           {vt::stable::Cos(0), 1},
        {vt::stable::Asin(1), float(M_PI / 2)}, {vt::stable::Asin(-1), float(-M_PI / 2)},
        {vt::stable::Asin(2), float(M_PI / 2)},  // clamped, as the decomposition wants
        {vt::stable::Atan2(0, -1), float(M_PI)}, {vt::stable::Atan2(-1, 0), float(-M_PI / 2)},
        {vt::stable::Atan2(0, 1), 0},     {vt::stable::Exp2(-10), 1.0f / 1024},
        {vt::stable::Exp2(0), 1},          {vt::stable::Atan2(INFINITY, INFINITY), float(M_PI / 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.ours, c.want);
    EXPECT_TRUE(std::isnan(vt::stable::Sin(NAN)));
    EXPECT_TRUE(std::isnan(vt::stable::Cos(INFINITY)));
}

}  // namespace
