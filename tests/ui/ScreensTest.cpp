// The screens on the whole scene as a session builds it: the game-over variants, the
// progress bars and the attempt marker, the perfect counter and the flag, the panels, the
// button feedback, the tall-screen fit, the level-passed button and the menu's switches.
// Presses go through the widgets' hit-testing, as a finger's would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/Press.h"
#include "flow/GameManager.h"
#include "flow/LevelManager.h"
#include "flow/ScoreManager.h"
#include "platform/core/Trace.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "player/PlayerManager.h"
#include "ui/DisplayManager.h"
#include "ui/ExpandingPanel.h"
#include "ui/FlagManager.h"
#include "ui/GameOverMenu.h"
#include "ui/MenuManager.h"
#include "ui/PerfectCounter.h"
#include "ui/ProgressBar.h"

namespace Vantrel {
namespace {

namespace ui = vt::ui;
using vt::Vec2;

// Stored preferences of a player who has already launched the game and finished the tutorial, with
// sound and vibration on. Tests that work out a finish score use FinishScoreFor(5), which has to
// match the level given here.
vt::Prefs::Map Returning(int level) {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"soundOn", 1}, {"vibrateOn", 1}, {"level", level}};
}

// Holds one headless session with a fixed seed and steps it 1/60 s at a time, so a test decides
// exactly how many frames pass. It gathers trace lines in one list and preference writes with
// vibration in another. The tests reach much of the game through statics such as
// ProgressBar::instance and ScoreManager::score, so each case builds its own Screens and lets the
// previous one go first.
struct Screens {
    static constexpr double kDt = 1.0 / 60;

    static app::Options OptionsFor(int w, int h) {
        app::Options o;
        o.headless = true;
        o.seed = 7;
        o.screenW = w;
        o.screenH = h;
        return o;
    }

    // The sink and observers go in before Build, so what start-up traces and stores is recorded
    // too; tests that count or compare clear the lists first. The closing step runs one frame, so
    // a test starts on a scene that has already been updated once.
    explicit Screens(vt::Prefs::Map stored = Returning(5), int w = 1080, int h = 1920)
        : session(OptionsFor(w, h), vt::Prefs(std::move(stored))) {
        // A trace line can arrive while no world is current. It is then stamped 0 instead of
        // asking vt::W() for a clock.
        vt::SetTraceSink([this](const vt::TraceLine& l) {
            lines.push_back({l.Members(), vt::World::HasCurrent() ? vt::W().clock.time : 0.0});
        });
        // Integer values alone are logged, as "prefs vibrateOn=0"; a write of another type leaves
        // no entry.
        session.prefs.SetWriteObserver([this](const std::string& key, const vt::Prefs::Value& v) {
            if (std::holds_alternative<int>(v)) log.push_back("prefs " + key + "=" + std::to_string(std::get<int>(v)));
        });
        // Vibration goes into the same list as the preference writes, so comparing the list also
        // checks which of the two came first.
        session.services.vibration.observer = [this](const vt::VibrationRecord& r) { log.push_back("vibrate " + r.kind); };
        session.Build();
        Step();
    }
    // The sink is global and captures this object, so it is emptied here; a line traced later
    // would otherwise be pushed into a destroyed list.
    ~Screens() { vt::SetTraceSink({}); }
    // The callbacks hold this object's address, so a copy would leave them writing to the
    // original.
    Screens(const Screens&) = delete;

