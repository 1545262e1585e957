// A small headless world for the effect pools: hand-built pools of a chosen size, a catalogue
// with recognisable per-palette entries, and frame stepping at 60 frames a second.
#pragma once
#include <string>
#include <vector>

#include "game/content/GameScene.h"
#include "game/effects/Effects.h"
#include "platform/render/Texture.h"
#include "platform/scene/World.h"
#include "game/skins/Container.h"

namespace Vantrel::testing {

struct EffectsRig {
    static constexpr double kDt = 1.0 / 60.0;
    vt::World w;

    EffectsRig() { content::ResetAllStatics(); }
    ~EffectsRig() { content::ResetAllStatics(); }

    // A catalogue whose palette i has a texture named "particles_i" and perfect-zone colour
    // (i / 10, 0.5, 1 - i / 10).
    Container* AddCatalogue() {
        auto* c = w.CreateNode("Container")->AddComponent<Container>();
        for (int i = 0; i < 9; ++i) {
            c->_texture_particles.push_back(
                vt::Textures::Create(vt::Image(2, 2, vt::Rgba8{255, 255, 255, 255}), "particles_" + std::to_string(i)));
            c->_color_perfectZone.push_back(PerfectColor(i));
        }
        return c;
    }
    static vt::Color PerfectColor(int i) { return {float(i) / 10, 0.5f, 1 - float(i) / 10, 1}; }

    void Build() { w.BuildScene(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w.Step(kDt);
    }
    void StepFor(double seconds) { Step(int(seconds * 60.0 + 0.5)); }
};

}  // namespace Vantrel::testing
