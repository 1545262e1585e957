/*
 * Maps challenge numbers 1 to 17 to a skin or an ornament and words the completion text; the play
 * events only leave a trace line.
 */
#include "skins/Challenges.h"

#include "platform/Trace.h"

namespace Vantrel {

void Challenges::SessionStarted() { vt::Trace("Challenges.SessionStarted"); }
void Challenges::PlatformCrashed() { vt::Trace("Challenges.PlatformCrashed"); }
void Challenges::PerfectModeReached() { vt::Trace("Challenges.PerfectModeReached"); }
void Challenges::SetScore() { vt::Trace("Challenges.SetScore"); }
void Challenges::ColorChanged() { vt::Trace("Challenges.ColorChanged"); }

int Challenges::GetChallengeType(int index) {
    if (index >= 1 && index <= 8) return 0;
    if (index >= 9 && index <= 17) return 1;
    return -1;
}

// Challenge 9 gives ornament 0 and 17 gives 8. Numbers outside 1 to 17 also give 0, so
// GetChallengeType has to tell them apart.
int Challenges::ChallengeToLocalIndex(int index) {
    if (index >= 1 && index <= 8) return index;
    if (index >= 9 && index <= 17) return index - 9;
    return 0;
}

std::string Challenges::GetChallangeText(int index) { return "CHALLENGE " + std::to_string(index) + " COMPLETED"; }

}  // namespace Vantrel
