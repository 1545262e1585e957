// The scene-to-draw-list traversal: where things land through the hierarchy, the draw order
// (sorting layer, sorting order, scene order, sorting groups as one unit), what is skipped,
// how materials change a sprite, and the other renderers (lines, text, particles, trails).
#include "platform/render/SceneRenderer.h"
#include "platform/core/Function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/render/Rasterise.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"

namespace vt {
namespace {

// Render fills the image with this before anything is drawn, so the tests read a pixel equal to it
// as one that nothing covered.
constexpr Rgba8 kBack{0, 0, 0, 255};
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
// The same three colours as renderers take them. Alpha is 1, so a covered pixel can be compared
// exactly with its Rgba8 twin.
constexpr Color cRed{1, 0, 0, 1}, cGreen{0, 1, 0, 1}, cBlue{0, 0, 1, 1};

// A 100x200 screen seeing 20 units of height: 10 pixels per unit, world origin at (50, 100).
void SetUpView(World& w) {
    // The size set below is half the visible height: 200 pixels over 2 * 10 units gives 10 pixels
    // per unit. The 100 pixel width then shows x from -5 to 5 and y from -10 to 10, and the
    // positions used in the tests rely on those limits.
    w.screen = {100, 200};
    w.camera.orthographicSize = 10;
}

// One world unit square, white, 10 pixels at 10 pixels per unit.
const SpriteRef& UnitSquare() {
    // Made on the first call and shared by every square after that. White leaves the renderer's
    // colour unchanged when the two are multiplied.
    static SpriteRef s = Sprite::Create(Textures::Create(Image(10, 10, Rgba8{255, 255, 255, 255}), "unit"), 10);
    return s;
}

// The position is local to the parent. The renderer is returned so that a test can go on to set
// its size, material or flip, or reach the new node through node().
SpriteRenderer* AddSquare(Node* parent, Vec3 at, Color color, int order = 0, int layer = 0) {
    Node* n = parent->CreateChild("square");
    n->localPosition = at;
    auto* sr = n->AddComponent<SpriteRenderer>();
    sr->sprite = UnitSquare();
    sr->color = color;
    sr->sortingOrder = order;
    sr->sortingLayer = layer;
    return sr;
}

// Each call uses a new SceneRenderer, so nothing kept by an earlier renderer can affect the
// picture. Tests about what is kept between frames hold on to one renderer and call Build
// themselves.
Image Render(World& w) {
    SceneRenderer renderer;
    DrawList list;
    renderer.Build(w, list);
    Image img(w.screen.width, w.screen.height, kBack);
    RasteriseDrawList(list, img);
    return img;
}

// Truncating to int picks the pixel that contains the point: x = 2.35 maps to 73.5 and reads
// column 73. The point has to lie inside the view, because the result indexes the image directly.
Rgba8 At(const World& w, const Image& img, float x, float y) {
    Vec2 p = w.camera.WorldToScreen({x, y, 0}, w.screen);
    return img.At(int(p.x), int(p.y));
}

TEST(RenderScene, CameraViewMatchesTheCamera) {
    Camera cam;
    cam.position = {3, -2, -10};
    // With 2340 pixels over 29 units the scale is about 80.7 pixels per unit, and the camera is
    // off the origin, so a mistake in either scale or offset shows up well above the hundredth of
    // a pixel allowed.
    cam.orthographicSize = 14.5f;
    Screen screen{1080, 2340};
    Affine2 view = CameraView(cam, screen);
    // These three points are not on one line, which is enough to pin down a 2D affine map
    // completely: scale, turn and offset.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{-7, 12, 0}, Vec3{5.5f, -20, 0}}) {
        Vec2 want = cam.WorldToScreen(p, screen), got = view.Apply({p.x, p.y});
        EXPECT_NEAR(got.x, want.x, 1e-2f);
        EXPECT_NEAR(got.y, want.y, 1e-2f);
    }
}

TEST(RenderScene, PlacesSpritesThroughTheHierarchy) {
    World w;
    SetUpView(w);
    AddSquare(&w.Root(), {2, 1, 0}, cRed);
    // A 2x1 sprite under a parent turned a quarter and doubled: it stands 2 wide and 4 tall
    // around the child's world position (-2, -1).
    Node* parent = w.CreateNode("parent");
    parent->localPosition = {-2, -3, 0};
    parent->localEulerAngles = {0, 0, 90};
    parent->localScale = {2, 2, 1};
    // The parent's scale applies first, then its turn, then its position: (1, 0) becomes (2, 0),
    // then (0, 2), then (-2, -1). The 2x1 size doubles to 4x2 and the quarter turn swaps the
    // sides, so the sprite covers x from -3 to -1 and y from -3 to 1.
    AddSquare(parent, {1, 0, 0}, cBlue)->size = {2, 1};
    Image img = Render(w);

    EXPECT_EQ(At(w, img, 2, 1), kRed);
    // The red square covers 1.5 to 2.5 across and 0.5 to 1.5 up. This point is just inside a
    // corner, and the next two are 0.2 units, or 2 pixels, past an edge.
    EXPECT_EQ(At(w, img, 2.35f, 1.35f), kRed);
    EXPECT_EQ(At(w, img, 2.7f, 1), kBack);
    EXPECT_EQ(At(w, img, 2, 1.7f), kBack);
    // One point near each of the four edges. Without the turn the sprite would reach only from -2
    // to 0 in y, and the first two would miss it.
    for (Vec2 inside : {Vec2{-2, 0.7f}, Vec2{-2, -2.7f}, Vec2{-2.8f, -1}, Vec2{-1.2f, -1}})
        EXPECT_EQ(At(w, img, inside.x, inside.y), kBlue) << inside.x << "," << inside.y;
    // The last two points would be covered if the sprite were still 4 wide, so they also catch a
    // missing turn.
    for (Vec2 outside : {Vec2{-2, 1.4f}, Vec2{-0.6f, -1}, Vec2{-3.4f, -1}})
        EXPECT_EQ(At(w, img, outside.x, outside.y), kBack) << outside.x << "," << outside.y;
}

// The walk keeps each node's world matrix from frame to frame; every change above or on a
// node must still reach what is drawn in the next frame through the same renderer.
TEST(RenderScene, KeptWorldMatricesFollowEveryChange) {
    // Before any change the child is at (1, 0) + (1, 1) + (1, 0) = (3, 1). Turning the grandparent
    // takes the child's offset (2, 1) to (-1, 2), which gives (0, 2). Doubling the parent doubles
    // the child's own offset, which gives (2, 1) + (2, 0) = (4, 1). The new parent at (-5, 5)
    // gives (-4, 5), since the child keeps its local position.
    struct Case {
        const char* name;
        std::function<void(Node& grand, Node& parent, Node& child, Node& other)> change;
        Vec2 centre, size;  // the child's square afterwards, world units
    } cases[] = {
        {"nothing changes", [](Node&, Node&, Node&, Node&) {}, {3, 1}, {1, 1}},
        {"the grandparent moves", [](Node& g, Node&, Node&, Node&) { g.localPosition = {-1, -2, 0}; }, {1, -1}, {1, 1}},
        {"the parent moves", [](Node&, Node& p, Node&, Node&) { p.localPosition.x += 2; }, {5, 1}, {1, 1}},
        {"the grandparent turns a quarter", [](Node& g, Node&, Node&, Node&) { g.localEulerAngles = {0, 0, 90}; },
         {0, 2}, {1, 1}},
        {"the parent doubles", [](Node&, Node& p, Node&, Node&) { p.localScale = {2, 2, 1}; }, {4, 1}, {2, 2}},
        {"the child stretches after its local matrix was read elsewhere",
         [](Node&, Node&, Node& c, Node&) {
             // The local matrix is read between the change and the next Build. A walk that noticed
             // changes only through a mark cleared by such a read would go on drawing the old
             // width.
             c.localScale = {3, 1, 1};
             (void)c.LocalMatrix();
         },
         {3, 1}, {3, 1}},
        {"the parent turns and turns back",
         [](Node&, Node& p, Node&, Node&) {
             // The world matrix is read while the parent is turned, so one for 45 degrees may have
             // been worked out by the time the turn is undone. The drawn square must come from the
             // final, unturned state.
             p.localEulerAngles = {0, 0, 45};
             (void)p.WorldMatrix();
             p.localEulerAngles = {};
         },
         {3, 1}, {1, 1}},
        {"the child moves to another parent", [](Node&, Node&, Node& c, Node& o) { c.SetParent(&o, false); }, {-4, 5},
         {1, 1}},
    };
    for (const Case& c : cases) {
        World w;
        SetUpView(w);
        Node* grand = w.CreateNode("grand");
        grand->localPosition = {1, 0, 0};
        Node* parent = grand->CreateChild("parent");
        parent->localPosition = {1, 1, 0};
        Node* other = w.CreateNode("other");
        other->localPosition = {-5, 5, 0};
        SpriteRenderer* child = AddSquare(parent, {1, 0, 0}, cRed);
        SceneRenderer renderer;
        DrawList list;
        renderer.Build(w, list);  // the first frame: every matrix made and kept
        c.change(*grand, *parent, *child->node(), *other);
        // Emptied so that the vertices checked below come from the second frame alone.
        list.Clear();
        renderer.Build(w, list);
        // The next line reads the first vertex, so a wrong count has to stop the test here.
        ASSERT_EQ(list.vertices.size(), 4u) << c.name;
        // The bounding box of the four corners, in screen pixels. Minimum and maximum make the
        // check independent of the order of the corners, which a quarter turn changes.
        Vec2 lo = list.vertices[0].position, hi = lo;
        for (const Vertex& v : list.vertices) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
        }
        const Vec2 centre = w.camera.WorldToScreen({c.centre.x, c.centre.y, 0}, w.screen);
        // Must agree with SetUpView: 200 pixels over 20 units. The stretched child, 3 units wide,
        // has to measure 30 pixels.
        constexpr float kPixelsPerUnit = 10;
        EXPECT_NEAR((lo.x + hi.x) / 2, centre.x, 1e-3f) << c.name;
        EXPECT_NEAR((lo.y + hi.y) / 2, centre.y, 1e-3f) << c.name;
        EXPECT_NEAR(hi.x - lo.x, c.size.x * kPixelsPerUnit, 1e-3f) << c.name;
        EXPECT_NEAR(hi.y - lo.y, c.size.y * kPixelsPerUnit, 1e-3f) << c.name;
    }
}

