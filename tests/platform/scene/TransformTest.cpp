// Affine transforms: Euler order (z, then x, then y), composition, inversion and decomposition.
#include "platform/scene/Transform.h"

#include <gtest/gtest.h>

namespace {

using vt::Affine3;
using vt::Vec3;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TransformTest, EulerAnglesTurnAboutZThenXThenY) {
    struct Case {
        Vec3 euler, in, out;
    } cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{90, 0, 90}, {1, 0, 0}, {0, 0, 1}},   // z first: x axis to y, then x turns y to z
        {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},   // y last leaves the y axis alone
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},   // x before y
    };
    for (const Case& c : cases) ExpectNear(Affine3::TRS({}, c.euler, {1, 1, 1}).ApplyVector(c.in), c.out);
}

TEST(TransformTest, ComposedTransformsApplyRightToLeftAndInvert) {
    Affine3 parent = Affine3::TRS({1, 2, 3}, {10, -20, 30}, {2, 0.5f, 3});
    Affine3 child = Affine3::TRS({-1, 0, 4}, {0, 45, -60}, {1, -1, 2});
    Vec3 p{0.3f, -0.7f, 1.1f};
    ExpectNear((parent * child).Apply(p), parent.Apply(child.Apply(p)));
    Affine3 m = parent * child;
    ExpectNear(m.Inverse().Apply(m.Apply(p)), p);
    ExpectNear(m.Apply(m.Inverse().Apply(p)), p);
    // A collapsed axis inverts to zero instead of filling the point with NaNs.
    ExpectNear(Affine3::TRS({5, 0, 0}, {}, {0, 1, 1}).Inverse().Apply({5, 3, 0}), {0, 3, 0});
}

TEST(TransformTest, DecomposeReadsBackEulerAndScale) {
    struct Case {
        Vec3 euler, scale;
    } cases[] = {
        {{0, 0, 85}, {4, -4, 1}},
        {{20, -35, 120}, {1, 2, 3}},
        {{0, 0, -170}, {-1, 1, 1}},
        {{-60, 10, 0}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        Vec3 euler, scale;
        Affine3 m = Affine3::TRS({}, c.euler, c.scale);
        m.Decompose(euler, scale, c.scale);
        ExpectNear(euler, c.euler, 1e-3f);
        ExpectNear(scale, c.scale);
    }
}

}  // namespace
