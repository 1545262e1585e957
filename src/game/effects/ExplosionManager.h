// The break effects: a fixed pool of shock waves used in turn, one particle burst per step
// of the perfect combo, and the shared effect materials, recoloured with the palette so that
// every effect (playing ones included) matches the lanes.
#pragma once
#include <memory>
#include <vector>

#include "game/effects/SharedMaterial.h"
#include "platform/core/Math.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Explosion;

class ExplosionManager : public vt::Component {
public:
    ExplosionManager() { instance = this; }
    ~ExplosionManager() override { if (instance == this) instance = nullptr; }
    static inline ExplosionManager* instance = nullptr;

    // Scene fields.
    std::vector<Explosion*> class_explosions;  // the wave pool
    std::vector<vt::Node*> tr_explosions;       // entry i carries wave i
    // Perfect-hit bursts: entry k plays when the combo before the hit is k - 1 (1..5 used).
    std::vector<vt::ParticleSystem*> ps_explosions;
    std::vector<vt::Node*> tr_ps_explosions;
    std::shared_ptr<SharedMaterial> mat_partciles_break;  // texture follows the palette
    std::shared_ptr<SharedMaterial> mat_partciles_block;  // colour follows the palette
    std::shared_ptr<SharedMaterial> mat_wave_block;
    std::shared_ptr<SharedMaterial> mat_particles_perfect, mat_particles_perfect_cloud;
    std::vector<vt::Color> clr_partciles_block;  // by colour index
    std::vector<vt::Color> clr_wave_block;       // by colour index

    // One wave at `position` (world) and, for a perfect hit, the burst of the current combo.
    static void Explode(vt::Vec3 position, bool isPerfect);
    // Recolours the shared materials for palette `colorIndex`.
    static void SetColor(int colorIndex);

    int NextIndex() const { return index; }
    static void ResetStatics() { instance = nullptr; }

protected:
    // Room for the largest burst's systems, switched on or not, before the first burst.
    void ReserveMemory() override;

private:
    void _Explode(vt::Vec3 position, bool isPerfect);
    void _SetColor(int colorIndex);

    int index = 0;
    std::vector<vt::ParticleSystem*> burstSystems;  // kept between bursts, so a burst allocates nothing
};

}  // namespace Vantrel
