// The backdrop: its first cross-fade after start-up, and a change in the middle of a fade.
#include <gtest/gtest.h>

#include "game/backgrounds/BackgroundManager.h"
#include "game/content/GameScene.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace {

using namespace Vantrel;

// Applies a palette at its first activation, as the menu does.
struct PaletteAtStart : vt::Component {
    VT_KIND(PaletteAtStart, vt::Component)
    void Start() override { BackgroundManager::ChangeColors(3); }
};

class BackgroundManagerTest : public ::testing::Test {
protected:
    BackgroundManagerTest() {
        content::ResetAllStatics();
        // Made before the backdrop, so it is activated first.
        w.CreateNode("Menu")->AddComponent<PaletteAtStart>()->SetEnabled(false);
        vt::Node* n = w.CreateNode("Backdrop");
        m = n->AddComponent<BackgroundManager>();
        lr = n->AddComponent<vt::LineRenderer>();
        m->lr_back = lr;
        // Entry i: top (i/8, 0, 0), bottom (0, i/8, 0); a third key that must not be used.
        for (int i = 0; i < 9; ++i)
            m->gr_colors.push_back(
                vt::Gradient{{{0, Top(i)}, {0.5f, Bottom(i)}, {1, vt::Color{1, 1, 1, 1}}}});
    }
    ~BackgroundManagerTest() override { content::ResetAllStatics(); }
    static vt::Color Top(int i) { return {float(i) / 8, 0, 0, 1}; }
    static vt::Color Bottom(int i) { return {0, float(i) / 8, 0, 1}; }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) w.Step(1.0 / 60);
    }
    static void ExpectNear(vt::Color a, vt::Color b) {
        EXPECT_NEAR(a.r, b.r, 1e-4);
        EXPECT_NEAR(a.g, b.g, 1e-4);
        EXPECT_NEAR(a.b, b.b, 1e-4);
        EXPECT_NEAR(a.a, b.a, 1e-4);
    }

    vt::World w;
    BackgroundManager* m = nullptr;
    vt::LineRenderer* lr = nullptr;
};

TEST_F(BackgroundManagerTest, StartUpCrossFadesFromEntryZeroToEntryEight) {
    w.BuildScene();
    Step(30);
    const float e = vt::Evaluate(vt::Ease::OutQuad, 0.5f);
    ExpectNear(lr->startColor, vt::Color::Lerp(Top(0), Top(8), e));
    ExpectNear(lr->endColor, vt::Color::Lerp(Bottom(0), Bottom(8), e));
    Step(31);
    ExpectNear(lr->startColor, Top(8));
    ExpectNear(lr->endColor, Bottom(8));
    EXPECT_EQ(m->PrevIndex(), 8);
}

TEST_F(BackgroundManagerTest, APaletteAppliedAtAnotherFirstActivationIsTheOneThatStays) {
    w.Root().Find("Menu")->GetComponent<PaletteAtStart>()->SetEnabled(true);
    w.BuildScene();
    Step(61);
    ExpectNear(lr->startColor, Top(3));
    ExpectNear(lr->endColor, Bottom(3));
}

TEST_F(BackgroundManagerTest, AChangeDuringAFadeStartsFromThePreviousTarget) {
    w.BuildScene();
    Step(16);
    BackgroundManager::ChangeColors(3);
    Step(1);
    // From entry 8 (the target of the unfinished fade), not from what was on screen.
    const float e = vt::Evaluate(vt::Ease::OutQuad, 1.0f / 60);
    ExpectNear(lr->startColor, vt::Color::Lerp(Top(8), Top(3), e));
    ExpectNear(lr->endColor, vt::Color::Lerp(Bottom(8), Bottom(3), e));
    Step(60);
    ExpectNear(lr->startColor, Top(3));
    ExpectNear(lr->endColor, Bottom(3));
}

}  // namespace
