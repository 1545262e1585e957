// What a save keeps when another copy of the game stored progress of its own in the meantime.
#include "game/content/ProgressMerge.h"

#include <gtest/gtest.h>

namespace {

using Map = vt::Prefs::Map;

// One merge: stored is what the file holds, mine is the running copy's progress, and expected is
// the whole of mine after the merge.
struct Case {
    const char* name;
    Map stored, mine, expected;
};

// Each case isolates one rule, and the name is printed when it fails. Values may be numbers or
// strings, so "99" is a different value from 99 and does not count as a whole number.
TEST(ProgressMergeTest, NothingThatOnlyGrowsGoesDown) {
    // The attempts and the progress marker belong to a level, so they follow it and are not merged
    // by size. Stored level 18 beats 10 and its 2 attempts replace 7; stored level 5 loses to 10,
    // and its 9 attempts are dropped even though mine has none. At level 10 on both sides the
    // larger of 9 and 3 is kept, while the flag stays mine. Keys found only in the file are
    // carried over, except a challenge flag of 2, which is left out altogether.
    const Case cases[] = {
        {"a higher stored level brings its attempts and progress marker",
         {{"level", 18}, {"attempts", 2}, {"showProgressFlag", 1}, {"progressFlagScore", 40}},
         {{"level", 10}, {"attempts", 7}, {"showProgressFlag", 0}, {"progressFlagScore", 90}},
         {{"level", 18}, {"attempts", 2}, {"showProgressFlag", 1}, {"progressFlagScore", 40}}},
        {"a higher stored level without attempts means none at that level",
         {{"level", 18}},
         {{"level", 10}, {"attempts", 7}, {"progressFlagScore", 90}},
         {{"level", 18}}},
        {"a lower stored level leaves mine and its attempts alone",
         {{"level", 5}, {"attempts", 9}, {"progressFlagScore", 300}},
         {{"level", 10}},
         {{"level", 10}}},
        {"at the same level the attempts keep the larger",
         {{"level", 10}, {"attempts", 9}, {"showProgressFlag", 1}},
         {{"level", 10}, {"attempts", 3}, {"showProgressFlag", 0}},
         {{"level", 10}, {"attempts", 9}, {"showProgressFlag", 0}}},
        {"scores, grade and counters keep the larger each",
         {{"highScore", 250}, {"scoreGrade", 2}, {"challenge_score", 10}, {"crashed_platforms", 500},
          {"sessions", 3}, {"color_changed", 40}, {"perfect_modes", 1}},
         {{"highScore", 100}, {"scoreGrade", 4}, {"challenge_score", 80}, {"crashed_platforms", 20},
          {"sessions", 9}, {"color_changed", 4}, {"perfect_modes", 6}},
         {{"highScore", 250}, {"scoreGrade", 4}, {"challenge_score", 80}, {"crashed_platforms", 500},
          {"sessions", 9}, {"color_changed", 40}, {"perfect_modes", 6}}},
        {"a challenge done in either copy stays done; a stored 2 is not done",
         {{"challengeDone_3", 1}, {"challengeDone_4", 0}, {"challengeDone_5", 2}, {"challengeDone_6", 0}},
         {{"challengeDone_4", 1}, {"challengeDone_6", 0}},
         {{"challengeDone_3", 1}, {"challengeDone_4", 1}, {"challengeDone_6", 0}}},
        {"settings, skin and the menu colour keep mine",
         {{"soundOn", 1}, {"selectedSkin", 4}, {"selectedOrnament", 2}, {"menuColorIndex", 3}},
         {{"soundOn", 0}, {"selectedSkin", 1}, {"selectedOrnament", -1}, {"menuColorIndex", 8}},
         {{"soundOn", 0}, {"selectedSkin", 1}, {"selectedOrnament", -1}, {"menuColorIndex", 8}}},
        {"a key only the file has is kept",
         {{"launched", 1}, {"first_run", "1/2/2024 10:00:00 AM"}},
         {{"level", 1}},
         {{"level", 1}, {"launched", 1}, {"first_run", "1/2/2024 10:00:00 AM"}}},
        {"a stored value that is not a whole number never wins",
         {{"level", "99"}, {"highScore", "lots"}},
         {{"level", 3}, {"highScore", 7}},
         {{"level", 3}, {"highScore", 7}}},
        {"a whole number replaces a value of mine that is not one",
         {{"highScore", 40}, {"level", 6}},
         {{"highScore", "x"}, {"level", "x"}},
         {{"highScore", 40}, {"level", 6}}},
        {"an empty file changes nothing", {}, {{"level", 4}, {"attempts", 2}}, {{"level", 4}, {"attempts", 2}}},
    };
    for (const Case& c : cases) {
        // The merge writes its result into its second argument, and the table is const, so it
        // works on a copy.
        Map mine = c.mine;
        Vantrel::MergeStoredProgress(c.stored, mine);
        // Compares whole maps, so a key that is missing or left over fails as surely as a wrong
        // value.
        EXPECT_EQ(mine, c.expected) << c.name;
    }
}

}  // namespace
