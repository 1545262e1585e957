/*
 * Adds three child nodes to the given node, carrying the explosion, praise text and coin managers
 * in that order.
 */
#include "content/SceneParts.h"
#include "effects/Effects.h"

namespace Vantrel::content {

void BuildEffects(vt::Node* sys) {
    sys->CreateChild("ExplosionManager")->AddComponent<ExplosionManager>();
    sys->CreateChild("PerfectTextManager")->AddComponent<PerfectTextManager>();
    sys->CreateChild("CoinManager")->AddComponent<CoinManager>();
}

}  // namespace Vantrel::content
