// Play counters that complete challenges and unlock skins and ornaments. The counting is
// still to come; for now every call is recorded in the trace.
#pragma once
#include <string>

#include "platform/Scene.h"

namespace Vantrel {

class Challenges : public vt::Component {
public:
    static void SessionStarted();
    static void PlatformCrashed();
    static void PerfectModeReached();
    static void SetScore();
    static void ColorChanged();
    // Challenge 0 has no unlock; 1 to 8 unlock skins, 9 to 17 ornaments.
    static int GetChallengeType(int index);      // 0 skin, 1 ornament, -1 neither
    static int ChallengeToLocalIndex(int index);  // the skin or ornament it unlocks
    static std::string GetChallangeText(int index);
};

}  // namespace Vantrel
