// The challenges: counters, goals and the order of completions, the day count on the local
// clock, damaged first starts, saturation, and the queries the menus use.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "game/flow/FlowProbe.h"
#include "game/skins/Challenges.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;
using flowtest::Log;
using Type = Challenges::ChallengeType;

constexpr vt::LocalDateTime kTen{2026, 3, 1, 10, 0, 0};

// One Challenges component on a clock that starts at `now`, created and first activated.
struct ChallengeRig {
    explicit ChallengeRig(vt::Prefs::Map stored = {}, vt::LocalDateTime now = kTen) : f(std::move(stored)) {
        f.w.calendar.SetStart(now);
        c = f.Add<Challenges>("challenges");
        f.Build();
    }
    void After(int64_t seconds) { f.w.calendar.Advance(seconds); }
    // The completions, notices and queue entries of the log, in order.
    Log Announcements() {
        Log out;
        for (size_t i = 0; i < f.log.size(); ++i) {
            const std::string& e = f.log[i];
            if (e.rfind("prefs challengeDone_", 0) == 0 || e == "challenge" || e == "unlock_notice" ||
                e == "GameOverMenu.SkinUnlocked")
                out.push_back(e);
        }
        return out;
    }
    std::vector<int> Completed(const std::string& ev = "challenge") const {
        std::vector<int> out;
        for (const std::string& l : f.lines)
            if (vt::TraceEventName(l) == ev) out.push_back(std::stoi(l.substr(l.find("\"index\":") + 8)));
        return out;
    }
    FlowWorld f;
    Challenges* c = nullptr;
};

