/*
 * Turns each glass break into a wave from the pool and, on a perfect hit, a particle burst chosen
 * by the combo. The static calls forward to the live instance and do nothing without one. Colour
 * changes go to the shared materials rather than to single effects, and one scratch list of
 * particle systems serves both the bursts and the reservation that sizes it.
 */
#include "game/effects/ExplosionManager.h"

#include <algorithm>

#include "game/effects/Explosion.h"
#include "game/flow/GameManager.h"
#include "platform/core/Trace.h"
#include "game/skins/Container.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kExplosionManagerStatics{&ExplosionManager::ResetStatics, "ExplosionManager"};

void ExplosionManager::Explode(vt::Vec3 position, bool isPerfect) {
    if (vt::Tracing())
        vt::Trace(vt::TraceLine("ExplosionManager.Explode")
                      .Add("x", double(position.x))
                      .Add("y", double(position.y))
                      .Add("z", double(position.z))
                      .Add("isPerfect", isPerfect));
    if (instance) instance->_Explode(position, isPerfect);
}

void ExplosionManager::SetColor(int colorIndex) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("ExplosionManager.SetColor").Add("colorIndex", colorIndex));
    if (instance) instance->_SetColor(colorIndex);
}

void ExplosionManager::_Explode(vt::Vec3 position, bool isPerfect) {
    if (!class_explosions.empty()) {
        // The wave is moved before it fires, and both lists are read with the same index, so
        // tr_explosions needs at least as many entries as class_explosions.
        tr_explosions[size_t(index)]->SetPosition(position);
        class_explosions[size_t(index)]->Explode(isPerfect);
        if (++index >= int(class_explosions.size())) index = 0;
    }
    if (!isPerfect) return;
    // The combo still excludes this hit: a combo of 2 selects entry 3. A combo past the last entry
    // gets its wave but no burst.
    const size_t k = size_t(GameManager::perfectCombo + 1);
    if (k >= ps_explosions.size()) return;
    tr_ps_explosions[k]->SetPosition(position);
    // A burst plays with the systems under it (the cloud beneath the sparks).
    burstSystems.clear();
    ps_explosions[k]->node()->GetComponentsInChildren(burstSystems, false);
    for (vt::ParticleSystem* ps : burstSystems) ps->Play();
}

void ExplosionManager::ReserveMemory() {
    size_t most = 0;
    for (vt::ParticleSystem* ps : ps_explosions) {
        if (!ps) continue;
        burstSystems.clear();
        // Inactive systems count here although a burst skips them, so one switched on later still
        // fits the reserved room.
        ps->node()->GetComponentsInChildren(burstSystems, true);
        most = std::max(most, burstSystems.size());
    }
    burstSystems.clear();
    burstSystems.reserve(most);
}

void ExplosionManager::_SetColor(int i) {
    // Leaves `out` untouched and returns false for an index outside the list, so that material
    // keeps its present colour.
    auto at = [i](const std::vector<vt::Color>& v, vt::Color& out) {
        if (i < 0 || size_t(i) >= v.size()) return false;
        out = v[size_t(i)];
        return true;
    };
    vt::Color c;
    if (mat_partciles_break) mat_partciles_break->SetMainTexture(Container::GetParticleTexture(i));
    if (mat_partciles_block && at(clr_partciles_block, c)) mat_partciles_block->SetColor(c);
    if (mat_wave_block && at(clr_wave_block, c)) mat_wave_block->SetColor(c);
    const vt::Color perfect = Container::GetPerfectZoneColor(i);
    if (mat_particles_perfect) mat_particles_perfect->SetColor(perfect);
    if (mat_particles_perfect_cloud) mat_particles_perfect_cloud->SetColor(perfect);
}

}  // namespace Vantrel
