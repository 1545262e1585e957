// The pieces every front end shares through the session: the step a measured frame plays,
// where the platform's events go (a watched run hears only its close button), and the trace
// sinks that one guard attaches and takes away again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Press.h"
#include "game/content/ReplayMark.h"
#include "game/flow/GameManager.h"
#include "platform/core/DateTime.h"
#include "platform/core/Trace.h"

namespace Vantrel::app {
namespace {

Options Quiet() {
    Options o;
    o.headless = true;
    return o;
}

// Runs FrameStep over good and bad measures and checks three things of each result: it is near the
// expected step, it is a whole number of ticks, and it is never zero.
TEST(GameSession, AFrameStepIsTheMeasuredOneWithinItsBoundsInWholeTicks) {
    GameSession session(Quiet(), vt::Prefs());
    // At 50 frames a second the nominal step is 1/50 = 0.02, which the table expects wherever the
    // measure cannot be used.
    session.world.clock.targetFrameRate = 50;
    const double tick = 1.0 / GameSession::kStepTicks;
    struct Case {
        const char* name;
        double measured;
        bool first;
        double expected;  // before rounding to a whole tick
    } cases[] = {
        {"an ordinary frame", 0.021, false, 0.021},
        {"the first frame, however long it took", 0.08, true, 0.02},
        {"a clock that did not move", 0.0, false, 0.02},
        {"a clock that went back", -0.5, false, 0.02},
        {"no measure at all", std::numeric_limits<double>::quiet_NaN(), false, 0.02},
        {"a stall", 4.0, false, GameSession::kMaxFrameStep},
        {"just under the bound", GameSession::kMaxFrameStep - 0.001, false, GameSession::kMaxFrameStep - 0.001},
        {"far less than a tick", 1e-7, false, tick},
    };
    for (const Case& c : cases) {
        const double step = session.FrameStep(c.measured, c.first);
        // Rounding to the nearest tick moves a step by half a tick at most, hence this tolerance.
        EXPECT_NEAR(step, c.expected, tick / 2) << c.name;
        EXPECT_DOUBLE_EQ(step * GameSession::kStepTicks, std::round(step * GameSession::kStepTicks)) << c.name;
        // Rounding alone would turn 1e-7 into 0 ticks, and half a tick of tolerance does not
        // firmly rule out less than one; a frame must advance by at least one.
        EXPECT_GE(step, tick) << c.name;
    }
}

TEST(GameSession, ASessionMadeInPartsPlaysAsOneMadeWhole) {
    // The same seeded run, played by the bot for ten seconds, traced line by line: the scene
    // made and started in parts, or whole.
    auto play = [](bool inParts) {
        Options o = Quiet();
        o.seed = 11;
        o.autostart = true;
        // The first launch's date is traced in whole seconds: the machine's clock would part
        // the two runs whenever a second turns between them.
        o.now = vt::ParseIso("2026-03-01T10:00:00");
        // Built anew for each run, so that nothing the first run stores can reach the second.
        auto prefs = [] { return vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}}); };
        std::unique_ptr<GameSession> s;
        int parts = 1;
        if (inParts) {
            // parts starts at 1 and grows with each call that returns false, so it ends as the
            // number of calls made: two unfinished calls and a final one give 3.
            s = std::make_unique<GameSession>(o, prefs(), vt::Prefs(), GameSession::InParts{});
            while (!s->MakeSome()) ++parts;
            EXPECT_TRUE(s->MakeSome()) << "whole, it stays whole";
        } else {
            s = std::make_unique<GameSession>(o, prefs(), vt::Prefs());
        }
        std::vector<std::string> lines;
        // Attached before the scene is built, so the lines traced during the build are compared as
        // well.
        s->TraceTo([&lines](const std::string& members) { lines.push_back(members); }, [] { return std::nullopt; });
        Autoplay bot(AutoplayMode::Perfect, 0, *s->scene, s->world);
        if (inParts) {
            int buildParts = 1;
            while (!s->world.BuildSceneSome()) ++buildParts;
            // At least one call must have left the build unfinished, or this would be a whole
            // build under another name.
            EXPECT_GT(buildParts, 1);
        } else {
            s->Build();
        }
        for (int i = 0; i < 600; ++i) {
            bot.BeforeFrame();
            s->Step();
            s->AutostartAfterFrame();
        }
        return std::make_pair(parts, lines);
    };
    const auto [wholeParts, whole] = play(false);
    const auto [parts, inParts] = play(true);
    // More than two calls, so the session really was made in pieces.
    EXPECT_GT(parts, 2);
    // Two empty traces would be equal too; this keeps the comparison below from passing on runs
    // that never started.
    ASSERT_GT(whole.size(), 10u) << "the run got going";
    EXPECT_EQ(inParts, whole);
}

