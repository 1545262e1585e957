// The effects as the scene builds them: pools big enough for the fastest breaks, a burst for
// every combo step, and texts that start unseen.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/content/SceneParts.h"
#include "game/effects/EffectsRig.h"
#include "game/flow/GameManager.h"

namespace {

using namespace Vantrel;

TEST(EffectsSceneTest, ThePoolsCoverPerfectModeAndEveryComboStep) {
    Vantrel::testing::EffectsRig rig;
    content::EffectsParts fx = content::BuildEffects(rig.w.CreateNode("Systems"));
    rig.Build();
    rig.Step();

    // Perfect mode breaks a lane every 0.03 s (here 9 frames per 0.15 s): no firing may take a
    // wave that is still growing from an earlier one.
    const int gaps[] = {2, 2, 2, 2, 1};
    for (int i = 0; i < 40; ++i) {
        vt::Node* next = fx.explosions->tr_explosions[size_t(fx.explosions->NextIndex())];
        EXPECT_FALSE(next->ActiveSelf()) << "break " << i;
        ExplosionManager::Explode({0, -2, 0}, false);
        rig.Step(gaps[i % 5]);
    }

    // Combo 0..4 before the hit: bursts 1..5, each drawn with the perfect materials.
    for (int combo = 0; combo <= 4; ++combo) {
        GameManager::perfectCombo = combo;
        ExplosionManager::Explode({0, 0, 0}, true);
        vt::ParticleSystem* ps = fx.explosions->ps_explosions.at(size_t(combo + 1));
        EXPECT_GT(ps->ParticleCount(), 0) << combo;
        EXPECT_EQ(ps->sharedMaterial, fx.explosions->mat_particles_perfect->Material());
    }
    EXPECT_EQ(fx.explosions->clr_wave_block.size(), 9u);
    EXPECT_EQ(fx.explosions->clr_partciles_block.size(), 9u);

    std::set<std::string> names;
    for (Coin* c : fx.coins->class_coins) {
        EXPECT_EQ(c->txt_front->color.a, 0.0f);
        names.insert(c->ColorTweenId());
    }
    EXPECT_EQ(names.size(), fx.coins->class_coins.size());  // one text's hide leaves the others alone
    for (PerfectText* t : fx.perfectTexts->class_texts) EXPECT_EQ(t->txt_perfect->color.a, 0.0f);
}

}  // namespace