// What lies wholly outside the screen is left out of the list; anything that reaches into it,
// by however little, is drawn whole.
TEST(RenderScene, LeavesOutOnlyWhatIsWhollyOffScreen) {
    // The view ends at x = 5 and y = 10, and a unit square reaches 0.5 from its centre. At x = 5.6
    // its near edge is at 5.1 and it is dropped; at 5.4 the edge is at 4.9 and it stays. The 30x30
    // square shows that testing corners alone is not enough, and the 1x40 one, covering x from
    // -6.5 to -5.5, that overlapping in y alone does not count.
    struct Case {
        const char* name;
        Vec3 at;
        Vec2 size;
        bool drawn;
    } cases[] = {
        {"on screen", {0, 0, 0}, {1, 1}, true},
        {"past the right edge", {5.6f, 0, 0}, {1, 1}, false},
        {"past the left edge", {-5.6f, 3, 0}, {1, 1}, false},
        {"above the top", {0, 10.6f, 0}, {1, 1}, false},
        {"below the bottom", {2, -10.6f, 0}, {1, 1}, false},
        {"across the right edge", {5.4f, 0, 0}, {1, 1}, true},
        {"over the bottom-left corner", {-5.4f, -10.4f, 0}, {1, 1}, true},
        {"larger than the screen, every corner outside", {0, 0, 0}, {30, 30}, true},
        {"beside the screen though above and below its ends", {-6, 0, 0}, {1, 40}, false},
    };
    for (const Case& c : cases) {
        World w;
        SetUpView(w);
        AddSquare(&w.Root(), c.at, cRed)->size = c.size;
        SceneRenderer renderer;
        DrawList list;
        renderer.Build(w, list);
        // A sprite is one quad: four vertices and two triangles of three indices. Exactly these
        // counts for the squares that cross an edge show that they are not cut to the screen.
        EXPECT_EQ(list.vertices.size(), c.drawn ? 4u : 0u) << c.name;
        EXPECT_EQ(list.indices.size(), c.drawn ? 6u : 0u) << c.name;
    }
}

