#include "platform/render/DrawList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "platform/render/DrawQueue.h"
#include "platform/core/Random.h"
#include "platform/render/Rasterise.h"

namespace vt {
namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
constexpr Rgba8 kNothing{0, 0, 0, 0};

// Local y-up pixels with the origin at the bottom-left of a target `height` pixels tall.
Affine2 YUp(float height) { return Affine2::Translate(0, height) * Affine2::Scale(1, -1); }

void ExpectNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

// 4x4 texture, one colour per quadrant as seen on screen: red top-left, green top-right,
// blue bottom-left, white bottom-right.
TextureRef QuadrantTexture() {
    Image img(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) img.At(x, y) = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
    return Textures::Create(img, "quadrants");
}

RectF VertexBounds(const DrawList& list) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Vertex& v : list.vertices) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST(RenderAffine, ComposesRightToLeftAndInverts) {
    const float quarter = std::numbers::pi_v<float> / 2;
    struct Case {
        const char* name;
        Affine2 xf;
        Vec2 in, out;
    } cases[] = {
        {"rotate then translate", Affine2::Translate(10, 5) * Affine2::Rotate(quarter), {1, 0}, {10, 6}},
        {"translate then rotate", Affine2::Rotate(quarter) * Affine2::Translate(10, 5), {1, 0}, {-5, 11}},
        {"scale then rotate", Affine2::Rotate(quarter) * Affine2::Scale(2, 3), {1, 1}, {-3, 2}},
        {"TRS", Affine2::TRS({4, 4}, -quarter, {2, 2}), {0, 1}, {6, 4}},
        {"degrees", Affine2::RotateDegrees(180), {2, 1}, {-2, -1}},
    };
    for (const Case& c : cases) {
        ExpectNear(c.xf.Apply(c.in), c.out, c.name);
        ExpectNear(c.xf.Inverse().Apply(c.out), c.in, c.name);
    }
    ExpectNear(Affine2::Translate(100, 100).ApplyVector({1, 2}), {1, 2}, "vectors ignore translation");
}

TEST(RenderBatching, MergesOnlyIdenticalState) {
    TextureRef a = Textures::Create(Image(2, 2, kWhite)), b = Textures::Create(Image(2, 2, kWhite));
    const RectF r{0, 0, 4, 4};
    const RectF uv{0, 0, 1, 1};
    struct Case {
        const char* name;
        void (*second)(DrawList&, TextureId a, TextureId b);
        size_t commands;
    } cases[] = {
        {"same texture and blend", [](DrawList& l, TextureId a, TextureId) { l.AddQuad(a, {}, {8, 0, 4, 4}, {0, 0, 1, 1}, Color::White()); }, 1},
        {"other texture", [](DrawList& l, TextureId, TextureId b) { l.AddQuad(b, {}, {8, 0, 4, 4}, {0, 0, 1, 1}, Color::White()); }, 2},
        {"additive", [](DrawList& l, TextureId a, TextureId) { l.AddQuad(a, {}, {8, 0, 4, 4}, {0, 0, 1, 1}, Color::White(), BlendMode::Additive); }, 2},
        {"clipped", [](DrawList& l, TextureId a, TextureId) {
             l.PushClip({0, 0, 5, 5});
             l.AddQuad(a, {}, {8, 0, 4, 4}, {0, 0, 1, 1}, Color::White());
             l.PopClip();
         }, 2},
        {"batch break", [](DrawList& l, TextureId a, TextureId) {
             l.BreakBatch();
             l.AddQuad(a, {}, {8, 0, 4, 4}, {0, 0, 1, 1}, Color::White());
         }, 2},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.AddQuad(a->id, {}, r, uv, Color::White());
        c.second(list, a->id, b->id);
        ASSERT_EQ(list.commands.size(), c.commands) << c.name;
        int covered = 0;
        for (const DrawCommand& cmd : list.commands) {
            EXPECT_EQ(cmd.firstIndex, covered) << c.name;
            covered += cmd.indexCount;
        }
        EXPECT_EQ(covered, 12) << c.name;
    }
}

