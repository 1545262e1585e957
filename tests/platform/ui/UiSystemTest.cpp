// The widget layer on a bare world: layout by anchors, pivots and node transforms on
// several screen shapes, hit-testing in drawing order, the pointer routing between the
// widgets and the game, the widgets' own state (toggle, slider, text) and what they put
// into the draw list (fills, group alpha).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Trace.h"
#include "platform/render/DrawList.h"
#include "platform/render/Texture.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace {

using vt::Node;
using vt::RectF;
using vt::Vec2;
namespace ui = vt::ui;

// A world with one canvas under its UI root, plus shorthands for building and driving it. Tests
// add their elements first, call Build once, and then step frames, query rectangles or draw. The
// default screen has the canvas's reference shape, so there one canvas unit is one pixel.
struct UiRig {
    explicit UiRig(int w = 1080, int h = 1920) {
        world.screen = {w, h};
        canvas = world.UiRoot().CreateChild("Canvas");
        canvas->AddComponent<ui::Canvas>();
    }

    static Node* Elem(Node* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos,
                      Vec2 size) {
        // Anchors are fractions of the parent with y pointing up, and the position moves the pivot
        // from there. The size is added to the span between the anchors: with equal anchors it is
        // the plain size, with anchors 0 to 1 a size of -100 leaves the parent's extent less 100.
        Node* n = parent->CreateChild(name);
        auto* r = n->AddComponent<ui::RectElement>();
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->pivot = pivot;
        r->anchoredPosition = pos;
        r->sizeDelta = size;
        return n;
    }
    // A centred element at `pos` (canvas units from the centre).
    static Node* Box(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
        return Elem(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }
    static ui::Image* Target(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
        auto* img = Box(parent, name, pos, size)->AddComponent<ui::Image>();
        // Needed for hit-testing: a graphic with this flag off is drawn but lets the pointer
        // through.
        img->raycastTarget = true;
        return img;
    }
    // A button with a click counter.
    ui::Button* Btn(Node* parent, const std::string& name, Vec2 pos, Vec2 size = {200, 200}) {
        ui::Image* face = Target(parent, name, pos, size);
        auto* b = face->node()->AddComponent<ui::Button>();
        b->targetGraphic = face;
        // The listener keeps the rig's address, so a rig must not be copied or moved once it has a
        // button. The name is captured by value because the parameter ends with this call.
        b->onClick.Subscribe([this, name] { clicks.push_back(name); });
        return b;
    }

    void Build() { world.BuildScene(); }
    void Frame() { world.Step(1.0 / 60); }
    // Just queues the event. Nothing reacts until the next Frame, which handles what was queued in
    // order.
    void Down(Vec2 at) { world.input.QueuePointer(vt::PointerPhase::Down, at); }
    void Up(Vec2 at) { world.input.QueuePointer(vt::PointerPhase::Up, at); }
    // Press and release reach the widgets within a single frame.
    void Tap(Vec2 at) {
        Down(at);
        Up(at);
        Frame();
    }
    // In screen pixels from the top-left corner with y pointing down, unlike anchored positions.
    // Empty for a node that is not shown.
    std::optional<RectF> Rect(const Node* n) { return world.ui().ScreenRect(world, *n); }
    // The node of the graphic that was hit, which can be a label inside a button and not the
    // button itself; null where no graphic takes the point.
    Node* HitNode(Vec2 at) {
        ui::Graphic* g = world.ui().HitTest(world, at);
        return g ? g->node() : nullptr;
    }
    // Fills a new list on each call from the widgets' present state, so a test can change a
    // property and draw again without a frame in between.
    vt::DrawList Draw() {
        vt::DrawList out;
        world.ui().Draw(world, out, nullptr);
        return out;
    }

    vt::World world;
    Node* canvas = nullptr;
    std::vector<std::string> clicks;
};

void ExpectRect(const std::optional<RectF>& got, RectF want, const std::string& what, float tol = 0.05f) {
    // A fatal assertion leaves just this helper. That protects the reads of the empty optional
    // below, while the calling test carries on.
    ASSERT_TRUE(got.has_value()) << what;
    EXPECT_NEAR(got->x, want.x, tol) << what;
    EXPECT_NEAR(got->y, want.y, tol) << what;
    EXPECT_NEAR(got->w, want.w, tol) << what;
    EXPECT_NEAR(got->h, want.h, tol) << what;
}

// Triangle area (pixels) of a draw list, and its bounds.
float Area(const vt::DrawList& d) {
    // Half the absolute cross product of two edges per triangle, so the winding does not matter.
    // Overlapping triangles count twice, which means a shape drawn over itself shows up as too
    // large an area. Summed in double to keep many small pieces exact enough.
    double a = 0;
    for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
        Vec2 p = d.vertices[size_t(d.indices[i])].position, q = d.vertices[size_t(d.indices[i + 1])].position,
             r = d.vertices[size_t(d.indices[i + 2])].position;
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5;
    }
    return float(a);
}
// Goes through the indices, so vertices that no triangle uses are left out. With no indices the
// start values remain and the width comes out as about -2e9, so call it just when something was
// drawn.
RectF Bounds(const vt::DrawList& d) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i : d.indices) {
        Vec2 p = d.vertices[size_t(i)].position;
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Plain opaque white, so a filled image has a sprite to draw while its area still depends on
// geometry alone.
vt::SpriteRef WhiteSprite() {
    return vt::Sprite::Create(vt::Textures::Create(vt::Image(8, 8, vt::Rgba8{255, 255, 255, 255}), "white8"));
}

// ---- Layout --------------------------------------------------------------------------------

TEST(CanvasTest, KeepsTheReferenceShapeAndGrowsAlongTheLongerSide) {
    // Used on its own without a node or world: the scale and size follow from the screen's
    // dimensions.
    ui::Canvas c;
    struct Case {
        int w, h;
        float scale;
        Vec2 size;
    } cases[] = {
        {1080, 1920, 1, {1080, 1920}},
        {1080, 2400, 1, {1080, 2400}},           // a tall phone: more height
        {1536, 2048, 16.0f / 15, {1440, 1920}},  // a tablet: more width
        {540, 960, 0.5f, {1080, 1920}},
    };
    // The smaller of width / 1080 and height / 1920 is the scale. For 1536 x 2048 these are 1.422
    // and 1.067, so the height decides and the width becomes 1536 / 1.067 = 1440 units.
    for (const Case& k : cases) {
        EXPECT_NEAR(c.ScaleFor(k.w, k.h), k.scale, 1e-5f) << k.w << "x" << k.h;
        Vec2 s = c.SizeFor(k.w, k.h);
        EXPECT_NEAR(s.x, k.size.x, 0.01f) << k.w << "x" << k.h;
        EXPECT_NEAR(s.y, k.size.y, 0.01f) << k.w << "x" << k.h;
    }
}

TEST(LayoutTest, AnchorsPivotsAndStretchOnThreeScreenShapes) {
    struct Elem {
        const char* name;
        Vec2 aMin, aMax, pivot, pos, size;
    };
    // Matched by index with the expected rectangles of each screen below, so the order and number
    // of entries must stay the same in both.
    const Elem elems[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
        {"top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {200, 100}},
        {"bottomLeft", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 100}},
        {"topRight", {1, 1}, {1, 1}, {0.5f, 0.5f}, {-100, -100}, {100, 100}},
        {"inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}},
        {"topBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150}},
        {"bottomRow", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 100}, {300, 60}},
    };
    // Expected rectangles in canvas units from the canvas's top-left corner, then scaled.
    struct Screen {
        int w, h;
        float scale;
        // Worked example at 1080 x 1920: "topRight" has its centre 100 in from both edges, at 980
        // across and 100 down, so its 100 x 100 box starts at 930, 50. "inset" is 1080 - 100 = 980
        // wide and 1920 - 200 = 1720 high.
        RectF want[7];
    } screens[] = {
        {1080, 1920, 1,
         {{440, 910, 200, 100}, {440, 50, 200, 100}, {10, 1800, 100, 100}, {930, 50, 100, 100},
          {50, 100, 980, 1720}, {0, 0, 1080, 150}, {390, 1760, 300, 60}}},
        {1080, 2400, 1,
         {{440, 1150, 200, 100}, {440, 50, 200, 100}, {10, 2280, 100, 100}, {930, 50, 100, 100},
          {50, 100, 980, 2200}, {0, 0, 1080, 150}, {390, 2240, 300, 60}}},
        {1536, 2048, 16.0f / 15,
         {{620, 910, 200, 100}, {620, 50, 200, 100}, {10, 1800, 100, 100}, {1290, 50, 100, 100},
          {50, 100, 1340, 1720}, {0, 0, 1440, 150}, {570, 1760, 300, 60}}},
    };
    for (const Screen& s : screens) {
        UiRig rig(s.w, s.h);
        std::vector<Node*> nodes;
        for (const Elem& e : elems) nodes.push_back(UiRig::Elem(rig.canvas, e.name, e.aMin, e.aMax, e.pivot, e.pos, e.size));
        rig.Build();
        // Whatever the scale, the canvas itself covers the whole screen in pixels.
        ExpectRect(rig.Rect(rig.canvas), {0, 0, float(s.w), float(s.h)}, "canvas");
        for (size_t i = 0; i < nodes.size(); ++i) {
            const RectF& w = s.want[i];
            // Expected values turn from canvas units into pixels here. On the tablet shape the top
            // bar of 1440 x 150 units becomes 1536 x 160 pixels.
            ExpectRect(rig.Rect(nodes[i]), {w.x * s.scale, w.y * s.scale, w.w * s.scale, w.h * s.scale},
                       std::string(elems[i].name) + " at " + std::to_string(s.w) + "x" + std::to_string(s.h));
        }
    }
}

TEST(LayoutTest, NodeTransformsAndParentsPlaceTheRectangle) {
    UiRig rig;
    Node* moved = UiRig::Box(rig.canvas, "moved", {}, {200, 100});
    moved->localPosition = {30, -40, 0};  // adds to the anchored position, y up
    Node* scaled = UiRig::Elem(rig.canvas, "scaled", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {}, {100, 100});
    scaled->localScale = {2, 2, 1};  // about the pivot, its bottom-left corner
    Node* turned = UiRig::Box(rig.canvas, "turned", {}, {200, 100});
    turned->localEulerAngles = {0, 0, 90};
    // A parent whose pivot is its bottom-left corner: a centred child sits at its middle.
    Node* parent = UiRig::Elem(rig.canvas, "parent", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {}, {400, 200});
    // The parent runs from its bottom-left corner at 540, 960 to the right and up, so it spans x
    // 540 to 940 and y 760 to 960. Its middle is 740, 860, and the child's corner lies at 690,
    // 835.
    Node* child = UiRig::Box(parent, "child", {}, {100, 50});
    // A half-size top bar: a stretched child follows its parent's scale about its pivot.
    Node* top = UiRig::Elem(rig.canvas, "top", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -50}, {200, 100});
    // The pivot is the middle of the top edge, at 540, 50, and stays put. The bar shrinks around
    // it to 100 x 50, which puts its left edge at 490.
    top->localScale = {0.5f, 0.5f, 1};
    Node* filler = top->CreateChild("filler");
    filler->AddComponent<ui::RectElement>()->Stretch();
    rig.Build();

    // The centre moves 30 right and 40 down, as -40 is downwards with y up: 570, 1000. Half the
    // size off that gives 470, 950.
    ExpectRect(rig.Rect(moved), {470, 950, 200, 100}, "moved");
    // The corner at the screen's centre stays fixed while the box doubles to 200 x 200 up and to
    // the right, so its top is at 960 - 200 = 760.
    ExpectRect(rig.Rect(scaled), {540, 760, 200, 200}, "scaled");
    // A quarter turn swaps width and height about the centre.
    ExpectRect(rig.Rect(turned), {490, 860, 100, 200}, "turned");
    ExpectRect(rig.Rect(child), {690, 835, 100, 50}, "child");
    ExpectRect(rig.Rect(filler), {490, 50, 100, 50}, "filler");
}

TEST(LayoutTest, HiddenNodesHaveNoScreenRectangle) {
    UiRig rig;
    Node* shown = UiRig::Box(rig.canvas, "shown", {}, {100, 100});
    Node* hidden = UiRig::Box(rig.canvas, "hidden", {}, {100, 100});
    Node* parent = UiRig::Box(rig.canvas, "parent", {}, {100, 100});
    Node* underHidden = UiRig::Box(parent, "underHidden", {}, {50, 50});
    // Has a rectangle element but does not hang under the UI root, so no canvas lays it out.
    Node* notUi = rig.world.CreateNode("notUi");
    notUi->AddComponent<ui::RectElement>();
    rig.Build();
    // Hidden after the scene is built, so the query has to look at the present state of the node
    // and of its parents, not at what was there at build time.
    hidden->SetActive(false);
    parent->SetActive(false);

    EXPECT_TRUE(rig.Rect(shown).has_value());
    EXPECT_FALSE(rig.Rect(hidden).has_value());
    EXPECT_FALSE(rig.Rect(underHidden).has_value());
    EXPECT_FALSE(rig.Rect(notUi).has_value());
    rig.canvas->SetActive(false);
    EXPECT_FALSE(rig.Rect(shown).has_value());
}

// ---- Hit-testing ---------------------------------------------------------------------------

TEST(HitTestTest, TheTopmostTargetInDrawingOrderTakesThePoint) {
    UiRig rig;
    ui::Image* a = UiRig::Target(rig.canvas, "a", {}, {300, 300});
    ui::Image* b = UiRig::Target(rig.canvas, "b", {}, {300, 300});
    ui::Image* plain = UiRig::Target(rig.canvas, "plain", {}, {300, 300});
    plain->raycastTarget = false;  // drawn on top, but lets the pointer through
    ui::Image* p = UiRig::Target(rig.canvas, "p", {0, 600}, {300, 300});
    ui::Image* q = UiRig::Target(p->node(), "q", {}, {100, 100});  // a child is drawn after its parent
    // A canvas built later is drawn over the first one.
    Node* canvas2 = rig.world.UiRoot().CreateChild("Canvas2");
    canvas2->AddComponent<ui::Canvas>();
    ui::Image* over = UiRig::Target(canvas2, "over", {0, -600}, {100, 100});
    // Created after "over" and at the same spot, yet it must lose: the order of the canvases
    // outranks the order in which elements were made.
    ui::Image* under = UiRig::Target(rig.canvas, "under", {0, -600}, {100, 100});
    rig.Build();
    const Vec2 centre{540, 960};

    // "plain" is the last of the three squares but no target, so the search goes on to "b" beneath
    // it.
    EXPECT_EQ(rig.HitNode(centre), b->node());
    a->node()->SetAsLastSibling();
    EXPECT_EQ(rig.HitNode(centre), a->node());
    b->SetEnabled(false);  // a disabled graphic is not hit either
    // Puts the disabled graphic on top in drawing order. The hit still goes to "a", so being last
    // does not help a graphic that is switched off.
    b->node()->SetAsLastSibling();
    EXPECT_EQ(rig.HitNode(centre), a->node());
    // 600 units up from the centre is y 960 - 600 = 360. Both squares lie there, and the child
    // wins.
    EXPECT_EQ(rig.HitNode({540, 360}), q->node());
    // 120 to the right is outside the child's half width of 50 but inside the parent's 150.
    EXPECT_EQ(rig.HitNode({540 + 120, 360}), p->node());
    EXPECT_EQ(rig.HitNode({540, 1560}), over->node());
    EXPECT_NE(under, nullptr);
    EXPECT_EQ(rig.HitNode({20, 20}), nullptr);
}

// A small picture with a thumb-sized target: the pointer is taken, and the rectangle reported
// as the hit area, over the grown square about its centre; the drawn rectangle stays its own.
TEST(HitTestTest, AMinimumHitSizeGrowsTheTargetAboutItsCentre) {
    UiRig rig;
    ui::Image* small = UiRig::Target(rig.canvas, "small", {}, {60, 100});
    // Acts on each axis by itself: 60 x 100 grows to 140 x 140, 70 to each side of the centre. So
    // 65 is a hit although the picture ends at 30, and 75 is a miss.
    small->minHitSize = {140, 140};
    rig.Build();
    const Vec2 centre{540, 960};
    EXPECT_EQ(rig.HitNode(centre + Vec2{65, 0}), small->node());
    EXPECT_EQ(rig.HitNode(centre + Vec2{0, -65}), small->node());
    EXPECT_EQ(rig.HitNode(centre + Vec2{75, 0}), nullptr);
    ExpectRect(rig.Rect(small->node()), {510, 910, 60, 100}, "drawn");
    ExpectRect(rig.world.ui().ScreenRect(rig.world, *small->node(), ui::UiSystem::Area::Hit), {470, 890, 140, 140},
               "hit area");
}

TEST(HitTestTest, ALabelOnAButtonReachesTheButton) {
    UiRig rig;
    ui::Button* b = rig.Btn(rig.canvas, "btn", {}, {300, 120});
    auto* label = UiRig::Box(b->node(), "label", {}, {200, 60})->AddComponent<ui::Text>();
    // Makes the label a target in its own right. It lies over the button's face and so takes the
    // hit first.
    label->raycastTarget = true;
    label->text = "OK";
    rig.Build();
    EXPECT_EQ(rig.HitNode({540, 960}), label->node());
    // The hit and its handler are two steps: the label has no click handling of its own, so the
    // press goes up the tree to the button.
    EXPECT_EQ(ui::UiSystem::HandlerNode(label), b->node());
    rig.Tap({540, 960});
    EXPECT_EQ(rig.clicks, (std::vector<std::string>{"btn"}));
}

// ---- Pointer routing -----------------------------------------------------------------------

// Two buttons side by side and free space above them.
struct PointerRig : UiRig {
    PointerRig() {
        a = Btn(canvas, "a", {-200, 0});
        b = Btn(canvas, "b", {200, 0});
    }
    // Screen pixels. The buttons stand 200 to either side of the middle, 540, and are 200 wide, so
    // they span 240 to 440 and 640 to 840. The free point lies well above both.
    static constexpr Vec2 kA{340, 960}, kB{740, 960}, kFree{540, 300};
    ui::Button* a = nullptr;
    ui::Button* b = nullptr;
};

TEST(PointerTest, APressAButtonTakesIsNotSeenByTheGameAndAPressElsewhereIs) {
    PointerRig rig;
    rig.Build();
    // A reference, so the checks below read the state left by the latest frame.
    vt::Input& in = rig.world.input;

    rig.Tap(PointerRig::kA);  // down and up in one frame
    EXPECT_EQ(rig.clicks, (std::vector<std::string>{"a"}));
    // The game must not see either edge of a tap that a button took, even though both came in one
    // frame.
    EXPECT_FALSE(in.PointerDown());
    EXPECT_FALSE(in.PointerUp());

    rig.Tap(PointerRig::kFree);  // the capture ended with the press: the next one is the game's
    EXPECT_TRUE(in.PointerDown());
    EXPECT_TRUE(in.PointerUp());
    EXPECT_EQ(rig.clicks.size(), 1u);

    // A press held over frames stays the button's until it ends, with the pressed look.
    rig.Down(PointerRig::kB);
    rig.Frame();
    EXPECT_FALSE(in.PointerDown());
    EXPECT_FALSE(in.PointerHeld());
    EXPECT_TRUE(rig.b->Pressed());
    // The pressed look is a tint below 1 on the face. It has to return to exactly 1 on release, as
    // checked further down.
    EXPECT_LT(rig.b->targetGraphic->stateTint, 1.0f);
    // Moves a few pixels but stays on the button, so the press keeps its owner and the release
    // still clicks.
    rig.world.input.QueuePointer(vt::PointerPhase::Move, {745, 965});
    rig.Frame();
    EXPECT_FALSE(in.PointerHeld());
    rig.Up({745, 965});
    rig.Frame();
    EXPECT_FALSE(in.PointerUp());
    EXPECT_FALSE(rig.b->Pressed());
    EXPECT_EQ(rig.b->targetGraphic->stateTint, 1.0f);
    EXPECT_EQ(rig.clicks, (std::vector<std::string>{"a", "b"}));

    rig.Down(PointerRig::kFree);
    rig.Frame();
    EXPECT_TRUE(in.PointerDown());
    EXPECT_TRUE(in.PointerHeld());
}

// Who gets a press is settled where it goes down. Sliding off a button cancels the click, and
// releasing over one does not click it if the press began elsewhere.
TEST(PointerTest, AClickNeedsDownAndUpOverTheSameButton) {
    struct Case {
        const char* what;
        Vec2 down, up;
        std::vector<std::string> clicks;
        bool gameSeesDown;
    } cases[] = {
        {"down and up on a", PointerRig::kA, PointerRig::kA, {"a"}, false},
        {"down and up on b", PointerRig::kB, PointerRig::kB, {"b"}, false},
        {"down on a, up on b", PointerRig::kA, PointerRig::kB, {}, false},
        {"down on a, up off it", PointerRig::kA, PointerRig::kFree, {}, false},
        {"down off it, up on a", PointerRig::kFree, PointerRig::kA, {}, true},
    };
    for (const Case& c : cases) {
        PointerRig rig;
        rig.Build();
        rig.Down(c.down);
        rig.Frame();
        // Read after the frame with the press and before the release is queued, since the down
        // flag belongs to that frame.
        EXPECT_EQ(rig.world.input.PointerDown(), c.gameSeesDown) << c.what;
        rig.Up(c.up);
        rig.Frame();
        EXPECT_EQ(rig.clicks, c.clicks) << c.what;
    }
}

TEST(PointerTest, ANonInteractableButtonTakesThePressButDoesNotClick) {
    for (bool byGroup : {false, true}) {
        PointerRig rig;
        if (byGroup) {
            // The button moves under a group that is not interactable.
            Node* group = UiRig::Elem(rig.canvas, "group", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
            // The button's own flag stays on in this case. IsInteractable must take the groups
            // above it into account.
            group->AddComponent<ui::GroupAlpha>()->interactable = false;
            rig.a->node()->SetParent(group, false);
        } else {
            rig.a->interactable = false;
        }
        rig.Build();
        EXPECT_FALSE(rig.a->IsInteractable());
        rig.Down(PointerRig::kA);
        rig.Frame();
        EXPECT_FALSE(rig.a->Pressed()) << byGroup;
        // A button that cannot be used still shields what is behind it: the game sees neither the
        // press nor the release.
        EXPECT_FALSE(rig.world.input.PointerDown()) << byGroup;  // taken all the same
        rig.Up(PointerRig::kA);
        rig.Frame();
        EXPECT_TRUE(rig.clicks.empty()) << byGroup;
        EXPECT_FALSE(rig.world.input.PointerUp()) << byGroup;
    }
}

TEST(PointerTest, APressGoesThroughWhatDoesNotTakeThePointer) {
    // One way each of keeping the top button, or the whole screen around it, from taking the
    // press. None is the plain case to compare with.
    enum class Block { None, GroupLetsThrough, ReceiverDisabled, Inactive, NotATarget, TransparentGroup };
    struct Case {
        const char* what;
        Block block;
        bool withUnder;
        std::vector<std::string> clicks;
        bool gameSeesDown;
    } cases[] = {
        {"the top button", Block::None, true, {"top"}, false},
        {"group with blocksRaycasts off", Block::GroupLetsThrough, true, {"under"}, false},
        {"disabled pointer receiver", Block::ReceiverDisabled, true, {"under"}, false},
        {"inactive top button", Block::Inactive, true, {"under"}, false},
        {"top face not a target", Block::NotATarget, true, {"under"}, false},
        // A group faded out still takes the pointer unless it says it does not.
        {"group at alpha 0", Block::TransparentGroup, true, {"top"}, false},
        {"nothing under: the game", Block::GroupLetsThrough, false, {}, true},
        {"receiver off, nothing under: the game", Block::ReceiverDisabled, false, {}, true},
    };
    for (const Case& c : cases) {
        UiRig rig;
        // Made before the screen, so it is drawn below it, and large enough to contain the pressed
        // point. Without it, a press that gets through has nobody left but the game.
        if (c.withUnder) rig.Btn(rig.canvas, "under", {}, {1000, 1000});
        Node* screen = UiRig::Elem(rig.canvas, "screen", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
        auto* group = screen->AddComponent<ui::GroupAlpha>();
        // Stands on the screen node above the button. Switched off, it takes the whole subtree out
        // of the pointer's reach while the widgets themselves stay enabled.
        auto* receiver = screen->AddComponent<ui::PointerReceiver>();
        ui::Button* top = rig.Btn(screen, "top", {}, {300, 300});
        rig.Build();
        // Applied once the scene is built and before any press, so the routing must read these
        // settings live.
        switch (c.block) {
            case Block::None: break;
            case Block::GroupLetsThrough: group->blocksRaycasts = false; break;
            case Block::ReceiverDisabled: receiver->SetEnabled(false); break;
            case Block::Inactive: top->node()->SetActive(false); break;
            case Block::NotATarget: top->targetGraphic->raycastTarget = false; break;
            // Alpha governs drawing alone; letting the pointer through is the business of
            // blocksRaycasts. The invisible button still gets its click.
            case Block::TransparentGroup: group->alpha = 0; break;
        }
        rig.Down({540, 960});
        rig.Frame();
        EXPECT_EQ(rig.world.input.PointerDown(), c.gameSeesDown) << c.what;
        rig.Up({540, 960});
        rig.Frame();
        EXPECT_EQ(rig.clicks, c.clicks) << c.what;
    }
}

TEST(PointerTest, APressStartingInTheFrameAButtonPressEndsIsTheGames) {
    // A quick tap on a button and a touch elsewhere can share one frame on a fast device.
    PointerRig rig;
    rig.Build();
    // Three events in one frame, handled in order: the press on the button ends with the second,
    // so the third finds no capture and goes to the game.
    rig.Down(PointerRig::kA);
    rig.Up(PointerRig::kA);
    rig.Down(PointerRig::kFree);
    rig.Frame();
    EXPECT_EQ(rig.clicks, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(rig.world.input.PointerDown());
    // No release was queued, so the game's press lasts into the next frame as held.
    rig.Frame();
    EXPECT_TRUE(rig.world.input.PointerHeld());
}

TEST(PointerTest, AButtonDestroyedWhileHeldIsForgotten) {
    PointerRig rig;
    rig.Build();
    rig.Down(PointerRig::kA);
    rig.Frame();
    ASSERT_TRUE(rig.a->Pressed());
    // From here on the button pointer must not be used: the node and its components go with the
    // frames that follow.
    rig.a->node()->Destroy();
    rig.Frame();  // the node is freed at the end of this frame
    rig.Frame();
    // The release lands where the button was. It must neither click nor reach for the freed
    // button.
    rig.Up(PointerRig::kA);
    rig.Frame();
    EXPECT_TRUE(rig.clicks.empty());
    rig.Tap(PointerRig::kB);  // and the next press works as ever
    EXPECT_EQ(rig.clicks, (std::vector<std::string>{"b"}));
}

// ---- Toggle and slider ---------------------------------------------------------------------

TEST(ToggleTest, SetIsOnNotifiesOnAChangeAndWithoutNotifyOnlyShows) {
    UiRig rig;
    ui::Image* face = UiRig::Target(rig.canvas, "tgl", {}, {200, 200});
    auto* t = face->node()->AddComponent<ui::Toggle>();
    t->targetGraphic = face;
    // Two child nodes, of which exactly one is active at a time to show the state.
    t->graphicOn = UiRig::Box(face->node(), "on", {}, {50, 50});
    t->graphicOff = UiRig::Box(face->node(), "off", {}, {50, 50});
    std::vector<bool> heard;
    t->onValueChanged.push_back([&](bool v) { heard.push_back(v); });
    rig.Build();
    // A new toggle starts switched on, and building the scene already brings the two nodes into
    // line with that.
    EXPECT_TRUE(t->graphicOn->ActiveSelf());
    EXPECT_FALSE(t->graphicOff->ActiveSelf());

    // Changes the state and the shown node but leaves the listeners alone.
    t->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(t->isOn);
    EXPECT_FALSE(t->graphicOn->ActiveSelf());
    EXPECT_TRUE(t->graphicOff->ActiveSelf());
    EXPECT_TRUE(heard.empty());

    t->SetIsOn(false);  // no change, no notice
    EXPECT_TRUE(heard.empty());
    t->SetIsOn(true);
    EXPECT_EQ(heard, (std::vector<bool>{true}));
    EXPECT_TRUE(t->graphicOn->ActiveSelf());

    // A click goes the same way as SetIsOn: it flips the state and tells the listeners once.
    rig.Tap({540, 960});
    EXPECT_FALSE(t->isOn);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));

    t->interactable = false;
    rig.Tap({540, 960});
    EXPECT_FALSE(t->isOn);
    EXPECT_EQ(heard.size(), 2u);
}

TEST(SliderTest, FillRunsFromTheLeftToTheValueAndTheHandleStandsAtIt) {
    UiRig rig;
    Node* sliderNode = UiRig::Box(rig.canvas, "slider", {}, {500, 40});
    auto* slider = sliderNode->AddComponent<ui::Slider>();
    Node* fill = sliderNode->CreateChild("fill");
    slider->fillRect = fill->AddComponent<ui::RectElement>();
    Node* handle = sliderNode->CreateChild("handle");
    slider->handleRect = handle->AddComponent<ui::RectElement>();
    // Just the width matters here. With a height of 0 the handle still covers the slider's full
    // 40, so it is stretched vertically.
    slider->handleRect->sizeDelta = {20, 0};
    rig.Build();
    // The slider spans x 290..790, y 940..980.
    struct Case {
        float set, value;
    } cases[] = {{0.25f, 0.25f}, {0.045f, 0.045f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {-1.0f, 0.0f}};
    // Values outside 0 to 1 are clamped, so 1.5 stands at the right end and -1 at the left, where
    // the fill has no width.
    for (const Case& c : cases) {
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value, c.value) << c.set;
        // At 0.25 the edge is 290 + 125 = 415. The fill ends there, and the handle, 20 wide, is
        // centred on it from 405 to 425. At the ends it sticks out by half its width.
        const float edge = 290 + 500 * c.value;
        ExpectRect(rig.Rect(fill), {290, 940, 500 * c.value, 40}, "fill at " + std::to_string(c.set));
        ExpectRect(rig.Rect(handle), {edge - 10, 940, 20, 40}, "handle at " + std::to_string(c.set));
    }
}

// ---- Text ----------------------------------------------------------------------------------

TEST(TextTest, SetTextTracesEachChangeOfANamedFieldOnce) {
    std::vector<std::string> lines;
    // The sink is shared by the whole process and holds a reference to the local list, so it has
    // to be taken out again before the list goes away.
    vt::SetTraceSink([&](const vt::TraceLine& l) { lines.push_back(l.Members()); });
    {
        UiRig rig;
        auto* named = UiRig::Box(rig.canvas, "txt_score", {}, {100, 100})->AddComponent<ui::Text>();
        auto* unnamed = UiRig::Box(rig.canvas, "", {}, {100, 100})->AddComponent<ui::Text>();
        rig.Build();
        named->SetText("12");
        // Repeats the text already set, so it must add no line.
        named->SetText("12");
        unnamed->SetText("99");
        named->SetText("");
        EXPECT_EQ(named->text, "");
        EXPECT_EQ(unnamed->text, "99");
    }
    // Done after the rig's scope has closed, so anything traced while the world is torn down would
    // be caught as well.
    vt::SetTraceSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{R"("ev":"text","field":"txt_score","text":"12")",
                                               R"("ev":"text","field":"txt_score","text":"")"}));
}