// Sends events to a played session and to a watched one, and tells from the pending input and the
// count of closes where each event went.
TEST(GameSession, PlatformEventsReachAPlayedRunButOnlyTheCloseButtonOfAWatchedOne) {
    using T = vt::PlatformEvent::Type;
    {
        GameSession played(Quiet(), vt::Prefs());
        played.Build();
        played.Input({T::PointerDown, {100, 200}});
        played.Input({T::Key, {}, 'P'});
        played.Input({T::Quit});
        // Three events went in and two are pending: Quit does not become input for the run.
        ASSERT_EQ(played.world.input.Pending().size(), 2u);
        EXPECT_FALSE(played.world.input.Pending()[0].isKey);
        EXPECT_EQ(played.world.input.Pending()[1].key, 'P');
    }

    GameSession watched(Quiet(), vt::Prefs());
    int closes = 0;
    watched.watched = true;
    watched.closeWatched = [&closes] { ++closes; };
    watched.Build();
    content::AddReplayMark(watched.world, watched.closeWatched);
    watched.Step();
    const auto close = ElementScreenRect(watched.world, "btn_replayClose");
    ASSERT_TRUE(close);
    // The button's centre, and a point three widths and heights from its corner. With x = 10 and w
    // = 20 the button spans 10 to 30, and the two points lie at 20 and 70.
    const vt::Vec2 on{close->x + close->w / 2, close->y + close->h / 2};
    const vt::Vec2 off{close->x + close->w * 3, close->y + close->h * 3};
    // These are aimed at the button's centre, so it is their type and not their place that keeps
    // them from closing. The release that follows has the right type and the wrong place.
    for (T type : {T::PointerDown, T::PointerMove, T::FocusLost, T::Key}) watched.Input({type, on, 'P'});
    watched.Input({T::PointerUp, off});
    EXPECT_TRUE(watched.world.input.Pending().empty()) << "a watched run's input is its recording's";
    EXPECT_EQ(closes, 0);
    watched.Input({T::PointerUp, on});
    // One release on the button closes once, although the same callback was given to both the
    // session and the replay mark.
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(watched.world.input.Pending().empty());
}

// The vector is declared outside the block because the sink writes to it by reference and must not
// outlive it.
TEST(TraceSinks, LinesAndGameEventsReachTheSinkOnlyWhileTheGuardLives) {
    std::vector<std::string> lines;
    {
        TraceSinks sinks([&lines](const std::string& members) { lines.push_back(members); });
        EXPECT_TRUE(vt::Tracing());
        vt::Trace(vt::TraceLine("probe").Add("n", 1));
        // Raised with no call to Trace here: the guard itself turns the game's event into a line.
        GameManager::event_perfect_hit.Raise();
    }
    EXPECT_FALSE(vt::Tracing());
    vt::Trace(vt::TraceLine("probe").Add("n", 2));
    GameManager::event_perfect_hit.Raise();
    // The second probe and the second raise left nothing. The sink gets a line's members without
    // the enclosing braces, and an event without arguments has only its name.
    EXPECT_EQ(lines, (std::vector<std::string>{"\"ev\":\"probe\",\"n\":1", "\"ev\":\"GameManager.event_perfect_hit\""}));
}

}  // namespace
}  // namespace Vantrel::app
