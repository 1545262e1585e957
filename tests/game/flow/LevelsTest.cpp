// Levels, the speed profile, attempts and the score: finish scores by level, start speeds and
// acceleration times from the profile, what is stored and when, and the high-score check.
#include <gtest/gtest.h>

#include "game/flow/FlowProbe.h"
#include "platform/scene/Renderers.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;
using flowtest::Log;

// Checks the level, attempt and score managers in a small world that logs stored-preference
// writes. FlowWorld takes the stored values, the managers are added, and Build runs the first
// frame, after which the loaded values can be read. From there the tests set static fields
// directly or call the game's entry points. Take hands over the log and empties it, so a check
// sees what happened since the last one. The statics outlive a single world, so each FlowWorld
// resets them when it is created and when it is destroyed.
TEST(LevelsTest, FinishScoreByLevel) {
    struct Case {
        int level, finish;
    };
    // Levels 1 to 3 have scores of their own. Levels 4 to 8 follow 40 + 5 x level, so 8 gives 80,
    // and 9 to 19 follow 50 + 5 x level, so 19 gives 145. From 20 on a level adds 3: 30 gives 145
    // + 3 x 11 = 178. Zero and negative levels fall on the 50 + 5 x level line, so -2 gives 40.
    const Case cases[] = {
        {1, 25},   {2, 40},   {3, 50},   {4, 60},   {5, 65},   {6, 70},   {7, 75},  {8, 80},  {9, 95},
        {10, 100}, {11, 105}, {19, 145}, {20, 148}, {21, 151}, {30, 178}, {0, 50}, {-2, 40},
    };
    FlowWorld f;
    f.Add<LevelManager>("level");
    f.Build();
    for (const Case& c : cases) {
        LevelManager::level = c.level;
        // Spoils the stored value first, so the second check passes only if GetFinishScore writes
        // its result as well as returning it.
        LevelManager::finishScore = -1;
        EXPECT_EQ(LevelManager::GetFinishScore(), c.finish) << "level " << c.level;
        EXPECT_EQ(LevelManager::finishScore, c.finish) << "level " << c.level;
    }
}

TEST(LevelsTest, StartSpeedComesFromTheProfileByLevel) {
    // The reference profile, and one with distinct values so that no number is taken from
    // anywhere but the profile.
    Speed_SO reference;
    Speed_SO custom;
    custom.speedStart_lvl_1 = 0.1f;
    custom.speedStart_lvl_2 = 0.2f;
    custom.speedStart_lvl_3 = 0.3f;
    custom.speedStart_lvl_4 = 0.4f;
    custom.speedStart_lvl_5 = 0.5f;
    custom.speedStart_lvl_6 = 0.6f;
    custom.speedStart_lvl_7 = 0.7f;
    custom.speedStart_lvl_Default = 0.9f;
    struct Case {
        int level;
        float reference, custom;
    };
    // Levels 7 and 8 share 1.3 in the reference profile, so it can't tell level 7's own field from
    // the default. The custom profile can: 0.7 against 0.9.
    const Case cases[] = {
        {1, 0.65f, 0.1f}, {2, 0.76f, 0.2f}, {3, 0.86f, 0.3f}, {4, 0.97f, 0.4f}, {5, 1.08f, 0.5f},
        {6, 1.19f, 0.6f}, {7, 1.3f, 0.7f},  {8, 1.3f, 0.9f},  {30, 1.3f, 0.9f},
    };
    FlowWorld f;
    auto* level = f.Add<LevelManager>("level");
    f.Build();
    for (const Case& c : cases) {
        LevelManager::level = c.level;
        // Swapping the profile between two calls at the same level shows that the speed is read at
        // each call and not kept from an earlier one.
        level->speedData = &reference;
        EXPECT_FLOAT_EQ(level->GetStartSpeed(), c.reference) << "level " << c.level;
        level->speedData = &custom;
        EXPECT_FLOAT_EQ(level->GetStartSpeed(), c.custom) << "level " << c.level;
    }
}

