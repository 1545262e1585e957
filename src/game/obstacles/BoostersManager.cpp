#include "game/obstacles/BoostersManager.h"

#include "game/flow/AttemptManager.h"
#include "game/obstacles/Booster_Breaker.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kBoostersManagerStatics{&BoostersManager::ResetStatics, "BoostersManager"};

namespace {
// Highest draw (0..99) that lets the booster appear, by lost runs and boosters already shown;
// -1 never. A player who keeps losing gets more help, the first attempt almost none.
int AppearanceLimit(int attempts, int created) {
    if (created >= 3) return -1;
    switch (attempts) {
        case 0: return created == 0 ? 0 : -1;
        case 1: return created == 1 ? 4 : -1;
        case 2:
        case 3: return created == 0 ? 4 : created == 1 ? 2 : -1;
        default: return created == 0 ? 4 : created == 1 ? 9 : 19;
    }
}
}  // namespace

void BoostersManager::CreateBreakerBoosterIfcan() {
    BoostersManager* self = instance;
    if (!self) return;
    const int a = vt::W().random.Range(0, 100);
    if (a > AppearanceLimit(AttemptManager::attempts, self->createdCount)) return;
    Booster_Breaker* booster = self->class_boosterBreaker;
    if (!booster || booster->node()->ActiveSelf()) return;
    booster->Appear();
    self->createdCount += 1;
}

void BoostersManager::HideBoosters() {
    if (instance && instance->class_boosterBreaker) instance->class_boosterBreaker->Hide();
}

void BoostersManager::ResetCounters() {
    if (instance) instance->createdCount = 0;
}

float BoostersManager::GetBreakerPositionX() {
    return instance && instance->class_boosterBreaker ? instance->class_boosterBreaker->node()->Position().x : 0.0f;
}

void BoostersManager::BreakerBoosterClaimed() {
    if (event_claimed_breaker.HasListeners()) event_claimed_breaker.Raise();
}

}  // namespace Vantrel