TEST(RenderScene, DrawOrder) {
    // Each case stacks squares on the origin; the colour seen there is the one drawn last.
    struct Case {
        const char* name;
        // Fills an empty world whose view is already set up. Squares go in at the origin of their
        // parent, so they all cover the same pixels.
        vt::Function<void(World&)> build;
        Rgba8 top;
    } cases[] = {
        {"higher order wins though earlier in the scene",
         [](World& w) {
             AddSquare(&w.Root(), {}, cRed, 1);
             AddSquare(&w.Root(), {}, cBlue, 0);
         },
         kRed},
        {"equal orders: later in the scene wins",
         [](World& w) {
             AddSquare(&w.Root(), {}, cRed, 3);
             AddSquare(&w.Root(), {}, cBlue, 3);
         },
         kBlue},
        {"scene order is depth first, not creation order",
         [](World& w) {
             // The walk visits red, then its child green, then blue. In creation order green would
             // come last and be on top.
             SpriteRenderer* parent = AddSquare(&w.Root(), {}, cRed);
             AddSquare(&w.Root(), {}, cBlue);
             AddSquare(parent->node(), {}, cGreen);  // created last, drawn before the blue sibling
         },
         kBlue},
        {"sorting layer beats order",
         [](World& w) {
             // Layer 1 is drawn after layer 0, so the orders -5 and 50 are never weighed against
             // each other.
             AddSquare(&w.Root(), {}, cRed, -5, 1);
             AddSquare(&w.Root(), {}, cBlue, 50, 0);
         },
         kRed},
        {"a sorting group sorts as one item at its own order",
         [](World& w) {
             Node* g = w.CreateNode("group");
             // Against the rest of the scene the group counts as 5, which beats blue's 4. The -100
             // of its member matters only inside the group.
             g->AddComponent<SortingGroup>()->sortingOrder = 5;
             AddSquare(g, {}, cGreen, -100);
             AddSquare(&w.Root(), {}, cBlue, 4);
         },
         kGreen},
        {"members' high orders do not lift their group",
         [](World& w) {
             AddSquare(&w.Root(), {}, cBlue, 6);
             Node* g = w.CreateNode("group");
             g->AddComponent<SortingGroup>()->sortingOrder = 5;
             AddSquare(g, {}, cGreen, 100);
         },
         kBlue},
        {"inside a group its members sort by their own orders",
         [](World& w) {
             Node* g = w.CreateNode("group");
             g->AddComponent<SortingGroup>();
             AddSquare(g, {}, cRed, 2);
             AddSquare(g, {}, cGreen, 1);
         },
         kRed},
        {"a group nested in a group sorts among that group's members",
         [](World& w) {
             Node* outer = w.CreateNode("outer");
             outer->AddComponent<SortingGroup>()->sortingOrder = 10;
             Node* inner = outer->CreateChild("inner");
             // The outer group's 10 beats blue's 9. Inside it the inner group counts as 1 against
             // green's 2, so green is drawn later, and red's 99 never leaves the inner group.
             inner->AddComponent<SortingGroup>()->sortingOrder = 1;
             AddSquare(inner, {}, cRed, 99);
             AddSquare(outer, {}, cGreen, 2);
             AddSquare(&w.Root(), {}, cBlue, 9);
         },
         kGreen},
        {"a disabled group does not group",
         [](World& w) {
             Node* g = w.CreateNode("group");
             // With the group switched off, green takes part by its own order, 100 against blue's
             // 6.
             g->AddComponent<SortingGroup>()->SetEnabled(false);
             AddSquare(g, {}, cGreen, 100);
             AddSquare(&w.Root(), {}, cBlue, 6);
         },
         kGreen},
    };
    for (const Case& c : cases) {
        World w;
        SetUpView(w);
        c.build(w);
        Image img = Render(w);
        EXPECT_EQ(At(w, img, 0, 0), c.top) << c.name;
    }
}