TEST(RenderBatching, NestedClipsIntersect) {
    DrawList list;
    list.PushClip({0, 0, 10, 10});
    list.PushClip({5, 5, 10, 10});
    list.AddRect({0, 0, 4, 4}, Color::White());
    list.PopClip();
    list.AddRect({0, 0, 4, 4}, Color::White());
    ASSERT_EQ(list.commands.size(), 2u);
    EXPECT_EQ(list.commands[0].clip, (RectI{5, 5, 5, 5}));
    EXPECT_EQ(list.commands[1].clip, (RectI{0, 0, 10, 10}));
}

// Each item is a rect whose red channel carries its expected rank.
TEST(RenderDrawQueue, OrdersByLayerThenOrderThenSubmission) {
    struct Item {
        int layer, order, rank;
    } items[] = {{1, 0, 5}, {0, 3, 3}, {0, -2, 0}, {0, 3, 4}, {0, 1, 1}, {0, 1, 2}, {2, -9, 6}};
    DrawQueue queue;
    for (const Item& it : items)
        queue.Begin(it.layer, it.order).AddRect({0, 0, 1, 1}, Color{float(it.rank) / 255.0f, 0, 0, 1});
    DrawList out;
    queue.Flatten(out);
    EXPECT_EQ(queue.ItemCount(), 0u);
    ASSERT_EQ(out.commands.size(), 1u) << "same state after sorting should batch into one command";
    ASSERT_EQ(out.indices.size(), 6u * std::size(items));
    for (size_t q = 0; q < std::size(items); ++q)
        EXPECT_EQ(out.vertices[size_t(out.indices[q * 6])].color.r, q) << "quad " << q;
}

TEST(RenderDrawQueue, SortingGroupDrawsAsOneUnit) {
    // A group at order 5 whose members have orders 100 and -100 stays between orders 4 and 6.
    DrawQueue group;
    group.Begin(0, 100).AddRect({0, 0, 1, 1}, Color{2 / 255.0f, 0, 0, 1});
    group.Begin(0, -100).AddRect({0, 0, 1, 1}, Color{1 / 255.0f, 0, 0, 1});
    DrawList groupList;
    group.Flatten(groupList);

    TextureRef other = Textures::Create(Image(1, 1, kWhite));
    DrawQueue queue;
    queue.Begin(0, 6).AddQuad(other->id, {}, {0, 0, 1, 1}, {0, 0, 1, 1}, Color{3 / 255.0f, 0, 0, 1});
    queue.Submit(0, 5, groupList);
    queue.Begin(0, 4).AddQuad(other->id, {}, {0, 0, 1, 1}, {0, 0, 1, 1}, Color{0, 0, 0, 1});
    DrawList out;
    queue.Flatten(out);
    ASSERT_EQ(out.commands.size(), 3u);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(out.vertices[size_t(out.indices[size_t(q) * 6])].color.r, q);
}

