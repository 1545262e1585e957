// Replays of the perfect bot's runs: their size per minute of play at levels 1, 25 and 100
// (goal at most 8 KB a minute), and how fast a replay is verified without drawing at levels
// 1, 25 and 1000 (goal at least 5 000 times real time, start-up counted apart).
#include <cstdio>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Replay.h"
#include "platform/core/Trace.h"

using namespace Vantrel;

namespace {

struct Made {
    std::string bytes;
    double seconds = 0;  // simulated play
};

// Plays the level in steps of 1/60 s until a first run ends or four simulated hours are up. If no
// run ends, `bytes` stays empty and `seconds` stays 0.
Made RecordLevel(int level) {
    app::Options o;
    o.headless = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.autostart = true;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    vt::Prefs::Map stored{{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}};
    app::GameSession session(o, vt::Prefs(std::move(stored)));
    app::Autoplay bot(o.autoplay, 0, *session.scene, session.world);
    app::ReplayRecorder recorder(session);
    Made m;
    bool done = false;
    recorder.onRunEnded = [&](const app::RunRecord& r) {
        // Later runs must not replace the first one. The seconds are the session clock at this
        // moment, so they cover all the simulated time since the session began.
        if (done) return;
        done = true;
        m.bytes = recorder.Replay(r);
        m.seconds = session.world.clock.realtimeSinceStartup;
    };
    session.Build();
    const double dt = 1.0 / 60.0;
    while (!done && session.world.clock.realtimeSinceStartup < 4 * 3600) {
        bot.BeforeFrame();
        // The recorder brackets the step and is given the same dt, so the recorded frame length is
        // the one that was simulated.
        recorder.BeforeStep(dt);
        session.Step(dt);
        recorder.AfterStep();
        session.AutostartAfterFrame();
    }
    recorder.Close();
    return m;
}

}  // namespace

int main() {
    vt::SetTraceSink([](const vt::TraceLine&) {});
    std::printf("replay sizes (perfect bot, one level; goal <= 8192 bytes per minute)\n");
    for (int level : {1, 25, 100}) {
        Made m = RecordLevel(level);
        // At 4096 bytes for 30 s this is 4096 / 0.5 = 8192 bytes a minute, which still counts as
        // ok.
        const double perMinute = double(m.bytes.size()) / (m.seconds / 60.0);
        std::printf("  level %4d: %7zu bytes for %6.1f s of play = %6.0f bytes/minute %s\n", level, m.bytes.size(),
                    m.seconds, perMinute, perMinute <= 8192 ? "ok" : "OVER");
    }
    std::printf("verification without drawing (goal >= 5000x real time)\n");
    for (int level : {1, 25, 1000}) {
        Made m = RecordLevel(level);
        std::string error;
        // The start value lets the first playback replace it. The fastest of five is the one least
        // disturbed by other load, and the start-up time shown belongs to that same playback.
        double best = 1e9, startup = 0;
        std::optional<app::ReplayResult> r;
        for (int i = 0; i < 5; ++i) {
            r = app::PlayReplay(m.bytes, &error);
            if (!r) break;
            if (r->simulationSeconds < best) {
                best = r->simulationSeconds;
                startup = r->startupSeconds;
            }
        }
        // Without a result the text comes from `error`, and with an inconsistent one from its own
        // reason.
        if (!r || !r->consistent) {
            std::printf("  level %4d: FAILED %s\n", level, r ? r->reason.c_str() : error.c_str());
            continue;
        }
        // 60 s of play verified in 10 ms gives 6000x; the goal of 5000x allows 12 ms per minute.
        const double speed = m.seconds / best;
        std::printf("  level %4d: %6.1f s of play (%llu frames) in %7.2f ms = %7.0fx real time %s; start-up %.2f ms;"
                    " one minute costs %.2f ms\n",
                    level, m.seconds, (unsigned long long)r->frames, best * 1e3, speed, speed >= 5000 ? "ok" : "UNDER",
                    startup * 1e3, best / (m.seconds / 60.0) * 1e3);
    }
    vt::SetTraceSink({});
    return 0;
}