// The squares stand 2 or more units apart, so one picture serves for all the checks and each
// sampled point belongs to one square.
TEST(RenderScene, SkipsWhatIsOffAndAppliesMaterials) {
    World w;
    SetUpView(w);
    // Three ways to be off: the square's own node, a node above it, and only the renderer
    // component while its node stays active.
    AddSquare(&w.Root(), {-3, 6, 0}, cRed)->node()->SetActive(false);
    Node* hiddenParent = w.CreateNode("hidden");
    AddSquare(hiddenParent, {-3, 4, 0}, cRed);
    hiddenParent->SetActive(false);
    AddSquare(&w.Root(), {-3, 2, 0}, cRed)->SetEnabled(false);

    // Renderer colour times material colour.
    SpriteRenderer* tinted = AddSquare(&w.Root(), {0, 6, 0}, Color{1, 1, 0, 1});
    // Channel by channel, (1, 1, 0) times (0, 1, 1) is (0, 1, 0), plain green. Either colour on
    // its own would give a different result.
    tinted->material.color = Color{0, 1, 1, 1};
    // Half a fill from the top keeps the top half only.
    SpriteRenderer* half = AddSquare(&w.Root(), {0, 4, 0}, cRed);
    // The square covers y from 3.5 to 4.5, so half a fill leaves 4 to 4.5. The checks sample the
    // middle of each half, at 4.25 and 3.75.
    half->material.SetFloat("_Fill", 0.5f);
    half->material.fillDirection = FillDirection::TopDown;
    // One shared material recolours every renderer that uses it, and overrides their own.
    auto shared = std::make_shared<Material>();
    SpriteRenderer* a = AddSquare(&w.Root(), {3, 6, 0}, Color::White());
    SpriteRenderer* b = AddSquare(&w.Root(), {3, 4, 0}, Color::White());
    a->sharedMaterial = b->sharedMaterial = shared;
    a->material.color = cRed;
    // Set after the material was handed to both renderers, which hold the same object, so both
    // turn blue. The red in the first one's own material must have no effect.
    shared->color = cBlue;
    // "_MainTex" swaps the picture; flipX mirrors it.
    Image halves(2, 1);
    // Red on the left and green on the right; flipped, green has to appear on the left. The square
    // is 1 unit wide, so x = -0.25 and 0.25 fall on the centres of the two texture pixels, away
    // from the border between them.
    halves.At(0, 0) = kRed;
    halves.At(1, 0) = kGreen;
    SpriteRenderer* swapped = AddSquare(&w.Root(), {0, 2, 0}, Color::White());
    swapped->material.SetTexture("_MainTex", Textures::Create(halves, "halves", false));
    swapped->flipX = true;

    Image img = Render(w);
    EXPECT_EQ(At(w, img, -3, 6), kBack) << "inactive node";
    EXPECT_EQ(At(w, img, -3, 4), kBack) << "inactive parent";
    EXPECT_EQ(At(w, img, -3, 2), kBack) << "disabled renderer";
    EXPECT_EQ(At(w, img, 0, 6), kGreen) << "yellow renderer under a cyan material";
    EXPECT_EQ(At(w, img, 0, 4.25f), kRed) << "top half of a half fill";
    EXPECT_EQ(At(w, img, 0, 3.75f), kBack) << "bottom half of a half fill";
    EXPECT_EQ(At(w, img, 3, 6), kBlue) << "shared material";
    EXPECT_EQ(At(w, img, 3, 4), kBlue) << "shared material";
    EXPECT_EQ(At(w, img, -0.25f, 2), kGreen) << "main texture, flipped";
    EXPECT_EQ(At(w, img, 0.25f, 2), kRed) << "main texture, flipped";
}