// Random trees of items and groups, of every size up to hundreds at one level (in the order
// they came, reversed, or shuffled), flattened by the queue and by the rule itself: at every
// level, members by (layer, order, submission), a group in its members' sorted order at its
// own place. Every quad names its item in its colour.
TEST(RenderDrawQueue, OrdersAnyTreeOfItemsAndGroups) {
    struct Entry {
        int layer, order, id;  // id < 0: a group
        std::vector<Entry> members;
    };
    auto expected = [](auto&& self, std::vector<Entry> level, std::vector<int>& out) -> void {
        std::stable_sort(level.begin(), level.end(), [](const Entry& a, const Entry& b) {
            return a.layer != b.layer ? a.layer < b.layer : a.order < b.order;
        });
        for (const Entry& e : level)
            if (e.id >= 0)
                out.push_back(e.id);
            else
                self(self, e.members, out);
    };
    auto submit = [](auto&& self, const std::vector<Entry>& level, DrawQueue& q) -> void {
        for (const Entry& e : level) {
            if (e.id >= 0) {
                q.Begin(e.layer, e.order)
                    .AddRect({0, 0, 1, 1}, Color{float(e.id % 256) / 255.0f, float(e.id / 256) / 255.0f, 0, 1});
            } else {
                q.BeginGroup(e.layer, e.order);
                self(self, e.members, q);
                q.EndGroup();
            }
        }
    };
    Random rng(7);
    int nextId = 0;
    auto make = [&](auto&& self, int depth, int count, int keys, int shape) -> std::vector<Entry> {
        std::vector<Entry> level;
        for (int i = 0; i < count; ++i) {
            Entry e{rng.Range(0, 2), rng.Range(-keys, keys), nextId++, {}};
            if (shape == 1) e.order = count - i;  // reversed
            if (shape == 2) e.order = i / 3;      // already sorted, ties in submission order
            if (depth < 2 && rng.Range(0, 6) == 0) {
                e.id = -1;
                e.members = self(self, depth + 1, rng.Range(0, 12), 4, rng.Range(0, 3));
            }
            level.push_back(std::move(e));
        }
        return level;
    };
    for (int round = 0; round < 40; ++round) {
        nextId = 0;
        const int count = round < 30 ? rng.Range(1, 40) : rng.Range(200, 400);
        const std::vector<Entry> tree = make(make, 0, count, 1 + round % 8, round % 3);
        std::vector<int> want;
        expected(expected, tree, want);
        DrawQueue queue;
        submit(submit, tree, queue);
        DrawList out;
        queue.Flatten(out);
        ASSERT_EQ(out.indices.size(), want.size() * 6) << "round " << round;
        ASSERT_EQ(out.commands.size(), 1u) << "round " << round << ": one state throughout batches into one command";
        for (size_t q = 0; q < want.size(); ++q) {
            const Rgba8 c = out.vertices[size_t(out.indices[q * 6])].color;
            ASSERT_EQ(c.r + 256 * c.g, want[q]) << "round " << round << ", quad " << q;
        }
    }
}

TEST(RenderSprite, PivotPlacesTheQuad) {
    // 100x50 pixels at 100 px/unit is 1 x 0.5 units; the view draws 100 screen px per unit, y up,
    // with the world origin at screen (200, 300).
    TextureRef tex = Textures::Create(Image(100, 50, kWhite));
    const Affine2 view = Affine2::Translate(200, 300) * Affine2::Scale(100, -100);
    struct Case {
        Vec2 pivot;
        RectF screen;
    } cases[] = {
        {{0, 0}, {200, 250, 100, 50}},
        {{0.5f, 0.5f}, {150, 275, 100, 50}},
        {{0.5f, 1}, {150, 300, 100, 50}},
        {{1, 0}, {100, 250, 100, 50}},
    };
    for (const Case& c : cases) {
        DrawList list;
        list.AddSprite(*Sprite::Create(tex, 100, c.pivot), view);
        RectF b = VertexBounds(list);
        EXPECT_NEAR(b.x, c.screen.x, 1e-3f) << c.pivot.x << "," << c.pivot.y;
        EXPECT_NEAR(b.y, c.screen.y, 1e-3f) << c.pivot.x << "," << c.pivot.y;
        EXPECT_NEAR(b.w, c.screen.w, 1e-3f);
        EXPECT_NEAR(b.h, c.screen.h, 1e-3f);
    }
}

TEST(RenderSprite, AtlasRectKeepsImageOrientation) {
    // The top-right 2x2 of a 4x4 atlas, drawn y-up: its screen top-left corner samples the
    // rect's top-left texel.
    auto sprite = Sprite::Create(QuadrantTexture(), RectI{2, 0, 2, 2}, 1, {0, 0});
    DrawList list;
    list.AddSprite(*sprite, YUp(2));
    for (const Vertex& v : list.vertices) {
        Vec2 wantUv{v.position.x < 1 ? 0.5f : 1.0f, v.position.y < 1 ? 0.0f : 0.5f};
        ExpectNear(v.uv, wantUv, "corner uv");
    }
    Image target(2, 2);
    RasteriseDrawList(list, target);
    EXPECT_EQ(target.At(0, 0), kGreen);
    EXPECT_EQ(target.At(1, 1), kGreen);
}

