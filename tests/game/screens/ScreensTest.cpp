// The screens on the whole scene as a session builds it: the game-over variants, the
// progress bars and the attempt marker, the perfect counter and the flag, the panels, the
// button feedback, the tall-screen fit, the level-passed button and the menu's switches.
// Presses go through the widgets' hit-testing, as a finger's would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/Press.h"
#include "app/Screenshot.h"
#include "game/content/ArtUi.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "platform/core/Function.h"
#include "platform/core/Trace.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "game/player/PlayerManager.h"
#include "game/skins/Container.h"
#include "game/services/LocalLeaderboard.h"
#include "game/screens/DisplayManager.h"
#include "game/screens/ExpandingPanel.h"
#include "game/screens/FlagManager.h"
#include "game/screens/GameOverMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PerfectCounter.h"
#include "game/screens/ProgressBar.h"

namespace Vantrel {
namespace {

namespace ui = vt::ui;
using vt::Vec2;

// Stored preferences of a player who has launched the game and finished the tutorial before, with
// sound and vibration on. The map comes back by value, so a test can add or replace keys in it
// before handing it to Screens.
vt::Prefs::Map Returning(int level) {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"soundOn", 1}, {"vibrateOn", 1}, {"level", level}};
}

// One complete headless session driven frame by frame. It records trace lines with their world
// time, and integer preference writes and vibrations in a single ordered log. The helpers below
// step the world themselves, so the clock a test reads afterwards includes the frames they ran.
struct Screens {
    static constexpr double kDt = 1.0 / 60;

    // The seed is the same for each session, so what the game draws from it does not change from
    // one run to the next; only the screen size varies.
    static app::Options OptionsFor(int w, int h) {
        app::Options o;
        o.headless = true;
        o.seed = 7;
        o.screenW = w;
        o.screenH = h;
        return o;
    }

    // The observers go in before Build, so whatever the scene traces or stores while it is being
    // built is recorded too. Tests that count events therefore call Clear, or clear the log, after
    // their set-up. The single Step at the end gives the new scene its first frame before a test
    // looks at it.
    explicit Screens(vt::Prefs::Map stored = Returning(5), int w = 1080, int h = 1920)
        : session(OptionsFor(w, h), vt::Prefs(std::move(stored))) {
        // The sink is set through a free function rather than on the session, so it can be called
        // when there is no current world; such a line gets time 0 instead of reading a clock that
        // is not there.
        vt::SetTraceSink([this](const vt::TraceLine& l) {
            lines.push_back({l.Members(), vt::World::HasCurrent() ? vt::W().clock.time : 0.0});
        });
        // Only integer values are logged. A string preference such as first_run passes without an
        // entry, so tests that compare the log exactly see the switches and counters alone.
        session.prefs.SetWriteObserver([this](const std::string& key, const vt::Prefs::Value& v) {
            if (std::holds_alternative<int>(v)) log.push_back("prefs " + key + "=" + std::to_string(std::get<int>(v)));
        });
        // Vibrations share the log with the preference writes, so that a test can check which of
        // the two came first.
        session.services.vibration.observer = [this](const vt::VibrationRecord& r) { log.push_back("vibrate " + r.kind); };
        session.Build();
        Step();
    }
    // The sink captures this, so it must be cleared before the members go. The vectors are
    // declared after session and are destroyed before it; a trace line sent while the session is
    // torn down would otherwise land in a dead vector, and a later test's lines would reach a dead
    // object.
    ~Screens() { vt::SetTraceSink({}); }
    // The callbacks hold the address of this object, so a copy would own a session that reports
    // into the original. Deleting the copy constructor also keeps the compiler from generating a
    // move.
    Screens(const Screens&) = delete;