TEST(RenderScene, DrawsLinesTextParticlesAndTrails) {
    World w;
    SetUpView(w);
    // A line renderer's points are local to its node; colours run from start to end.
    Node* lineNode = w.CreateNode("line");
    lineNode->localPosition = {0, 7, 0};
    auto* line = lineNode->AddComponent<LineRenderer>();
    // With the node at y = 7 this is a line from (-3, 7) to (3, 7), and its width of 0.6 covers y
    // from 6.7 to 7.3.
    line->points = {{-3, 0, 0}, {3, 0, 0}};
    line->width = 0.6f;
    line->startColor = cRed;
    line->endColor = cBlue;

    Node* textNode = w.CreateNode("text");
    textNode->localPosition = {0, 3, 0};
    auto* text = textNode->AddComponent<TextMesh>();
    text->text = "HI";
    text->characterSize = 2;
    text->color = cGreen;

    // A local-space particle moves with its node; a world-space one stays where it is.
    Node* local = w.CreateNode("local");
    local->localPosition = {-3, -2, 0};
    auto* ps = local->AddComponent<ParticleSystem>();
    Particle p;
    p.position = {1, 0, 0};
    p.startSize = 1;
    p.startColor = cRed;
    // The braces copy the particle, so p can be changed and used again for the second system
    // below.
    ps->SetParticles({p}, 1);
    Node* worldNode = w.CreateNode("world");
    worldNode->localPosition = {-3, -4, 0};
    auto* wps = worldNode->AddComponent<ParticleSystem>();
    wps->worldSpace = true;
    // The node is at (-3, -4). If this position were taken as local, the particle would land at
    // (0, -8) instead of (3, -4).
    p.position = {3, -4, 0};
    p.startColor = cBlue;
    wps->SetParticles({p}, 1);

    // A trail follows its node across the screen, recorded as the frames run.
    Node* mover = w.CreateNode("mover");
    mover->localPosition = {-4, -7, 0};
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 10;
    trail->width = 0.8f;
    trail->colorGradient.keys = {{0, cGreen}, {1, cGreen}};
    w.BuildScene();
    for (int i = 0; i <= 8; ++i) {
        // Nine steps carry the node from x = -4 to 4. Together they last 0.09, far less than the
        // trail's time of 10, so even the oldest part is still there to be drawn.
        mover->localPosition.x = -4 + float(i);
        w.Step(0.01);
    }

    Image img = Render(w);
    // At x = -2.8 the point is 0.2 of 6 units along the line, so about 1/30 of the way to blue:
    // red near 246 and blue near 9. The limits of 220 and 35 leave room for rounding and sampling.
    Rgba8 start = At(w, img, -2.8f, 7), end = At(w, img, 2.8f, 7);
    EXPECT_GT(start.r, 220);
    EXPECT_LT(start.b, 35);
    EXPECT_GT(end.b, 220);
    EXPECT_LT(end.r, 35);
    EXPECT_EQ(At(w, img, 0, 7.6f), kBack);

    int greenInside = 0, drawnOutside = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Adding 0.5 takes the centre of the pixel rather than its corner.
            Vec3 world = w.camera.ScreenToWorld({x + 0.5f, y + 0.5f, 0}, w.screen);
            bool nearText = std::fabs(world.x) < 2.5f && std::fabs(world.y - 3) < 1.2f;
            Rgba8 c = img.At(x, y);
            if (nearText && c.g > 128 && c.r == 0 && c.b == 0) ++greenInside;
            // Looks at the full width of the screen for y between 0.5 and 5.5. The line starts at
            // 6.7 and the highest particle ends at -1.5, so anything found in this band outside
            // the text's box came from the text.
            if (!nearText && std::fabs(world.y - 3) < 2.5f && !(c == kBack)) ++drawnOutside;
        }
    EXPECT_GT(greenInside, 60) << "the text's strokes, in its colour, around its node";
    EXPECT_EQ(drawnOutside, 0) << "nothing of the text strays far from its node";

    // The node at (-3, -2) plus the local offset (1, 0). The next check looks at the node itself,
    // which the particle of size 1 does not reach.
    EXPECT_EQ(At(w, img, -2, -2), kRed) << "local-space particle";
    EXPECT_EQ(At(w, img, -3, -2), kBack);
    EXPECT_EQ(At(w, img, 3, -4), kBlue) << "world-space particle";
    EXPECT_EQ(At(w, img, -3, -4), kBack);

    // The tail tapers over one trail width, from x = -4 to about -3.2, so x = -3 is already at
    // full width.
    for (float x : {-3.0f, 0.0f, 3.0f}) EXPECT_EQ(At(w, img, x, -7), kGreen) << "trail at x " << x;
    EXPECT_EQ(At(w, img, 0, -6.3f), kBack) << "trail is 0.8 wide";
}

