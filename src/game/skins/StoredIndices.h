// Short lists of indices kept in the preferences as one text ("10,8"), for news the player
// has not seen yet (unlocks still to be shown, attention marks) that must outlive a restart.
// Reading is tolerant: anything that is not a whole number in range is skipped, as are
// repeats, so a hand-edited or damaged value loses only what cannot be read.
#pragma once
#include <string_view>
#include <vector>

namespace vt {
class Prefs;
}

namespace Vantrel {

std::vector<int> ReadIndices(const vt::Prefs& prefs, std::string_view key, int lo, int hi);
// Writes only when the stored text would change.
void WriteIndices(vt::Prefs& prefs, std::string_view key, const std::vector<int>& indices);

}  // namespace Vantrel