// ---- Drawing -------------------------------------------------------------------------------

TEST(DrawTest, ARadialFillCoversItsShareFromTheTopClockwise) {
    // Made once and shared by the worlds built in the loops.
    const vt::SpriteRef sprite = WhiteSprite();
    // On a square, every eighth of a turn from the top sweeps an eighth of the area.
    for (float amount : {0.0f, 0.125f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        for (bool clockwise : {true, false}) {
            UiRig rig;
            auto* img = UiRig::Box(rig.canvas, "ring", {}, {400, 400})->AddComponent<ui::Image>();
            img->sprite = sprite;
            img->type = ui::Image::Type::Filled;
            img->fillMethod = ui::Image::FillMethod::Radial360;
            img->fillClockwise = clockwise;
            img->fillAmount = amount;
            rig.Build();
            vt::DrawList d = rig.Draw();
            const std::string what = std::to_string(amount) + (clockwise ? " cw" : " ccw");
            // The square is 400 x 400 = 160000 pixels, so a fill of 0.125 has to cover 20000. The
            // tolerance is 16 pixels.
            EXPECT_NEAR(Area(d), amount * 400 * 400, 400 * 400 * 1e-4f) << what;
            const int triangles = int(d.indices.size() / 3);
            // The pie is cut in pieces along the turn: as many as the share it covers.
            EXPECT_GE(triangles, int(std::floor(amount * 48))) << what;
            // A full turn is cut in 48. A fill of 0.25 may therefore use 12 to 16 triangles, the
            // upper limit leaving room for four extra.
            EXPECT_LE(triangles, int(std::ceil(amount * 48)) + 4) << what;
            if (amount == 0.25f) {
                // The first quarter is the top right one (clockwise) or the top left one.
                RectF b = Bounds(d);
                // The image spans x 340 to 740 and y 760 to 1160 about its centre 540, 960. Its
                // top right quarter starts at 540, 760, the top left one at 340, 760.
                ExpectRect(b, {clockwise ? 540.0f : 340.0f, 760, 200, 200}, what, 0.1f);
            }
        }
    }
}

TEST(DrawTest, ARadialFillWithoutASpriteStillCoversOnlyItsShare) {
    UiRig rig;
    auto* img = UiRig::Box(rig.canvas, "pie", {}, {400, 400})->AddComponent<ui::Image>();
    img->type = ui::Image::Type::Filled;
    img->fillMethod = ui::Image::FillMethod::Radial360;
    img->fillAmount = 0.25f;
    rig.Build();
    EXPECT_NEAR(Area(rig.Draw()), 0.25f * 400 * 400, 16);
    // Takes effect at the next Draw without a frame being stepped; nothing may be left of the pie.
    img->fillAmount = 0;
    EXPECT_NEAR(Area(rig.Draw()), 0, 1);
}

TEST(DrawTest, AHorizontalFillKeepsItsShareFromTheChosenSide) {
    const vt::SpriteRef sprite = WhiteSprite();
    for (bool withSprite : {true, false})
        for (bool fromRight : {false, true})
            for (float amount : {0.0f, 0.3f, 1.0f}) {
                UiRig rig;
                auto* img = UiRig::Box(rig.canvas, "bar", {}, {500, 40})->AddComponent<ui::Image>();
                if (withSprite) img->sprite = sprite;
                // The fill method is left at its default, which is the horizontal one.
                img->type = ui::Image::Type::Filled;
                img->fillFromRight = fromRight;
                img->fillAmount = amount;
                rig.Build();
                vt::DrawList d = rig.Draw();
                const std::string what = std::to_string(amount) + (withSprite ? " sprite" : " plain") +
                                         (fromRight ? " from right" : " from left");
                EXPECT_NEAR(Area(d), amount * 500 * 40, 1) << what;
                // An empty fill has no triangles to take bounds from.
                if (amount > 0) {
                    RectF b = Bounds(d);
                    // The bar spans 290 to 790. Filled to 0.3 from the right it is 150 wide and
                    // begins at 790 - 150 = 640; from the left it begins at 290 whatever the
                    // amount.
                    EXPECT_NEAR(b.x, fromRight ? 790 - 500 * amount : 290, 0.05f) << what;
                    EXPECT_NEAR(b.w, 500 * amount, 0.05f) << what;
                }
            }
}

TEST(DrawTest, GroupAlphaMultipliesDownTheTreeAndZeroDrawsNothing) {
    UiRig rig;
    Node* outer = UiRig::Elem(rig.canvas, "outer", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    auto* outerGroup = outer->AddComponent<ui::GroupAlpha>();
    outerGroup->alpha = 0.5f;
    Node* inner = UiRig::Elem(outer, "inner", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    inner->AddComponent<ui::GroupAlpha>()->alpha = 0.5f;
    auto* img = UiRig::Box(inner, "img", {}, {100, 100})->AddComponent<ui::Image>();
    img->color = {1, 0.5f, 0.25f, 0.8f};
    auto* outside = UiRig::Box(rig.canvas, "outside", {0, 500}, {100, 100})->AddComponent<ui::Image>();
    outside->color = {0, 0, 1, 1};
    rig.Build();

    vt::DrawList d = rig.Draw();
    ASSERT_EQ(d.vertices.size(), 8u);  // two quads, in drawing order
    // Vertex colours are premultiplied: (1, 0.5, 0.25) at an alpha of 0.8 x 0.5 x 0.5 = 0.2.
    for (size_t i = 0; i < 4; ++i) {
        vt::Rgba8 c = d.vertices[i].color;
        // Red is 255 x 0.2 = 51, green half of that, 25.5, and blue a quarter, 12.75. The
        // tolerance of 1 allows for rounding either way.
        EXPECT_NEAR(c.r, 51, 1);
        EXPECT_NEAR(c.g, 26, 1);
        EXPECT_NEAR(c.b, 13, 1);
        EXPECT_NEAR(c.a, 51, 1);
    }
    // The second quad hangs directly under the canvas, so neither group may change its colour.
    EXPECT_EQ(d.vertices[4].color, (vt::Rgba8{0, 0, 255, 255}));

    outerGroup->alpha = 0;
    d = rig.Draw();
    // At alpha 0 the image puts no vertices into the list at all, where a transparent quad would
    // still count four. What remains is the quad outside the groups.
    ASSERT_EQ(d.vertices.size(), 4u);
    EXPECT_EQ(d.vertices[0].color, (vt::Rgba8{0, 0, 255, 255}));
}

}  // namespace
