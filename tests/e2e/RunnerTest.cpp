// End to end through the real executable: a fresh player's tutorial run to the end of level 1,
// ordinary levels with perfect mode, losses, reproducibility, and bad input.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/Runner.h"
#include "platform/storage/Prefs.h"

namespace {

using e2e::Flag;
using e2e::Num;
using RunResult = e2e::Run;

vt::Prefs::Map Stored(const e2e::fs::path& file) {
    auto parsed = vt::Prefs::Parse(e2e::ReadFile(file));
    return parsed ? *parsed : vt::Prefs::Map{};
}

int StoredInt(const vt::Prefs::Map& m, const std::string& key) {
    auto it = m.find(key);
    return it == m.end() ? -1 : std::get<int>(it->second);
}

void WriteFile(const e2e::fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// A player who has finished the tutorial and stands at `level`.
void PrepareLevel(const e2e::fs::path& prefs, int level) {
    WriteFile(prefs, "{\"launched\":1,\"tutorialComplete\":1,\"level\":" + std::to_string(level) +
                         ",\"soundOn\":1,\"vibrateOn\":1,\"menuColorIndex\":8}");
}

TEST(RunnerTest, FreshPlayerPlaysTheTutorialToTheEndOfLevelOne) {
    e2e::Sandbox box("tutorial");
    RunResult r = box.Play("--autostart --autoplay perfect --until GameManager.event_level_complete");
    ASSERT_EQ(r.status, 0) << r.errors;

    auto events = r.Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "GameManager.event_level_complete");

    // The ball waits frozen until the finger has carried it over the first pane, far left.
    auto explosions = r.Of("ExplosionManager.Explode");
    ASSERT_FALSE(explosions.empty());
    EXPECT_NEAR(Num(*explosions.front(), "x"), -2.5, 0.9);

    // Landings during the tutorial's slow motion never count as perfect; after its end (which is
    // reported once) the bot's centred landings do.
    int tutorialEnds = 0, tutorialBreaks = 0, laterPerfects = 0;
    for (const auto& line : r.trace) {
        const std::string& ev = std::get<std::string>(line.at("ev"));
        if (ev == "analytics" && std::get<std::string>(line.at("id")) == "tutorial_end") ++tutorialEnds;
        if (ev != "GameManager.GlassBreaked") continue;
        if (tutorialEnds == 0) {
            ++tutorialBreaks;
            EXPECT_FALSE(Flag(line, "perfect"));
        } else if (Flag(line, "perfect")) {
            ++laterPerfects;
        }
    }
    EXPECT_EQ(tutorialEnds, 1);
    EXPECT_GE(tutorialBreaks, 2);

    // Slow motion: the tutorial's touch-downs come far apart; the ordinary bounce that follows is quicker.
    std::vector<double> touch;
    for (auto* c : r.Of("PlayerManager.event_on_collision")) touch.push_back(Num(*c, "t"));
    ASSERT_GE(touch.size(), size_t(tutorialBreaks) + 3);
    EXPECT_GT(touch[1] - touch[0], 2.0);
    EXPECT_LT(touch[size_t(tutorialBreaks) + 2] - touch[size_t(tutorialBreaks) + 1], 2.0);
    EXPECT_GT(laterPerfects, 5);

    // The level ends through the final lanes and the finish sequence, in that order.
    auto pos = [&](const std::string& ev) { return std::find(events.begin(), events.end(), ev) - events.begin(); };
    EXPECT_LT(pos("Lane.event_final_lane_broken"), pos("GameManager.PlayerFinishComplete"));
    EXPECT_LT(pos("GameManager.PlayerFinishComplete"), pos("GameManager.event_level_complete"));

    auto stored = Stored(box.prefs);
    EXPECT_EQ(StoredInt(stored, "level"), 2);
    EXPECT_EQ(StoredInt(stored, "tutorialComplete"), 1);
    EXPECT_EQ(Num(r.Summary(), "level"), 2);
}

// Every bot first steers over the first pane to release the tutorial's freeze, whatever it
// means to do afterwards.
TEST(RunnerTest, EveryBotGetsPastTheTutorialFreeze) {
    int run = 0;
    for (std::string mode : {"plain", "lose", "lose-at=3"}) {
        e2e::Sandbox box("freeze-" + std::to_string(run++));
        RunResult r = box.Play("--autostart --autoplay " + mode + " --duration 8");
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_FALSE(r.Of("PlayerManager.event_on_collision").empty()) << mode << ": the ball never came down";
    }
}

TEST(RunnerTest, OrdinaryLevelsScorePerfectsBurstThroughAndSpeedUp) {
    e2e::Sandbox box("levels");
    PrepareLevel(box.prefs, 2);
    RunResult r = box.Play("--autostart --autoplay perfect --levels 3");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Num(r.Summary(), "levelsFinished"), 3);
    EXPECT_EQ(StoredInt(Stored(box.prefs), "level"), 5);
    EXPECT_EQ(r.Of("GameManager.NextLevel").size(), 2u);

