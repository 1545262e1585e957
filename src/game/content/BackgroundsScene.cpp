// The backdrop gradient and the nine backgrounds behind the lane field. Palette entry c
// shows Background_(c + 1): the scenery art of entry c is painted in that palette, so the
// pairing is fixed here once.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "game/backgrounds/Backgrounds.h"
#include "game/content/Art.h"
#include "game/content/GameScene.h"
#include "game/content/SceneParts.h"

namespace Vantrel::content {

using vt::Color;
using vt::Node;
using vt::Vec2;

namespace {

// ---- Values -------------------------------------------------------------------------------------

// One canvas unit is 20/1920 of a world unit: a panel (1920 canvas units) is 20 world units
// tall, so three panels per layer reach from the wrap line at world y 20 to the drop point
// at -40, and the camera's 25 (or 29 on tall screens) units of height always lie on two panels.
constexpr float kCanvasScale = 20.0f / 1920.0f;
constexpr int kPanels = 3;
// Items of a panel stand between these heights above its origin: with their jitter and their
// own size they stay inside the panel, so a panel leaves and enters the view off screen.
constexpr float kItemsLow = 220, kItemsHigh = 1700;
// Behind the lanes (which sort from -2 up): backdrop, far layer, particles, near layer.
constexpr int kBackdropOrder = -1000;
constexpr int kFarOrder = -900;
constexpr int kParticlesOrder = -850;
constexpr int kNearOrder = -800;
// The backdrop: one vertical stroke wider and taller than any screen the camera rule allows.
constexpr float kBackdropHalfHeight = 16;
constexpr float kBackdropWidth = 40;

// Far items are drawn smaller than near ones: distance, not only haze.
constexpr float kFarScale = 0.7f;
// Side items stand a quarter of their width beyond the view's edge (the screen's real one, so
// a wide screen is framed as a phone is), framing the field without covering the lanes.
constexpr float kSideOverhang = 0.25f;
// Near bridges span the view from edge to edge, and this far past both.
constexpr float kBridgeOverhang = 0.5f;
// Middle items of the far layer, left and right of the centre line.
constexpr float kMiddleX[2] = {-220, 230};
// Far bridges start off centre, the shuffle and their sideways jitter spread them further.
constexpr float kFarBridgeX[2] = {-160, 180};
// The art is sized in world units; the layers count in canvas units.
constexpr float kCanvasPerUnit = 1.0f / kCanvasScale;

// ---- Builders -----------------------------------------------------------------------------------

struct Panel {
    Node* node;
    bool nearLayer;
    int index;
};

struct Builder {
    const SceneryArt* art = nullptr;
    std::shared_ptr<SharedMaterial> material;
    float halfView = 0;  // canvas units

    // A home height spread over the panel, different per panel and item, so the panels of a
    // column do not repeat one another.
    static float Height(const Panel& p, int item, int count) {
        float span = kItemsHigh - kItemsLow;
        float base = kItemsLow + span * (float(item) + 0.5f) / float(count);
        float shift = float((p.index * 277 + item * 131 + (p.nearLayer ? 97 : 0)) % 240) - 120;
        return std::clamp(base + shift, kItemsLow, kItemsHigh);
    }

    static Vec2 SizeOf(const vt::SpriteRef& sprite, const Panel& p) {
        Vec2 s = sprite->Size() * kCanvasPerUnit;
        return p.nearLayer ? s : s * kFarScale;
    }

    Node* Item(const Panel& p, const std::string& name, Vec2 at, const vt::SpriteRef& sprite) const {
        Node* n = p.node->CreateChild(name);
        n->localPosition = {at.x, at.y, 0};
        auto* sr = AddSprite(n, sprite, p.nearLayer ? Color::White() : art->farTint, p.nearLayer ? kNearOrder : kFarOrder);
        sr->size = SizeOf(sprite, p);
        UseSharedMaterial(n, *material);
        return n;
    }

    // The pictures of a group are used in turn, starting further along on every panel.
    static const vt::SpriteRef& Pick(const std::vector<vt::SpriteRef>& pics, const Panel& p, int item) {
        return pics[size_t(p.index + item) % pics.size()];
    }

