// The backgrounds as the scene builds them: one variant per colour index, hidden until shown,
// a canvas scale that agrees with the wrap, and every sprite drawn with its shared material.
#include <gtest/gtest.h>

#include <typeinfo>

#include "game/backgrounds/Backgrounds.h"
#include "game/content/GameScene.h"
#include "game/content/SceneParts.h"
#include "platform/scene/World.h"

namespace {

using namespace Vantrel;

template <class B>
bool Is(Background* b) {
    return dynamic_cast<B*>(b) != nullptr;
}

TEST(BackgroundsSceneTest, NineVariantsInColourOrderThatScrollAndFadeAsOne) {
    content::ResetAllStatics();
    {
        vt::World w;
        std::vector<Background*> bgs = content::BuildBackgrounds(&w.Root());
        ASSERT_EQ(bgs.size(), 9u);
        const bool kinds[] = {Is<Background_1>(bgs[0]), Is<Background_2>(bgs[1]), Is<Background_3>(bgs[2]),
                              Is<Background_4>(bgs[3]), Is<Background_5>(bgs[4]), Is<Background_6>(bgs[5]),
                              Is<Background_7>(bgs[6]), Is<Background_8>(bgs[7]), Is<Background_9>(bgs[8])};
        for (int c = 0; c < 9; ++c) EXPECT_TRUE(kinds[c]) << c;
        ASSERT_NE(BackgroundManager::instance, nullptr);
        EXPECT_EQ(BackgroundManager::instance->gr_colors.size(), 9u);

        w.BuildScene();
        w.Step(1.0 / 60);
        for (int c = 0; c < 9; ++c) {
            SCOPED_TRACE(c);
            Background* bg = bgs[size_t(c)];
            EXPECT_FALSE(bg->node()->ActiveSelf());
            const bool particles = c == 0 || c == 5 || c == 6 || c == 8;
            EXPECT_EQ(bg->AmbientParticles() != nullptr, particles);
            EXPECT_EQ(bg->ParticlesMaterial() != nullptr, particles);

            bg->Generate();
            bg->Show();
            // Panels 1920 canvas units apart stand 20 world units apart, from world y 0 down.
            for (size_t i = 0; i < bg->tr_foregrounds.size(); ++i) {
                EXPECT_NEAR(bg->tr_foregrounds[i]->Position().y, -20.0f * float(i), 1e-3);
                EXPECT_NEAR(bg->tr_backgrounds[i]->Position().y, -20.0f * float(i), 1e-3);
            }
            EXPECT_EQ(bg->tr_foregrounds.size(), 3u);
            std::vector<vt::SpriteRenderer*> sprites;
            bg->node()->GetComponentsInChildren(sprites);
            for (vt::SpriteRenderer* sr : sprites) EXPECT_EQ(sr->sharedMaterial, bg->mat_sprites->Material());
        }
    }
    content::ResetAllStatics();
}

}  // namespace