    // Scoring: a counted perfect gives 2, a colour changer 5, anything else 1; the score adds up.
    double score = 0;
    int perfects = 0;
    for (const auto& line : r.trace) {
        const std::string& ev = std::get<std::string>(line.at("ev"));
        if (ev == "GameManager.StartGame") score = 0;
        if (ev != "GameManager.GlassBreaked") continue;
        double points = Num(line, "points");
        if (Flag(line, "colorChanger")) EXPECT_EQ(points, 5);
        else if (Flag(line, "perfect")) { EXPECT_EQ(points, 2); ++perfects; }
        else EXPECT_EQ(points, 1);
        score += points;
        EXPECT_EQ(Num(line, "score"), score);
    }
    EXPECT_GT(perfects, 10);

    // Five perfects in a row start perfect mode, whose burst breaks a dozen lanes in well under a
    // second without the ball touching down between them.
    auto reach = r.Of("GameManager.event_perfect_reach");
    ASSERT_FALSE(reach.empty());
    const double start = Num(*reach.front(), "t");
    int burst = 0;
    for (auto* b : r.Of("GameManager.GlassBreaked")) {
        double t = Num(*b, "t");
        if (t > start && t < start + 2.5) ++burst;
    }
    EXPECT_GE(burst, 12);

    // The bounce quickens along the level: touch-downs late in level 2 come faster than early ones.
    std::vector<double> touch;
    for (auto* c : r.Of("PlayerManager.event_on_collision")) touch.push_back(Num(*c, "t"));
    auto first = r.Of("GameManager.NextLevel").front();
    double levelEnd = Num(*first, "t");
    std::vector<double> gaps;
    for (size_t i = 1; i < touch.size() && touch[i] < levelEnd; ++i)
        if (touch[i] - touch[i - 1] > 0.3) gaps.push_back(touch[i] - touch[i - 1]);  // skip the burst
    ASSERT_GE(gaps.size(), 10u);
    EXPECT_GT(gaps[1], gaps[gaps.size() - 4] + 0.05);
}

TEST(RunnerTest, LosingBotLosesOnTheFirstLaneAndCountsAttempts) {
    e2e::Sandbox box("lose");
    PrepareLevel(box.prefs, 2);
    RunResult r = box.Play("--autostart --autoplay lose --duration 12");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(r.Of("GameManager.GlassBreaked").empty());

    // The loss in its order: the stack stops with the loss sound, the run ends, the ball dies.
    auto events = r.Events();
    auto at = [&](const std::string& ev) { return std::find(events.begin(), events.end(), ev) - events.begin(); };
    EXPECT_LT(at("PlayerManager.event_on_collision"), at("GameManager.GameOver"));
    EXPECT_LT(at("GameManager.GameOver"), at("GameManager.event_player_dead"));
    bool lostSound = false;
    for (size_t i = 0; i < size_t(at("GameManager.GameOver")); ++i)
        if (events[i] == "sound" && std::get<std::string>(r.trace[i].at("clip")) == "lost") lostSound = true;
    EXPECT_TRUE(lostSound);

    const int losses = int(r.Of("GameManager.GameOver").size());
    EXPECT_GE(losses, 3) << "the bot replays while time remains";
    EXPECT_EQ(StoredInt(Stored(box.prefs), "attempts"), losses);
    EXPECT_EQ(Num(r.Summary(), "attempts"), losses);
    EXPECT_EQ(r.Of("analytics").size() >= size_t(losses), true);
}