TEST(RenderScene, TrailsEndInAPoint) {
    // However wide the width curve still has the oldest point, the tail comes to a point
    // over one trail width, so the ribbon never ends in a square cut.
    World w;
    SetUpView(w);
    Node* mover = w.CreateNode("mover");
    auto* trail = mover->AddComponent<TrailRenderer>();
    trail->time = 10;
    trail->width = 2;
    trail->minVertexDistance = 0.1f;
    w.BuildScene();
    for (int i = 0; i <= 40; ++i) {
        // Each step moves 0.2, more than the minimum vertex distance of 0.1, so the steps are long
        // enough to add points all along the path.
        mover->localPosition = {-4 + 0.2f * float(i), 0, 0};
        w.Step(0.01);
    }
    SceneRenderer renderer;
    DrawList list;
    renderer.Build(w, list);
    // Two pairs of vertices make the shortest strip with any length, and the first pair is read
    // just below. The trail is the only thing in this world, so those vertices are its own.
    ASSERT_GE(list.vertices.size(), 4u);
    // The first pair of the strip is the oldest point: its two sides meet.
    Vec2 a = list.vertices[0].position, b = list.vertices[1].position;
    EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 0.01f);
    Image img = Render(w);
    // Only 0.1 from the tail a ribbon 2 wide must still be thinner than 0.5 each side; a square
    // cut would reach 1 and cover this point. At x = 2 the full half width of 1 covers 0.9.
    EXPECT_EQ(At(w, img, -3.9f, 0.5f), kBack) << "narrow near the tail";
    EXPECT_FALSE(At(w, img, 2, 0.9f) == kBack) << "full width further on";
}

