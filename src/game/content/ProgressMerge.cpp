#include "game/content/ProgressMerge.h"

#include <optional>
#include <string_view>

namespace Vantrel {

namespace {

// Keys that only ever grow while a player plays, whatever the level.
constexpr std::string_view kGrowing[] = {"highScore",         "scoreGrade", "challenge_score",
                                         "crashed_platforms", "sessions",   "color_changed",
                                         "perfect_modes"};
// Keys that belong to the level they were stored at: they move with the level.
constexpr std::string_view kOfTheLevel[] = {"attempts", "showProgressFlag", "progressFlagScore"};
constexpr std::string_view kDonePrefix = "challengeDone_";

std::optional<int> IntOf(const vt::Prefs::Map& m, std::string_view key) {
    auto it = m.find(key);
    if (it == m.end()) return std::nullopt;
    if (const int* i = std::get_if<int>(&it->second)) return *i;
    return std::nullopt;
}

// The larger of the two whole numbers; a value that is not one never wins over one that is.
void KeepLarger(const vt::Prefs::Map& stored, vt::Prefs::Map& mine, std::string_view key) {
    const std::optional<int> theirs = IntOf(stored, key);
    if (!theirs) return;
    const std::optional<int> own = IntOf(mine, key);
    if (own && *own >= *theirs) return;
    mine.insert_or_assign(std::string(key), *theirs);
}

}  // namespace

void MergeStoredProgress(const vt::Prefs::Map& stored, vt::Prefs::Map& mine) {
    const std::optional<int> storedLevel = IntOf(stored, "level");
    const std::optional<int> myLevel = IntOf(mine, "level");
    const bool sameLevel = storedLevel == myLevel;
    if (storedLevel && (!myLevel || *storedLevel > *myLevel)) {
        mine.insert_or_assign("level", *storedLevel);
        // The tries and the best-so-far marker counted at the lower level say nothing of the
        // higher one: that level's own come with it (absent there means none yet).
        for (std::string_view key : kOfTheLevel) {
            auto it = stored.find(key);
            if (it != stored.end())
                mine.insert_or_assign(std::string(key), it->second);
            else if (auto own = mine.find(key); own != mine.end())
                mine.erase(own);
        }
    } else if (storedLevel && sameLevel) {
        KeepLarger(stored, mine, "attempts");
    }
    for (std::string_view key : kGrowing) KeepLarger(stored, mine, key);
    for (const auto& [key, value] : stored) {
        if (std::string_view(key).substr(0, kDonePrefix.size()) == kDonePrefix) {
            // Done is exactly 1; a challenge done in either copy stays done.
            if (IntOf(stored, key) == 1) mine.insert_or_assign(key, 1);
            continue;
        }
        if (mine.contains(key)) continue;
        // Another level's tries are not this one's.
        bool ofTheLevel = false;
        for (std::string_view k : kOfTheLevel) ofTheLevel = ofTheLevel || k == key;
        if (!ofTheLevel || sameLevel) mine.emplace(key, value);
    }
}

std::vector<std::string> KeysThatMayWait() {
    // The menu's palette entry is a look, not an achievement: it may wait with them.
    return {"challenge_score", "crashed_platforms", "sessions", "color_changed", "perfect_modes", "menuColorIndex"};
}

void UseProgressRules(vt::Prefs& prefs) {
    prefs.SetMergeRule(MergeStoredProgress);
    prefs.SetKeysThatMayWait(KeysThatMayWait());
}

}  // namespace Vantrel
