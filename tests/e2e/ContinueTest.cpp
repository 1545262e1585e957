// End to end through the real executable: the game-over screen's three variants, the continue
// offer's every way out (video watched, video closed early, no video ready, skip, timer out),
// and the continue rule at its edges with the high score set in the preferences file.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "game/content/SceneValues.h"
#include "e2e/Runner.h"
#include "e2e/Story.h"

namespace {

using e2e::Contains;
using e2e::ExpectInOrder;
using e2e::Num;
using e2e::Story;

// The score of the run's first loss, as the analytics report it; -1 if it never lost.
int FirstLossScore(const e2e::Run& r) {
    for (auto* a : r.Of("analytics"))
        if (std::get<std::string>(a->at("kind")) == "progression" && std::get<std::string>(a->at("status")) == "fail")
            return int(Num(*a, "score"));
    return -1;
}

bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// What the game-over screen first showed: "offer", "plain", "best" or "nothing", read from
// the lines between its appearance and the next press.
std::string Variant(const Story& s, size_t gameOver) {
    auto press = s.Find("press btn_replay", gameOver);
    size_t end = press ? *press : s.tok.size();
    bool high = false;
    for (size_t i = gameOver; i < end; ++i) {
        if (s.tok[i] == "+continue_offer") return "offer";
        if (s.tok[i].rfind("txt_score=", 0) == 0 && IsNumber(s.tok[i].substr(10))) return "plain";
        if (s.tok[i].rfind("txt_highScore=", 0) == 0) high = true;
    }
    return high ? "best" : "nothing";
}

// A loss at level 3 with score 60 against a high score of 90: 60 > 54, so the offer shows.
constexpr int kOfferLevel = 3, kOfferHigh = 90, kOfferScore = 60;

TEST(ContinueTest, EveryWayOutOfTheOfferEndsOnAResultOrAResumedRun) {
    struct Case {
        const char* name;
        std::string args;
        std::vector<std::string> flow;    // in this order
        std::vector<std::string> never;   // between the offer and the replay press (or the end)
    };
    const std::string plain = "txt_score=" + std::to_string(kOfferScore);
    const std::string high = "txt_highScore=" + std::to_string(kOfferHigh);
    const Case cases[] = {
        {"skip", "",
         {"+continue_offer", "press btn_skip", "GameOverMenu.ContinueGameRejected", plain, high, "-continue_offer",
          "press btn_replay", "-game_over", "+start_menu"},
         {"ad show", "GameManager.ContinueGame"}},
        {"video closed early", "--continue --ads close",
         {"+continue_offer", "press btn_continue", "-continue_offer", "ad show", "+house_video", "-house_video",
          "ad closed", plain, high, "press btn_replay", "-game_over", "+start_menu"},
         {"ad reward", "GameManager.ContinueGame"}},
        // Continue cannot be pressed and says why; the offer runs out as it would untouched.
        {"no video ready", "--continue --ads unavailable",
         {"+continue_offer", "txt_offerHint=NO VIDEO TO WATCH RIGHT NOW", "GameOverMenu.ContinueGameRejected", plain,
          high, "-continue_offer", "press btn_replay", "-game_over", "+start_menu"},
         {"ad show", "ad loaded", "+house_video", "GameManager.ContinueGame", "press btn_continue"}},
        {"video watched", "--continue --ads reward",
         {"+continue_offer", "press btn_continue", "-continue_offer", "ad show", "+house_video", "ad reward",
          "-game_over", "GameManager.ContinueGame", "+resume", "txt_counter=3", "txt_counter=2", "txt_counter=1",
          "-resume", "GameManager.GlassBreaked"},
         {plain, "GameOverMenu.ContinueGameRejected"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Sandbox box("offer-" + std::to_string(n++));
        e2e::Returning(box.prefs, kOfferLevel, kOfferHigh);
        e2e::Run r = box.Play("--autostart --autoplay lose-at=" + std::to_string(kOfferScore) + " " + c.args +
                              " --duration 45");
        ASSERT_EQ(r.status, 0) << r.errors;
        Story s(r);
        auto over = s.Find("+game_over");
        ASSERT_TRUE(over) << s.Text();
        ASSERT_EQ(FirstLossScore(r), kOfferScore) << "set-up: the bot lost at another score";
        auto last = ExpectInOrder(s, c.flow, *over);
        auto replay = s.Find("press btn_replay", *over);
        auto window = s.Slice(*over, replay ? *replay : s.tok.size());
        for (const std::string& n : c.never) EXPECT_FALSE(Contains(window, n)) << n << "\n" << s.Text();
        if (!last) continue;

        // The run's score stays in sight while the offer runs.
        EXPECT_TRUE(ExpectInOrder(s, {"+continue_offer", "txt_offerScore=" + std::to_string(kOfferScore)}, *over));
        if (std::string(c.name) == "no video ready") {
            // The plain result comes when the offer's three seconds are over, not on a dead screen.
            double offered = s.TimeOf("+continue_offer", *over), shown = s.TimeOf(plain, *over);
            EXPECT_NEAR(shown - offered, 3.0, 0.05);
        }
        if (std::string(c.name) == "video watched") {
            // The countdown's digits stand for half a second of real time each.
            size_t three = *s.Find("txt_counter=3", *over);
            double t3 = s.t[three], t2 = s.TimeOf("txt_counter=2", three), t1 = s.TimeOf("txt_counter=1", three),
                   end = s.TimeOf("-resume", three);
            EXPECT_NEAR(t2 - t3, 0.5, 0.02);
            EXPECT_NEAR(t1 - t2, 0.5, 0.02);
            EXPECT_NEAR(end - t1, 0.5, 0.02);
            // Continues are not counted: the next loss over the rule is offered the continue again.
            EXPECT_GE(s.Count("+continue_offer"), 2u) << s.Text();
        }
    }
}

// Builds a script that steers a finger exactly where a recorded bot run landed, pane after
// pane, and then off to the side once the score has reached `loseFrom`: a player's run that
// needs no bot, so that nothing presses anything after the loss.
std::string ReplayThenLose(const e2e::Run& recorded, int loseFrom) {
    const double pxPerUnit = 1920.0 / (2.0 * Vantrel::content::kCameraSize);
    auto px = [&](double x) { return 540.0 + x / Vantrel::content::kDeltaRate * pxPerUnit; };
    std::string script = "{\"t\":0.2,\"pointer\":\"down\",\"x\":540,\"y\":1700}\n";
    char line[128];
    double prev = 0.2;
    int score = 0;
    bool touchDown = false;
    for (const auto& o : recorded.trace) {
        const std::string& ev = std::get<std::string>(o.at("ev"));
        if (ev == "PlayerManager.event_on_collision") touchDown = true;
        if (ev == "GameManager.GlassBreaked") score = int(Num(o, "score"));
        if (ev != "ExplosionManager.Explode") continue;
        double x = Num(o, "x");
        const bool lose = touchDown && score >= loseFrom;
        if (lose) x = x > 0 ? Vantrel::content::kMinX : Vantrel::content::kMaxX;
        std::snprintf(line, sizeof line, "{\"t\":%.3f,\"pointer\":\"move\",\"x\":%.2f,\"y\":1700}\n", prev + 0.05, px(x));
        script += line;
        if (lose) break;
        prev = Num(o, "t");
        touchDown = false;
    }
    return script;
}

TEST(ContinueTest, TheOfferRunningOutWithNoPressShowsThePlainResult) {
    // High 70: a score from 43 to 69 is offered the continue.
    constexpr int kHigh = 70, kLoseFrom = 44;
    e2e::Sandbox box("timeout");
    e2e::Returning(box.prefs, kOfferLevel, kHigh);
    e2e::Run recorded = box.Play("--autostart --autoplay perfect --duration 35");
    ASSERT_EQ(recorded.status, 0) << recorded.errors;
    e2e::WriteFile(box.dir / "script.jsonl", ReplayThenLose(recorded, kLoseFrom));

    e2e::Returning(box.prefs, kOfferLevel, kHigh);
    e2e::Run r = box.Play("--autostart --autoplay none --duration 45 --script '" + (box.dir / "script.jsonl").string() + "'");
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    auto over = s.Find("+game_over");
    ASSERT_TRUE(over) << "set-up: the replayed run never lost\n" << s.Text();
    const int score = int(Num(r.Summary(), "score"));
    ASSERT_TRUE(score > kHigh * 60 / 100 && score < kHigh) << "set-up: the replayed run lost at " << score;

    auto shown = ExpectInOrder(s, {"+continue_offer", "GameOverMenu.ContinueGameRejected",
                                   "txt_score=" + std::to_string(score), "txt_highScore=" + std::to_string(kHigh),
                                   "-continue_offer"},
                               *over);
    ASSERT_TRUE(shown);
    // Three seconds on the game clock, with nobody pressing anything.
    const double offered = s.TimeOf("+continue_offer", *over), ended = s.TimeOf("-continue_offer", *over);
    EXPECT_NEAR(ended - offered, 3.0, 0.05);
    for (size_t i = *over; i < s.tok.size(); ++i) EXPECT_NE(s.tok[i].rfind("press ", 0), 0u) << s.tok[i];
    EXPECT_FALSE(Contains(s.Slice(*over, s.tok.size()), "ad show"));
}

// The rule at its edges: each case needs a loss at exactly `score`. The bot loses once the
// score reaches its threshold, but bursts and colour changers can carry it past; the first of a
// few set-ups that stops exactly there is used (a different level changes the lanes).
TEST(ContinueTest, TheContinueRuleAtItsEdges) {
    struct Setup {
        int level;
        bool tutorialPending;
    };
    struct Case {
        int high, score;
        const char* variant;
        Setup likely;  // tried first: it stopped at exactly this score when the test was written
    } cases[] = {
        {50, 40, "plain", {6, false}},    // the offer needs a high score of at least 51
        {100, 60, "plain", {3, false}},   // 60 is not more than 100 * 60 / 100
        {100, 61, "offer", {3, true}},
        {51, 31, "offer", {10, false}},   // 51 * 60 / 100 = 30 in whole numbers
        {60, 60, "best", {3, false}},     // a tie with the high score is a new best, though 60 > 36
        {0, 0, "best", {3, false}},       // nothing scored against nothing
    };
    const Setup others[] = {{3, false}, {6, false}, {10, false}, {3, true}, {5, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("high " + std::to_string(c.high) + ", score " + std::to_string(c.score));
        bool found = false;
        std::string tried;
        std::vector<Setup> setups{c.likely};
        setups.insert(setups.end(), std::begin(others), std::end(others));
        for (const Setup& u : setups) {
            e2e::Sandbox box("rule-" + std::to_string(c.high) + "-" + std::to_string(c.score));
            e2e::Returning(box.prefs, u.level, c.high, u.tutorialPending);
            const std::string mode = c.score == 0 ? "lose" : "lose-at=" + std::to_string(c.score);
            e2e::Run r = box.Play("--autostart --autoplay " + mode + " --until MenuManager.OutGameOverMenu --duration 60");
            ASSERT_EQ(r.status, 0) << r.errors;
            const int score = FirstLossScore(r);
            if (score != c.score) {
                tried += " level " + std::to_string(u.level) + (u.tutorialPending ? " (tutorial)" : "") + ": " +
                         std::to_string(score) + ";";
                continue;
            }
            found = true;
            Story s(r);
            auto over = s.Find("+game_over");
            ASSERT_TRUE(over) << s.Text();
            EXPECT_EQ(Variant(s, *over), c.variant) << s.Text();
            if (std::string(c.variant) == "best") {
                // A record says so; nothing against nothing is no record.
                EXPECT_EQ(Contains(s.Slice(*over, s.tok.size()), "txt_overTitle=NEW BEST!"), c.score > 0);
                // Only the enlarged high score shows, and it is this run's score.
                EXPECT_TRUE(ExpectInOrder(s, {"txt_highScore=" + std::to_string(c.score), "press btn_replay"}, *over));
                EXPECT_FALSE(Contains(s.Slice(*over, *s.Find("press btn_replay", *over)), "+continue_offer"));
            }
            break;
        }
        EXPECT_TRUE(found) << "set-up: no set-up lost at exactly " << c.score << ":" << tried;
    }
}

}  // namespace

namespace {

// Plays the offer's run once to learn when `token` first shows after the loss, then plays the
// same run again (same seed, same bot) with the focus lines of `away` (times relative to it).
struct AwayRun {
    double at = -1;
    e2e::Run run;
};
AwayRun PlayAwayFrom(const e2e::Sandbox& box, const std::string& args, const std::string& token,
                     const std::vector<std::pair<double, bool>>& away) {
    AwayRun out;
    e2e::Returning(box.prefs, kOfferLevel, kOfferHigh);
    e2e::Run first = box.Play(args);
    EXPECT_EQ(first.status, 0) << first.errors;
    Story s(first);
    auto over = s.Find("+game_over");
    if (!over) return out;
    out.at = s.TimeOf(token, *over);
    if (out.at < 0) return out;
    std::string script;
    for (auto [dt, focused] : away)
        script += "{\"t\":" + std::to_string(out.at + dt) + ",\"focus\":" + (focused ? "true" : "false") + "}\n";
    e2e::WriteFile(box.dir / "away.jsonl", script);
    e2e::Returning(box.prefs, kOfferLevel, kOfferHigh);
    out.run = box.Play(args + " --script '" + (box.dir / "away.jsonl").string() + "'");
    return out;
}

TEST(ContinueTest, BeingAwayHoldsTheOfferAndTheVideoInsteadOfSpendingThem) {
    const std::string lose = "--autostart --autoplay lose-at=" + std::to_string(kOfferScore) + " --duration 70";
    {
        SCOPED_TRACE("the offer");
        e2e::Sandbox box("away-offer");
        AwayRun a = PlayAwayFrom(box, lose, "+continue_offer", {{0.5, false}, {20.5, true}});
        ASSERT_GE(a.at, 0) << "set-up: no offer";
        ASSERT_EQ(a.run.status, 0) << a.run.errors;
        Story s(a.run);
        // Nothing ends the offer while the game is away: neither its timer nor a press.
        auto over = *s.Find("+game_over");
        const double ended = s.TimeOf("-continue_offer", over);
        EXPECT_GT(ended, a.at + 20.5) << s.Text();
        // Back, it has the 2.5 s it had left.
        EXPECT_LT(ended, a.at + 20.5 + 2.6) << s.Text();
    }
    {
        SCOPED_TRACE("the video");
        e2e::Sandbox box("away-video");
        AwayRun a = PlayAwayFrom(box, lose + " --continue --ads reward", "+house_video", {{1, false}, {31, true}});
        ASSERT_GE(a.at, 0) << "set-up: no video";
        ASSERT_EQ(a.run.status, 0) << a.run.errors;
        Story s(a.run);
        auto shown = *s.Find("+house_video", *s.Find("+game_over"));
        // Four seconds of video were left when the player went away; they play after the return,
        // and only then the reward and the countdown come.
        const double reward = s.TimeOf("ad reward", shown);
        EXPECT_NEAR(reward, a.at + 31 + 4, 0.1) << s.Text();
        auto counted = ExpectInOrder(s, {"ad reward", "GameManager.ContinueGame", "+resume", "txt_counter=3",
                                         "txt_counter=1", "-resume"},
                                     shown);
        EXPECT_TRUE(counted);
    }
}

TEST(ContinueTest, FocusLostRightAfterTheRewardGivesOneCountdownOnReturn) {
    e2e::Sandbox box("away-after-reward");
    const std::string args = "--autostart --autoplay lose-at=" + std::to_string(kOfferScore) +
                             " --continue --ads reward --duration 60";
    AwayRun a = PlayAwayFrom(box, args, "ad reward", {{0.1, false}, {3, true}});
    ASSERT_GE(a.at, 0) << "set-up: no reward";
    ASSERT_EQ(a.run.status, 0) << a.run.errors;
    Story s(a.run);
    auto reward = *s.Find("ad reward", *s.Find("+game_over"));
    // One 3-2-1, after the return; a second one would freeze the run again before the next loss.
    auto firstEnd = s.Find("-resume", reward);
    ASSERT_TRUE(firstEnd) << s.Text();
    EXPECT_GT(s.t[*s.Find("+resume", reward)], a.at + 3 - 0.05) << s.Text();
    auto again = s.Find("+resume", *firstEnd);
    auto nextLoss = s.Find("+game_over", *firstEnd);
    if (again) { EXPECT_TRUE(nextLoss && *nextLoss < *again) << "a second countdown\n" << s.Text(); }
}

}  // namespace
