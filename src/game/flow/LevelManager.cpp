/*
 * Loads the stored level on waking, derives the finish score and start speed from it, and stores
 * the next level when one is finished.
 */
#include "game/flow/LevelManager.h"

#include <algorithm>
#include <limits>

#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kLevelManagerStatics{&LevelManager::ResetStatics, "LevelManager"};

void LevelManager::Awake() {
    instance = this;
    auto& prefs = *vt::W().prefs;
    // A first run writes level 1 at once, so the key exists from then on.
    if (!prefs.HasKey("level")) {
        level = 1;
        prefs.SetInt("level", 1);
    } else {
        level = prefs.GetIntInRange("level", 1, kMaxLevel, 1);
    }
}

int LevelManager::FinishScoreFor(int lvl) {
    switch (lvl) {
        case 1: return 25;
        case 2: return 40;
        case 3: return 50;
        case 4: return 60;
        case 5: return 65;
        case 6: return 70;
        case 7: return 75;
        case 8: return 80;
        case 9: return 95;
        default: break;
    }
    // In 64 bits, so that no level, however it got here, overflows the sum.
    const long long l = lvl;
    // The slope drops at level 20 without a dip: level 19 gives 5 * 19 + 50 = 145, level 20 gives
    // 3 * 20 + 88 = 148.
    const long long score = l >= 20 ? 3 * l + 88 : 5 * l + 50;
    return int(std::clamp<long long>(score, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Also refreshes the finishScore that the scoring rule reads; a level change alone leaves the old
// value there until this is called.
int LevelManager::GetFinishScore() {
    finishScore = FinishScoreFor(level);
    return finishScore;
}

float LevelManager::GetStartSpeed() const {
    const Speed_SO& s = ProfileOrDefault(speedData);
    switch (level) {
        case 1: return s.speedStart_lvl_1;
        case 2: return s.speedStart_lvl_2;
        case 3: return s.speedStart_lvl_3;
        case 4: return s.speedStart_lvl_4;
        case 5: return s.speedStart_lvl_5;
        case 6: return s.speedStart_lvl_6;
        case 7: return s.speedStart_lvl_7;
        default: return s.speedStart_lvl_Default;
    }
}

void LevelManager::LevelFinished() {
    if (!instance) return;
    // Capping before the addition keeps the last level in place: 999,999 + 1 is kMaxLevel again.
    level = std::min(level, kMaxLevel - 1) + 1;
    vt::W().prefs->SetInt("level", level);
}

}  // namespace Vantrel