    vt::World& w() { return session.world; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w().Step(kDt);
    }
    // Rounds to the nearest whole frame. 0.6 s is 36 frames, but the division can come out a hair
    // below 36 and a plain cast would then run 35. Zero seconds gives int(0.5), which is no frame
    // at all.
    void StepFor(double seconds) { Step(int(seconds / kDt + 0.5)); }
    // The condition is tested before each frame, so one that already holds costs no time. After
    // the last permitted frame it is tested once more, so a change made by that frame still
    // counts.
    bool StepUntil(const vt::Function<bool()>& done, double maxSeconds) {
        for (int i = 0; i < int(maxSeconds / kDt); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    vt::Node* Find(const char* name) { return ui::UiSystem::Find(w(), name); }
    // Returns null both when no node has the name and when the node lacks the component, so
    // callers assert on the result before using it.
    template <class T>
    T* Get(const char* name) {
        vt::Node* n = Find(name);
        return n ? n->GetComponent<T>() : nullptr;
    }
    template <class T>
    T* InScene() {
        return w().Root().GetComponentInChildren<T>(true);
    }
    bool CanPress(const char* name) { return app::CanPress(w(), name); }
    // A real tap at the element's centre, whatever lies there; then one frame.
    void Tap(Vec2 at) {
        // Both pointer events are queued before the one Step, so the press and its release reach
        // the game in the same frame.
        w().input.QueuePointer(vt::PointerPhase::Down, at);
        w().input.QueuePointer(vt::PointerPhase::Up, at);
        Step();
    }
    // A missing element is reported as a failure but the function carries on with the origin:
    // gtest's ASSERT macros return without a value and so cannot be used in a function that
    // returns one.
    Vec2 Centre(const char* name) {
        auto r = app::ElementScreenRect(w(), name);
        EXPECT_TRUE(r.has_value()) << name;
        return r ? Vec2{r->x + r->w * 0.5f, r->y + r->h * 0.5f} : Vec2{};
    }
    void TapOn(const char* name) { Tap(Centre(name)); }
    // Waits until the element can be pressed, then presses it.
    void Press(const char* name) {
        // A failed ASSERT leaves only this helper, not the calling test. On success the wait may
        // have taken anything from no frame to about 300, and one more frame runs after the press,
        // so animations it starts have already moved a little when the caller looks.
        ASSERT_TRUE(StepUntil([&] { return CanPress(name); }, 5)) << name << " never became pressable";
        app::Press(w(), name);
        Step();
    }

    // The event name must match exactly, while the second argument may stand anywhere in the
    // line's members. Each comparison yields 0 or 1, which is added up. It counts from the last
    // Clear, or from construction if there was none.
    int Count(const std::string& ev, const std::string& has = "") const {
        int n = 0;
        for (const auto& l : lines)
            n += vt::TraceEventName(l.members) == ev && l.members.find(has) != std::string::npos;
        return n;
    }
    void Clear() {
        lines.clear();
        log.clear();
    }

    struct Line {
        std::string members;
        double t;
    };
    app::GameSession session;
    std::vector<Line> lines;
    std::vector<std::string> log;  // preference writes and vibration, in order
};

// ---- Game over -----------------------------------------------------------------------------

TEST(GameOverTest, TheContinueOfferNeedsAHighScoreOfFiftyOneAndMoreThanSixtyPercent) {
    // The cases sit on both sides of two limits. 61 of 100 and 31 of 51 (60.8%) are offers, while
    // 60 of 100 and 30 of 51 (58.8%) are not. 40 of 50 is 80% but its high score is one short of
    // 51.
    struct Case {
        int high, score;
        bool offer;
    } cases[] = {
        {50, 40, false}, {100, 60, false}, {100, 61, true}, {51, 31, true}, {51, 30, false},
        {100, 100, false},  // a tie is a new best, not an offer
        {51, 51, false},    {1000, 601, true}, {1000, 999, true}, {0, 0, false},
    };
    // The table lists the high score first, whereas OffersContinue takes the score first; swapping
    // them would turn most offers into refusals.
    for (const Case& c : cases)
        EXPECT_EQ(GameOverMenu::OffersContinue(c.score, c.high), c.offer) << c.high << "/" << c.score;
}

// Each case gets a fresh session, since showing the screen changes its texts, scales and active
// nodes. The static scores are written directly and the menu is called without a run, so the
// variant follows from the two numbers alone. A score equal to the high score is a new best, and
// that includes 0 against 0.
TEST(GameOverTest, TheScreenShowsTheVariantTheScoresCallFor) {
    enum class Variant { Best, Offer, Plain };
    struct Case {
        int high, score;
        Variant variant;
    } cases[] = {
        {50, 40, Variant::Plain}, {100, 60, Variant::Plain}, {100, 61, Variant::Offer},
        {51, 31, Variant::Offer}, {40, 40, Variant::Best},   {0, 0, Variant::Best},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.high) + "/" + std::to_string(c.score);
        Screens s;
        s.StepFor(2);  // a video is ready by then
        auto* over = s.Get<GameOverMenu>("GameOverMenu");
        ASSERT_NE(over, nullptr);
        vt::Node* offer = s.Find("obj_continueGame");  // the offer as the scene holds it
        ASSERT_NE(offer, nullptr);
        // The checks further down look at the node found by name, so this one makes sure that the
        // menu's own pointer leads to that same node.
        if (c.variant == Variant::Offer) {
            EXPECT_EQ(over->obj_continueGame, offer) << "the screen does not hold its continue offer";
        }
        ScoreManager::highScore = c.high;
        ScoreManager::score = c.score;
        MenuManager::GameOver();
        s.StepFor(0.6);
        EXPECT_EQ(offer->ActiveSelf(), c.variant == Variant::Offer) << what;
        EXPECT_EQ(over->gr_over->enabled(), c.variant != Variant::Offer) << what;
        EXPECT_EQ(over->obj_shines->ActiveSelf(), c.variant == Variant::Best) << what;
        // A new best shows one number, enlarged by half, and leaves the ordinary score text empty.
        // A plain loss shows both numbers at normal size. While the offer is up the game-over
        // group is fully transparent and replay cannot be pressed, so continue and skip are the
        // ways on.
        switch (c.variant) {
            case Variant::Best:
                EXPECT_EQ(over->txt_score->text, "") << what;
                EXPECT_EQ(over->txt_highScore->text, std::to_string(c.high)) << what;
                EXPECT_FLOAT_EQ(over->tr_highScore->localScale.x, 1.5f) << what;
                EXPECT_TRUE(s.CanPress("btn_replay")) << what;
                break;
            case Variant::Plain:
                EXPECT_EQ(over->txt_score->text, std::to_string(c.score)) << what;
                EXPECT_EQ(over->txt_highScore->text, std::to_string(c.high)) << what;
                EXPECT_FLOAT_EQ(over->tr_highScore->localScale.x, 1.0f) << what;
                EXPECT_TRUE(s.CanPress("btn_replay")) << what;
                break;
            case Variant::Offer:
                EXPECT_FLOAT_EQ(over->cg_over->alpha, 0) << what;
                EXPECT_FALSE(s.CanPress("btn_replay")) << what;
                EXPECT_TRUE(s.CanPress("btn_continue")) << what;
                EXPECT_TRUE(s.CanPress("btn_skip")) << what;
                break;
        }
    }
}

// ---- Progress bars and the attempt marker --------------------------------------------------

TEST(ProgressBarTest, TheGameOverPercentageIsEmptyBelowSixtyAndNeverAHundred) {
    // The lower limit applies to the value and not to the rounded percentage: 0.5999 would round
    // to 60 yet gives no text. At the top 0.999 is cut to 99, and a full 1.0 is held at 99 as
    // well.
    struct Case {
        float v;
        const char* text;
    } cases[] = {
        {0.045f, ""}, {0.59f, ""}, {0.5999f, ""}, {0.6f, "60% COMPLETED"}, {0.61f, "61% COMPLETED"},
        {0.75f, "75% COMPLETED"}, {0.999f, "99% COMPLETED"}, {1.0f, "99% COMPLETED"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgressBar2::PercentText(c.v), c.text) << c.v;
    // Every whole percentage shows as itself, not one less through rounding.
    for (int k = 60; k < 100; ++k)
        EXPECT_EQ(ProgressBar2::PercentText(float(k) / 100), std::to_string(k) + "% COMPLETED") << k;
}

// The bar never looks quite empty: score 0 stands at 0.045, and the remaining 0.955 is shared out
// in proportion to the finish score, so half the score gives about 0.52. The marker follows the
// same scale but is held at 0.973, even for a stored score of three times the finish.
TEST(ProgressBarTest, TheMarkerStandsAtTheBestLostScoreAndStopsShortOfTheEnd) {
    const int finish = LevelManager::FinishScoreFor(5);
    struct Case {
        int flagScore;
        float value;
    } cases[] = {
        {0, 0.045f},
        {finish / 2, float(finish / 2) / float(finish) * 0.955f + 0.045f},
        {finish - 2, float(finish - 2) / float(finish) * 0.955f + 0.045f},  // just under the stop
        {finish - 1, 0.973f},
        {finish, 0.973f},
        {finish * 3, 0.973f},
    };
    // These two checks guard the table itself. The stop is reached at about 97.2% of the finish
    // score, so finish - 2 lies below it and finish - 1 above it only while the finish score is
    // between 36 and 70. If level 5 is retuned outside that range, the cases need new scores.
    ASSERT_LT(cases[2].value, 0.973f);
    ASSERT_GT(float(finish - 1) / float(finish) * 0.955f + 0.045f, 0.973f);
    for (const Case& c : cases) {
        // The marker's state is put into the preferences before the session exists, so the test
        // also covers reading it back. With showProgressFlag set, even a stored score of 0 shows
        // the marker, at the bar's empty position.
        vt::Prefs::Map stored = Returning(5);
        stored["showProgressFlag"] = 1;
        stored["progressFlagScore"] = c.flagScore;
        Screens s(stored);
        s.Press("btn_play");
        ProgressBar* bar = ProgressBar::instance;
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->slider_flag->node()->ActiveSelf()) << c.flagScore;
        EXPECT_FLOAT_EQ(bar->slider_flag->value, c.value) << c.flagScore;
        // The marker must not drag the level's own progress along: a run that has just begun is
        // still at the empty position.
        EXPECT_FLOAT_EQ(bar->slider_levelProgress->value, 0.045f) << c.flagScore;
    }
}

// A continued run keeps its score: its bar stays where the score puts it through the countdown,
// rather than emptying until the next break; a new run still starts empty.
TEST(ProgressBarTest, AContinuedRunKeepsItsBarAndANewRunStartsEmpty) {
    Screens s;
    ProgressBar* bar = ProgressBar::instance;
    ASSERT_NE(bar, nullptr);
    const int finish = LevelManager::FinishScoreFor(5);
    s.Press("btn_play");
    // The score is set by hand, and the loss and the revive are called directly, so the bar is
    // checked without any frame or menu press in between.
    ScoreManager::score = finish / 2;
    GameManager::GameOver();
    GameManager::ContinueGame();
    ASSERT_GE(ScoreManager::score, finish / 2);  // the revive's own break may have added to it
    // The expected position is worked out from the score as it stands after the revive, so points
    // added by the revive are part of it.
    const float kept = float(ScoreManager::score) / float(finish) * 0.955f + 0.045f;
    EXPECT_FLOAT_EQ(bar->slider_levelProgress->value, kept);
    // Begin takes the score as it finds it. Zeroing the score first is what makes this a new run
    // rather than a continued one.
    ScoreManager::score = 0;
    bar->Begin();
    EXPECT_FLOAT_EQ(bar->slider_levelProgress->value, 0.045f);
}

TEST(ProgressBarTest, TheMarkerOnlyMovesUpAndClearsWhenTheLevelIsFinished) {
    Screens s;
    ProgressBar* bar = ProgressBar::instance;
    ASSERT_NE(bar, nullptr);
    const int finish = LevelManager::FinishScoreFor(5);
    // Plays and loses one run at the given score, then returns to the start menu so that the next
    // call can press play again. Press does the waiting for the replay button, up to five seconds.
    auto loseAt = [&](int score) {
        s.Press("btn_play");
        ScoreManager::score = score;
        GameManager::GameOver();
        s.Press("btn_replay");  // once the dying fall has shown the game-over screen
    };
    loseAt(30);
    EXPECT_TRUE(bar->ShowFlag());
    EXPECT_EQ(bar->FlagScore(), 30);
    // A worse run must leave the marker where the better one put it, both in the bar and in the
    // stored preferences.
    loseAt(20);
    EXPECT_EQ(bar->FlagScore(), 30);
    EXPECT_EQ(s.session.prefs.GetInt("showProgressFlag"), 1);
    EXPECT_EQ(s.session.prefs.GetInt("progressFlagScore"), 30);

    s.Press("btn_play");
    ASSERT_TRUE(bar->slider_flag->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(bar->slider_flag->value, 30.0f / float(finish) * 0.955f + 0.045f);

    // Finishing the level clears the flag and its score at once, in memory and in the preferences.
    // The marker's node is checked only after the next level has been started, which is when it
    // would be shown again.
    GameManager::PlayerFinishComplete();
    EXPECT_FALSE(bar->ShowFlag());
    EXPECT_EQ(bar->FlagScore(), 0);
    EXPECT_EQ(s.session.prefs.GetInt("showProgressFlag"), 0);
    EXPECT_EQ(s.session.prefs.GetInt("progressFlagScore"), 0);
    s.Press("btn_next");
    EXPECT_FALSE(bar->slider_flag->node()->ActiveSelf());
}

// ---- Perfect counter and flag --------------------------------------------------------------

TEST(PerfectCounterTest, FourHitsThenABreakStepDownTwoStagesAtATime) {
    Screens s;
    auto* counter = s.InScene<PerfectCounter>();
    ASSERT_NE(counter, nullptr);
    vt::SpriteRenderer* sr = counter->sr_halfCircle;
    ASSERT_GE(counter->sprite_halfCircles.size(), 5u);
    // Finds which stage the circle shows by matching sprite and colour at the same index, so a
    // sprite paired with another stage's colour counts as no match and gives -1. The colour list
    // must be at least as long as the sprite list.
    auto entry = [&]() -> int {
        for (size_t i = 0; i < counter->sprite_halfCircles.size(); ++i)
            if (sr->sprite == counter->sprite_halfCircles[i] && sr->color == counter->clr_colors[i]) return int(i);
        return -1;
    };
    EXPECT_FALSE(sr->enabled());
    // The entry is one behind the counter: the first hit shows entry 0 and the fourth shows entry
    // 3, with the counter at 4.
    for (int hit = 0; hit < 4; ++hit) {
        GameManager::event_perfect_hit.Raise();
        s.Step();
        EXPECT_TRUE(sr->enabled());
        EXPECT_EQ(entry(), hit);
    }
    EXPECT_EQ(counter->Counter(), 4);

    const double t0 = s.w().clock.time;
    GameManager::event_perfect_reset.Raise();
    // What the circle shows, and from when.
    struct Shown {
        int entry;
        double at;
    };
    // The list starts with what is shown right after the reset, before a frame has run, and then
    // grows only when the picture changes. The 40 frames last about 0.67 s, more than twice the
    // 0.30 s the countdown should take, so an extra change afterwards would show up as a fourth
    // entry.
    std::vector<Shown> seen{{entry(), 0}};
    for (int i = 0; i < 40; ++i) {
        s.Step();
        // A disabled renderer still keeps its last sprite and colour, so hidden has to be read
        // from the renderer itself and is recorded as -1.
        const int e = sr->enabled() ? entry() : -1;
        if (e != seen.back().entry) seen.push_back({e, s.w().clock.time - t0});
    }
    ASSERT_EQ(seen.size(), 3u);
    // Two stages go every 0.15 s: the counter falls from 4 to 2, which is entry 1, and then to 0,
    // which hides the circle. Times may be off by one frame because changes are only seen between
    // frames.
    EXPECT_EQ(seen[0].entry, 3);
    EXPECT_EQ(seen[1].entry, 1);
    EXPECT_NEAR(seen[1].at, 0.15, Screens::kDt + 1e-6);
    EXPECT_EQ(seen[2].entry, -1);  // hidden
    EXPECT_NEAR(seen[2].at, 0.30, Screens::kDt + 1e-6);
    EXPECT_EQ(counter->Counter(), 0);
}

// The flag starts at height -2 and climbs 1.17 per step. Raising it makes the first step by
// itself, so the move count is already 1 before any glass breaks. In this test it rests at -0.83,
// is cut short on its way to 0.34, and ends at 1.51.
TEST(FlagManagerTest, TheFlagClimbsOneStepPerBreakAndIsGoneSixSecondsAfterItRose) {
    Screens s;
    FlagManager* flag = FlagManager::instance;
    ASSERT_NE(flag, nullptr);
    // A step takes 0.8 of the player's move time. The waits are derived from that constant, so
    // they follow if the player's pace is changed.
    const double step = PlayerManager::moveDelta * 0.8;
    auto y = [&] { return flag->node()->localPosition.y; };

    const double raised = s.w().clock.time;
    FlagManager::SetFlag();
    FlagManager::SetFlag();  // raised again at once: one subscription, one step per break
    EXPECT_TRUE(flag->obj_flag->ActiveSelf());
    EXPECT_FLOAT_EQ(y(), -2.0f);
    s.StepFor(step + 0.05);
    EXPECT_NEAR(y(), -2.0f + 1.17f, 1e-4f);

    GameManager::event_glass_breaked.Raise();
    EXPECT_EQ(flag->MoveCount(), 2);
    // Half a step in, the flag must be strictly between two rest heights. That proves that it
    // glides, and that the next break really arrives in mid-step.
    s.StepFor(step / 2);
    const float halfway = y();
    EXPECT_GT(halfway, -2.0f + 1.17f);
    EXPECT_LT(halfway, -2.0f + 2 * 1.17f);
    // A break in the middle of a step finishes that step at once and starts the next.
    GameManager::event_glass_breaked.Raise();
    EXPECT_NEAR(y(), -2.0f + 2 * 1.17f, 1e-4f);
    EXPECT_EQ(flag->MoveCount(), 3);
    s.StepFor(step + 0.05);
    EXPECT_NEAR(y(), -2.0f + 3 * 1.17f, 1e-4f);

    // The six seconds run from the raising and not from the last break, so the two breaks above
    // must not have extended them. The limit of 7 s counts from here and is there only to end the
    // wait if the flag stays.
    ASSERT_TRUE(s.StepUntil([&] { return !flag->obj_flag->ActiveSelf(); }, 7));
    EXPECT_NEAR(s.w().clock.time - raised, 6.0, Screens::kDt * 1.5);
    EXPECT_NEAR(flag->mat_flag->color.a, 0, 1e-4f);
    // Hidden, it no longer follows the breaks.
    GameManager::event_glass_breaked.Raise();
    EXPECT_EQ(flag->MoveCount(), 3);
}

// ---- Panels --------------------------------------------------------------------------------

TEST(ExpandingPanelTest, OpeningWhileClosingRestartsTheItemsFromTheStart) {
    Screens s;
    auto* panel = s.Get<SettingButtons>("SettingButtons");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->items.size(), 2u);
    // First a full opening, which gives the reference: after 0.6 s the items stand at their own
    // target heights and are fully opaque.
    s.Press("btn_settings");
    s.StepFor(0.6);
    for (auto& it : panel->items) {
        EXPECT_NEAR(it.tr->localPosition.y, it.targetY, 1e-3f);
        EXPECT_NEAR(it.cgroup->alpha, 1, 1e-4f);
    }
    s.Press("btn_settingsClose");
    s.StepFor(0.1);  // the items are on their way down
    EXPECT_FALSE(panel->IsOpen());
    // None of the items has reached the bottom yet, so the next press interrupts a close that is
    // still running. If they had arrived, the rest of the test would be checking an ordinary
    // opening.
    for (auto& it : panel->items) EXPECT_GT(it.tr->localPosition.y, -730 + 1);

    s.Press("btn_settings");
    EXPECT_TRUE(panel->IsOpen());
    // Press runs a frame after the click, so the items have already begun to rise and fade in;
    // hence the half unit of height and the small alpha allowed here. Items that carried on from
    // where the close had left them would be well outside both limits.
    for (auto& it : panel->items) {
        EXPECT_NEAR(it.tr->localPosition.x, panel->itemStart.x, 1e-4f);
        EXPECT_NEAR(it.tr->localPosition.y, panel->itemStart.y, 0.5f);
        EXPECT_LT(it.cgroup->alpha, 0.01f);
    }
    // This is longer than a close needs, so a close left running alongside the new opening would
    // have switched the content off by now.
    s.StepFor(0.6);
    EXPECT_TRUE(panel->obj_content->ActiveSelf());  // the interrupted close never completes
    for (auto& it : panel->items) {
        EXPECT_NEAR(it.tr->localPosition.y, it.targetY, 1e-3f);
        EXPECT_NEAR(it.cgroup->alpha, 1, 1e-4f);
    }
    EXPECT_TRUE(s.CanPress("tgl_soundPanel"));
}

// One expanding panel, the button that opens it, and the start-menu elements its dim has to cover.
// Each panel's list includes the other panel's opening button but not its own.
struct PanelCase {
    const char* panel;
    const char* open;
    std::vector<const char*> others;  // the start menu's other buttons
};
const PanelCase kPanels[] = {
    {"SettingButtons", "btn_settings", {"btn_play", "btn_skins", "btn_leaderboard", "btn_social", "tgl_sound", "btn_rateUs"}},
    {"SocialButtons", "btn_social", {"btn_play", "btn_skins", "btn_leaderboard", "btn_settings", "tgl_sound", "btn_rateUs"}},
};

TEST(ExpandingPanelTest, TappingTheDimmedAreaClosesThePanel) {
    for (const PanelCase& c : kPanels) {
        Screens s;
        auto* panel = s.Get<ExpandingPanel>(c.panel);
        ASSERT_NE(panel, nullptr) << c.panel;
        s.Press(c.open);
        s.StepFor(0.6);
        ASSERT_TRUE(panel->IsOpen()) << c.panel;
        s.Tap({540, 960});  // the middle of the screen holds nothing but the dim
        EXPECT_FALSE(panel->IsOpen()) << c.panel;
        // Closing is animated: IsOpen turns false with the tap, while the content stays active
        // until the items are down. The opening button being pressable again shows that the dim
        // has gone with it.
        s.StepFor(0.4);
        EXPECT_FALSE(panel->obj_content->ActiveSelf()) << c.panel;
        EXPECT_TRUE(s.CanPress(c.open)) << c.panel;
    }
}

TEST(ExpandingPanelTest, AnOpenPanelsDimCoversTheRestOfTheMenu) {
    for (const PanelCase& c : kPanels) {
        Screens s;
        s.StepFor(0.6);
        // The buttons are checked before the panel opens as well. Without this, a button that was
        // missing or covered from the start would pass the check below for the wrong reason.
        for (const char* other : c.others) EXPECT_TRUE(s.CanPress(other)) << other << " before " << c.panel;
        s.Press(c.open);
        s.StepFor(0.6);
        // A tap on anything outside the panel's own items lands on the dim, which closes.
        for (const char* other : c.others) EXPECT_FALSE(s.CanPress(other)) << other << " under the open " << c.panel;
    }
}

// ---- Buttons -------------------------------------------------------------------------------

TEST(ButtonFeedbackTest, TheClickSoundPlaysOncePerPressOnReleaseAndTheButtonShrinksWhileHeld) {
    Screens s;
    s.StepFor(0.6);  // the menu has settled
    ASSERT_TRUE(s.CanPress("btn_rateUs"));
    vt::Node* button = s.Find("btn_rateUs");
    const Vec2 at = s.Centre("btn_rateUs");
    const vt::Vec3 rest = button->localScale;
    const std::string click = "\"clip\":\"button\"";
    // Drops the sounds and other events of the set-up, so the counts below start at zero.
    s.Clear();
    for (int press = 1; press <= 3; ++press) {
        // The last press slides off the button: released elsewhere, it clicks nothing.
        const bool slideOff = press == 3;
        s.w().input.QueuePointer(vt::PointerPhase::Down, at);
        // Three frames with the finger down: the count must still be that of the earlier presses,
        // since the sound belongs to the release, and the button must already have shrunk.
        s.Step(3);
        EXPECT_EQ(s.Count("sound", click), press - 1) << "held, press " << press;
        EXPECT_LT(button->localScale.x, rest.x) << press;
        // The third release happens in the middle of the screen. The sound still plays, so the
        // count rises to 3, but no click follows, which is why only two page openings are expected
        // at the end.
        s.w().input.QueuePointer(vt::PointerPhase::Up, slideOff ? Vec2{540, 960} : at);
        s.Step();
        EXPECT_EQ(s.Count("sound", click), press) << "released, press " << press;
        EXPECT_EQ(button->localScale, rest) << press;
        // More frames after the release, so that a sound repeated a little later would be counted
        // too.
        s.Step(3);
        EXPECT_EQ(s.Count("sound", click), press) << "later, press " << press;
    }
    EXPECT_EQ(s.session.services.urls.records.size(), 2u);  // the rate-us page, once per click
}

TEST(DisplayManagerTest, OnlyAScreenTallerThanOneToTwoGetsTheTallLayout) {
    // The argument is width divided by height. Exactly 0.5 keeps the normal camera, and the next
    // smaller float already gets the tall one.
    EXPECT_EQ(DisplayManager::CameraSizeFor(0.5f), 12.5f);
    EXPECT_EQ(DisplayManager::CameraSizeFor(std::nextafter(0.5f, 0.0f)), 14.5f);
    // 1080x2160 is exactly 0.5 and stays normal; one pixel less in width gives 0.4995 and is tall.
    // 1536x2048, at 0.75, shows that a wide screen is treated as a normal one.
    struct Case {
        int w, h;
        bool tall;
    } cases[] = {{1080, 1920, false}, {1080, 2160, false}, {1079, 2160, true}, {1080, 2400, true}, {1536, 2048, false}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        Screens s(Returning(5), c.w, c.h);
        EXPECT_FLOAT_EQ(s.w().camera.orthographicSize, c.tall ? 14.5f : 12.5f) << what;
        EXPECT_FLOAT_EQ(s.Find("rtr_gameplayUI")->localPosition.y, c.tall ? -20.0f : 0.0f) << what;
        EXPECT_FLOAT_EQ(s.Find("rtr_gameoverProgressBar")->localPosition.y, c.tall ? -20.0f : 0.0f) << what;
        for (const char* page : {"tr_part_1", "tr_part_2", "tr_part_3"})
            EXPECT_FLOAT_EQ(s.Find(page)->localScale.x, c.tall ? 0.8278637f : 1.0f) << what << " " << page;
    }
}

TEST(DisplayManagerTest, TheRateStarLeavesTheScreenForTheSkinsMenuOnEveryShape) {
    for (auto [w, h] : {std::pair{720, 1280}, std::pair{1080, 1920}, std::pair{1170, 2532}, std::pair{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screens s(Returning(5), w, h);
        s.StepFor(0.6);
        auto shown = app::ElementScreenRect(s.w(), "btn_rateUs");
        ASSERT_TRUE(shown);
        // The star starts wholly inside the edge at y = 0. Once the skins menu is in, its lower
        // end must be at or beyond that edge, so not even a strip of it remains.
        EXPECT_GE(shown->y, 0);
        s.Press("btn_skins");
        s.StepFor(0.8);
        auto hidden = app::ElementScreenRect(s.w(), "btn_rateUs");
        ASSERT_TRUE(hidden);
        EXPECT_LE(hidden->y + hidden->h, 0) << "still on screen";
    }
}

// A browser window resized or a phone turned changes the screen while the game runs: the
// layout follows in the next frame, both ways, and a screen back in its old shape looks as
// it did at the start.
TEST(DisplayManagerTest, AScreenThatChangesShapeIsFittedAgainInTheNextFrame) {
    const vt::Screen normal{1080, 1920}, tall{1080, 2400};
    for (const vt::Screen& start : {normal, tall}) {
        Screens s(Returning(5), start.width, start.height);
        // The camera size and the two shifted groups must agree. A change that moved only one of
        // them would leave the interface out of step with the scene.
        auto fitted = [&](bool isTall, const std::string& what) {
            EXPECT_FLOAT_EQ(s.w().camera.orthographicSize, isTall ? 14.5f : 12.5f) << what;
            EXPECT_FLOAT_EQ(s.Find("rtr_gameplayUI")->localPosition.y, isTall ? -20.0f : 0.0f) << what;
            EXPECT_FLOAT_EQ(s.Find("rtr_gameoverProgressBar")->localPosition.y, isTall ? -20.0f : 0.0f) << what;
        };
        const bool startTall = start.height == tall.height;
        const std::string from = startTall ? "from tall" : "from normal";
        // Only the world's screen size is changed; nothing tells the layout about it. A single
        // frame must be enough for it to notice and refit.
        s.w().screen = startTall ? normal : tall;
        s.Step();
        fitted(!startTall, from + ", turned");
        // Going back to the first shape must give the original values again. A shift added to the
        // current position, instead of being set, would pile up here.
        s.w().screen = start;
        s.Step();
        fitted(startTall, from + ", turned back");
    }
}

// ---- Level passed and the menu's switches --------------------------------------------------

TEST(LevelPassedTest, NextPressedTwiceQuicklyStartsOneLevel) {
    Screens s;
    s.Press("btn_play");
    GameManager::PlayerFinishComplete();
    ASSERT_TRUE(s.StepUntil([&] { return s.CanPress("btn_next"); }, 1));
    EXPECT_EQ(s.Get<ui::Text>("txt_level")->text, "5");  // the level just finished
    const Vec2 at = s.Centre("btn_next");
    // The run started by the play button has traced its own events; clearing them leaves only what
    // the two taps cause.
    s.Clear();
    // Tap sends the pointer to a fixed place without asking whether the button can still be
    // pressed. Press would wait for it to become pressable and so would not act like a quick
    // second tap.
    s.Tap(at);
    s.Tap(at);
    // Leaves time for a second start that comes late, for instance at the end of the fade, to
    // appear in the trace.
    s.StepFor(0.6);
    EXPECT_EQ(s.Count("GameManager.NextLevel"), 1);
    EXPECT_EQ(s.Count("GameManager.StartGame"), 1);
    EXPECT_TRUE(GameManager::inGame);
}

// A screen on its way out takes no press, and once gone it blocks nothing: the first drag
// of the new level steers the ball, and play can be pressed the moment the start menu is back.
TEST(LeavingScreenTest, TakesNoPressWhileItFades) {
    {
        SCOPED_TRACE("next");
        Screens s;
        s.Press("btn_play");
        GameManager::PlayerFinishComplete();
        ASSERT_TRUE(s.StepUntil([&] { return s.CanPress("btn_next"); }, 1));
        s.TapOn("btn_next");
        s.Step(2);
        ASSERT_TRUE(GameManager::inGame);
        const float before = PlayerManager::PlayerTransform()->Position().x;
        // Directly after the press the old screen may still be visible, but a hit test at the
        // place where the drag begins must find nothing, or the finger would be given to the
        // interface and not to the ball.
        EXPECT_EQ(s.w().ui().HitTest(s.w(), {540, 1700}), nullptr) << "the fading screen still takes presses";
        s.w().input.QueuePointer(vt::PointerPhase::Down, {540, 1700});
        s.Step();
        // The finger travels 180 pixels to the right over three frames at constant height, and the
        // ball must follow by more than half a world unit.
        for (float x : {600.f, 660.f, 720.f}) {
            s.w().input.QueuePointer(vt::PointerPhase::Move, {x, 1700});
            s.Step();
        }
        EXPECT_GT(PlayerManager::PlayerTransform()->Position().x, before + 0.5f) << "the drag was taken by the fading screen";
    }
    {
        SCOPED_TRACE("replay");
        Screens s;
        s.Press("btn_play");
        // 3 against a high score of 10 is a plain loss with no continue offer, so replay is the
        // button to wait for. inGame is cleared by hand because the menu is shown directly,
        // without the game manager ending a run.
        ScoreManager::highScore = 10;
        ScoreManager::score = 3;
        GameManager::inGame = false;
        MenuManager::GameOver();
        ASSERT_TRUE(s.StepUntil([&] { return s.CanPress("btn_replay"); }, 1));
        s.TapOn("btn_replay");
        // Together with the frame inside the tap this makes two frames, far too few for a wait to
        // hide a screen that keeps blocking play until it has faded.
        s.Step();
        EXPECT_TRUE(s.CanPress("btn_play")) << "play is covered by the fading game-over screen";
    }
}

TEST(SkinsMenuOrnamentTest, TheMenuShowsTheWornOrnamentAndFollowsEveryPick) {
    auto stored = Returning(5);
    stored["selectedOrnament"] = 2;
    stored["first_run"] = std::string("03/01/2026 10:00:00");
    // The finished challenges make the ornament cells wearable. A locked cell opens the challenge
    // pop-up instead, as cell_ornament_5 does in the thumb-target test.
    for (int i = 9; i <= 17; ++i) stored["challengeDone_" + std::to_string(i)] = 1;
    Screens s(stored);
    s.Press("btn_skins");
    s.StepFor(0.6);
    auto* picture = s.Get<ui::Image>("img_menuOrnament");
    ASSERT_NE(picture, nullptr);
    // A negative number stands for no ornament, when the picture must be hidden. Otherwise it must
    // be visible and use the very sprite the container holds for that ornament.
    auto shows = [&](int ornament) {
        if (ornament < 0) return !picture->node()->ActiveInHierarchy();
        return picture->node()->ActiveInHierarchy() && picture->sprite == Container::GetOrnamentSprite(ornament);
    };
    EXPECT_TRUE(shows(2));
    s.Press("btn_skinsRight");
    s.StepFor(0.6);
    s.Press("cell_ornament_6");
    EXPECT_TRUE(shows(6));
    s.Press("cell_ornament_6");  // the worn one again: none
    EXPECT_TRUE(shows(-1));
}

TEST(StartMenuTest, LeavingTheSkinsMenuRestoresTheHighScoresShadeAsItWas) {
    Screens s;
    s.StepFor(0.6);
    auto* under = s.Get<ui::Text>("txt_highScoreUnder");
    ASSERT_NE(under, nullptr);
    // The resting shade has to be below full opacity for this test to mean anything: a menu that
    // simply faded the text back to 1 would otherwise pass.
    const float resting = under->color.a;
    ASSERT_LT(resting, 1.0f);
    s.Press("btn_skins");
    s.StepFor(1);
    EXPECT_FLOAT_EQ(under->color.a, 0);
    s.Press("btn_skinsClose");
    s.StepFor(1.5);
    EXPECT_FLOAT_EQ(under->color.a, resting);
}

// ---- What the screens look like ----------------------------------------------------------

// The screen's pixels inside an element's rectangle.
std::vector<vt::Rgba8> PixelsOver(Screens& s, app::FrameCapture& capture, const char* name) {
    vt::Image img;
    std::string error;
    EXPECT_TRUE(capture.Capture(s.w(), img, &error)) << error;
    auto r = app::ElementScreenRect(s.w(), name);
    EXPECT_TRUE(r.has_value()) << name;
    std::vector<vt::Rgba8> out;
    if (!r) return out;
    // The rectangle is clipped to the picture, so an element partly off the screen yields only its
    // visible pixels. They come row by row, so two results can be compared index by index as long
    // as the element has not moved or changed size in between.
    for (int y = std::max(0, int(r->y)); y < std::min(img.height, int(r->y + r->h)); ++y)
        for (int x = std::max(0, int(r->x)); x < std::min(img.width, int(r->x + r->w)); ++x) out.push_back(img.At(x, y));
    return out;
}

TEST(ScreenLookTest, TheUnlockCardHidesTheButtonsItCovers) {
    Screens s;
    ScoreManager::highScore = 100;
    ScoreManager::score = 20;
    // The unlock is announced before the game-over screen is shown, so that the screen comes up
    // with the card. 20 of 100 keeps the continue offer out of the way.
    GameOverMenu::SkinUnlocked(4);
    MenuManager::GameOver();
    s.StepFor(0.8);
    ASSERT_TRUE(s.CanPress("btn_unlockInfoOk"));
    app::FrameCapture capture;
    const auto with = PixelsOver(s, capture, "obj_unlockInfo");
    // The buttons are switched off directly and no frame is stepped before the second capture, so
    // nothing else can have moved. A pixel that differs is one where a button showed through the
    // card.
    for (const char* covered : {"btn_replay", "btn_share"}) s.Find(covered)->SetActive(false);
    const auto without = PixelsOver(s, capture, "obj_unlockInfo");
    ASSERT_EQ(with.size(), without.size());
    size_t showing = 0;
    for (size_t i = 0; i < with.size(); ++i) showing += !(with[i] == without[i]);
    EXPECT_EQ(showing, 0u) << "pixels of the card show the buttons beneath it";
}

// Stretched images are drawn in slices; where two slices meet no line of pixels may show
// what lies beneath. Flat opaque cards and pills of the screens' sizes, at the positions and
// scales a screen gives them, over a white page: every pixel across their middle is theirs.
TEST(ScreenLookTest, StretchedImagesShowNoSeamsAtAnyScreenSize) {
    // Positions and sizes are in canvas units. For the pills the slice scale is their height
    // divided by 96, so 104 gives about 1.08. The fractional positions put the slice edges between
    // pixels, where a gap is most likely to show.
    struct Piece {
        bool pill;
        Vec2 pos, size;
        float sliceScale;
    } pieces[] = {
        {false, {0, -430}, {760, 500}, 1.2f},    // the unlock card
        {false, {13.3f, 70}, {1000, 1420}, 1.5f},  // the skins menu's card
        {true, {-310, 600}, {290, 104}, 104.0f / 96},  // a skins tab
        {true, {7.7f, -330}, {420, 110}, 110.0f / 96},  // a pill button
        {false, {-201.4f, 300.6f}, {333.3f, 177.7f}, 0.5f},
    };
    const vt::Color face = vt::Color::Hex(0x1b1e33);
    // The canvas is 1080 units wide, so these widths scale it by two thirds, one, and about 1.08.
    // The uneven scales move the slice edges off the pixel grid even for pieces at whole
    // positions.
    for (auto [w, h] : {std::pair{720, 1280}, std::pair{1080, 1920}, std::pair{1170, 2532}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screens s(Returning(5), w, h);
        vt::Node* canvas = nullptr;
        // The loop does not stop at the first match, so the last canvas under the interface root
        // is used. The pieces are added after that canvas's own children.
        for (vt::Node* top : s.w().UiRoot().Children())
            if (top->GetComponent<ui::Canvas>()) canvas = top;
        ASSERT_NE(canvas, nullptr);
        auto place = [&](const std::string& name, Vec2 pos, Vec2 size) {
            vt::Node* n = canvas->CreateChild(name);
            auto* r = n->AddComponent<ui::RectElement>();
            r->anchoredPosition = pos;
            r->sizeDelta = size;
            return n->AddComponent<ui::Image>();
        };
        // The page is made before the pieces so that it lies beneath them, and at 4000 units it is
        // larger than each of the screens tried here.
        place("page", {0, 0}, {4000, 4000})->color = vt::Color::White();
        const content::UiArt& art = content::GetUiArt();
        std::vector<std::string> names;
        for (const Piece& p : pieces) {
            // The number is the count of names so far, giving piece_0, piece_1 and so on. The
            // names must be unique because the rectangles are looked up by name below.
            names.push_back("piece_" + std::to_string(names.size()));
            ui::Image* img = place(names.back(), p.pos, p.size);
            img->sprite = p.pill ? art.pill : art.panel;
            img->type = ui::Image::Type::Sliced;
            img->sliceScale = p.sliceScale;
            img->color = face;
        }
        s.Step();
        app::FrameCapture capture;
        vt::Image shot;
        std::string error;
        ASSERT_TRUE(capture.Capture(s.w(), shot, &error)) << error;
        // The slices' own shading may differ by a level or two; a seam shows the page.
        auto Off = [](vt::Rgba8 p) {
            // The three numbers are the face colour's channels. White is 228 levels away in red,
            // so a gap that lets through only a few per cent of the page already exceeds the
            // allowance of 6.
            return std::abs(p.r - 0x1b) > 6 || std::abs(p.g - 0x1e) > 6 || std::abs(p.b - 0x33) > 6;
        };
        for (const std::string& name : names) {
            auto r = app::ElementScreenRect(s.w(), name);
            ASSERT_TRUE(r.has_value());
            // Across the middle, both ways, leaving the anti-aliased outline alone.
            const int cx = int(r->x + r->w / 2), cy = int(r->y + r->h / 2);
            int seams = 0;
            // The row crosses the upright joins between slices and the column below crosses the
            // level ones. Three pixels are left out at each end for the softened outline.
            for (int x = int(r->x) + 3; x < int(r->x + r->w) - 3; ++x) seams += Off(shot.At(x, cy));
            for (int y = int(r->y) + 3; y < int(r->y + r->h) - 3; ++y) seams += Off(shot.At(cx, y));
            EXPECT_EQ(seams, 0) << name;
        }
    }
}

TEST(ScreenLookTest, LockedItemsAreFlatShapesThatGiveNothingAway) {
    Screens s;
    s.StepFor(0.6);
    s.Press("btn_skins");
    s.StepFor(1);
    app::FrameCapture capture;
    for (const char* cell : {"cell_skin_1", "cell_skin_6", "cell_skin_8"}) {
        SCOPED_TRACE(cell);
        // The middle of the cell's picture, clear of the padlock in its corner.
        auto r = app::ElementScreenRect(s.w(), cell);
        ASSERT_TRUE(r);
        vt::Image shot;
        ASSERT_TRUE(capture.Capture(s.w(), shot));
        // The sampled square is 66 pixels a side and shifted up and to the left of the centre. Its
        // colours are packed as 24-bit numbers without alpha, so a flat shape leaves exactly one
        // entry and the faintest pattern leaves more.
        std::set<uint32_t> colours;
        const int cx = int(r->x + r->w / 2), cy = int(r->y + r->h / 2);
        for (int y = cy - 45; y <= cy + 20; ++y)
            for (int x = cx - 45; x <= cx + 20; ++x) {
                vt::Rgba8 p = shot.At(x, y);
                colours.insert(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
            }
        EXPECT_EQ(colours.size(), 1u) << "the locked picture shows a pattern";
    }
}

TEST(ScreenLookTest, TheLeaderboardIsATableWithItsCloseButtonOnTheCard) {
    Screens s;
    s.StepFor(0.6);
    auto* board = s.w().UiRoot().GetComponentInChildren<LocalLeaderboard>(true);
    ASSERT_NE(board, nullptr);
    // Reported out of order, and with two, four and one digits. The different widths make the
    // alignment checks meaningful: texts of equal width would line up at both ends whichever way
    // they were aligned.
    for (int score : {40, 1200, 7}) board->ReportScore(score);
    s.Press("btn_leaderboard");
    s.StepFor(0.6);
    // Each column lines up: the places' and the scores' right ends, the dates' left ends.
    auto column = [&](const std::string& prefix, bool right) {
        // Collects the rounded edge of each of the three rows, so a single entry means that they
        // line up to the pixel. A missing row is reported and skipped instead of being
        // dereferenced.
        std::set<int> edges;
        for (int i = 0; i < 3; ++i) {
            auto* t = s.Get<ui::Text>((prefix + std::to_string(i)).c_str());
            EXPECT_TRUE(t && !t->text.empty()) << prefix << i;
            auto r = app::ElementScreenRect(s.w(), prefix + std::to_string(i));
            if (t && r) edges.insert(int(std::lround(right ? r->x + r->w : r->x)));
            if (t) { EXPECT_EQ(t->align, right ? vt::TextAlign::Right : vt::TextAlign::Left) << prefix << i; }
        }
        return edges.size();
    };
    EXPECT_EQ(column("txt_place_", true), 1u);
    EXPECT_EQ(column("txt_score_", true), 1u);
    EXPECT_EQ(column("txt_date_", false), 1u);
    // A clear gap between the scores' column and the dates'.
    auto scores = app::ElementScreenRect(s.w(), "txt_score_0"), dates = app::ElementScreenRect(s.w(), "txt_date_0");
    ASSERT_TRUE(scores && dates);
    EXPECT_GE(dates->x - (scores->x + scores->w), 40);
    // Rows are named from 0 but places are counted from 1: the best score, reported second, is in
    // row 0, and row 2 carries place 3.
    EXPECT_EQ(s.Get<ui::Text>("txt_score_0")->text, "1200");
    EXPECT_EQ(s.Get<ui::Text>("txt_place_2")->text, "3.");
    // The close button sits on the card, over none of the start menu's buttons.
    auto close = app::ElementScreenRect(s.w(), "btn_leaderboardClose");
    ASSERT_TRUE(close);
    for (const char* under : {"btn_skins", "btn_settings", "btn_leaderboard", "btn_play", "btn_rateUs", "tgl_sound",
                              "tgl_vibrate", "btn_social"}) {
        auto r = app::ElementScreenRect(s.w(), under);
        ASSERT_TRUE(r);
        // Two rectangles are apart when one ends before the other begins, on either axis. Edges
        // that merely touch count as apart.
        const bool apart = close->x + close->w <= r->x || r->x + r->w <= close->x || close->y + close->h <= r->y ||
                           r->y + r->h <= close->y;
        EXPECT_TRUE(apart) << "over " << under;
    }
}

// Relative luminance as the WCAG contrast formula uses it: the sRGB curve is undone for each
// channel, and the weighted sum runs from 0 for black to 1 for white. The tests below add 0.05 to
// both luminances and divide the lighter by the darker, which gives ratios from 1 to 21.
double Luminance(vt::Rgba8 p) {
    auto lin = [](int c) {
        double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}

TEST(ScreenLookTest, TheOfferReadsOverAnySkyAndTheBestStandsOverItsNumber) {
    Screens s;
    s.StepFor(2);
    // 60 of 90 is about 67%, and 90 is above the limit of 51, so this loss brings up the continue
    // offer.
    ScoreManager::highScore = 90;
    ScoreManager::score = 60;
    MenuManager::GameOver();
    s.StepFor(0.5);
    app::FrameCapture capture;
    vt::Image shot;
    ASSERT_TRUE(capture.Capture(s.w(), shot));
    // NO THANKS: its face is its own, not the sky's, and its label stands out from it.
    auto r = app::ElementScreenRect(s.w(), "btn_skip");
    ASSERT_TRUE(r);
    const int cy = int(r->y + r->h / 2);
    // The face is sampled 40 pixels in from the left edge, and the label is searched for in the
    // middle half of the width. The brightest pixel there stands for the lettering, which works
    // because the label is lighter than its button.
    const vt::Rgba8 face = shot.At(int(r->x + 40), cy);
    double brightest = 0;
    for (int x = int(r->x + r->w * 0.25f); x < int(r->x + r->w * 0.75f); ++x)
        brightest = std::max(brightest, Luminance(shot.At(x, cy)));
    // 4.5 to 1 is the WCAG minimum for normal text.
    EXPECT_GE((brightest + 0.05) / (Luminance(face) + 0.05), 4.5) << "NO THANKS is hard to read";

    // The best score's trophy and label stand centred over the number.
    s.Press("btn_skip");
    s.StepFor(0.8);
    auto* over = s.Get<GameOverMenu>("GameOverMenu");
    ASSERT_NE(over, nullptr);
    // Going through the menu's own pointer avoids a search by name, which could return the start
    // menu's group instead.
    vt::Node* high = over->tr_highScore;  // the start menu has a group of that name too
    auto number = s.w().ui().ScreenRect(s.w(), *over->txt_highScore->node());
    ASSERT_TRUE(number);
    const float mid = number->x + number->w / 2;
    for (vt::Node* part : high->Children()) {
        auto p = s.w().ui().ScreenRect(s.w(), *part);
        ASSERT_TRUE(p) << part->name;
        EXPECT_NEAR(p->x + p->w / 2, mid, 2) << part->name << " stands off centre";
    }
}

TEST(ScreenLookTest, TheLevelPassedTitleClearsTheFadingScore) {
    for (int h : {1920, 2400}) {
        Screens s(Returning(5), 1080, h);
        s.Press("btn_play");
        GameManager::PlayerFinishComplete();
        s.Step(3);  // the screen is in, the HUD still fading out
        auto score = app::ElementScreenRect(s.w(), "txt_score");
        ASSERT_TRUE(score);
        for (const char* part : {"label_level", "txt_level", "label_completed"}) {
            auto r = app::ElementScreenRect(s.w(), part);
            ASSERT_TRUE(r) << part;
            // Only a vertical gap counts: a title part beside the score at the same height would
            // fail as well.
            EXPECT_TRUE(r->y >= score->y + score->h || r->y + r->h <= score->y) << part << " overlaps the score";
        }
    }
}

TEST(ScreenLookTest, TheBestAttemptFlagStandsOutFromAWarmSky) {
    // The sunset palettes are the flag's own colours; it must still read against them.
    for (int palette : {2, 3}) {
        SCOPED_TRACE(palette);
        auto stored = Returning(5);
        // The palette is stored before the session is built, so the sky already has it when the
        // scene first appears.
        stored["menuColorIndex"] = palette;
        Screens s(stored);
        s.Press("btn_play");
        s.StepFor(0.3);
        FlagManager::SetFlag();
        s.Step(2);
        vt::Node* flag = FlagManager::instance->obj_flag;
        ASSERT_TRUE(flag->ActiveInHierarchy());
        app::FrameCapture capture;
        vt::Image shot;
        ASSERT_TRUE(capture.Capture(s.w(), shot));
        vt::Image without;
        // The second picture is taken without stepping a frame, so the flag is the only thing that
        // differs between the two.
        flag->SetActive(false);
        ASSERT_TRUE(capture.Capture(s.w(), without));
        // Where the flag is drawn, against what is there without it.
        double best = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const vt::Rgba8 a = shot.At(x, y), b = without.At(x, y);
                // Pixels the flag does not touch are skipped, and the strongest contrast among the
                // others is kept. If the flag were not drawn at all, the result would stay 0 and
                // fail.
                if (a == b) continue;
                const double la = Luminance(a), lb = Luminance(b);
                best = std::max(best, (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05));
            }
        EXPECT_GE(best, 3.0) << "the flag melts into the sky";
    }
}

// ---- Targets a thumb can hit --------------------------------------------------------------

// Every element a player can press on the screen now, by name.
std::vector<std::string> Pressable(Screens& s) {
    std::vector<std::string> out;
    // The walk calls itself, so it needs a named function object; a lambda held in auto could not
    // refer to itself. An inactive node ends its branch, since nothing beneath it can be on the
    // screen.
    vt::Function<void(vt::Node*)> walk = [&](vt::Node* n) {
        if (!n->ActiveSelf()) return;
        for (const char* prefix : {"btn_", "tgl_", "cell_"})
            if (n->name.rfind(prefix, 0) == 0 && s.CanPress(n->name.c_str())) out.push_back(n->name);
        for (vt::Node* c : n->Children()) walk(c);
    };
    for (vt::Node* top : s.w().UiRoot().Children()) walk(top);
    return out;
}

// On the 1080-wide canvas (one unit a pixel here), each pressable element takes the pointer
// across a 140-unit square about its centre, and no other element takes any of it.
void ExpectThumbSized(Screens& s, const std::string& where, size_t atLeast) {
    SCOPED_TRACE(where);
    const auto names = Pressable(s);
    std::string all;
    for (const std::string& n : names) all += " " + n;
    // Without a minimum, a screen that failed to open would offer few or no elements, and the loop
    // below would pass having checked nothing.
    EXPECT_GE(names.size(), atLeast) << "set-up: fewer elements to press than expected:" << all;
    for (const std::string& name : names) {
        vt::Node* node = s.Find(name.c_str());
        const Vec2 c = s.Centre(name.c_str());
        // Nine points are tried: the centre, the corners and the middles of the sides. 69 stays
        // just inside the half width of 70, so neighbours whose squares touch do not compete for
        // the edge.
        for (float dx : {-69.f, 0.f, 69.f})
            for (float dy : {-69.f, 0.f, 69.f}) {
                const Vec2 at{c.x + dx, c.y + dy};
                ui::Graphic* hit = s.w().ui().HitTest(s.w(), at);
                // The hit test returns the graphic under the point, which may be a child such as a
                // label. What matters is the node that would handle the press, and it must be this
                // element itself.
                vt::Node* got = ui::UiSystem::HandlerNode(hit);
                EXPECT_EQ(got, node) << name << " misses (" << dx << ", " << dy << ") from its centre"
                                     << (got ? ", taken by " + got->name : std::string());
            }
    }
}

TEST(ThumbTargetTest, EveryPressableElementOfEveryScreenIsAThumbWideTarget) {
    // The plain shape, and a tall one, where the skins menu is drawn smaller.
    for (int h : {1920, 2400}) {
        SCOPED_TRACE(h);
        Screens s(Returning(5), 1080, h);
        s.StepFor(2);  // the house video loads meanwhile
        // The start menu and what its buttons open: a press (none for the first), a wait,
        // then the screen checked, with how many elements it has at least.
        struct Step {
            const char* press;
            double wait;
            const char* where;  // null: pass through without a check
            size_t atLeast;
        } steps[] = {
            {nullptr, 0, "start menu", 8},
            {"btn_settings", 0.6, "settings", 3},      {"btn_settingsClose", 0.6, nullptr, 0},
            {"btn_social", 0.8, "social", 4},          {"btn_socialClose", 0.6, nullptr, 0},
            {"btn_leaderboard", 0.6, "leaderboard", 1}, {"btn_leaderboardClose", 0.6, nullptr, 0},
            {"btn_skins", 0.8, "skins", 13},           {"tgl_page_1", 0.8, "colours", 13},
            {"tgl_page_2", 0.8, "ornaments", 13},      {"cell_ornament_5", 0.3, "challenge pop-up", 1},
            {"btn_challengeInfoClose", 0, nullptr, 0}, {"btn_skinsClose", 1, nullptr, 0},
        };
        // The steps depend on their order: each panel is closed before the next is opened, and the
        // skins pages are visited from within the skins menu. A wait of 0 is enough where the next
        // Press does its own waiting.
        for (const Step& step : steps) {
            if (step.press) s.Press(step.press);
            s.StepFor(step.wait);
            if (step.where) ExpectThumbSized(s, step.where, step.atLeast);
        }

        // The screens after a run, shown as the run flow shows them.
        ScoreManager::highScore = 90;
        // 60 of 90 brings up the continue offer. Accepting it plays the house video, and closing
        // the video leads to the ordinary game-over screen.
        ScoreManager::score = 60;
        MenuManager::GameOver();
        s.StepFor(0.3);
        ExpectThumbSized(s, "continue offer", 2);
        s.Press("btn_continue");
        s.StepFor(0.3);
        ExpectThumbSized(s, "house video", 1);
        s.Press("btn_houseClose");
        s.StepFor(0.8);
        ExpectThumbSized(s, "game over", 2);
        s.Press("btn_replay");
        s.StepFor(1);
        GameOverMenu::SkinUnlocked(4);
        // With the score at 10 of 90 there is no offer, so the card announced just before comes
        // up. Its OK button leads into the skins menu, which has to be closed before play can be
        // pressed.
        ScoreManager::score = 10;
        MenuManager::GameOver();
        s.StepFor(0.8);
        ExpectThumbSized(s, "unlock card", 1);
        s.Press("btn_unlockInfoOk");
        s.StepFor(1);
        s.Press("btn_skinsClose");
        s.StepFor(1);
        s.Press("btn_play");
        GameManager::PlayerFinishComplete();
        s.StepFor(0.5);
        ExpectThumbSized(s, "level passed", 1);
    }
}

TEST(MenuTogglesTest, VibrationTurnedOnPlaysOnePulseBeforeItIsStoredAndOffPlaysNone) {
    Screens s;
    s.StepFor(0.6);
    auto* toggle = s.Get<ui::Toggle>("tgl_vibrate");
    ASSERT_TRUE(toggle->isOn);
    // Building the scene may already have written preferences; the log is emptied so that the
    // exact comparison sees only this press.
    s.log.clear();
    s.Press("tgl_vibrate");
    EXPECT_FALSE(toggle->isOn);
    // The whole log is compared, so an extra pulse or a second write would fail as surely as a
    // missing one. Switching off gives the write alone; switching on gives the pulse first and
    // then the write.
    EXPECT_EQ(s.log, (std::vector<std::string>{"prefs vibrateOn=0"}));
    s.log.clear();
    s.Press("tgl_vibrate");
    EXPECT_TRUE(toggle->isOn);
    EXPECT_EQ(s.log, (std::vector<std::string>{"vibrate pulse", "prefs vibrateOn=1"}));
    // The settings panel's own switch shows the same state.
    EXPECT_TRUE(s.Get<ui::Toggle>("tgl_vibratePanel")->isOn);
}

}  // namespace
}  // namespace Vantrel