    // Two items on a side of every panel, in both layers. Each side has its own pictures, already
    // drawn facing the middle, so none is mirrored.
    std::vector<Node*> Side(const Panel& p, const std::vector<vt::SpriteRef>& pics, bool left) const {
        std::vector<Node*> out;
        if (pics.empty()) return out;
        for (int i = 0; i < 2; ++i) {
            const vt::SpriteRef& pic = Pick(pics, p, i);
            float x = halfView - SizeOf(pic, p).x * (0.5f - kSideOverhang);
            out.push_back(Item(p, std::string(left ? "Left_" : "Right_") + std::to_string(i),
                               {left ? -x : x, Height(p, i * 2 + (left ? 0 : 1), 4)}, pic));
        }
        return out;
    }
    // Middle items only in the far layer: in the near one they would pass over the lanes.
    std::vector<Node*> Middle(const Panel& p, const std::vector<vt::SpriteRef>& pics) const {
        std::vector<Node*> out;
        if (p.nearLayer || pics.empty()) return out;
        for (int i = 0; i < 2; ++i)
            out.push_back(Item(p, "Middle_" + std::to_string(i), {kMiddleX[i], Height(p, i, 2)}, Pick(pics, p, i)));
        return out;
    }
};

template <class B>
B* MakeBackground(Node* parent, int colorIndex, std::vector<Panel>& panels, Builder& b) {
    b.halfView = ViewHalfWidth(parent->world()) * kCanvasPerUnit;
    Node* n = parent->CreateChild("Background_" + std::to_string(colorIndex + 1));
    auto* bg = n->AddComponent<B>();
    bg->colorIndex = colorIndex;
    bg->mat_sprites = std::make_shared<SharedMaterial>();
    b.art = &GetArt().scenery[size_t(colorIndex)];
    b.material = bg->mat_sprites;

    Node* canvas = n->CreateChild("Canvas");
    canvas->localScale = {kCanvasScale, kCanvasScale, 1};
    bg->tr_backgroundsParent = canvas->CreateChild("BackgroundsParent");
    bg->tr_foregroundsParent = canvas->CreateChild("ForegroundsParent");
    // The panels are laid out under the canvas; the background takes them into its layers
    // at creation.
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < kPanels; ++i) {
            Node* p = canvas->CreateChild(std::string(layer ? "Front_" : "Back_") + std::to_string(i));
            p->localPosition = {0, -Background::kPanelSpacing * float(i), 0};
            (layer ? bg->tr_foregrounds : bg->tr_backgrounds).push_back(p);
            panels.push_back({p, layer == 1, i});
        }
    return bg;
}

// One part per panel, holding that panel's items.
template <class B>
B* ObjectsBackground(Node* parent, int c) {
    std::vector<Panel> panels;
    Builder b;
    B* bg = MakeBackground<B>(parent, c, panels, b);
    for (const Panel& p : panels) {
        auto* part = p.node->template AddComponent<typename B::PartType>();
        part->tr_objects_left = b.Side(p, b.art->objectsLeft, true);
        if constexpr (requires { part->tr_objects_middle; }) part->tr_objects_middle = b.Middle(p, b.art->objectsMiddle);
        part->tr_objects_right = b.Side(p, b.art->objectsRight, false);
        bg->class_backs.push_back(part);
    }
    return bg;
}

template <class B>
B* IcesBackground(Node* parent, int c) {
    std::vector<Panel> panels;
    Builder b;
    B* bg = MakeBackground<B>(parent, c, panels, b);
    for (const Panel& p : panels) {
        auto* part = p.node->template AddComponent<typename B::PartType>();
        part->tr_ices_left = b.Side(p, b.art->icesLeft, true);
        part->tr_ices_right = b.Side(p, b.art->icesRight, false);
        bg->class_backs.push_back(part);
    }
    return bg;
}

// One part per row of panels: the far bridges of back panel i and the near bridge of front
// panel i.
Background_4* BridgesBackground(Node* parent, int c) {
    std::vector<Panel> panels;
    Builder b;
    auto* bg = MakeBackground<Background_4>(parent, c, panels, b);
    const auto& far = b.art->bridgesBackground;
    const auto& near = b.art->bridgesForeground;
    for (int i = 0; i < kPanels; ++i) {
        const Panel& back = panels[size_t(i)];
        const Panel& front = panels[size_t(kPanels + i)];
        auto* part = back.node->AddComponent<Background_4_Part>();
        for (int k = 0; k < 2 && !far.empty(); ++k)
            part->tr_bridges_background.push_back(b.Item(back, "Bridge_" + std::to_string(k),
                                                         {kFarBridgeX[k], Builder::Height(back, k, 2)},
                                                         Builder::Pick(far, back, k)));
        if (!near.empty()) {
            Node* bridge = b.Item(front, "Bridge", {0, Builder::Height(front, 0, 1)}, Builder::Pick(near, front, 0));
            // Its cut ends must stay off screen: stretched along on a screen wider than it.
            auto* sr = bridge->GetComponent<vt::SpriteRenderer>();
            sr->size.x = std::max(sr->size.x, 2 * (b.halfView + kBridgeOverhang * kCanvasPerUnit));
            part->tr_bridges_foreground.push_back(bridge);
        }
        bg->class_backs.push_back(part);
    }
    return bg;
}

// ---- Ambient particles ----------------------------------------------------------------------------

enum class Ambient { Bubbles, Leafs, Puppies };

template <class B>
vt::ParticleSystem* AmbientParticles(B* bg, Ambient kind) {
    const SceneryArt& art = GetArt().scenery[size_t(bg->colorIndex)];
    Node* n = bg->node()->CreateChild("Particles");
    auto* ps = n->AddComponent<vt::ParticleSystem>();
    ps->looping = true;
    ps->playOnAwake = false;  // Show() plays it
    ps->sortingOrder = kParticlesOrder;
    ps->sprite = art.particle ? art.particle : GetArt().softDot;
    ps->startColor = art.particleColor;
    // Born anywhere on (and a little beyond) the tallest view, with a burst on Play so the
    // screen is not empty while the first ones drift in; each fades in and out.
    ps->boxSize = {2 * ViewHalfWidth(bg->node()->world()) + 2, 31};
    ps->alphaOverLife = [](float t) { return std::sin(t * 3.14159265f); };
    switch (kind) {
        case Ambient::Bubbles:  // rising slowly, nearly straight up
            ps->spreadDegrees = 30;
            SetStartRanges(ps, {0.4f, 1.2f}, {6, 10}, {0.1f, 0.35f});
            ps->rateOverTime = 4;
            ps->burstCount = 24;
            break;
        case Ambient::Leafs:  // tumbling down; drag holds them at a gentle fall
            SetStartRanges(ps, {0.1f, 0.5f}, {8, 12}, {0.15f, 0.3f});
            ps->gravity = 0.4f;
            ps->drag = 0.6f;
            ps->startRotationMax = 180;
            ps->angularSpeedMax = 90;
            ps->rateOverTime = 2;
            ps->burstCount = 14;
            break;
        case Ambient::Puppies:  // seed fluff drifting every way
            SetStartRanges(ps, {0.1f, 0.4f}, {5, 9}, {0.06f, 0.16f});
            ps->rateOverTime = 5;
            ps->burstCount = 30;
            break;
    }
    bg->mat_particles = std::make_shared<SharedMaterial>();
    UseSharedMaterial(n, *bg->mat_particles);
    return ps;
}

}  // namespace

