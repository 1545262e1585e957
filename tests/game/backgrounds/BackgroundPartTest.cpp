// The scenery parts: the shuffle, and Generate putting every element on a home place of its
// group within that group's offset and angle ranges, for each variant's numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/backgrounds/BackgroundRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::BackgroundRig;

TEST(BackgroundShuffleTest, GivesEveryOrderAsOftenAndKeepsTheOrderItMade) {
    vt::World w;
    std::vector<vt::Vec3> list{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    std::map<std::vector<float>, int> counts;
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
        std::vector<vt::Vec3> before = list;
        BackgroundPart::Shuffle(list);
        ASSERT_TRUE(std::is_permutation(list.begin(), list.end(), before.begin()));
        counts[{list[0].x, list[1].x, list[2].x}]++;
    }
    ASSERT_EQ(counts.size(), 6u);
    for (auto& [order, c] : counts) {
        EXPECT_GT(c, n / 6 - 150);
        EXPECT_LT(c, n / 6 + 150);
    }
}

TEST(BackgroundShuffleTest, AListClonedExactlyFullIsShuffledInItsOwnStorage) {
    // A part taken from the clone pool has lists copied at their size: shuffling one must not
    // move it to a bigger block (a heap allocation in the frame the part comes back). Same
    // seed, same order as picking each place in turn and moving it to the end.
    for (size_t size : {1u, 2u, 5u, 9u}) {
        vt::World w;
        w.looks.Seed(7);
        std::vector<vt::Vec3> source;
        for (size_t i = 0; i < size; ++i) source.push_back({float(i), 0, 0});
        std::vector<vt::Vec3> list(source);  // copied: capacity == size
        ASSERT_EQ(list.capacity(), list.size());
        const vt::Vec3* storage = list.data();
        BackgroundPart::Shuffle(list);
        EXPECT_EQ(list.data(), storage) << size;
        EXPECT_EQ(list.capacity(), size);

        vt::World again;
        again.looks.Seed(7);
        std::vector<vt::Vec3> expected = source;
        for (int k = int(size); k >= 1; --k) {
            const int j = again.looks.Range(0, k);
            const vt::Vec3 picked = expected[size_t(j)];
            expected.erase(expected.begin() + j);
            expected.push_back(picked);
        }
        for (size_t i = 0; i < size; ++i) EXPECT_EQ(list[i].x, expected[i].x) << size << " at " << i;
    }
}

// Ranges are [min, max); min == max: the element's value stays as it was.
struct GroupRule {
    const char* name;
    int xMin, xMax, yMin, yMax;
    bool rotates;
    int aMin, aMax;
};

// Runs Generate many times on a part whose groups each hold one element and checks what the
// element's offsets from its home place and its angles stay within.
template <class B>
void CheckRules(std::vector<std::vector<vt::Node*>*> groups, const std::vector<GroupRule>& rules, bool anchored,
                BackgroundRig<B>& rig) {
    std::vector<vt::Node*> elems;
    for (size_t g = 0; g < groups.size(); ++g) {
        vt::Node* e = rig.Element(rules[g].name, 100.0f * float(g), 500.0f + 300.0f * float(g));
        e->localPosition.z = anchored ? 0.0f : 7.0f;
        e->localEulerAngles = {0, 0, 33};
        groups[g]->push_back(e);
        elems.push_back(e);
    }
    rig.Build();
    std::vector<vt::Vec3> homes;
    for (vt::Node* e : elems) homes.push_back(e->localPosition);
    for (size_t g = 0; g < groups.size(); ++g) {
        const GroupRule& r = rules[g];
        SCOPED_TRACE(r.name);
        float dxLo = 1e9, dxHi = -1e9, dyLo = 1e9, dyHi = -1e9, aLo = 1e9, aHi = -1e9;
        for (int i = 0; i < 300; ++i) {
            rig.part->Generate();
            vt::Node* e = elems[g];
            float dx = e->localPosition.x - homes[g].x, dy = e->localPosition.y - homes[g].y;
            float a = e->localEulerAngles.z;
            dxLo = std::min(dxLo, dx), dxHi = std::max(dxHi, dx);
            dyLo = std::min(dyLo, dy), dyHi = std::max(dyHi, dy);
            aLo = std::min(aLo, a), aHi = std::max(aHi, a);
            ASSERT_EQ(e->localPosition.z, homes[g].z);
            ASSERT_EQ(dx, std::round(dx));
            ASSERT_EQ(dy, std::round(dy));
        }
        auto within = [](float lo, float hi, int mn, int mx) {
            if (mn == mx) {
                EXPECT_EQ(lo, 0.0f);
                EXPECT_EQ(hi, 0.0f);
                return;
            }
            EXPECT_GE(lo, float(mn));
            EXPECT_LE(hi, float(mx - 1));
            EXPECT_GT(hi - lo, 0.6f * float(mx - mn));  // the draw spans the range
        };
        within(dxLo, dxHi, r.xMin, r.xMax);
        within(dyLo, dyHi, r.yMin, r.yMax);
        if (r.rotates) {
            within(aLo, aHi, r.aMin, r.aMax);
        } else {
            EXPECT_EQ(aLo, 33.0f);
            EXPECT_EQ(aHi, 33.0f);
        }
    }
}