TEST(RenderSprite, FillDrawsOnlyItsShare) {
    // The quadrant sprite covers a 40x40 target; half a fill keeps one half of the picture
    // where it was, not a squeezed copy of the whole.
    auto sprite = Sprite::Create(QuadrantTexture(), 0.1f, {0, 0});
    struct Case {
        FillDirection dir;
        Rgba8 topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {FillDirection::BottomUp, kNothing, kNothing, kBlue, kWhite},
        {FillDirection::TopDown, kRed, kGreen, kNothing, kNothing},
        {FillDirection::LeftToRight, kRed, kNothing, kBlue, kNothing},
        {FillDirection::RightToLeft, kNothing, kGreen, kNothing, kWhite},
    };
    for (const Case& c : cases) {
        DrawList list;
        SpriteStyle style;
        style.fill = 0.5f;
        style.fillDirection = c.dir;
        list.AddSprite(*sprite, YUp(40), style);
        Image target(40, 40);
        RasteriseDrawList(list, target);
        int dir = int(c.dir);
        EXPECT_EQ(target.At(10, 10), c.topLeft) << "direction " << dir;
        EXPECT_EQ(target.At(30, 10), c.topRight) << "direction " << dir;
        EXPECT_EQ(target.At(10, 30), c.bottomLeft) << "direction " << dir;
        EXPECT_EQ(target.At(30, 30), c.bottomRight) << "direction " << dir;
    }
    DrawList none;
    SpriteStyle empty;
    empty.fill = 0;
    none.AddSprite(*sprite, YUp(40), empty);
    EXPECT_TRUE(none.Empty());
}

TEST(RenderSprite, NineSliceKeepsBordersUnstretched) {
    // 30x30 source with a 10 px red frame around green, drawn 90x60: the frame stays 10 px.
    Image img(30, 30, kRed);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) img.At(x, y) = kGreen;
    auto sprite = Sprite::Create(Textures::Create(img, "frame", false), 1, {0, 0}, SliceBorders{10, 10, 10, 10});
    DrawList list;
    SpriteStyle style;
    style.size = {90, 60};
    list.AddSprite(*sprite, YUp(60), style);
    Image target(90, 60);
    RasteriseDrawList(list, target);
    EXPECT_EQ(target.At(5, 5), kRed);
    EXPECT_EQ(target.At(45, 5), kRed);
    EXPECT_EQ(target.At(5, 30), kRed);
    EXPECT_EQ(target.At(84, 54), kRed);
    EXPECT_EQ(target.At(15, 30), kGreen);  // a stretched sprite would still be red here
    EXPECT_EQ(target.At(45, 30), kGreen);
    EXPECT_EQ(target.At(75, 45), kGreen);
}

// Drawn no wider or taller than its borders, a sliced sprite has slices of no size: they are
// left out, and the others still take their own corners.
TEST(RenderSprite, NineSliceLeavesOutSlicesOfNoSize) {
    Image img(30, 30, kRed);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) img.At(x, y) = kGreen;
    auto sprite = Sprite::Create(Textures::Create(img, "frame", false), 1, {0, 0}, SliceBorders{10, 10, 10, 10});
    struct Case {
        Vec2 size;
        size_t slices;
        bool middleShows;
    } cases[] = {{{20, 60}, 6, false}, {{60, 20}, 6, false}, {{20, 20}, 4, false}, {{40, 60}, 9, true}};
    for (const Case& c : cases) {
        DrawList list;
        SpriteStyle style;
        style.size = c.size;
        list.AddSprite(*sprite, YUp(c.size.y), style);
        EXPECT_EQ(list.indices.size(), 6 * c.slices) << c.size.x << "x" << c.size.y;
        Image target(int(c.size.x), int(c.size.y));
        RasteriseDrawList(list, target);
        for (int y = 0; y < target.height; ++y)
            for (int x = 0; x < target.width; ++x) {
                const bool middle = c.middleShows && x >= 10 && x < target.width - 10 && y >= 10 && y < target.height - 10;
                ASSERT_EQ(target.At(x, y), middle ? kGreen : kRed) << c.size.x << "x" << c.size.y << " at " << x << "," << y;
            }
    }
}

