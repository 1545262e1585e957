// A hand-built lane template with its gears and beams, laid out as the scene does (gears
// object inactive, housings with a big and a small gear and their shadows, beam animators
// with the scene's flash clips), and a catalogue of nine gear textures and shadow colours.
// Lanes are cloned from the template into a container offset from the origin, so every
// test also runs through the components' reference remapping.
#pragma once
#include <string>
#include <vector>

#include "game/content/Clips.h"
#include "game/content/GameScene.h"
#include "game/lanes/LaneBeams.h"
#include "game/lanes/LaneGears.h"
#include "platform/render/Texture.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"
#include "platform/time/Animation.h"
#include "game/skins/Container.h"

namespace Vantrel::testing {

struct LaneGearsRig {
    static constexpr double kDt = 1.0 / 60.0;

    struct Parts {
        vt::Node* lane = nullptr;
        LaneGears* gears = nullptr;
        LaneBeams* beams = nullptr;
    };

    vt::World w;
    std::vector<vt::TextureRef> textures;
    std::vector<vt::Color> shadowColors;
    vt::Node* container = nullptr;  // stands for the lane stack's container
    Parts templ;

    LaneGearsRig(int screenWidth = 1080, int screenHeight = 1920, float orthoSize = 12.5f) {
        content::ResetAllStatics();
        w.screen = {screenWidth, screenHeight};
        w.camera.orthographicSize = orthoSize;
        vt::Node* root = &w.Root();

        auto* catalogue = w.CreateNode("Container", root)->AddComponent<Container>();
        for (int i = 0; i < 9; ++i) {
            textures.push_back(vt::Textures::Create(vt::Image(2, 2), "gear" + std::to_string(i)));
            shadowColors.push_back(vt::Color{0.1f * float(i), 0.0f, 0.05f, 0.3f});
        }
        catalogue->_texture_gears = textures;
        catalogue->_color_gearShadow = shadowColors;

        vt::Node* templates = w.CreateNode("Templates", root);
        templates->SetActive(false);
        templ = BuildTemplate(templates);

        container = w.CreateNode("Lanes", root);
        container->localPosition = {0.7f, -2.0f, 0};
    }
    ~LaneGearsRig() { content::ResetAllStatics(); }

    static Parts BuildTemplate(vt::Node* parent) {
        Parts p;
        p.lane = parent->CreateChild("Lane");
        vt::Node* gearsNode = p.lane->CreateChild("Gears");
        p.gears = gearsNode->AddComponent<LaneGears>();
        vt::Node* visual = gearsNode->CreateChild("Visual");
        p.gears->obj_gears = visual;
        auto housing = [&](const char* name, float x) {
            vt::Node* h = visual->CreateChild(name);
            h->localPosition = {x, 0.3f, 0};  // anywhere but the screen edge
            return h;
        };
        p.gears->tr_left = housing("Left", -1);
        p.gears->tr_right = housing("Right", 1);
        auto gear = [&](vt::Node* h, const char* name, float x, vt::Node*& g, vt::Node*& shadow) {
            shadow = h->CreateChild(std::string(name) + "Shadow");
            shadow->localPosition = {x + 0.08f, -0.08f, 0};
            p.gears->sr_shadows.push_back(shadow->AddComponent<vt::SpriteRenderer>());
            g = h->CreateChild(name);
            g->localPosition = {x, 0, 0};
            p.gears->mat_gears.push_back(g->AddComponent<vt::SpriteRenderer>());
        };
        gear(p.gears->tr_left, "Big", 0.35f, p.gears->tr_leftBigGear, p.gears->tr_leftBigGearShadow);
        gear(p.gears->tr_left, "Small", 0.95f, p.gears->tr_leftSmallGear, p.gears->tr_leftSmallGearShadow);
        gear(p.gears->tr_right, "Big", -0.35f, p.gears->tr_rightBigGear, p.gears->tr_rightBigGearShadow);
        gear(p.gears->tr_right, "Small", -0.95f, p.gears->tr_rightSmallGear, p.gears->tr_rightSmallGearShadow);
        visual->SetActive(false);

        vt::Node* beamsNode = p.lane->CreateChild("Beams");
        p.beams = beamsNode->AddComponent<LaneBeams>();
        auto beam = [&](const char* name, float x) {
            vt::Node* b = beamsNode->CreateChild(name);
            b->localPosition = {x, 0, 0};
            b->AddComponent<vt::SpriteRenderer>()->color = vt::Color::White().WithAlpha(0);
            auto* a = b->AddComponent<vt::Animator>();
            a->AddState({"Idle", content::BeamClip(0), 1, {}});
            a->AddState({"Short", content::BeamClip(1), 1, {}});
            a->AddState({"Full", content::BeamClip(2), 1, {}});
            a->Play("Idle");
            return std::make_pair(b, a);
        };
        std::tie(p.beams->tr_left, p.beams->animator_leftBeam) = beam("Left", -1);
        std::tie(p.beams->tr_right, p.beams->animator_rightBeam) = beam("Right", 1);
        return p;
    }

    // Creation of the scene (the catalogue copies its arrays).
    void Build() { w.BuildScene(); }

    // A lane cloned into the container at `local`, as the lane stack does.
    Parts Clone(vt::Vec3 local) {
        Parts p;
        p.lane = templ.lane->Instantiate(container);
        p.lane->localPosition = local;
        p.gears = p.lane->Find("Gears")->GetComponent<LaneGears>();
        p.beams = p.lane->Find("Beams")->GetComponent<LaneBeams>();
        return p;
    }

    float Edge() const { return w.camera.orthographicSize * w.camera.Aspect(w.screen); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w.Step(kDt);
    }
    void StepFor(double seconds) { Step(int(seconds * 60.0 + 0.5)); }
};

}  // namespace Vantrel::testing
