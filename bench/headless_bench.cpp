// The headless game at full speed: the bot plays `perfect` through many levels, then through one
// very long level, and the figures show how fast the simulation runs and that a frame deep in a
// long level (thousands of broken lanes still listed) costs what a frame at its start costs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "game/lanes/LanesManager.h"
#include "platform/core/Trace.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double simulated = 0, wall = 0;
    long long frames = 0;
    int levels = 0;
};

// Runs the game on a fresh in-memory store until `levels` are finished or `seconds` simulated.
// `onFrame` sees every frame's wall time.
template <class OnFrame>
Figures Play(vt::Prefs::Map stored, int levels, double seconds, OnFrame onFrame) {
    app::Options o;
    o.headless = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.autostart = true;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    app::GameSession session(o, vt::Prefs(std::move(stored)));
    app::Autoplay bot(o.autoplay, 0, *session.scene, session.world);
    Figures f;
    vt::SetTraceSink([&](const vt::TraceLine& line) {
        const std::string_view ev = vt::TraceEventName(line.Members());
        if (ev == "GameManager.PlayerFinishComplete") ++f.levels;
    });
    session.Build();
    auto start = Clock::now();
    while (f.levels < levels && session.world.clock.realtimeSinceStartup < seconds) {
        bot.BeforeFrame();
        auto t0 = Clock::now();
        session.Step();
        onFrame(std::chrono::duration<double>(Clock::now() - t0).count(), session);
        session.AutostartAfterFrame();
        ++f.frames;
    }
    f.wall = std::chrono::duration<double>(Clock::now() - start).count();
    f.simulated = session.world.clock.realtimeSinceStartup;
    vt::SetTraceSink({});
    return f;
}

vt::Prefs::Map AtLevel(int level) {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}};
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    Figures many = Play(AtLevel(2), 20, 1e9, [](double, app::GameSession&) {});
    std::printf("levels 2..21, bot 'perfect': %d levels, %.0f simulated s in %.2f wall s\n", many.levels,
                many.simulated, many.wall);
    std::printf("  simulated seconds per wall-clock second: %.0f\n", many.simulated / many.wall);
    std::printf("  mean time per frame: %.1f us (%lld frames)\n", 1e6 * many.wall / double(many.frames), many.frames);

    // Level 1000 has a finish score in the thousands: one level that keeps every broken lane listed.
    struct Sample {
        double t, dt;
        size_t lanes, active;
    };
    std::vector<Sample> samples;
    Figures longLevel = Play(AtLevel(1000), 1, 3600, [&](double dt, app::GameSession& s) {
        size_t lanes = LanesManager::instance ? LanesManager::instance->Lanes().size() : 0;
        samples.push_back({s.world.clock.realtimeSinceStartup, dt, lanes, s.world.ActiveComponentCount()});
    });
    const double end = samples.empty() ? 0 : samples.back().t;
    std::vector<double> early, late;
    size_t lanesEarly = 0, lanesLate = 0, activeEarly = 0, activeLate = 0;
    for (const Sample& x : samples) {
        if (x.t > 5 && x.t < 65) { early.push_back(x.dt); lanesEarly = x.lanes; activeEarly = x.active; }
        if (x.t > end - 70 && x.t < end - 10) { late.push_back(x.dt); lanesLate = x.lanes; activeLate = x.active; }
    }
    std::printf("one long level (1000): %d finished, %.0f simulated s in %.2f wall s\n", longLevel.levels,
                longLevel.simulated, longLevel.wall);
    std::printf("  median frame near its start (%zu lanes listed, %zu active components): %.1f us\n", lanesEarly,
                activeEarly, 1e6 * Median(early));
    std::printf("  median frame near its end (%zu lanes listed, %zu active components):  %.1f us\n", lanesLate,
                activeLate, 1e6 * Median(late));
    return 0;
}
