// The breaker booster pickup: rises beside the ball, is claimed when the ball passes through
// it (perfect mode at once), and leaves after four breaks, a loss or near the finish.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/Physics.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class BoostersManager;

class Booster_Breaker : public vt::Component {
public:
    BoostersManager* class_parent = nullptr;
    vt::SpriteRenderer* sr_aura = nullptr;
    std::vector<vt::Color> clr_aura;  // one per colour index
    vt::SpriteRenderer* sr_circle = nullptr;
    vt::Node* obj_visualBooster = nullptr;
    vt::ParticleSystem* ps_particles = nullptr;

    void Appear();
    void Hide();
    int GlassBreakCount() const { return glassBreakCount; }

protected:
    void ReserveMemory() override;  // claims the listeners it takes when it first appears
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter2D(vt::Collider2D* other) override;

private:
    void ChangeColor();
    void GlassBreaked();
    void PlayerDied();

    int glassBreakCount = 0;
    // The frame of the appearance, while the break that made it appear may still be announced.
    int64_t appearedFrame = -1;
};

}  // namespace Vantrel