    vt::World& w() { return session.world; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w().Step(kDt);
    }
    // Rounds to the nearest whole frame: 0.6 s is 36 frames and 0.1 s is 6. The added 0.5 keeps a
    // quotient just under a whole number from losing a frame.
    void StepFor(double seconds) { Step(int(seconds / kDt + 0.5)); }
    // The condition is tested before each frame, so one that already holds costs no time, and once
    // more after the last frame, so one that becomes true at the very end still counts.
    bool StepUntil(const std::function<bool()>& done, double maxSeconds) {
        for (int i = 0; i < int(maxSeconds / kDt); ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    vt::Node* Find(const char* name) { return ui::UiSystem::Find(w(), name); }
    template <class T>
    T* Get(const char* name) {
        // Null when either the node or the component is missing, which is why several tests assert
        // on the result before using it.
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
        // Both ends of the tap are queued before the single step, so no frame passes with the
        // finger held. The button feedback test queues them apart to see the held state.
        w().input.QueuePointer(vt::PointerPhase::Down, at);
        w().input.QueuePointer(vt::PointerPhase::Up, at);
        Step();
    }
    Vec2 Centre(const char* name) {
        // A missing element is reported as a failure and yields the origin. An ASSERT cannot be
        // used here because it needs a function returning void.
        auto r = app::ElementScreenRect(w(), name);
        EXPECT_TRUE(r.has_value()) << name;
        return r ? Vec2{r->x + r->w * 0.5f, r->y + r->h * 0.5f} : Vec2{};
    }
    void TapOn(const char* name) { Tap(Centre(name)); }
    // Waits until the element can be pressed, then presses it.
    void Press(const char* name) {
        // Waits up to 5 s of game time. A failed ASSERT leaves just this helper, so the test
        // itself carries on after the failure is recorded.
        ASSERT_TRUE(StepUntil([&] { return CanPress(name); }, 5)) << name << " never became pressable";
        app::Press(w(), name);
        Step();
    }

    // Counts lines whose first member is "ev" with exactly this value; the closing quote stops
    // "sound" from matching a longer name. The second argument may appear anywhere in the line,
    // and when empty it matches every line.
    int Count(const std::string& ev, const std::string& has = "") const {
        int n = 0;
        for (const auto& l : lines)
            n += l.members.rfind("\"ev\":\"" + ev + "\"", 0) == 0 && l.members.find(has) != std::string::npos;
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
    // Both limits are strict. 60 of 100 is exactly 60% and gets no offer, 61 does. For a best of
    // 51 the limit is 30.6, so 31 is offered and 30 is not. A best of 50 gets none whatever the
    // share.
    struct Case {
        int high, score;
        bool offer;
    } cases[] = {
        {50, 40, false}, {100, 60, false}, {100, 61, true}, {51, 31, true}, {51, 30, false},
        {100, 100, false},  // a tie is a new best, not an offer
        {51, 51, false},    {1000, 601, true}, {1000, 999, true}, {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameOverMenu::OffersContinue(c.score, c.high), c.offer) << c.high << "/" << c.score;
}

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
        auto* over = s.Get<GameOverMenu>("GameOverMenu");
        ASSERT_NE(over, nullptr);
        // Looked up by name in the scene, independently of the menu's own pointer, so that a
        // pointer to some other node would be caught by the comparison below.
        vt::Node* offer = s.Find("obj_continueGame");  // the offer as the scene holds it
        ASSERT_NE(offer, nullptr);
        if (c.variant == Variant::Offer)
            EXPECT_EQ(over->obj_continueGame, offer) << "the screen does not hold its continue offer";
        // The scores are written straight to the statics and the screen is opened without a run.
        // The high score is the value after the run, so a score equal to it, even 0 with 0, means
        // a new best.
        ScoreManager::highScore = c.high;
        ScoreManager::score = c.score;
        MenuManager::GameOver();
        s.StepFor(0.6);
        EXPECT_EQ(offer->ActiveSelf(), c.variant == Variant::Offer) << what;
        EXPECT_EQ(over->gr_over->enabled(), c.variant != Variant::Offer) << what;
        EXPECT_EQ(over->obj_shines->ActiveSelf(), c.variant == Variant::Best) << what;
        // A new best leaves the score text empty and shows the high score at 1.5 times its size; a
        // plain loss shows both at normal size. With an offer the usual group has alpha 0 and
        // replay cannot be pressed, leaving continue and skip.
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
    // The text starts at exactly 0.6, so 0.5999 gives nothing instead of rounding up. Fractions
    // are cut, which makes 0.999 show 99, and a full bar is held at 99 as well.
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

// A score maps to score / finish * 0.955 + 0.045, so 0 stands at 0.045 and the finish would reach
// 1. The marker is capped at 0.973, also for a stored score beyond the finish.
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
    // These two asserts check that the table still straddles the cap: finish - 2 must map below
    // 0.973 and finish - 1 above it. That holds for a finish score from 36 to 70; outside that
    // range the cases need choosing again.
    ASSERT_LT(cases[2].value, 0.973f);
    ASSERT_GT(float(finish - 1) / float(finish) * 0.955f + 0.045f, 0.973f);
    for (const Case& c : cases) {
        // The marker's state comes from the stored preferences, so it has to be in the map before
        // the session is built from it.
        vt::Prefs::Map stored = Returning(5);
        stored["showProgressFlag"] = 1;
        stored["progressFlagScore"] = c.flagScore;
        Screens s(stored);
        s.Press("btn_play");
        ProgressBar* bar = ProgressBar::instance;
        ASSERT_NE(bar, nullptr);
        // Whether the marker shows follows showProgressFlag and not the score: the case with score
        // 0 expects it visible too.
        ASSERT_TRUE(bar->slider_flag->node()->ActiveSelf()) << c.flagScore;
        EXPECT_FLOAT_EQ(bar->slider_flag->value, c.value) << c.flagScore;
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
    // The score is set by hand, then the run is lost and continued with no frame in between, so
    // the bar's value is read as ContinueGame itself left it.
    ScoreManager::score = finish / 2;
    GameManager::GameOver();
    GameManager::ContinueGame();
    ASSERT_GE(ScoreManager::score, finish / 2);  // the revive's own break may have added to it
    // Worked out from the score as it stands after the continue, so points added by the revive are
    // included.
    const float kept = float(ScoreManager::score) / float(finish) * 0.955f + 0.045f;
    EXPECT_FLOAT_EQ(bar->slider_levelProgress->value, kept);
    // Begin places the bar from the current score, so the same call that keeps a continued run's
    // bar puts a score of 0 back at 0.045.
    ScoreManager::score = 0;
    bar->Begin();
    EXPECT_FLOAT_EQ(bar->slider_levelProgress->value, 0.045f);
}

TEST(ProgressBarTest, TheMarkerOnlyMovesUpAndClearsWhenTheLevelIsFinished) {
    Screens s;
    ProgressBar* bar = ProgressBar::instance;
    ASSERT_NE(bar, nullptr);
    const int finish = LevelManager::FinishScoreFor(5);
    // Plays one whole lost run and leaves through replay, after which btn_play can be pressed
    // again, so calls can follow one another.
    auto loseAt = [&](int score) {
        s.Press("btn_play");
        ScoreManager::score = score;
        GameManager::GameOver();
        s.Press("btn_replay");  // once the dying fall has shown the game-over screen
    };
    loseAt(30);
    EXPECT_TRUE(bar->ShowFlag());
    EXPECT_EQ(bar->FlagScore(), 30);
    // A worse run must leave the marker at 30, both in the bar and in the stored preferences.
    loseAt(20);
    EXPECT_EQ(bar->FlagScore(), 30);
    EXPECT_EQ(s.session.prefs.GetInt("showProgressFlag"), 1);
    EXPECT_EQ(s.session.prefs.GetInt("progressFlagScore"), 30);

    s.Press("btn_play");
    ASSERT_TRUE(bar->slider_flag->node()->ActiveSelf());
    EXPECT_FLOAT_EQ(bar->slider_flag->value, 30.0f / float(finish) * 0.955f + 0.045f);

    // Finishing the level clears the flag and its score at once, in memory and in the preferences,
    // so the marker of a beaten level is not carried into the next run.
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
    // Finds which stage the circle shows. Sprite and colour have to match at the same index, so
    // the two arrays run in parallel; -1 means that no stage matches.
    auto entry = [&]() -> int {
        for (size_t i = 0; i < counter->sprite_halfCircles.size(); ++i)
            if (sr->sprite == counter->sprite_halfCircles[i] && sr->color == counter->clr_colors[i]) return int(i);
        return -1;
    };
    EXPECT_FALSE(sr->enabled());
    // The first hit shows entry 0, so after four hits the counter is 4 while the circle shows
    // entry 3.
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
    // Starts with what the circle shows right after the reset, before any frame, and then gains an
    // entry just when the picture changes. The 40 frames are about 0.67 s, well past the expected
    // end at 0.30 s, so an extra change would make the list longer than three.
    std::vector<Shown> seen{{entry(), 0}};
    for (int i = 0; i < 40; ++i) {
        s.Step();
        const int e = sr->enabled() ? entry() : -1;
        if (e != seen.back().entry) seen.push_back({e, s.w().clock.time - t0});
    }
    ASSERT_EQ(seen.size(), 3u);
    // The counter falls 4, 2, 0 at 0.15 s intervals. The circle therefore goes from entry 3 to
    // entry 1 and is then hidden; entries 2 and 0 are skipped. Each time may be off by one frame.
    EXPECT_EQ(seen[0].entry, 3);
    EXPECT_EQ(seen[1].entry, 1);
    EXPECT_NEAR(seen[1].at, 0.15, Screens::kDt + 1e-6);
    EXPECT_EQ(seen[2].entry, -1);  // hidden
    EXPECT_NEAR(seen[2].at, 0.30, Screens::kDt + 1e-6);
    EXPECT_EQ(counter->Counter(), 0);
}

TEST(FlagManagerTest, TheFlagClimbsOneStepPerBreakAndIsGoneSixSecondsAfterItRose) {
    Screens s;
    FlagManager* flag = FlagManager::instance;
    ASSERT_NE(flag, nullptr);
    // One climb lasts 0.8 of the player's move time; the waits below are measured in it.
    const double step = PlayerManager::moveDelta * 0.8;
    auto y = [&] { return flag->node()->localPosition.y; };

    const double raised = s.w().clock.time;
    FlagManager::SetFlag();
    FlagManager::SetFlag();  // raised again at once: one subscription, one step per break
    EXPECT_TRUE(flag->obj_flag->ActiveSelf());
    // The flag starts at -2 and each climb adds 1.17, so it rests at -0.83, 0.34 and 1.51 in turn.
    // Raising it starts the first climb without a break, which is why the move count is already 2
    // after the first break.
    EXPECT_FLOAT_EQ(y(), -2.0f);
    s.StepFor(step + 0.05);
    EXPECT_NEAR(y(), -2.0f + 1.17f, 1e-4f);

    GameManager::event_glass_breaked.Raise();
    EXPECT_EQ(flag->MoveCount(), 2);
    s.StepFor(step / 2);
    const float halfway = y();
    EXPECT_GT(halfway, -2.0f + 1.17f);
    EXPECT_LT(halfway, -2.0f + 2 * 1.17f);
    // A break in the middle of a step finishes that step at once and starts the next.
    GameManager::event_glass_breaked.Raise();
    // Read before any frame has run: the break itself must put the flag at 0.34, or the unfinished
    // half step would be lost from every later height.
    EXPECT_NEAR(y(), -2.0f + 2 * 1.17f, 1e-4f);
    EXPECT_EQ(flag->MoveCount(), 3);
    s.StepFor(step + 0.05);
    EXPECT_NEAR(y(), -2.0f + 3 * 1.17f, 1e-4f);

    ASSERT_TRUE(s.StepUntil([&] { return !flag->obj_flag->ActiveSelf(); }, 7));
    // The six seconds run from SetFlag and are not prolonged by the breaks in between. The
    // tolerance is one and a half frames.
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
    s.Press("btn_settings");
    s.StepFor(0.6);
    for (auto& it : panel->items) {
        EXPECT_NEAR(it.tr->localPosition.y, it.targetY, 1e-3f);
        EXPECT_NEAR(it.cgroup->alpha, 1, 1e-4f);
    }
    s.Press("btn_settingsClose");
    // Six frames into the close the items must still be more than one unit above -730, otherwise
    // the reopening below would not interrupt anything.
    s.StepFor(0.1);  // the items are on their way down
    EXPECT_FALSE(panel->IsOpen());
    for (auto& it : panel->items) EXPECT_GT(it.tr->localPosition.y, -730 + 1);

    s.Press("btn_settings");
    EXPECT_TRUE(panel->IsOpen());
    // Press runs one frame after reopening, so the items have already moved a little from the
    // start; the tolerances on height and alpha allow for that one frame.
    for (auto& it : panel->items) {
        EXPECT_NEAR(it.tr->localPosition.x, panel->itemStart.x, 1e-4f);
        EXPECT_NEAR(it.tr->localPosition.y, panel->itemStart.y, 0.5f);
        EXPECT_LT(it.cgroup->alpha, 0.01f);
    }
    // Longer than the 0.4 s in which a close is expected to hide the content, so a leftover ending
    // of the interrupted close would show up here.
    s.StepFor(0.6);
    EXPECT_TRUE(panel->obj_content->ActiveSelf());  // the interrupted close never completes
    for (auto& it : panel->items) {
        EXPECT_NEAR(it.tr->localPosition.y, it.targetY, 1e-3f);
        EXPECT_NEAR(it.cgroup->alpha, 1, 1e-4f);
    }
    EXPECT_TRUE(s.CanPress("tgl_soundPanel"));
}

// One expanding panel, the button that opens it, and the buttons its dim has to cover. The other
// panel's opening button is among them, so one panel cannot be opened over the other.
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
        // The panel counts as closed from the tap itself, while its content stays active until the
        // closing movement is over, hence the separate check 24 frames later.
        EXPECT_FALSE(panel->IsOpen()) << c.panel;
        s.StepFor(0.4);
        EXPECT_FALSE(panel->obj_content->ActiveSelf()) << c.panel;
        EXPECT_TRUE(s.CanPress(c.open)) << c.panel;
    }
}

TEST(ExpandingPanelTest, AnOpenPanelsDimCoversTheRestOfTheMenu) {
    for (const PanelCase& c : kPanels) {
        Screens s;
        s.StepFor(0.6);
        // Checked before opening as well, so that a button which could not be pressed anyway does
        // not pass as covered by the dim.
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
    s.Clear();
    for (int press = 1; press <= 3; ++press) {
        // The last press slides off the button: released elsewhere, it clicks nothing.
        const bool slideOff = press == 3;
        s.w().input.QueuePointer(vt::PointerPhase::Down, at);
        // Held for three frames: the sound must not have played yet, so the count is still that of
        // the earlier presses, while the button is already smaller.
        s.Step(3);
        EXPECT_EQ(s.Count("sound", click), press - 1) << "held, press " << press;
        EXPECT_LT(button->localScale.x, rest.x) << press;
        s.w().input.QueuePointer(vt::PointerPhase::Up, slideOff ? Vec2{540, 960} : at);
        s.Step();
        // The sound goes with the release, wherever it happens, so the slid-off third press adds
        // one too. The action needs a release on the button, so three sounds go with two opened
        // pages.
        EXPECT_EQ(s.Count("sound", click), press) << "released, press " << press;
        EXPECT_EQ(button->localScale, rest) << press;
        // Three more frames catch a sound that would repeat or come late.
        s.Step(3);
        EXPECT_EQ(s.Count("sound", click), press) << "later, press " << press;
    }
    EXPECT_EQ(s.session.services.urls.records.size(), 2u);  // the rate-us page, once per click
}

TEST(DisplayManagerTest, OnlyAScreenTallerThanOneToTwoGetsTheTallLayout) {
    // The argument is width divided by height. Exactly 0.5 keeps the normal size, and the next
    // float below it already gets the tall one. By screen, 1080x2160 is 0.5 and normal, while
    // 1079x2160 is about 0.4995 and tall.
    EXPECT_EQ(DisplayManager::CameraSizeFor(0.5f), 12.5f);
    EXPECT_EQ(DisplayManager::CameraSizeFor(std::nextafter(0.5f, 0.0f)), 14.5f);
    struct Case {
        int w, h;
        bool tall;
    } cases[] = {{1080, 1920, false}, {1080, 2160, false}, {1079, 2160, true}, {1080, 2400, true}, {1536, 2048, false}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        Screens s(Returning(5), c.w, c.h);
        EXPECT_FLOAT_EQ(s.w().camera.orthographicSize, c.tall ? 14.5f : 12.5f) << what;
        // A tall screen also moves these two elements down by 20 units; on any other they stay at
        // 0.
        EXPECT_FLOAT_EQ(s.Find("rtr_gameplayUI")->localPosition.y, c.tall ? -20.0f : 0.0f) << what;
        EXPECT_FLOAT_EQ(s.Find("rtr_gameoverProgressBar")->localPosition.y, c.tall ? -20.0f : 0.0f) << what;
    }
}

// A browser window resized or a phone turned changes the screen while the game runs: the
// layout follows in the next frame, both ways, and a screen back in its old shape looks as
// it did at the start.
TEST(DisplayManagerTest, AScreenThatChangesShapeIsFittedAgainInTheNextFrame) {
    const vt::Screen normal{1080, 1920}, tall{1080, 2400};
    for (const vt::Screen& start : {normal, tall}) {
        Screens s(Returning(5), start.width, start.height);
        // Checks all three values the layout sets, so a refit that changes the camera but forgets
        // an element is caught.
        auto fitted = [&](bool isTall, const std::string& what) {
            EXPECT_FLOAT_EQ(s.w().camera.orthographicSize, isTall ? 14.5f : 12.5f) << what;
            EXPECT_FLOAT_EQ(s.Find("rtr_gameplayUI")->localPosition.y, isTall ? -20.0f : 0.0f) << what;
            EXPECT_FLOAT_EQ(s.Find("rtr_gameoverProgressBar")->localPosition.y, isTall ? -20.0f : 0.0f) << what;
        };
        const bool startTall = start.height == tall.height;
        const std::string from = startTall ? "from tall" : "from normal";
        // The screen is changed directly in the world, with no call to the layout; the single step
        // that follows must be enough for it to notice.
        s.w().screen = startTall ? normal : tall;
        s.Step();
        fitted(!startTall, from + ", turned");
        // Going back checks that the offset is set and not added up: a second shift on top of the
        // first would give -40 instead of -20 or 0.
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
    // The position is taken once, before the first tap, because the button may be gone by the
    // second. Clearing here leaves just what the two taps cause to be counted.
    const Vec2 at = s.Centre("btn_next");
    s.Clear();
    s.Tap(at);
    // Lands one frame after the first tap, while the change of level is still fresh; the counts
    // below must stay at one.
    s.Tap(at);
    s.StepFor(0.6);
    EXPECT_EQ(s.Count("GameManager.NextLevel"), 1);
    EXPECT_EQ(s.Count("GameManager.StartGame"), 1);
    EXPECT_TRUE(GameManager::inGame);
}

TEST(MenuTogglesTest, VibrationTurnedOnPlaysOnePulseBeforeItIsStoredAndOffPlaysNone) {
    Screens s;
    s.StepFor(0.6);
    auto* toggle = s.Get<ui::Toggle>("tgl_vibrate");
    ASSERT_TRUE(toggle->isOn);
    s.log.clear();
    s.Press("tgl_vibrate");
    EXPECT_FALSE(toggle->isOn);
    // The whole list is compared, so switching off must store the value and do nothing else.
    // Switching on must give the pulse first and the write second.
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
