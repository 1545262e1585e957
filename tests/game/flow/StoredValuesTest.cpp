// Stored numbers the game cannot play are read into the range it can, with one warning each;
// numbers stored as text read as the number they spell; the level arithmetic cannot overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "game/flow/FlowProbe.h"
#include "game/lanes/LaneRig.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// A world with every manager that reads a stored number, built from `stored`; the warnings
// the reads gave are in `warnings`.
struct StoredWorld {
    explicit StoredWorld(vt::Prefs::Map stored) : f(std::move(stored)) {
        f.prefs.SetWarnings(&warnings);
        f.Add<GameManager>("game");
        f.Add<LevelManager>("level");
        f.Add<AttemptManager>("attempts");
        f.Add<ScoreManager>("score");
        f.Add<SkinsManager>("skins");
        f.Build();
    }
    std::ostringstream warnings;
    FlowWorld f;
};

TEST(StoredValuesTest, NumbersOutsideThePlayableRangeAreBroughtIntoItWithOneWarningEach) {
    struct Case {
        const char* key;
        int stored;
        int read;
        int (*current)();
    };
    auto level = [] { return LevelManager::level; };
    auto attempts = [] { return AttemptManager::attempts; };
    auto high = [] { return ScoreManager::highScore; };
    auto grade = [] { return ScoreManager::scoreGrade; };
    auto ornament = [] { return SkinsManager::selectedOrnament; };
    auto skin = [] { return SkinsManager::selectedSkin; };
    const Case cases[] = {
        {"level", 715827854, LevelManager::kMaxLevel, level},
        {"level", kIntMax, LevelManager::kMaxLevel, level},
        {"level", kIntMin, 1, level},
        {"level", 0, 1, level},
        {"attempts", -1, 0, attempts},
        {"attempts", kIntMin, 0, attempts},
        {"highScore", -5, 0, high},
        {"scoreGrade", kIntMin, 0, grade},
        {"scoreGrade", 6, ScoreManager::kScoreGrades, grade},
        // A pick outside the catalogue is the default, not the nearest (locked) item.
        {"selectedOrnament", 9, -1, ornament},
        {"selectedOrnament", -2, -1, ornament},
        {"selectedSkin", -1, 0, skin},
        {"selectedSkin", 100, 0, skin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " " << c.stored);
        vt::Prefs::Map stored{{c.key, c.stored}};
        stored.emplace("level", 3);  // unless the case is the level
        StoredWorld s(stored);
        EXPECT_EQ(c.current(), c.read);
        const std::string w = s.warnings.str();
        EXPECT_EQ(Lines(w), 1) << w;
        EXPECT_NE(w.find(c.key), std::string::npos) << w;
        EXPECT_NE(w.find(std::to_string(c.stored)), std::string::npos) << w;
        // Reading does not write: the file keeps what it had until the game stores a new value.
        EXPECT_EQ(s.f.prefs.GetInt(c.key), c.stored);
    }

    // Values within range read as they are, without a word.
    StoredWorld plain({{"level", LevelManager::kMaxLevel}, {"attempts", kIntMax}, {"scoreGrade", 5},
                       {"selectedOrnament", -1}, {"highScore", kIntMax}});
    EXPECT_EQ(LevelManager::level, LevelManager::kMaxLevel);
    EXPECT_EQ(AttemptManager::attempts, kIntMax);
    EXPECT_EQ(plain.warnings.str(), "");
}

TEST(StoredValuesTest, NumbersStoredAsTextReadAsTheNumberTheySpellElseTheirDefault) {
    {
        StoredWorld s({{"level", std::string("5")}, {"attempts", std::string("2")}, {"highScore", std::string("40")}});
        EXPECT_EQ(LevelManager::level, 5);
        EXPECT_EQ(AttemptManager::attempts, 2);
        EXPECT_EQ(ScoreManager::highScore, 40);
        EXPECT_EQ(s.warnings.str(), "");
    }
    {
        StoredWorld s({{"level", std::string("99999999999999999999")}});
        EXPECT_EQ(LevelManager::level, LevelManager::kMaxLevel);
        EXPECT_EQ(Lines(s.warnings.str()), 1) << s.warnings.str();
    }
    // Text that spells no number in plain decimal is a damaged key: its default, and one
    // warning per key.
    StoredWorld s({{"level", std::string("five")},
                   {"attempts", std::string("")},
                   {"scoreGrade", std::string("2x")},
                   {"highScore", std::string("+40")}});
    EXPECT_EQ(LevelManager::level, 1);
    EXPECT_EQ(AttemptManager::attempts, 0);
    EXPECT_EQ(ScoreManager::scoreGrade, 0);
    EXPECT_EQ(ScoreManager::highScore, 0);
    const std::string w = s.warnings.str();
    EXPECT_EQ(Lines(w), 4) << w;
    EXPECT_NE(w.find("\"five\""), std::string::npos) << w;
}

TEST(StoredValuesTest, LevelArithmeticCannotOverflow) {
    FlowWorld f({{"level", LevelManager::kMaxLevel}});
    f.Add<LevelManager>("level");
    f.Build();
    // The last level replays rather than counting past the documented maximum.
    LevelManager::LevelFinished();
    EXPECT_EQ(LevelManager::level, LevelManager::kMaxLevel);
    EXPECT_EQ(f.prefs.GetInt("level"), LevelManager::kMaxLevel);
    EXPECT_EQ(LevelManager::FinishScoreFor(LevelManager::kMaxLevel), 3 * LevelManager::kMaxLevel + 88);
    // Whatever level reaches the formula, it gives a number, never a wrapped one.
    EXPECT_EQ(LevelManager::FinishScoreFor(kIntMax), kIntMax);
    EXPECT_EQ(LevelManager::FinishScoreFor(kIntMin), kIntMin);
    EXPECT_GT(LevelManager::FinishScoreFor(715827854), 0);
}

TEST(StoredValuesTest, LossesAtTheLargestCountDoNotOverflow) {
    StoredWorld s({{"level", 4}, {"attempts", kIntMax}});
    GameManager::event_player_dead.Raise();
    EXPECT_EQ(AttemptManager::attempts, kIntMax);
    EXPECT_EQ(s.f.prefs.GetInt("attempts"), kIntMax);
}

TEST(StoredValuesTest, MenuColourOutsideThePaletteIsReadIntoIt) {
    for (int stored : {9, -1, kIntMin, kIntMax}) {
        SCOPED_TRACE(stored);
        vt::Prefs::Map prefs = Vantrel::testing::PlayedPrefs(5);
        prefs["menuColorIndex"] = stored;
        Vantrel::testing::LaneRig rig(prefs);
        const int index = rig.lm().MenuColorIndex();
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 8);
    }
}

// The reversal planner draws scores between 10 and the finish: at the largest stored levels it
// still plans (it used to ask forever for a value between 10 and a wrapped negative finish).
TEST(StoredValuesTest, ARunStartsAtTheLargestStoredLevels) {
    for (int stored : {715827854, kIntMax}) {
        SCOPED_TRACE(stored);
        Vantrel::testing::LaneRig rig(Vantrel::testing::PlayedPrefs(stored));
        GameManager::StartGame();
        EXPECT_EQ(LevelManager::level, LevelManager::kMaxLevel);
        const std::vector<int>& plan = rig.lm().ReverseScores();
        EXPECT_EQ(plan.size(), 5u);
        for (int v : plan) EXPECT_LT(v, LevelManager::FinishScoreFor(LevelManager::kMaxLevel));
    }
}

}  // namespace
