// Pieces of the scene built in their own files, so that each subsystem's objects, pools and
// values sit beside one another, and the few helpers all the scene files build with.
// GameScene calls the pieces in its creation order.
#pragma once
#include <vector>

#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {
class Background;
class CoinManager;
class ExplosionManager;
class PerfectTextManager;
class GameplayMenu;
class HouseAds;
class LocalLeaderboard;
class WorldTab;
class NameScreen;
class WorldRankLabel;
class SkinsManager;
}  // namespace Vantrel

namespace vt {
class World;
}

namespace Vantrel::content {

// ---- Helpers every scene file builds with ----------------------------------------------------

inline vt::SpriteRenderer* AddSprite(vt::Node* n, const vt::SpriteRef& sprite, vt::Color color, int order) {
    auto* sr = n->AddComponent<vt::SpriteRenderer>();
    sr->sprite = sprite;
    sr->color = color;
    sr->sortingOrder = order;
    return sr;
}

// A range a particle's start value is drawn from.
struct Range {
    float min, max;
};

// The start speed (units per second), lifetime (seconds) and size (units) of the particles:
// the values in which the scene's particle effects differ most.
inline void SetStartRanges(vt::ParticleSystem* ps, Range speed, Range lifetime, Range size) {
    ps->startSpeedMin = speed.min;
    ps->startSpeedMax = speed.max;
    ps->startLifetimeMin = lifetime.min;
    ps->startLifetimeMax = lifetime.max;
    ps->startSizeMin = size.min;
    ps->startSizeMax = size.max;
}

inline vt::ParticleSystem* AddParticles(vt::Node* n, const vt::SpriteRef& sprite, int order, Range speed, Range lifetime,
                                        Range size) {
    auto* ps = n->AddComponent<vt::ParticleSystem>();
    ps->sprite = sprite;
    ps->sortingOrder = order;
    SetStartRanges(ps, speed, lifetime, size);
    return ps;
}

// ---- Pieces -----------------------------------------------------------------------------------

// What the effects pieces hand back: the lane templates draw their break and block particles
// with the explosion manager's shared materials (mat_partciles_break, mat_partciles_block).
struct EffectsParts {
    ExplosionManager* explosions = nullptr;
    PerfectTextManager* perfectTexts = nullptr;
    CoinManager* coins = nullptr;
};

// The explosion pool, the praise texts and the score pop-ups, under the systems node.
EffectsParts BuildEffects(vt::Node* systems);

// What the screens hand back to the scene: the HUD (whose score text the score writes) and
// the desktop's own services, which the session puts in the world's service slots.
struct UiParts {
    GameplayMenu* hud = nullptr;
    HouseAds* houseAds = nullptr;
    LocalLeaderboard* leaderboard = nullptr;
    WorldTab* worldTab = nullptr;
    NameScreen* nameScreen = nullptr;
    WorldRankLabel* worldRank = nullptr;
};

// Every screen under the world's UI root, the perfect counter under `ballField` and the
// progress flag under the lane field.
UiParts BuildUi(vt::World& world, vt::Node* field, vt::Node* ballField);
// The skins menu's screen on `canvas`, bound to the menu's logic and run by its hooks.
// Returns the menu's three pages, which tall screens scale down.
std::vector<vt::Node*> BuildSkinsScreen(vt::World& world, vt::Node* canvas, SkinsManager* menu);

// How the praise words look: their fill, and the rim that keeps them readable on every palette.
struct TextLook {
    vt::Color fill;
    vt::Color outline;
    float outlineWidth;  // world units at scale 1
    float characterSize;
};
TextLook PraiseLook();
// Puts the look on a text mesh (the fill at `fillAlpha`).
void ApplyLook(vt::TextMesh* text, const TextLook& look, float fillAlpha);

// The backdrop and the nine backgrounds (one per colour index, in colour order).
std::vector<Background*> BuildBackgrounds(vt::Node* root);

}  // namespace Vantrel::content
