// The wave pool used in turn, the wave's look for the combo before the hit, the burst of each
// combo step, and the shared materials following the palette.
#include <gtest/gtest.h>

#include "game/effects/EffectsRig.h"
#include "game/flow/GameManager.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::EffectsRig;

// Fires breaks through the static ExplosionManager::Explode on a hand-built pool and checks the
// waves, the particle bursts and the materials they share. A test calls Make first, since that
// creates the manager, fills its pools and builds the scene the static calls act on. Explode sets
// a wave's start values at once, and the rig's frames then carry it to its end at 0.3 s. Palette
// colours reach the sprites and bursts through the shared materials that SetColor changes.
class ExplosionTest : public ::testing::Test {
protected:
    void Make(int pool, int bursts = 6) {
        vt::Node* n = rig.w.CreateNode("Explosions");
        m = n->AddComponent<ExplosionManager>();
        m->mat_wave_block = std::make_shared<SharedMaterial>();
        m->mat_partciles_break = std::make_shared<SharedMaterial>();
        m->mat_partciles_block = std::make_shared<SharedMaterial>();
        m->mat_particles_perfect = std::make_shared<SharedMaterial>();
        m->mat_particles_perfect_cloud = std::make_shared<SharedMaterial>();
        for (int i = 0; i < 9; ++i) {
            // Block particles step through red and waves through green, so a colour taken from the
            // wrong list shows up: entry 3 is (0.3, 0, 0) here and (0, 0.3, 0) in the wave list.
            m->clr_partciles_block.push_back({0.1f * float(i), 0, 0, 1});
            m->clr_wave_block.push_back({0, 0.1f * float(i), 0, 1});
        }
        for (int i = 0; i < pool; ++i) {
            vt::Node* e = n->CreateChild("Explosion_" + std::to_string(i));
            auto* ex = e->AddComponent<Explosion>();
            vt::Node* wave = e->CreateChild("Wave");
            ex->sr_wave = wave->AddComponent<vt::SpriteRenderer>();
            UseSharedMaterial(wave, *m->mat_wave_block);
            // A pooled entry rests switched off until a break takes it. The component list and the
            // node list below must be filled in the same order, because Wave(i) and Entry(i) use
            // one index for both.
            e->SetActive(false);
            m->class_explosions.push_back(ex);
            m->tr_explosions.push_back(e);
        }
        for (int k = 0; k < bursts; ++k) {
            vt::Node* b = n->CreateChild("Burst_" + std::to_string(k));
            auto* ps = b->AddComponent<vt::ParticleSystem>();
            ps->burstCount = 5;
            ps->worldSpace = true;
            UseSharedMaterial(b, *m->mat_particles_perfect);
            vt::Node* cloud = b->CreateChild("Cloud");
            auto* cps = cloud->AddComponent<vt::ParticleSystem>();
            cps->burstCount = 3;
            UseSharedMaterial(cloud, *m->mat_particles_perfect_cloud);
            m->ps_explosions.push_back(ps);
            m->tr_ps_explosions.push_back(b);
            // Kept by the fixture so that tests can count the child cloud's particles too;
            // clouds[k] belongs to ps_explosions[k].
            clouds.push_back(cps);
        }
        rig.AddCatalogue();
        rig.Build();
    }
    vt::Node* Wave(int i) const { return m->class_explosions[size_t(i)]->sr_wave->node(); }
    vt::Node* Entry(int i) const { return m->tr_explosions[size_t(i)]; }

    EffectsRig rig;
    ExplosionManager* m = nullptr;
    std::vector<vt::ParticleSystem*> clouds;
};

TEST_F(ExplosionTest, WavesAreUsedInTurnAndSwitchThemselvesOff) {
    Make(3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Entry(i)->ActiveSelf());
    // Four breaks on a pool of three show the wrap: they take entries 0, 1, 2 and 0 again, so
    // entry 0 ends at x 3 and the next index is 1.
    for (int i = 0; i < 4; ++i) ExplosionManager::Explode({float(i), -2, 0}, false);
    // The fourth break took entry 0 again, from where the first had left it.
    EXPECT_EQ(Entry(0)->Position(), (vt::Vec3{3, -2, 0}));
    EXPECT_EQ(Entry(1)->Position(), (vt::Vec3{1, -2, 0}));
    EXPECT_EQ(Entry(2)->Position(), (vt::Vec3{2, -2, 0}));
    EXPECT_EQ(m->NextIndex(), 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Entry(i)->ActiveSelf());

    // 21 frames, just past the 0.3 s a wave lasts. No frame ran between the breaks, so the three
    // waves end together.
    rig.StepFor(0.35);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Entry(i)->ActiveSelf());
        EXPECT_FLOAT_EQ(Wave(i)->localScale.x, 2.0f);
        EXPECT_FLOAT_EQ(m->class_explosions[size_t(i)]->sr_wave->color.a, 0.0f);
    }
}

// The alpha and scale are those expected right after Explode, before a frame has run; burst is an
// index into ps_explosions.
struct WaveCase {
    bool perfect;
    int combo;
    float alpha, scale;
    int burst;  // -1: none
};

