// The contract of the nine scrolling backgrounds and the behaviour they share: two layers of
// panels scrolling at different speeds and recycled from the top of the column to its
// bottom, a shared sprite material whose alpha fades the whole background in and out, and,
// in some variants, ambient particles with their own shared material.
#pragma once
#include <memory>
#include <vector>

#include "game/effects/SharedMaterial.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Background : public vt::Component {
public:
    // Scene fields.
    std::vector<vt::Node*> tr_backgrounds;  // panels of the slow layer
    std::vector<vt::Node*> tr_foregrounds;  // panels of the fast layer, as many
    vt::Node* tr_backgroundsParent = nullptr;
    vt::Node* tr_foregroundsParent = nullptr;
    std::shared_ptr<SharedMaterial> mat_sprites;
    int colorIndex = 0;  // the palette entry it is shown for, as the trace names it

    // Lays both layers out in their columns and re-scatters the scenery.
    virtual void Generate();
    // Scrolls the slow layer by `step` over 2 x moveTime and the fast one by 5 x step over
    // moveTime, both after `delay`; without a delay the moves still running are dropped.
    virtual void Move(float moveTime, float step, float delay);
    // Fades out over 1 s, then switches off.
    virtual void Hide();
    virtual void HideNow();
    // Switches on and fades in over 1 s.
    virtual void Show();

    // Panel spacing in canvas units, and the wrap in world units: a panel that reaches the top
    // line goes below the column (the scene's canvas scale makes the two agree).
    static constexpr float kPanelSpacing = 1920.0f;
    static constexpr float kWrapTopY = 20.0f;
    static constexpr float kWrapToY = -40.0f;

    virtual vt::ParticleSystem* AmbientParticles() const { return nullptr; }
    virtual SharedMaterial* ParticlesMaterial() const { return nullptr; }

protected:
    void Awake() override;
    void OnDestroy() override;
    // Every scenery part, in order, re-scatters its items.
    virtual void GenerateParts() = 0;

private:
    void Fade(float alpha, float duration, bool thenHide);
    void HideComplete();
    static void Wrap(const std::vector<vt::Node*>& panels);
};

}  // namespace Vantrel
