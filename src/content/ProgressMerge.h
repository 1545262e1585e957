// How a save of the preferences combines what another copy of the game stored with this
// copy's own values: a player's progress never goes down, whichever copy saves last.
#pragma once
#include "platform/storage/Prefs.h"

namespace Vantrel {

// `stored` is the file as it is on disk, `mine` this copy's values (changed in place). What
// only grows keeps the larger value: the level (a higher stored level brings its own attempts
// and progress marker with it), the high score, the score grade, the challenge counters,
// every completed challenge, and the attempts when both are at the same level. A key only
// the file has is taken from it; everything else keeps this copy's value.
void MergeStoredProgress(const vt::Prefs::Map& stored, vt::Prefs::Map& mine);

}  // namespace Vantrel