TEST(ChallengesTest, TableTextsTypesAndLocalIndices) {
    ChallengeRig rig;
    struct Row {
        int index;
        const char* text;
        Type type;
        int local;
        int goal;
    } rows[] = {
        {0, "", Type::none, 0, 0},
        {1, "Play 1 day", Type::skin, 1, 1},           {2, "Beat 150 score", Type::skin, 2, 150},
        {3, "Play 3 days", Type::skin, 3, 3},          {4, "Crash 500 platforms", Type::skin, 4, 500},
        {5, "Play 70 games", Type::skin, 5, 70},       {6, "Change 100 colors", Type::skin, 6, 100},
        {7, "Achieve 200 perfects", Type::skin, 7, 200}, {8, "Beat 400 score", Type::skin, 8, 400},
        {9, "Play 3 days", Type::ornament, 0, 3},      {10, "Beat 400 score", Type::ornament, 1, 400},
        {11, "Crash 700 platforms", Type::ornament, 2, 700}, {12, "Play 100 games", Type::ornament, 3, 100},
        {13, "Change 200 colors", Type::ornament, 4, 200}, {14, "Achieve 200 perfects", Type::ornament, 5, 200},
        {15, "Beat 500 score", Type::ornament, 6, 500}, {16, "Crash 1000 platforms", Type::ornament, 7, 1000},
        {17, "Play 200 games", Type::ornament, 8, 200},
        // No challenge has the number 18, yet it is typed as an ornament; it has no text, no
        // goal and no local index of its own.
        {18, "", Type::ornament, 0, 0}, {19, "", Type::none, 0, 0}, {-1, "", Type::none, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        EXPECT_EQ(Challenges::GetChallangeText(r.index), r.text);
        EXPECT_EQ(Challenges::GetChallengeType(r.index), r.type);
        EXPECT_EQ(Challenges::ChallengeToLocalIndex(r.index), r.local);
        EXPECT_EQ(Challenges::GetChallangeStates(r.index)[1], r.goal);
    }
    EXPECT_EQ(Challenges::GetChallangeStates(0), (std::array<int, 2>{0, 0}));
    EXPECT_TRUE(Challenges::IsChallangeDone(0));
    EXPECT_FALSE(Challenges::IsChallangeDone(1));
}

TEST(ChallengesTest, LoadsCountersAndFlagsAndTheFirstStartIsWrittenOnce) {
    ChallengeRig fresh;
    EXPECT_EQ(fresh.f.log, (Log{"prefs first_run=03/01/2026 10:00:00"}));

    ChallengeRig stored({{"challenge_score", 120}, {"crashed_platforms", 42}, {"sessions", 7}, {"color_changed", 3},
                         {"perfect_modes", 9}, {"first_run", "02/27/2026 11:00:00"}, {"challengeDone_4", 1},
                         {"challengeDone_5", 2}, {"challengeDone_26", 1}});
    EXPECT_TRUE(stored.f.log.empty()) << "nothing is written when everything is there";
    const Challenges& c = *stored.c;
    EXPECT_EQ(c.int_score, 120);
    EXPECT_EQ(c.int_crashed_platform, 42);
    EXPECT_EQ(c.int_sessions, 7);
    EXPECT_EQ(c.int_color_changed, 3);
    EXPECT_EQ(c.int_perfect_modes, 9);
    EXPECT_EQ(c.int_days, 1);  // 47 hours
    EXPECT_TRUE(Challenges::IsChallangeDone(4));
    EXPECT_FALSE(Challenges::IsChallangeDone(5)) << "a flag is true only when it is 1";
    EXPECT_TRUE(Challenges::IsChallangeDone(26));
    EXPECT_EQ(Challenges::GetChallangeStates(11), (std::array<int, 2>{42, 700}));
}

// First start at 10:00: one day counts at 10:00 the next day, not a second before; three days
// complete 3 and then 9 in the same run start.
TEST(ChallengesTest, DaysCountWholeDaysFromTheFirstStart) {
    ChallengeRig rig;
    const int64_t day = 86400;
    struct Step {
        int64_t advance;
        std::vector<int> completes;
    } steps[] = {
        {day - 1, {}}, {1, {1}}, {2 * day - 1, {}}, {1, {3, 9}}, {30 * day, {}},
    };
    for (const Step& s : steps) {
        rig.f.Take();
        rig.After(s.advance);
        Challenges::SessionStarted();
        EXPECT_EQ(rig.Completed(), s.completes) << "after +" << s.advance << " s";
    }
    // With every day challenge done nothing refreshes the count any more.
    EXPECT_EQ(rig.c->int_days, 3);
    EXPECT_EQ(Challenges::GetChallangeStates(3), (std::array<int, 2>{3, 3}));
}

TEST(ChallengesTest, AClockSetBackCountsNoDaysInsteadOfNegativeOnes) {
    ChallengeRig rig(vt::Prefs::Map{{"first_run", "03/05/2026 10:00:00"}});  // four days in the future
    EXPECT_EQ(rig.c->int_days, 0);
    Challenges::SessionStarted();
    EXPECT_EQ(Challenges::GetChallangeStates(1), (std::array<int, 2>{0, 1}));
    EXPECT_TRUE(rig.Completed().empty());
}

TEST(ChallengesTest, ADamagedFirstStartIsKeptAsideAndCountingStartsNow) {
    struct Case {
        vt::Prefs::Map stored;
        std::string asideKey;
        vt::Prefs::Value aside;
    } cases[] = {
        {{{"first_run", "23.12.2025 10:00"}}, "first_run_damaged", std::string("23.12.2025 10:00")},
        {{{"first_run", 17}}, "first_run_damaged", 17},
        {{{"first_run", "soon"}, {"first_run_damaged", "older"}}, "first_run_damaged_2", std::string("soon")},
    };
    for (const Case& k : cases) {
        ::testing::internal::CaptureStderr();
        ChallengeRig rig(k.stored);
        const std::string err = ::testing::internal::GetCapturedStderr();
        SCOPED_TRACE(k.asideKey);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find(k.asideKey), std::string::npos) << err;
        const auto& v = rig.f.prefs.Values();
        EXPECT_EQ(v.at(k.asideKey), k.aside);
        EXPECT_EQ(v.at("first_run"), vt::Prefs::Value(std::string("03/01/2026 10:00:00")));
        if (k.stored.count("first_run_damaged") && k.asideKey != "first_run_damaged") {
            EXPECT_EQ(v.at("first_run_damaged"), vt::Prefs::Value(std::string("older")));
        }
        EXPECT_EQ(rig.c->int_days, 0);
        // From then on days count from the repaired start, without further warnings.
        ::testing::internal::CaptureStderr();
        rig.After(86400);
        Challenges::SessionStarted();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(rig.Completed(), std::vector<int>{1});
    }
}

TEST(ChallengesTest, AScoreOf150CompletesChallengeTwoAtThatBreakWithItsNotices) {
    ChallengeRig rig(vt::Prefs::Map{{"first_run", "03/01/2026 10:00:00"}});
    ScoreManager::score = 149;
    Challenges::SetScore();
    EXPECT_TRUE(rig.Completed().empty());
    rig.f.Take();
    ScoreManager::score = 150;
    Challenges::SetScore();
    EXPECT_EQ(rig.Announcements(),
              (Log{"prefs challengeDone_2=1", "challenge", "GameOverMenu.SkinUnlocked"}));
    EXPECT_EQ(rig.Completed(), std::vector<int>{2});
    EXPECT_EQ(rig.f.prefs.GetInt("challenge_score"), 150);
    EXPECT_TRUE(Challenges::IsChallangeDone(2));
}

