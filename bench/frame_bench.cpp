// What a frame costs to draw: building the draw list from the scene and rendering it with
// SDL's software renderer at 1080x1920, at the start of level 1 and deep in a long level
// (level 25 after some seconds of perfect autoplay, when the stack holds many lanes), and
// the start-up time from nothing to the first rendered frame. Prints its figures.
//   frame_bench [frames per scenario, default 120] [seconds of autoplay deep in level 25, default 40]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Screenshot.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "platform/sdl/RendererBackend.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

app::Options BenchOptions() {
    app::Options o;
    o.headless = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.autostart = true;
    o.screenW = 1080;
    o.screenH = 1920;
    return o;
}

vt::Prefs Returning(int level) {
    return vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}, {"level", level}});
}

struct Figures {
    std::vector<double> build, render;
    vt::SceneRenderer::Stats stats;
    size_t triangles = 0, commands = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double Mean(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return v.empty() ? 0 : s / double(v.size());
}
double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// Plays `level` with the perfect bot for `seconds`, then times `frames` frames' drawing
// while the game keeps playing between them.
Figures Scenario(int level, double seconds, int frames, vt::OffscreenTarget& target) {
    app::GameSession session(BenchOptions(), Returning(level));
    vt::World& world = session.world;
    app::Autoplay bot(app::AutoplayMode::Perfect, 0, *session.scene, world);
    session.Build();
    do {
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
    } while (world.clock.realtimeSinceStartup < seconds);
    vt::SceneRenderer scene;
    scene.TextFont();
    vt::DrawList list;
    Figures f;
    for (int i = 0; i < frames; ++i) {
        bot.BeforeFrame();
        session.Step();
        auto t0 = Clock::now();
        list.Clear();
        scene.Build(world, list);
        f.build.push_back(MsSince(t0));
        auto t1 = Clock::now();
        target.Draw(list, app::kClearColor);
        f.render.push_back(MsSince(t1));
    }
    f.stats = scene.LastStats();
    f.triangles = list.indices.size() / 3;
    f.commands = list.commands.size();
    vt::SetTraceSink({});
    return f;
}

void Print(const char* name, const Figures& f) {
    std::vector<double> total(f.build.size());
    for (size_t i = 0; i < total.size(); ++i) total[i] = f.build[i] + f.render[i];
    std::printf("%-34s build %6.3f ms  render %7.3f ms  frame %7.3f ms (median; mean %.3f, worst %.3f)\n", name,
                Median(f.build), Median(f.render), Median(total), Mean(total), Worst(total));
    std::printf("%-34s %d nodes, %d renderers, %d sorting groups, %zu triangles, %zu draw commands\n", "",
                f.stats.nodes, f.stats.renderers, f.stats.groups, f.triangles, f.commands);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    double deepSeconds = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 40;

    // Start-up: art, scene, creation, one frame of play, the font, and the first picture.
    auto launched = Clock::now();
    std::string error;
    std::unique_ptr<vt::OffscreenTarget> target;
    {
        app::GameSession session(BenchOptions(), vt::Prefs());
        session.Build();
        session.Step();
        vt::SceneRenderer scene;
        scene.TextFont();
        target = vt::OffscreenTarget::Create(1080, 1920, &error);
        if (!target) {
            std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
            return 1;
        }
        vt::DrawList list;
        scene.Build(session.world, list);
        target->Draw(list, app::kClearColor);
    }
    double startup = MsSince(launched);

    std::printf("frame_bench: SDL software renderer, 1080x1920, %d frames per scenario\n", frames);
    std::printf("%-34s %.1f ms\n", "start-up to first frame", startup);
    Print("level 1, start of the run", Scenario(1, 0.5, frames, *target));
    char deep[64];
    std::snprintf(deep, sizeof deep, "level 25, after %.0f s of autoplay", deepSeconds);
    Print(deep, Scenario(25, deepSeconds, frames, *target));
    return 0;
}