TEST(RunnerTest, SameSeedOptionsAndScriptGiveTheSameTrace) {
    e2e::Sandbox box("determinism");
    const auto& dir = box.dir;
    auto script = dir / "script.jsonl";
    WriteFile(script,
              "{\"t\":0.5,\"pointer\":\"down\",\"x\":540,\"y\":1700}\n"
              "{\"t\":0.8,\"pointer\":\"move\",\"x\":300,\"y\":1700}\n"
              "{\"t\":2.0,\"pointer\":\"move\",\"x\":700,\"y\":1700}\n"
              "{\"t\":3.0,\"focus\":false}\n{\"t\":4.0,\"focus\":true}\n"
              "{\"t\":6.0,\"pointer\":\"up\",\"x\":700,\"y\":1700}\n");
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        auto prefs = dir / ("prefs" + std::to_string(i) + ".json");
        PrepareLevel(prefs, 3);
        RunResult r = e2e::Headless("--prefs '" + prefs.string() + "' --seed 11 --now 2026-05-01T09:30:00 --script '" +
                                  script.string() + "' --autostart --autoplay lose-at=12 --duration 40",
                              dir);
        ASSERT_EQ(r.status, 0) << r.errors;
        texts[i] = r.traceText;
    }
    EXPECT_FALSE(texts[0].empty());
    EXPECT_EQ(texts[0], texts[1]);
}

TEST(RunnerTest, BadInputStopsBeforeStartingAndTouchesNoPreferences) {
    e2e::Sandbox box("bad");
    struct Case {
        std::string args, mentions;
    } cases[] = {
        {"--frobnicate", "--frobnicate"},
        {"--fps zero", "--fps"},
        {"--autoplay sometimes", "--autoplay"},
        {"--script '" + (box.dir / "bad.jsonl").string() + "'", "line 2"},
    };
    WriteFile(box.dir / "bad.jsonl", "{\"t\":1,\"pointer\":\"down\",\"x\":1,\"y\":2}\n{\"t\":2,\"pointer\":\n");
    for (const Case& c : cases) {
        RunResult r = box.Play(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.errors.find(c.mentions), std::string::npos) << c.args << ": " << r.errors;
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
        EXPECT_FALSE(e2e::fs::exists(box.prefs)) << c.args;
    }
}

TEST(RunnerTest, DamagedPreferencesAreKeptAsideAndTheGameStartsFresh) {
    e2e::Sandbox box("damaged");
    WriteFile(box.prefs, "{\"level\": 7, \"attem");
    RunResult r = box.Play("--autostart --autoplay perfect --duration 3");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    int kept = 0;
    for (auto& entry : e2e::fs::directory_iterator(box.dir))
        if (e2e::ReadFile(entry.path()) == "{\"level\": 7, \"attem") ++kept;
    EXPECT_EQ(kept, 1) << "the damaged file is moved aside, not deleted";
    EXPECT_EQ(StoredInt(Stored(box.prefs), "level"), 1) << "first launch again";
    EXPECT_EQ(StoredInt(Stored(box.prefs), "tutorialComplete"), -1);
    EXPECT_EQ(Num(r.Summary(), "level"), 1);
}

}  // namespace
