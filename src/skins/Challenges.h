// Play counters that complete challenges and unlock skins and ornaments. The counting is
// still to come; for now every call is recorded in the trace.
#pragma once
#include "platform/Scene.h"

namespace Vantrel {

class Challenges : public vt::Component {
public:
    static void SessionStarted();
    static void PlatformCrashed();
    static void PerfectModeReached();
    static void SetScore();
    static void ColorChanged();
};

}  // namespace Vantrel
