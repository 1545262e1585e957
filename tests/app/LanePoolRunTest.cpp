// A deep level played by the perfect bot (perfect bursts, moving lanes, colour changers)
// through a level change: every lane is made of memory the lane pool reserved when the level
// was generated, and the stack never holds more lanes than that reservation was sized for.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "game/flow/LevelManager.h"
#include "game/lanes/LanesManager.h"

namespace Vantrel::app {
namespace {

TEST(LanePoolRunTest, ADeepRunThroughALevelChangeMakesNoLaneFromTheHeap) {
    Options o;
    o.headless = true;
    o.autoplay = AutoplayMode::Perfect;
    o.autostart = true;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    GameSession session(o, vt::Prefs(vt::Prefs::Map{
                               {"launched", 1}, {"tutorialComplete", 1}, {"level", 31}, {"soundOn", 0}, {"vibrateOn", 0}}));
    Autoplay bot(AutoplayMode::Perfect, 0, *session.scene, session.world);
    session.Build();
    LanesManager* lanes = LanesManager::instance;
    ASSERT_NE(lanes, nullptr);
    const size_t most = size_t(lanes->MostLanesAtOnce());

    const int firstLevel = LevelManager::level;
    double changedAt = -1;
    size_t mostListed = 0;
    while (session.world.clock.realtimeSinceStartup < 900) {
        const double now = session.world.clock.realtimeSinceStartup;
        if (changedAt < 0 && LevelManager::level != firstLevel) changedAt = now;
        if (changedAt >= 0 && now > changedAt + 3) break;
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
        mostListed = std::max(mostListed, lanes->Lanes().size());
    }
    ASSERT_GE(changedAt, 0) << "the bot did not pass level " << firstLevel;
    EXPECT_EQ(lanes->FreshLaneCount(), 0u);
    EXPECT_LT(mostListed, most) << "the stack outgrew the bound the pool is sized for";
}

}  // namespace
}  // namespace Vantrel::app
