// Decides when the breaker booster may appear after a perfect hit, counts the boosters of a
// run and announces a claim.
#pragma once
#include "platform/core/Event.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Booster_Breaker;

class BoostersManager : public vt::Component {
public:
    BoostersManager() { instance = this; }
    ~BoostersManager() override { if (instance == this) instance = nullptr; }

    static inline BoostersManager* instance = nullptr;
    static inline vt::Event event_claimed_breaker;
    Booster_Breaker* class_boosterBreaker = nullptr;  // scene

    static void CreateBreakerBoosterIfcan();
    static void HideBoosters();
    static void ResetCounters();
    static float GetBreakerPositionX();
    void BreakerBoosterClaimed();

    int CreatedCount() const { return createdCount; }
    static void ResetStatics() { instance = nullptr; event_claimed_breaker.Clear(); }

private:
    int createdCount = 0;
};

}  // namespace Vantrel
