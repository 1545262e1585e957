/*
 * Checks the easing curves purely through vt::Evaluate. The first test pins both ends of the
 * listed curves, the second compares single points in between with known values. A failed check
 * prints the curve's enum number, and in the second test the input too.
 */
#include "platform/time/Easing.h"

#include <gtest/gtest.h>

namespace {

using vt::Ease;

TEST(EaseTest, EveryEasingStartsAtZeroAndEndsAtOne) {
    for (Ease e : {Ease::OutQuad, Ease::Linear, Ease::InQuad, Ease::InOutQuad, Ease::OutExpo, Ease::OutBack,
                   Ease::InBack, Ease::OutQuint, Ease::InOutQuint, Ease::OutCubic, Ease::InOutSine}) {
        EXPECT_NEAR(vt::Evaluate(e, 0), 0, 1e-6f) << int(e);
        EXPECT_NEAR(vt::Evaluate(e, 1), 1, 1e-6f) << int(e);
    }
}

// OutQuint at 0.5 gives 1 - 0.5^5 = 0.96875, and InOutQuint at 0.25 gives 16 x 0.25^5 = 0.015625.
TEST(EaseTest, EasingsHaveTheirShapeInBetween) {
    struct Case {
        Ease ease;
        float t, expected;
    } cases[] = {
        {Ease::OutQuad, 0.5f, 0.75f},   {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::OutExpo, 0.5f, 0.96875f}, {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 0.015625f}, {Ease::InOutQuint, 0.75f, 0.984375f},
        {Ease::OutBack, 0.5f, 1.0876975f},  // overshoots the end
        {Ease::InBack, 0.5f, -0.0876975f},  // pulls back before starting
    };
    for (const Case& c : cases) EXPECT_NEAR(vt::Evaluate(c.ease, c.t), c.expected, 1e-5f) << int(c.ease) << " at " << c.t;
}

}  // namespace