TEST(RenderRaster, BlendsAlphaAndAdditiveOnce) {
    Image target(20, 20, Rgba8{0, 0, 0, 255});
    DrawList list;
    list.AddRect({0, 0, 20, 10}, Color{1, 1, 1, 0.5f});
    list.AddRect({0, 10, 20, 10}, Color{1, 0, 0, 1});
    list.AddRect({0, 10, 20, 10}, Color{0, 1, 0, 1}, {}, BlendMode::Additive);
    RasteriseDrawList(list, target);
    // Every pixel of the half-transparent rect, its diagonal included, is blended exactly once.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(target.At(x, y), (Rgba8{128, 128, 128, 255})) << x << "," << y;
    EXPECT_EQ(target.At(7, 15), (Rgba8{255, 255, 0, 255}));
    // A square's diagonal runs through pixel centres: they too belong to one triangle only.
    Image square(10, 10, Rgba8{0, 0, 0, 255});
    DrawList half;
    half.AddRect({0, 0, 10, 10}, Color{1, 1, 1, 0.5f});
    RasteriseDrawList(half, square);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(square.At(i, i), (Rgba8{128, 128, 128, 255})) << "diagonal " << i;
}

TEST(RenderRaster, ClipRectBoundsDrawing) {
    Image target(20, 20);
    DrawList list;
    list.PushClip({5, 5, 5, 5});
    list.AddRect({0, 0, 20, 20}, Color{1, 0, 0, 1});
    list.PopClip();
    RasteriseDrawList(list, target);
    EXPECT_EQ(target.At(7, 7), kRed);
    EXPECT_EQ(target.At(4, 7), kNothing);
    EXPECT_EQ(target.At(10, 7), kNothing);
    EXPECT_EQ(target.At(7, 12), kNothing);
}

TEST(RenderRaster, PolylineBlendsStartToEndColour) {
    Image target(100, 40);
    DrawList list;
    const Vec2 points[] = {{10, 20}, {50, 20}, {90, 20}};
    list.AddPolyline(points, 6, Color{1, 0, 0, 1}, Color{0, 0, 1, 1});
    RasteriseDrawList(list, target);
    Rgba8 start = target.At(11, 20), end = target.At(88, 20);
    EXPECT_GT(start.r, 240);
    EXPECT_LT(start.b, 15);
    EXPECT_GT(end.b, 240);
    EXPECT_LT(end.r, 15);
    EXPECT_EQ(target.At(50, 19).a, 255);
    EXPECT_EQ(target.At(50, 24), kNothing);  // half-width is 3
    EXPECT_EQ(target.At(95, 20), kNothing);
}

TEST(RenderRaster, StripsTurningBackDoNotSpike) {
    // Right, then almost straight back: the turn point must not shoot out past its width.
    Image target(100, 60);
    DrawList list;
    const Vec2 points[] = {{10, 30}, {50, 30}, {10, 34}};
    list.AddPolyline(points, 6, Color{1, 1, 1, 1}, Color{1, 1, 1, 1});
    RasteriseDrawList(list, target);
    EXPECT_EQ(target.At(30, 30).a, 255);
    for (int y = 0; y < 60; ++y)
        for (int x = 54; x < 100; ++x) ASSERT_EQ(target.At(x, y), kNothing) << x << "," << y;
}

// Twice the signed area of every triangle of the list that is not degenerate.
std::vector<float> Windings(const DrawList& list) {
    std::vector<float> out;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        Vec2 a = list.vertices[size_t(list.indices[i])].position, b = list.vertices[size_t(list.indices[i + 1])].position;
        Vec2 c = list.vertices[size_t(list.indices[i + 2])].position;
        float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) > 1e-3f) out.push_back(area);
    }
    return out;
}

