// How the game's preferences are saved: what a save keeps when another copy of the game
// stored progress of its own (a player's progress never goes down, whichever copy saves
// last), and which keys may wait for the next timed save.
#pragma once
#include <string>
#include <vector>

#include "platform/storage/Prefs.h"

namespace Vantrel {

// `stored` is the file as it is on disk, `mine` this copy's values (changed in place). What
// only grows keeps the larger value: the level (a higher stored level brings its own attempts
// and progress marker with it), the high score, the score grade, the challenge counters,
// every completed challenge, and the attempts when both are at the same level. A key only
// the file has is taken from it; everything else keeps this copy's value.
void MergeStoredProgress(const vt::Prefs::Map& stored, vt::Prefs::Map& mine);

// The counters that change in steady play (at every break, every run start) and the menu's
// palette entry: a kill may lose their last few seconds. Every other key is something the
// player is shown as done or chose (a level, a score, an unlock, a setting) and is saved at
// the end of its frame.
std::vector<std::string> KeysThatMayWait();

// Both of the above, on the store the game plays with.
void UseProgressRules(vt::Prefs& prefs);

}  // namespace Vantrel
