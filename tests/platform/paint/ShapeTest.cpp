#include <gtest/gtest.h>

#include <algorithm>

#include "platform/paint/Painter.h"

using namespace vt;

namespace {

constexpr Rgba8 kRed{255, 0, 0, 255};

struct ShapeCase {
    const char* name;
    Shape shape;
    Vec2 inside, outside, edge;  // pixel centres: full colour, untouched, partly covered
};

class PaintShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PaintShapes, CoverInsideLeaveOutsideAndBlendTheEdge) {
    const ShapeCase& c = GetParam();
    Image img(64, 64);
    Painter(img).Fill(c.shape, Color::Hex(0xff0000));
    auto at = [&](Vec2 p) { return img.At(int(p.x), int(p.y)); };
    EXPECT_EQ(at(c.inside), kRed);
    EXPECT_EQ(at(c.outside), Rgba8{});
    EXPECT_GT(at(c.edge).a, 0);
    EXPECT_LT(at(c.edge).a, 255);
    EXPECT_EQ(at(c.edge).r, 255) << "coverage goes into alpha, the colour stays";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PaintShapes,
    ::testing::Values(
        ShapeCase{"Rect", Shape::Rect(10.5f, 10, 20, 20), {20, 20}, {40, 20}, {10, 20}},
        ShapeCase{"RoundRect", Shape::RoundRect(10, 10, 40, 40, 12), {30, 30}, {10, 10}, {13, 13}},
        ShapeCase{"Circle", Shape::Circle({32, 32}, 10.5f), {32, 32}, {32, 50}, {42, 32}},
        ShapeCase{"Ellipse", Shape::Ellipse({32, 32}, 20.3f, 8), {50, 32}, {32, 42}, {52, 32}},
        ShapeCase{"Ring", Shape::Ring({32, 32}, 20, 10.5f), {32, 17}, {32, 32}, {32, 42}},
        ShapeCase{"Capsule", Shape::Capsule({10, 32}, {50, 32}, 10.6f), {30, 32}, {30, 45}, {30, 37}},
        ShapeCase{"Triangle", Shape::Triangle({10, 10}, {50, 10}, {10, 50}), {15, 15}, {40, 40}, {29, 30}},
        ShapeCase{"Star", Shape::Polygon(StarPolygon({32, 32}, 5, 10, 25)), {32, 32}, {5, 5}, {56, 32}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaintShapes, RoundRectsAndDiscsFollowTheDistanceRuleEverywhere) {
    // Rounded rectangles and discs skip the distance for pixels known to be fully covered;
    // every pixel must still come out as the distance rule says.
    const Shape shapes[] = {Shape::RoundRect(2.3f, 3.7f, 26.4f, 15.2f, 4.5f), Shape::RoundRect(1, 1, 30, 8, 0.6f),
                            Shape::RoundRect(-3.2f, 5.5f, 12, 30, 6), Shape::Circle({15.3f, 9.8f}, 7.4f),
                            Shape::Circle({16, 12}, 0.8f), Shape::Circle({28.5f, 20.2f}, 9)};
    for (const Shape& s : shapes) {
        Mask m(32, 24);
        m.Fill(s);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const float want = std::clamp(0.5f - s.Distance({float(x) + 0.5f, float(y) + 0.5f}), 0.0f, 1.0f);
                ASSERT_NEAR(m.At(x, y), want, 1e-5f) << "pixel " << x << "," << y;
            }
    }
}

TEST(PaintShapesRule, ConcaveNotchAndEvenOddHoleStayEmpty) {
    // A "U": the notch between the arms is outside under both rules.
    const std::vector<Vec2> u{{10, 10}, {20, 10}, {20, 40}, {40, 40}, {40, 10}, {50, 10}, {50, 50}, {10, 50}};
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
        Image img(64, 64);
        Painter(img).Fill(Shape::Polygon(u, rule), Color::Hex(0xff0000));
        EXPECT_EQ(img.At(30, 20), Rgba8{});
        EXPECT_EQ(img.At(15, 20), kRed);
        EXPECT_EQ(img.At(30, 45), kRed);
    }
    // Two squares wound the same way, one inside the other: filled under NonZero, a hole
    // under EvenOdd.
    const std::vector<std::vector<Vec2>> nested{{{8, 8}, {56, 8}, {56, 56}, {8, 56}}, {{24, 24}, {40, 24}, {40, 40}, {24, 40}}};
    Image nonZero(64, 64), evenOdd(64, 64);
    Painter(nonZero).Fill(Shape::Contours(nested, FillRule::NonZero), Color::Hex(0xff0000));
    Painter(evenOdd).Fill(Shape::Contours(nested, FillRule::EvenOdd), Color::Hex(0xff0000));
    EXPECT_EQ(nonZero.At(32, 32), kRed);
    EXPECT_EQ(evenOdd.At(32, 32), Rgba8{});
    EXPECT_EQ(evenOdd.At(12, 32), kRed);
}

TEST(PaintShapesRule, GearHasTeethAndGaps) {
    Image img(128, 128);
    Painter(img).Fill(Shape::Polygon(GearPolygon({64, 64}, 8, 40, 56)), Color::Hex(0xff0000));
    EXPECT_EQ(img.At(64 + 50, 64), kRed);  // the first tooth points along +x
    const float gap = 3.14159265f / 8;     // half a pitch further round, between two teeth
    EXPECT_EQ(img.At(64 + int(50 * std::cos(gap)), 64 + int(50 * std::sin(gap))), Rgba8{});
    EXPECT_EQ(img.At(64, 64), kRed);
}