TEST(RenderScene, TextIsLaidOutOnceUntilItChangesAndCanHaveARim) {
    World w;
    SetUpView(w);
    Node* n = w.CreateNode("text");
    auto* text = n->AddComponent<TextMesh>();
    text->text = "GOOD";
    text->characterSize = 4;
    text->color = cGreen;
    w.BuildScene();
    SceneRenderer renderer;
    DrawList first, second;
    renderer.Build(w, first);
    // Build keeps the finished layout in the component itself. The address of its quads is noted
    // here to compare after the second Build.
    const GlyphQuad* laidOut = text->layout.quads.data();
    ASSERT_EQ(text->layout.quads.size(), 4u);
    renderer.Build(w, second);
    EXPECT_EQ(text->layout.quads.data(), laidOut) << "the same layout, not laid out again";
    EXPECT_EQ(first.vertices.size(), second.vertices.size());
    // Assigning the string is all a caller does; the next Build has to notice that it differs from
    // the text the layout was made for.
    text->text = "NICE!";
    DrawList third;
    renderer.Build(w, third);
    EXPECT_EQ(text->layout.text, "NICE!");
    // One quad of four vertices for each of the five characters, as no rim has been asked for yet.
    EXPECT_EQ(third.vertices.size(), 5u * 4u);

    // A rim: red around the green strokes, nothing of it inside them.
    text->text = "I";
    text->outlineColor = cRed;
    text->outlineWidth = 0.3f;
    Image img = Render(w);
    int green = 0, red = 0;
    for (const Rgba8& p : img.pixels) {
        // Only exact matches are counted, so pixels blended at the border between stroke and rim
        // add to neither total.
        green += p == kGreen;
        red += p == kRed;
    }
    EXPECT_GT(green, 30);
    EXPECT_GT(red, 30);
    // Along the middle row, the stroke is green with red on both sides.
    const int y = int(w.camera.WorldToScreen({0, 0, 0}, w.screen).y);
    std::string row;
    for (int x = 0; x < img.width; ++x) {
        const Rgba8 p = img.At(x, y);
        // Dark pixels become '.', and the rest go to the stronger of red and green, so blended
        // edge pixels still fall on one side or the other.
        char c = std::max(p.r, p.g) < 64 ? '.' : p.g > p.r ? 'g' : 'r';
        // A letter is added only when it differs from the last one, so a row such as
        // "...rrgggrr..." shrinks to ".rgr." and the check does not depend on how many pixels wide
        // the stroke and rim are.
        if (row.empty() || row.back() != c) row += c;
    }
    EXPECT_EQ(row, ".rgr.");
}

}  // namespace
}  // namespace vt