TEST(LevelsTest, AccelerationTimeGrowsTenSecondsALostRunUpToTheMaximum) {
    Speed_SO custom;
    custom.accelerationTimeMin = 50;
    custom.accelerationTimeMax = 75;
    struct Case {
        int attempts;
        float reference, custom;
    };
    // The time is the minimum plus 10 s per lost run, capped at the maximum. With 4 lost runs the
    // reference gives 105 + 40 = 145, while the custom profile's 50 + 40 = 90 is cut to 75. A
    // fifth loss takes the reference to its cap too, 155 cut to 150.
    const Case cases[] = {{0, 105, 50}, {1, 115, 60}, {4, 145, 75}, {5, 150, 75}, {12, 150, 75}};
    FlowWorld f;
    auto* attempts = f.Add<AttemptManager>("attempts");
    Speed_SO reference;
    f.Build();
    for (const Case& c : cases) {
        AttemptManager::attempts = c.attempts;
        attempts->speedData = &reference;
        EXPECT_FLOAT_EQ(attempts->GetAccelerationTime(), c.reference) << c.attempts << " lost runs";
        attempts->speedData = &custom;
        EXPECT_FLOAT_EQ(attempts->GetAccelerationTime(), c.custom) << c.attempts << " lost runs";
    }
}

TEST(LevelsTest, LevelIsStoredAtOnceOnAFreshDeviceAndAfterEveryFinishedLevel) {
    {
        // The inner blocks end one world before the next begins, since both use the same statics
        // and the same trace sink.
        FlowWorld f;
        f.Add<LevelManager>("level");
        f.Build();
        EXPECT_EQ(LevelManager::level, 1);
        EXPECT_EQ(f.Take(), (Log{"prefs level=1"}));
        LevelManager::LevelFinished();
        LevelManager::LevelFinished();
        EXPECT_EQ(f.Take(), (Log{"prefs level=2", "prefs level=3"}));
        EXPECT_EQ(LevelManager::level, 3);
    }
    {
        // Values handed to the constructor are in place before the write observer is set, so they
        // leave no log line. An empty log here means that loading level 7 didn't store it again.
        FlowWorld f({{"level", 7}});
        f.Add<LevelManager>("level");
        f.Build();
        EXPECT_EQ(LevelManager::level, 7);
        EXPECT_TRUE(f.Take().empty());
    }
}

class AttemptsTest : public ::testing::Test {
protected:
    // The stored values have to be passed in here, because the scene is built in this constructor
    // and a later change would miss the loading. The default lets plain tests use the fixture, and
    // a derived fixture can pass its own map.
    explicit AttemptsTest(vt::Prefs::Map stored = {{"level", 4}}) : f(std::move(stored)) {
        gm = f.Add<GameManager>("game");
        f.Add<LevelManager>("level");
        f.Add<AttemptManager>("attempts");
        f.Add<ScoreManager>("score");
        f.Build();
        TutorialController::isTutorial = false;
        // Drops what the build logged, so a test starts from an empty log.
        f.Take();
    }
    // Empties the whole log and returns just the attempt writes, so any other entries since the
    // last call are gone afterwards.
    Log AttemptWrites() {
        Log out;
        for (const std::string& e : f.Take())
            if (e.rfind("prefs attempts=", 0) == 0) out.push_back(e);
        return out;
    }
    FlowWorld f;
    GameManager* gm = nullptr;
};

// Unlike the level, which is stored at once on a fresh device, a count of zero stays unwritten
// until the first loss.
TEST_F(AttemptsTest, FreshDeviceStartsAtZeroWithoutStoringIt) {
    EXPECT_EQ(AttemptManager::attempts, 0);
    EXPECT_FALSE(f.prefs.HasKey("attempts"));
}

TEST_F(AttemptsTest, EveryLossCountsAContinueUndoesNothingAndTheLevelsEndResets) {
    GameManager::StartGame();
    GameManager::GameOver();
    EXPECT_EQ(AttemptWrites(), (Log{"prefs attempts=1"}));
    GameManager::ContinueGame();
    EXPECT_EQ(AttemptWrites(), Log{});
    EXPECT_EQ(AttemptManager::attempts, 1);
    GameManager::GameOver();
    EXPECT_EQ(AttemptWrites(), (Log{"prefs attempts=2"}));
    GameManager::ContinueGame();
    // The log also covers the continue just before, so the single "attempts=0" below shows that
    // this continue wrote nothing either.
    GameManager::PlayerFinishComplete();
    EXPECT_EQ(AttemptWrites(), (Log{"prefs attempts=0"}));
    EXPECT_EQ(AttemptManager::attempts, 0);
}