TEST(PaintStroke, CoversTheOutlineOnlyAndRectCornersStaySquare) {
    Image img(64, 64);
    Painter p(img);
    p.Stroke(Shape::Rect(10, 10, 40, 40), 4, Color::Hex(0xff0000));
    EXPECT_EQ(img.At(10, 30), kRed);  // on the outline (band 8..12)
    EXPECT_EQ(img.At(8, 8), kRed);    // the outer corner is square, not rounded
    EXPECT_EQ(img.At(30, 30), Rgba8{});
    EXPECT_EQ(img.At(5, 30), Rgba8{});

    Image ring(64, 64);
    Painter(ring).Stroke(Shape::Circle({32, 32}, 20), 4, Color::Hex(0xff0000));
    EXPECT_EQ(ring.At(52, 32), kRed);
    EXPECT_EQ(ring.At(32, 32), Rgba8{});
    EXPECT_EQ(ring.At(58, 32), Rgba8{});

    Image poly(64, 64);
    Painter(poly).Stroke(Shape::Triangle({10, 10}, {50, 10}, {10, 50}), 4, Color::Hex(0xff0000));
    EXPECT_EQ(poly.At(30, 10), kRed);
    EXPECT_EQ(poly.At(16, 16), Rgba8{});
}

TEST(PaintBounds, ShapesOffOrAcrossTheEdgeOrDegenerateNeverWriteOutOfRange) {
    // Entries past the last pixel are a guard band: a write beyond the image lands there.
    // (Writes before the first pixel are caught by the sanitizer build.)
    Image view(16, 16);
    const Rgba8 guard{1, 2, 3, 4};
    view.pixels.resize(256 + 64, guard);
    Painter p(view);
    Mask clip(16, 16, 1);
    const std::vector<Shape> shapes{
        Shape::Circle({-5, 8}, 9), Shape::Circle({100, 100}, 5), Shape::Rect(-1e9f, -1e9f, 2e9f, 2e9f),
        Shape::Rect(4, 4, 0, 5), Shape::Rect(4, 4, -3, -3), Shape::Circle({8, 8}, -1),
        Shape::RoundRect(10, 10, 20, 20, 50), Shape::Ring({8, 8}, 3, 5), Shape::Capsule({-50, 3}, {50, 17}, 3),
        Shape::Polygon({{-10, -10}, {30, 0}, {8, 40}}), Shape::Polygon({{1, 1}, {2, 2}}),
        Shape::Circle({NAN, 8}, 4), Shape::Ellipse({8, 1e30f}, 4, 4), Shape::Rect(15.5f, 15.5f, 4, 4),
        // Less than a pixel beyond the right and bottom edges: inside the anti-aliasing margin only.
        Shape::Polygon({{16.3f, 2}, {16.8f, 5}, {16.2f, 9}}), Shape::Polygon({{2, 16.4f}, {9, 16.2f}, {5, 16.9f}})};
    for (int pass = 0; pass < 2; ++pass) {
        p.SetClip(pass ? &clip : nullptr, pass * 3, -pass * 5);
        for (const Shape& s : shapes) {
            p.Fill(s, Color::Hex(0x00ff00, 0.5f));
            p.Stroke(s, 3, Color::Hex(0x00ff00, 0.5f));
            p.Shadow(s, Color::Hex(0, 0.5f), 6, {3, 3});
        }
    }
    p.SetClip(nullptr);
    p.FillMask(clip, Color::White(), -8, 12);
    Composite(view, Image(40, 40, {9, 9, 9, 255}), -20, 5);
    for (size_t i = 256; i < view.pixels.size(); ++i) ASSERT_EQ(view.pixels[i], guard) << i;

    // Partly off the image, the visible part is still drawn exactly.
    Image img(16, 16);
    Painter(img).Fill(Shape::Circle({-5, 8}, 9), Color::Hex(0xff0000));
    EXPECT_EQ(img.At(0, 8), kRed);
    EXPECT_GT(img.At(3, 8).a, 0);
    EXPECT_EQ(img.At(5, 8), Rgba8{});
}

TEST(PaintShadow, SpreadsBeyondTheShapeAndFollowsTheOffset) {
    Image img(64, 64);
    Painter p(img);
    p.Shadow(Shape::Rect(20, 20, 16, 16), Color::Hex(0x000000), 8, {4, 4});
    EXPECT_GT(img.At(30, 30).a, 200);                 // under the moved shape: nearly solid
    EXPECT_GT(img.At(44, 30).a, 0);                   // fades out past the edge...
    EXPECT_LT(img.At(44, 30).a, img.At(38, 30).a);    // ...monotonically
    EXPECT_GT(img.At(38, 38).a, img.At(21, 21).a + 60);  // the offset pushes it down-right
    EXPECT_EQ(img.At(2, 2), Rgba8{});
}

TEST(PaintMask, ClipsAGradientToTheMaskShape) {
    Image img(64, 64);
    Painter p(img);
    Mask m(64, 64);
    m.Fill(Shape::Circle({32, 32}, 20));
    m.Fill(Shape::Circle({32, 32}, 8), MaskOp::Subtract);
    p.SetClip(&m);
    p.Fill(Paint::Linear({12, 0}, {52, 0}, Color::Hex(0xff0000), Color::Hex(0x0000ff)));
    EXPECT_EQ(img.At(32, 32), Rgba8{});           // the hole
    EXPECT_EQ(img.At(2, 2), Rgba8{});             // outside the disc
    EXPECT_EQ(img.At(16, 32).a, 255);
    EXPECT_GT(img.At(16, 32).r, img.At(47, 32).r);  // gradient runs left to right
    EXPECT_GT(img.At(47, 32).b, img.At(16, 32).b);
}

}  // namespace