template <class B>
void CheckObjects(const std::vector<GroupRule>& rules) {
    BackgroundRig<B> rig;
    auto* p = rig.part;
    CheckRules({&p->tr_objects_left, &p->tr_objects_middle, &p->tr_objects_right}, rules, true, rig);
}

TEST(BackgroundPartTest, EachVariantShiftsAndTurnsItsGroupsByItsOwnNumbers) {
    const GroupRule wide = {"left", 0, 0, -100, 100, false, 0, 0};
    const GroupRule spin = {"middle", 0, 0, -100, 100, true, -180, 180};
    const GroupRule right = {"right", 0, 0, -100, 100, false, 0, 0};
    CheckObjects<Background_1>({wide, spin, right});
    CheckObjects<Background_3>({wide, spin, right});
    CheckObjects<Background_5>({wide, {"middle", 0, 0, -100, 100, true, -12, 12}, right});
    CheckObjects<Background_6>({{"left", 0, 0, -10, 10, false, 0, 0}, spin, right});
    CheckObjects<Background_8>({wide, spin, right});
    {
        BackgroundRig<Background_9> rig;
        CheckRules({&rig.part->tr_objects_left, &rig.part->tr_objects_right},
                   {{"left", 0, 0, -10, 10, false, 0, 0}, right}, true, rig);
    }
    for (int variant : {2, 7}) {
        SCOPED_TRACE(variant);
        const std::vector<GroupRule> ices = {{"left", 0, 0, -100, 100, true, -25, 0},
                                             {"right", 0, 0, -100, 100, true, 0, 25}};
        if (variant == 2) {
            BackgroundRig<Background_2> rig;
            CheckRules({&rig.part->tr_ices_left, &rig.part->tr_ices_right}, ices, true, rig);
        } else {
            BackgroundRig<Background_7> rig;
            CheckRules({&rig.part->tr_ices_left, &rig.part->tr_ices_right}, ices, true, rig);
        }
    }
    {
        // Bridges are placed by local position (z kept); only the far ones move sideways.
        BackgroundRig<Background_4> rig;
        CheckRules({&rig.part->tr_bridges_background, &rig.part->tr_bridges_foreground},
                   {{"far", -350, 350, -100, 100, false, 0, 0}, {"near", 0, 0, -25, 25, false, 0, 0}}, false, rig);
    }
}

TEST(BackgroundPartTest, ElementsTradeHomePlacesWithinTheirGroupOnly) {
    BackgroundRig<Background_1> rig;
    auto* p = rig.part;
    // Homes 1000 apart: an element's nearest home is the one it was put on (the jitter
    // reaches 100 itself).
    for (int i = 0; i < 3; ++i) p->tr_objects_left.push_back(rig.Element("L", -500, 1000.0f * float(i)));
    for (int i = 0; i < 2; ++i) p->tr_objects_right.push_back(rig.Element("R", 500, 500 + 1000.0f * float(i)));
    rig.Build();
    auto homeOf = [](vt::Node* e, const std::vector<float>& homes) {
        for (size_t h = 0; h < homes.size(); ++h)
            if (std::abs(e->localPosition.y - homes[h]) <= 100) return int(h);
        return -1;
    };
    const std::vector<float> left{0, 1000, 2000}, right{500, 1500};
    std::map<std::vector<int>, int> arrangements;
    for (int i = 0; i < 60; ++i) {
        p->Generate();
        std::vector<int> used;
        for (vt::Node* e : p->tr_objects_left) used.push_back(homeOf(e, left));
        std::vector<int> sorted = used;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));  // each home place taken once
        for (vt::Node* e : p->tr_objects_right) {
            ASSERT_NE(homeOf(e, right), -1);
            ASSERT_EQ(e->localPosition.x, 500.0f);
        }
        arrangements[used]++;
    }
    EXPECT_EQ(arrangements.size(), 6u);  // the arrangement changes from one Generate to the next
}

}  // namespace