TEST_F(ExplosionTest, WaveAndBurstFollowTheComboBeforeTheHit) {
    // A perfect hit at combo c starts at alpha 0.6 - 0.04c, so combo 4 gives 0.44, and fires burst
    // c + 1. The start scale is 1 at combo 0, then 3.6 at 2 and 7.2 at 4. An ordinary break
    // ignores the combo: at 3 it still starts at 0.6 and 1, with no burst.
    const WaveCase cases[] = {
        {false, 0, 0.6f, 1.0f, -1}, {false, 3, 0.6f, 1.0f, -1}, {true, 0, 0.6f, 1.0f, 1},
        {true, 2, 0.52f, 3.6f, 3},  {true, 4, 0.44f, 7.2f, 5},
    };
    Make(1);
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "perfect " << c.perfect << " combo " << c.combo);
        // Particles from the previous case may still be alive, and the counts below would take
        // them for a burst fired in this one.
        for (auto* ps : m->ps_explosions) ps->Clear();
        for (auto* ps : clouds) ps->Clear();
        GameManager::perfectCombo = c.combo;
        ExplosionManager::Explode({1.5f, -2, 0}, c.perfect);
        auto* sr = m->class_explosions[0]->sr_wave;
        EXPECT_NEAR(sr->color.a, c.alpha, 1e-5);
        EXPECT_NEAR(Wave(0)->localScale.x, c.scale, 1e-5);
        EXPECT_NEAR(Wave(0)->localScale.z, c.scale, 1e-5);
        for (int k = 0; k < 6; ++k) {
            bool fired = k == c.burst;
            EXPECT_EQ(m->ps_explosions[size_t(k)]->ParticleCount() > 0, fired) << "burst " << k;
            EXPECT_EQ(clouds[size_t(k)]->ParticleCount() > 0, fired) << "cloud " << k;
        }
        if (c.burst >= 0) {
            EXPECT_EQ(m->tr_ps_explosions[size_t(c.burst)]->Position(), (vt::Vec3{1.5f, -2, 0}));
        }
        // Halfway the wave is between its start and 2, fading linearly.
        rig.Step(9);
        // Nine frames are 0.15 s of the 0.3 s. A wave that starts at 3.6 has shrunk to 2.8 by now,
        // while one that starts at 1 has grown to 1.5.
        EXPECT_NEAR(Wave(0)->localScale.x, (c.scale + 2) / 2, 1e-3);
        EXPECT_NEAR(sr->color.a, c.alpha / 2, 1e-3);
        rig.StepFor(0.3);
    }
}

// With a single entry, the second break has to take a wave that is 0.2 s into its run. An old
// animation left alive would switch the entry off 0.1 s later, in the middle of the new wave.
TEST_F(ExplosionTest, AReusedWaveDropsItsUnfinishedFiring) {
    Make(1);
    ExplosionManager::Explode({0, 0, 0}, false);
    rig.StepFor(0.2);
    ExplosionManager::Explode({0, 1, 0}, false);
    EXPECT_FLOAT_EQ(Wave(0)->localScale.x, 1.0f);
    // The first firing would have ended (and switched the object off) at 0.3 s.
    rig.StepFor(0.2);
    EXPECT_TRUE(Entry(0)->ActiveSelf());
    EXPECT_GT(m->class_explosions[0]->sr_wave->color.a, 0.0f);
    // This makes 0.35 s since the second break, so now the wave's own end has switched the entry
    // off.
    rig.StepFor(0.15);
    EXPECT_FALSE(Entry(0)->ActiveSelf());
}

TEST_F(ExplosionTest, SetColorRecoloursEveryEffectAtOnceEvenWhilePlaying) {
    Make(2);
    // Combo 1 before a perfect hit fires burst 2, hence the index 2 for the burst and its cloud
    // below.
    GameManager::perfectCombo = 1;
    ExplosionManager::Explode({0, 0, 0}, true);
    rig.Step(3);
    // No frame runs between this call and the checks, so the new palette must show at once.
    ExplosionManager::SetColor(3);

    EXPECT_EQ(m->mat_partciles_break->GetMainTexture()->name, "particles_3");
    EXPECT_EQ(m->mat_partciles_block->GetColor(), m->clr_partciles_block[3]);
    EXPECT_EQ(m->mat_wave_block->GetColor(), m->clr_wave_block[3]);
    EXPECT_EQ(m->mat_particles_perfect->GetColor(), EffectsRig::PerfectColor(3));
    EXPECT_EQ(m->mat_particles_perfect_cloud->GetColor(), EffectsRig::PerfectColor(3));
    // What the playing wave and burst draw with, and what a later wave draws with.
    EXPECT_EQ(m->class_explosions[0]->sr_wave->DrawnMaterial().color, m->clr_wave_block[3]);
    EXPECT_EQ(m->ps_explosions[2]->sharedMaterial->color, EffectsRig::PerfectColor(3));
    EXPECT_EQ(clouds[2]->sharedMaterial->color, EffectsRig::PerfectColor(3));
    // This break takes entry 1, which was idle while the palette changed.
    ExplosionManager::Explode({0, 0, 0}, false);
    EXPECT_EQ(m->class_explosions[1]->sr_wave->DrawnMaterial().color, m->clr_wave_block[3]);
}

}  // namespace
