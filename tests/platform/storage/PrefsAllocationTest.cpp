// A store given room ahead writes keys for the first time without the heap, and holds, reads
// and writes out exactly what a store without that room does. Counted by the shared
// allocation counter.
#include <gtest/gtest.h>

#include <string>

// The counting operator new is defined by the binary's other counted test.
#define VT_ALLOCATION_COUNTS_ONLY
#include "bench/AllocationCounter.h"
#include "platform/storage/Prefs.h"

namespace {

struct Write {
    const char* key;
    bool text;
    int number;
    const char* value;
};

// New keys of both kinds, a text past the short-string size, a key written again with the
// other kind, and a key already stored.
constexpr Write kWrites[] = {
    {"highScore", false, 12, nullptr},
    {"first_run", true, 0, "12/25/2026 15:50:08"},
    {"challengeDone_7", false, 1, nullptr},
    {"skin", true, 0, "a"},
    {"skin", false, 3, nullptr},
    {"level", false, 9, nullptr},
};

void Apply(vt::Prefs& p, const Write& w) {
    if (w.text)
        p.SetString(w.key, w.value);
    else
        p.SetInt(w.key, w.number);
}

TEST(PrefsAllocationTest, FirstWritesIntoRoomMadeAheadTakeNothingAndStoreTheSame) {
    vt::Prefs roomy(vt::Prefs::Map{{"level", 2}}), plain(vt::Prefs::Map{{"level", 2}});
    roomy.ReserveRoom();
    EXPECT_EQ(vt::Prefs::Serialise(roomy.Values()), vt::Prefs::Serialise(plain.Values()));
    EXPECT_FALSE(roomy.HasKey("highScore"));
    for (const Write& w : kWrites) {
        SCOPED_TRACE(w.key);
        const bench::Allocs before = bench::Allocs::Now();
        Apply(roomy, w);
        EXPECT_EQ((bench::Allocs::Now() - before).count, 0u);
        Apply(plain, w);
        EXPECT_EQ(vt::Prefs::Serialise(roomy.Values()), vt::Prefs::Serialise(plain.Values()));
    }
    EXPECT_EQ(roomy.GetString("first_run"), "12/25/2026 15:50:08");
    EXPECT_EQ(roomy.GetInt("skin"), 3);
}

// A list stored as text and written again as it grows (the local leaderboard) takes the room
// reserved for it, whether or not it was stored before; the reserve itself stores nothing.
TEST(PrefsAllocationTest, ATextReservedAheadGrowsIntoItsRoom) {
    for (bool storedBefore : {false, true}) {
        SCOPED_TRACE(storedBefore);
        vt::Prefs p = storedBefore ? vt::Prefs(vt::Prefs::Map{{"board", std::string("1 2026-01-01")}}) : vt::Prefs();
        const std::string before = vt::Prefs::Serialise(p.Values());
        p.ReserveText("board", 400);
        EXPECT_EQ(vt::Prefs::Serialise(p.Values()), before);
        std::string text;
        for (int entry = 0; entry < 10; ++entry) {
            text += (entry ? ";" : "") + std::to_string(1000 + entry) + " 2026-01-01";
            const bench::Allocs was = bench::Allocs::Now();
            p.SetString("board", text);
            EXPECT_EQ((bench::Allocs::Now() - was).count, 0u) << "entry " << entry;
        }
        EXPECT_EQ(p.GetString("board"), text);
    }
}

}  // namespace