class StoredAttemptsTest : public AttemptsTest {
protected:
    StoredAttemptsTest() : AttemptsTest({{"level", 4}, {"attempts", 6}}) {}
};

TEST_F(StoredAttemptsTest, StoredCountIsLoadedAndCountsOn) {
    EXPECT_EQ(AttemptManager::attempts, 6);
    // Raises the event without GameOver, which shows that the event alone is enough to count and
    // store a loss: 6 becomes 7.
    GameManager::event_player_dead.Raise();
    EXPECT_EQ(AttemptWrites(), (Log{"prefs attempts=7"}));
}

// ---- Score -----------------------------------------------------------------------------------------

TEST(ScoreTest, HighScoreCheckRecordsARecordAndRaisesTheGradeOneStepAtATime) {
    struct Case {
        int score, highScore, grade;
        int newHigh, newGrade;
        Log writes;
    };
    // The grade depends on the score of the run, not on the high score: with a high score of 200,
    // a run of 60 leaves grade 1 alone and a run of 100 lifts it to 2, so reaching the milestone
    // exactly is enough. When both change, the high score is written first.
    const Case cases[] = {
        {30, 20, 0, 30, 0, {"prefs highScore=30"}},
        {20, 20, 0, 20, 0, {}},  // a tie rewrites nothing
        {10, 20, 0, 20, 0, {}},
        {180, 0, 0, 180, 1, {"prefs highScore=180", "prefs scoreGrade=1"}},  // one step per check
        {60, 200, 1, 200, 1, {}},                                            // the next milestone is 100
        {100, 200, 1, 200, 2, {"prefs scoreGrade=2"}},
        {250, 300, 4, 300, 5, {"prefs scoreGrade=5"}},
        {900, 300, 5, 900, 5, {"prefs highScore=900"}},  // the grade stops at 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "score " << c.score << ", high " << c.highScore << ", grade " << c.grade);
        // A new world per case, because the high score and grade come from the stored values when
        // the scene is built.
        FlowWorld f({{"highScore", c.highScore}, {"scoreGrade", c.grade}});
        f.Add<ScoreManager>("score");
        f.Build();
        ASSERT_EQ(ScoreManager::highScore, c.highScore);
        ASSERT_EQ(ScoreManager::scoreGrade, c.grade);
        ScoreManager::score = c.score;
        f.Take();
        ScoreManager::CheckHighScore();
        EXPECT_EQ(f.Take(), c.writes);
        EXPECT_EQ(ScoreManager::highScore, c.newHigh);
        EXPECT_EQ(ScoreManager::scoreGrade, c.newGrade);
    }
}

TEST(ScoreTest, AddingTellsListenersBeforeThePointsLandAndTheHudShowsTheScore) {
    FlowWorld f;
    auto* score = f.Add<ScoreManager>("score");
    score->txt_score = f.w.CreateNode("hud")->AddComponent<vt::ui::Text>();
    f.Build();
    ScoreManager::ResetScore();
    EXPECT_EQ(score->txt_score->text, "0");
    std::vector<int> seen;
    // The listener notes the score it can read during the raise. It sees 0 and then 2, the totals
    // before each addition, so a listener that needs the new total can't take it from
    // ScoreManager::score at that moment.
    ScoreManager::event_score_updated.Subscribe([&] { seen.push_back(ScoreManager::score); });
    ScoreManager::AddScore(2);
    ScoreManager::AddScore(5);
    EXPECT_EQ(seen, (std::vector<int>{0, 2}));
    EXPECT_EQ(ScoreManager::score, 7);
    // No frame has run since the additions, so AddScore itself must have updated the text.
    EXPECT_EQ(score->txt_score->text, "7");
    ScoreManager::ResetScore();
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_EQ(score->txt_score->text, "0");
}

}  // namespace
