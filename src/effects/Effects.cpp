/*
 * Turns each effect request into a trace line named after its class and method, and touches no
 * other state. Calls that carry values ask Tracing() first, so no line is built while tracing is
 * off; calls without values pass a fixed name straight to Trace.
 */
#include "effects/Effects.h"

#include "platform/Trace.h"

namespace Vantrel {

void ExplosionManager::Explode(vt::Vec3 position, bool isPerfect) {
    if (!vt::Tracing()) return;
    vt::Trace(vt::TraceLine("ExplosionManager.Explode")
                  .Add("x", double(position.x))
                  .Add("y", double(position.y))
                  .Add("z", double(position.z))
                  .Add("isPerfect", isPerfect));
}

void ExplosionManager::SetColor(int colorIndex) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("ExplosionManager.SetColor").Add("colorIndex", colorIndex));
}

void PerfectTextManager::CreateText() { vt::Trace("PerfectTextManager.CreateText"); }

void CoinManager::Animate(int score) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("CoinManager.Animate").Add("score", score));
}

void CoinManager::HideAllNow() { vt::Trace("CoinManager.HideAllNow"); }

}  // namespace Vantrel
