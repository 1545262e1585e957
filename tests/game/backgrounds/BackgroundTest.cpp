// What every background shares: hidden at creation, laid out by Generate, two layers that
// scroll at different speeds and recycle their panels, and the fades of Hide and Show.
#include <gtest/gtest.h>

#include "game/backgrounds/BackgroundRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::BackgroundRig;

float Y(vt::Node* n) { return n->Position().y; }

class BackgroundTest : public ::testing::Test {
protected:
    BackgroundRig<Background_2> rig;  // a variant without particles
};

TEST_F(BackgroundTest, StartsHiddenWithItsPanelsInTheirLayers) {
    rig.Build();
    Background* bg = rig.bg;
    EXPECT_FALSE(bg->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(rig.item->DrawnMaterial().color.a, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bg->tr_backgrounds[size_t(i)]->Parent(), bg->tr_backgroundsParent);
        EXPECT_EQ(bg->tr_foregrounds[size_t(i)]->Parent(), bg->tr_foregroundsParent);
    }
}

TEST_F(BackgroundTest, GenerateStacksThePanelsOneBelowAnotherFromTheParents) {
    rig.Build();
    Background* bg = rig.bg;
    bg->tr_backgroundsParent->localPosition = {5, 300, 0};
    bg->tr_foregroundsParent->localPosition = {0, -700, 0};
    bg->tr_foregrounds[1]->SetPosition({3, 12, 1});
    bg->Generate();
    EXPECT_EQ(bg->tr_backgroundsParent->localPosition, vt::Vec3::Zero());
    EXPECT_EQ(bg->tr_foregroundsParent->localPosition, vt::Vec3::Zero());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Y(bg->tr_backgrounds[size_t(i)]), -20.0f * float(i), 1e-4);
        EXPECT_NEAR(Y(bg->tr_foregrounds[size_t(i)]), -20.0f * float(i), 1e-4);
        EXPECT_FLOAT_EQ(bg->tr_foregrounds[size_t(i)]->localPosition.x, 0.0f);
    }
}

TEST_F(BackgroundTest, APanelReachingTheTopIsDroppedBelowTheColumnAndMovesOn) {
    rig.Build();
    Background* bg = rig.bg;
    bg->Generate();
    bg->tr_foregroundsParent->localPosition.y = 1900;  // panel 0 just under world y 20
    bg->tr_foregrounds[0]->localPosition.x = 40;
    bg->tr_foregrounds[0]->localPosition.z = 2;
    vt::Node* p0 = bg->tr_foregrounds[0];
    bg->Move(1.0f, 25, 0);

    int dropFrame = -1;
    for (int f = 0; f < 70; ++f) {
        float before = Y(p0);
        rig.Step();
        if (dropFrame < 0 && Y(p0) < before) {
            dropFrame = f;
            // Placed in the very frame it got to the line, exactly at the drop point.
            EXPECT_LT(before, 20.0f);
            EXPECT_NEAR(Y(p0), -40.0f, 1e-3);
        }
    }
    ASSERT_GE(dropFrame, 0);
    // After the whole move (+125 canvas units) it has risen with its parent by what was left
    // of the move after the drop, and its x and z are 0.
    const float parentEnd = (1900 + 125) * 20.0f / 1920;
    EXPECT_NEAR(Y(p0), -40 + (parentEnd - 20), 0.03);
    EXPECT_NEAR(p0->Position().x, 0.0f, 1e-4);
    EXPECT_NEAR(p0->Position().z, 0.0f, 1e-4);
    // Its neighbour never reached the line.
    EXPECT_NEAR(Y(bg->tr_foregrounds[1]), parentEnd - 20, 1e-3);
    // The slow layer covers its 25 over 2 s.
    EXPECT_NEAR(bg->tr_backgroundsParent->localPosition.y, 25.0f * 70 / 120, 1e-2);
}

TEST_F(BackgroundTest, PerfectModePairRunsBothMovesAndADelaylessMoveDropsTheRunningOnes) {
    rig.Build();
    Background* bg = rig.bg;
    bg->Generate();
    bg->Move(0.1f, 200, 0);
    bg->Move(0.5f, 25, 0.1f);  // overlaps the slow layer's first move, which goes on
    rig.StepFor(0.1);
    EXPECT_NEAR(bg->tr_foregroundsParent->localPosition.y, 1000, 1e-2);
    EXPECT_NEAR(bg->tr_backgroundsParent->localPosition.y, 100, 1e-2);
    rig.StepFor(1.2);
    EXPECT_NEAR(bg->tr_foregroundsParent->localPosition.y, 1000 + 125, 1e-2);
    EXPECT_NEAR(bg->tr_backgroundsParent->localPosition.y, 200 + 25, 1e-2);

    bg->Generate();
    bg->Move(1.0f, 25, 0);
    rig.StepFor(0.5);
    bg->Move(1.0f, 25, 0);  // the first move stops where it is, unfinished
    rig.StepFor(2.5);
    EXPECT_NEAR(bg->tr_foregroundsParent->localPosition.y, 62.5f + 125, 1e-2);
    EXPECT_NEAR(bg->tr_backgroundsParent->localPosition.y, 6.25f + 25, 1e-2);
}

TEST_F(BackgroundTest, ShowSoonAfterHideFadesBackInAndStaysActive) {
    rig.Build();
    Background* bg = rig.bg;
    bg->Show();
    EXPECT_TRUE(bg->node()->ActiveSelf());
    rig.StepFor(1.05);
    EXPECT_FLOAT_EQ(rig.item->DrawnMaterial().color.a, 1.0f);

    bg->Hide();
    rig.StepFor(0.5);
    const float mid = rig.item->DrawnMaterial().color.a;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    bg->Show();
    rig.StepFor(2.0);
    EXPECT_TRUE(bg->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(rig.item->DrawnMaterial().color.a, 1.0f);

    bg->Hide();
    rig.StepFor(1.05);
    EXPECT_FALSE(bg->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(rig.item->DrawnMaterial().color.a, 0.0f);
}

TEST(BackgroundParticlesTest, ParticlesPlayWithShowFadeWithTheSpritesAndStopWhenHidden) {
    BackgroundRig<Background_1> rig;
    rig.bg->ps_bubbles = rig.particles;
    rig.Build();
    EXPECT_FALSE(rig.particles->IsPlaying());
    EXPECT_FLOAT_EQ(rig.bg->mat_particles->GetAlpha(), 0.0f);

    rig.bg->Show();
    EXPECT_TRUE(rig.particles->IsPlaying());
    rig.StepFor(1.05);
    EXPECT_GT(rig.particles->ParticleCount(), 0);
    EXPECT_FLOAT_EQ(rig.particles->sharedMaterial->color.a, 1.0f);

    rig.bg->Hide();
    rig.StepFor(0.5);
    EXPECT_TRUE(rig.particles->IsPlaying());
    EXPECT_LT(rig.bg->mat_particles->GetAlpha(), 1.0f);
    rig.StepFor(0.55);
    EXPECT_FALSE(rig.particles->IsPlaying());
    EXPECT_FLOAT_EQ(rig.bg->mat_particles->GetAlpha(), 0.0f);
    EXPECT_FALSE(rig.bg->node()->ActiveSelf());
}

}  // namespace
