// Pieces of the scene built in their own files, so that each subsystem's objects, pools and
// values sit beside one another. GameScene calls them in its creation order.
#pragma once
#include <vector>

#include "platform/Scene.h"

namespace Vantrel {
class Background;
class CoinManager;
class ExplosionManager;
class PerfectTextManager;
}  // namespace Vantrel

namespace Vantrel::content {

// What the effects pieces hand back: the lane templates draw their break and block particles
// with the explosion manager's shared materials (mat_partciles_break, mat_partciles_block).
struct EffectsParts {
    ExplosionManager* explosions = nullptr;
    PerfectTextManager* perfectTexts = nullptr;
    CoinManager* coins = nullptr;
};

// The explosion pool, the praise texts and the score pop-ups, under the systems node.
EffectsParts BuildEffects(vt::Node* systems);

// The backdrop and the nine backgrounds (one per colour index, in colour order).
std::vector<Background*> BuildBackgrounds(vt::Node* root);

}  // namespace Vantrel::content
