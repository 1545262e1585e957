#include "skins/Challenges.h"

#include "platform/Trace.h"

namespace Vantrel {

void Challenges::SessionStarted() { vt::Trace("Challenges.SessionStarted"); }
void Challenges::PlatformCrashed() { vt::Trace("Challenges.PlatformCrashed"); }
void Challenges::PerfectModeReached() { vt::Trace("Challenges.PerfectModeReached"); }
void Challenges::SetScore() { vt::Trace("Challenges.SetScore"); }
void Challenges::ColorChanged() { vt::Trace("Challenges.ColorChanged"); }

}  // namespace Vantrel
