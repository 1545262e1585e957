// The facade to the ad SDK's rewarded video, the leaderboard and the outward links. For now
// it reports scores to the leaderboard; the rewarded video and links come later.
#pragma once
#include <cstdint>

#include "platform/Event.h"
#include "platform/Scene.h"

namespace Vantrel {

class Monetization_System : public vt::Component {
public:
    Monetization_System() { instance = this; }
    ~Monetization_System() override { if (instance == this) instance = nullptr; }
    static inline Monetization_System* instance = nullptr;
    static inline vt::Event OnReward;
    static inline vt::Event OnRewardFail;

    static void Report_Score(int64_t score);
    static void ResetStatics() { instance = nullptr; OnReward.Clear(); OnRewardFail.Clear(); }

protected:
    void Start() override;  // ad SDK and leaderboard sign-in
};

}  // namespace Vantrel
