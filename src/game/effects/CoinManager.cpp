#include "game/effects/CoinManager.h"

#include "game/effects/Coin.h"
#include "platform/core/Trace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kCoinManagerStatics{&CoinManager::ResetStatics, "CoinManager"};

void CoinManager::Animate(int score) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("CoinManager.Animate").Add("score", score));
    if (instance) instance->_Animate(score);
}

void CoinManager::HideAllNow() {
    vt::Trace("CoinManager.HideAllNow");
    if (instance) instance->_HideAllNow();
}

void CoinManager::_Animate(int score) {
    if (class_coins.empty()) return;
    class_coins[size_t(coinCounter)]->Animate(score, v3_position);
    if (++coinCounter == int(class_coins.size())) coinCounter = 0;
}

void CoinManager::_HideAllNow() {
    for (Coin* c : class_coins) c->HideNow();
}

}  // namespace Vantrel