TEST(RenderStrip, NeverTwistsWherePathsTurn) {
    // A ribbon that crosses itself shows as triangles wound the other way round: every
    // triangle of a strip must turn the same way, through gentle curves, sharp zigzags, a
    // bouncing ball's path (down, then straight back up, points closer than the width) and
    // a hairpin.
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        float width;
    };
    std::vector<Case> cases;
    {
        Case bounce{"bounce", {}, 12};
        for (int i = 0; i <= 20; ++i) bounce.points.push_back({50 + 0.3f * float(i), 10 + 4.0f * float(i)});
        for (int i = 1; i <= 20; ++i) bounce.points.push_back({56 + 0.3f * float(i), 90 - 4.0f * float(i)});
        cases.push_back(bounce);
        Case dense{"dense curve", {}, 20};
        for (int i = 0; i <= 60; ++i) {
            float t = float(i) / 60 * 6.0f;
            dense.points.push_back({100 + 30 * std::cos(t), 100 + 30 * std::sin(t) + 2 * t});
        }
        cases.push_back(dense);
        Case zigzag{"zigzag", {}, 8};
        for (int i = 0; i <= 8; ++i) zigzag.points.push_back({20 + 6.0f * float(i), i % 2 ? 80.0f : 20.0f});
        cases.push_back(zigzag);
        cases.push_back({"hairpin", {{10, 10}, {90, 10}, {10, 10.5f}}, 10});
        cases.push_back({"right angles", {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 20}}, 14});
    }
    // And random walks with sharp turns and widths that change along the way.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int walk = 0; walk < 200; ++walk) {
        Case c{"random walk", {{100, 100}}, 2 + 30 * next()};
        float heading = 0;
        for (int i = 0; i < 30; ++i) {
            heading += (next() - 0.5f) * 6.0f;
            float step = 0.5f + 15 * next();
            c.points.push_back(c.points.back() + Vec2{std::cos(heading), std::sin(heading)} * step);
        }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        std::vector<StripPoint> strip;
        for (size_t i = 0; i < c.points.size(); ++i)
            strip.push_back({c.points[i], c.width * (0.5f + 0.5f * float(i % 3)), Color::White()});
        DrawList list;
        list.AddStrip(strip);
        std::vector<float> w = Windings(list);
        ASSERT_FALSE(w.empty()) << c.name;
        size_t against = 0;
        for (float a : w) against += (a > 0) != (w.front() > 0);
        EXPECT_EQ(against, 0u) << c.name << ": " << against << " of " << w.size() << " triangles turned over";
    }
}

TEST(RenderStrip, TurningBackKeepsItsFullWidthRoundTheTurn) {
    // A folded strip pinches to nothing at the turn; a joined one keeps its width all round.
    Image target(60, 120);
    DrawList list;
    const Vec2 points[] = {{28, 100}, {30, 20}, {32, 100}};
    list.AddPolyline(points, 16, Color::White(), Color::White());
    RasteriseDrawList(list, target);
    for (int y = 16; y <= 40; ++y)
        for (int x = 25; x <= 35; ++x) ASSERT_EQ(target.At(x, y).a, 255) << x << "," << y;
    for (int x = 0; x < 60; ++x) EXPECT_EQ(target.At(x, 10), kNothing) << "round, not a spike, at the tip: " << x;
}

TEST(RenderPremultiplied, VertexColoursCarryTheirAlpha) {
    DrawList list;
    list.AddRect({0, 0, 4, 4}, Color{1, 0.5f, 0, 0.5f});
    ASSERT_EQ(list.vertices.size(), 4u);
    EXPECT_EQ(list.vertices[0].color, (Rgba8{128, 64, 0, 128}));
    // Drawn over a blue pixel: half red-orange, half blue, as straight colours would blend.
    Image target(4, 4, kBlue);
    RasteriseDrawList(list, target);
    EXPECT_EQ(target.At(1, 1), (Rgba8{128, 64, 127, 255}));
}

}  // namespace
}  // namespace vt
