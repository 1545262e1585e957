// A small headless background: the canvas at the scene's scale (20 world units per 1920
// canvas units), three panels per layer laid out under it, one scenery part on the first
// back panel, and, for variants with particles, an ambient particle system.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/backgrounds/Backgrounds.h"
#include "game/content/GameScene.h"
#include "platform/scene/World.h"

namespace Vantrel::testing {

template <class B>
struct BackgroundRig {
    static constexpr double kDt = 1.0 / 60.0;
    vt::World w;
    B* bg = nullptr;
    typename B::PartType* part = nullptr;
    vt::SpriteRenderer* item = nullptr;  // one sprite drawn with the background's material

    BackgroundRig() {
        content::ResetAllStatics();
        vt::Node* n = w.CreateNode("Background");
        bg = n->AddComponent<B>();
        bg->mat_sprites = std::make_shared<SharedMaterial>();
        vt::Node* canvas = n->CreateChild("Canvas");
        canvas->localScale = {20.0f / 1920.0f, 20.0f / 1920.0f, 1};
        bg->tr_backgroundsParent = canvas->CreateChild("BackParent");
        bg->tr_foregroundsParent = canvas->CreateChild("FrontParent");
        for (int layer = 0; layer < 2; ++layer)
            for (int i = 0; i < 3; ++i) {
                vt::Node* p = canvas->CreateChild((layer ? "Front_" : "Back_") + std::to_string(i));
                p->localPosition = {0, -1920.0f * float(i), 0};
                (layer ? bg->tr_foregrounds : bg->tr_backgrounds).push_back(p);
            }
        part = bg->tr_backgrounds[0]->template AddComponent<typename B::PartType>();
        bg->class_backs.push_back(part);
        vt::Node* itemNode = bg->tr_foregrounds[0]->CreateChild("Item");
        item = itemNode->AddComponent<vt::SpriteRenderer>();
        UseSharedMaterial(itemNode, *bg->mat_sprites);
        if constexpr (requires { bg->mat_particles; }) {
            vt::Node* pn = n->CreateChild("Particles");
            auto* ps = pn->AddComponent<vt::ParticleSystem>();
            ps->looping = true;
            ps->rateOverTime = 10;
            bg->mat_particles = std::make_shared<SharedMaterial>();
            UseSharedMaterial(pn, *bg->mat_particles);
            particles = ps;
        }
    }
    ~BackgroundRig() { content::ResetAllStatics(); }

    // An element of the part's first back panel at anchored (x, y).
    vt::Node* Element(const std::string& name, float x, float y) {
        vt::Node* e = bg->tr_backgrounds[0]->CreateChild(name);
        e->localPosition = {x, y, 0};
        return e;
    }

    void Build() {
        w.BuildScene();
        Step();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w.Step(kDt);
    }
    void StepFor(double seconds) { Step(int(seconds * 60.0 + 0.5)); }

    vt::ParticleSystem* particles = nullptr;
};

}  // namespace Vantrel::testing
