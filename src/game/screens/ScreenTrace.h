// Every screen and panel reports when it comes in and when it goes, so that a run's trace
// reads like what the player saw: {"ev":"screen","name":...,"state":"appear"|"disappear"}.
#pragma once
#include "platform/core/Trace.h"

namespace Vantrel {

inline void TraceScreen(const char* name, bool appear) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("screen").Add("name", name).Add("state", appear ? "appear" : "disappear"));
}

}  // namespace Vantrel