std::vector<Background*> BuildBackgrounds(Node* root) {
    const Art& art = GetArt();
    Node* bgRoot = root->CreateChild("Backgrounds");
    auto* manager = bgRoot->AddComponent<BackgroundManager>();
    Node* backdrop = bgRoot->CreateChild("Backdrop");
    auto* lr = backdrop->AddComponent<vt::LineRenderer>();
    lr->points = {{0, kBackdropHalfHeight, 0}, {0, -kBackdropHalfHeight, 0}};
    lr->width = kBackdropWidth;
    lr->sortingOrder = kBackdropOrder;
    manager->lr_back = lr;
    manager->gr_colors = art.backdrops;
    // Entry 0 until the first cross-fade, which starts from there.
    lr->startColor = art.backdrops[0].First();
    lr->endColor = art.backdrops[0].keys.back().color;

    auto* b1 = ObjectsBackground<Background_1>(bgRoot, 0);
    b1->ps_bubbles = AmbientParticles(b1, Ambient::Bubbles);
    auto* b6 = ObjectsBackground<Background_6>(bgRoot, 5);
    auto* b7 = IcesBackground<Background_7>(bgRoot, 6);
    auto* b9 = ObjectsBackground<Background_9>(bgRoot, 8);
    b6->ps_leafs = AmbientParticles(b6, Ambient::Leafs);
    b7->ps_puppies = AmbientParticles(b7, Ambient::Puppies);
    b9->ps_puppies = AmbientParticles(b9, Ambient::Puppies);
    return {
        b1,
        IcesBackground<Background_2>(bgRoot, 1),
        ObjectsBackground<Background_3>(bgRoot, 2),
        BridgesBackground(bgRoot, 3),
        ObjectsBackground<Background_5>(bgRoot, 4),
        b6,
        b7,
        ObjectsBackground<Background_8>(bgRoot, 7),
        b9,
    };
}

}  // namespace Vantrel::content
