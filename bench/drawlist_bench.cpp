// What building the frame's draw list costs, and how many heap allocations it makes, at the
// start of level 1, deep in level 25 and deep in level 1000 (whose stack keeps thousands of
// broken lanes), the game playing on between the timed builds. Allocations are counted with a
// replaced global operator new, so only this binary pays for the counting.
//   drawlist_bench [frames per scenario, default 240]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "AllocationCounter.h"
#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    std::vector<double> buildUs;
    std::vector<long long> buildAllocs, stepAllocs;
    vt::SceneRenderer::Stats stats;
    size_t triangles = 0, commands = 0;
};

template <class T>
T Percentile(std::vector<T> v, double p) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

Figures Scenario(int level, double seconds, int frames) {
    app::Options o;
    o.headless = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.autostart = true;
    o.screenW = 1080;
    o.screenH = 1920;
    app::GameSession session(o, vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}, {"level", level},
                                                         {"soundOn", 0}, {"vibrateOn", 0}}));
    vt::World& world = session.world;
    app::Autoplay bot(o.autoplay, 0, *session.scene, world);
    session.Build();
    vt::SceneRenderer scene;
    scene.TextFont();
    vt::DrawList list;
    // Drawn all along, as the window does, so that buffers have reached their working size.
    do {
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
        list.Clear();
        scene.Build(world, list);
    } while (world.clock.realtimeSinceStartup < seconds);
    Figures f;
    for (int i = 0; i < frames; ++i) {
        bot.BeforeFrame();
        const bench::Allocs a0 = bench::Allocs::Now();
        session.Step();
        const bench::Allocs a1 = bench::Allocs::Now();
        auto t0 = Clock::now();
        list.Clear();
        scene.Build(world, list);
        auto t1 = Clock::now();
        const bench::Allocs a2 = bench::Allocs::Now();
        f.buildUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        f.stepAllocs.push_back((long long)(a1 - a0).count);
        f.buildAllocs.push_back((long long)(a2 - a1).count);
    }
    f.stats = scene.LastStats();
    f.triangles = list.indices.size() / 3;
    f.commands = list.commands.size();
    vt::SetTraceSink({});
    return f;
}

void Print(const char* name, const Figures& f) {
    double allocs = 0;
    for (long long a : f.buildAllocs) allocs += double(a);
    std::printf("%-32s build median %6.1f us, p99 %6.1f us; allocations per build: mean %.1f, max %lld\n", name,
                Percentile(f.buildUs, 0.5), Percentile(f.buildUs, 0.99), allocs / double(f.buildAllocs.size()),
                Percentile(f.buildAllocs, 1.0));
    std::printf("%-32s %d nodes visited, %d renderers, %d sorting groups, %zu triangles, %zu commands\n", "",
                f.stats.nodes, f.stats.renderers, f.stats.groups, f.triangles, f.commands);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 240;
    std::printf("drawlist_bench: draw-list build at 1080x1920, %d frames per scenario\n", frames);
    Print("level 1, start of the run", Scenario(1, 0.5, frames));
    Print("level 25, after 40 s", Scenario(25, 40, frames));
    Print("level 1000, after 300 s", Scenario(1000, 300, frames));
    return 0;
}
