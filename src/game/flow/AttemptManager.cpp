/*
 * Counts losses in a row from the death and level-complete events, storing every change at once,
 * and turns the count into a longer acceleration time.
 */
#include "game/flow/AttemptManager.h"

#include <algorithm>
#include <limits>

#include "game/flow/GameManager.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kAttemptManagerStatics{&AttemptManager::ResetStatics, "AttemptManager"};

void AttemptManager::Awake() {
    instance = this;
    attempts = vt::W().prefs->GetIntInRange("attempts", 0, std::numeric_limits<int>::max(), 0);
    GameManager::event_player_dead.Subscribe(this, [this] { PlayerDied(); });
    GameManager::event_level_complete.Subscribe(this, [this] { LevelComplete(); });
}

float AttemptManager::GetAccelerationTime() const {
    // With the default profile, 3 losses give 105 + 30 = 135; from 5 losses on the sum passes 150
    // and is capped there.
    const Speed_SO& s = ProfileOrDefault(speedData);
    return std::min(s.accelerationTimeMin + 10.0f * float(attempts), s.accelerationTimeMax);
}

void AttemptManager::PlayerDied() {
    // Stops at the largest int instead of overflowing.
    if (attempts < std::numeric_limits<int>::max()) attempts += 1;
    vt::W().prefs->SetInt("attempts", attempts);
}

void AttemptManager::LevelComplete() {
    attempts = 0;
    vt::W().prefs->SetInt("attempts", attempts);
}

}  // namespace Vantrel