TEST(ChallengesTest, ScoreReaching400CompletesTenThenEightEverywhereInThatOrder) {
    ChallengeRig rig({{"first_run", "03/01/2026 10:00:00"}, {"challenge_score", 398}, {"challengeDone_2", 1}});
    ScoreManager::score = 397;  // below the best: the best stays
    Challenges::SetScore();
    EXPECT_EQ(rig.c->int_score, 398);
    ScoreManager::score = 401;
    Challenges::SetScore();
    EXPECT_EQ(rig.Completed(), (std::vector<int>{10, 8}));
    EXPECT_EQ(GameOverMenu::QueuedUnlocks(), (std::vector<int>{10, 8}));
    EXPECT_EQ(Challenges::GetAttentionList(), (std::vector<int>{10, 8}));
    EXPECT_TRUE(Challenges::GetAttentionList().empty()) << "each completion is handed out once";
}

// Each counting operation stops counting and storing once all of its challenges are done,
// and checks its challenges in the table's order.
TEST(ChallengesTest, EachCounterCountsItsChallengesUntilAllAreDone) {
    struct Case {
        void (*count)();
        const char* key;
        std::vector<int> group;
    } cases[] = {
        {&Challenges::PlatformCrashed, "crashed_platforms", {4, 11, 16}},
        {&Challenges::ColorChanged, "color_changed", {6, 13}},
        {&Challenges::PerfectModeReached, "perfect_modes", {7, 14}},
        {&Challenges::SessionStarted, "sessions", {5, 12, 17}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        // One below every goal of the group: the next count completes them all, in order.
        ChallengeRig rig({{"first_run", "03/01/2026 10:00:00"}, {k.key, 999}});
        k.count();
        EXPECT_EQ(rig.f.prefs.GetInt(k.key), 1000);
        EXPECT_EQ(rig.Completed(), k.group);
        rig.f.Take();
        k.count();
        EXPECT_EQ(rig.f.prefs.GetInt(k.key), 1000) << "no longer counted";
        for (const std::string& e : rig.f.log) EXPECT_EQ(e.find("prefs"), std::string::npos) << e;
    }
    // Days are checked at every run start, whatever the games count does.
    ChallengeRig all({{"first_run", "02/20/2026 10:00:00"}, {"challengeDone_5", 1}, {"challengeDone_12", 1},
                      {"challengeDone_17", 1}, {"sessions", 5}});
    Challenges::SessionStarted();
    EXPECT_EQ(all.f.prefs.GetInt("sessions"), 5);
    EXPECT_EQ(all.Completed(), (std::vector<int>{1, 3, 9}));
}

TEST(ChallengesTest, CountersStopAtTheTopOfTheirRangeInsteadOfWrapping) {
    // Games 70 and 100 are done; 200 is open. A wrapped count would be negative and miss it.
    ChallengeRig rig({{"first_run", "03/01/2026 10:00:00"}, {"sessions", INT_MAX}, {"challengeDone_5", 1},
                      {"challengeDone_12", 1}});
    Challenges::SessionStarted();
    EXPECT_EQ(rig.f.prefs.GetInt("sessions"), INT_MAX);
    EXPECT_EQ(rig.Completed(), std::vector<int>{17});
}

TEST(ChallengesTest, CountingBeforeFirstActivationLoadsFirst) {
    FlowWorld f({{"first_run", "03/01/2026 10:00:00"}, {"crashed_platforms", 499}});
    f.w.calendar.SetStart(kTen);
    f.Add<Challenges>("challenges");
    f.w.BuildScene();  // created, but no frame yet: Start has not run
    Challenges::PlatformCrashed();
    EXPECT_EQ(f.prefs.GetInt("crashed_platforms"), 500);
    EXPECT_TRUE(Challenges::IsChallangeDone(4));
}

TEST(ChallengesTest, DescribeGivesThePopUpsTextAndProgress) {
    ChallengeRig rig({{"first_run", "03/01/2026 10:00:00"}, {"crashed_platforms", 175}});
    Challenges::Description d = Challenges::Describe(11);
    EXPECT_EQ(d.type, Type::ornament);
    EXPECT_EQ(d.localIndex, 2);
    EXPECT_EQ(d.text, "Crash 700 platforms");
    EXPECT_EQ(d.stateText, "175/700");
    EXPECT_FLOAT_EQ(d.progress, 0.25f);
    Challenges::Description none = Challenges::Describe(0);
    EXPECT_EQ(none.stateText, "0/0");
    EXPECT_EQ(none.progress, 0.0f);
}

}  // namespace
