// The screens' share of a frame: the time to lay out and draw every widget into the draw
// list, on the start menu (the busiest screen) and on the HUD during a run, beside the
// whole draw-list build of the same frames. Prints median and p99 in milliseconds, with
// the goal of under 0.05 ms for the widgets on either screen.
//   ui_bench [frames per screen, default 600]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "platform/render/DrawList.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/UiSystem.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

struct Figures {
    std::vector<double> ui, whole;
    int nodes = 0, graphics = 0;
};

// Times `frames` frames of the session as it stands, the game stepping between them.
Figures Measure(app::GameSession& s, app::Autoplay* bot, int frames) {
    Figures f;
    vt::SceneRenderer scene;
    scene.TextFont();
    vt::DrawList list;
    for (int i = 0; i < frames; ++i) {
        if (bot) bot->BeforeFrame();
        s.Step();
        list.Clear();
        auto t0 = Clock::now();
        s.world.ui().Draw(s.world, list, scene.TextFont().get());
        auto t1 = Clock::now();
        list.Clear();
        scene.Build(s.world, list);
        auto t2 = Clock::now();
        f.ui.push_back(Ms(t0, t1));
        f.whole.push_back(Ms(t1, t2));
    }
    f.nodes = s.world.ui().LastStats().nodes;
    f.graphics = s.world.ui().LastStats().graphics;
    return f;
}

void Print(const char* name, const Figures& f) {
    std::printf("%-11s widgets median %.4f ms  p99 %.4f ms  (goal < 0.05)   whole draw list median %.3f ms   %d nodes, %d drawn\n",
                name, Quantile(f.ui, 0.5), Quantile(f.ui, 0.99), Quantile(f.whole, 0.5), f.nodes, f.graphics);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    vt::Prefs::Map stored{{"launched", 1}, {"tutorialComplete", 1}, {"level", 3}, {"highScore", 120}};
    app::Options o;
    o.headless = true;
    {
        app::GameSession menu(o, vt::Prefs(stored));
        menu.Build();
        for (int i = 0; i < 60; ++i) menu.Step();  // the menu's entry animations have ended
        Print("start menu", Measure(menu, nullptr, frames));
    }
    {
        o.autoplay = app::AutoplayMode::Perfect;
        o.autostart = true;
        app::GameSession run(o, vt::Prefs(stored));
        app::Autoplay bot(o.autoplay, 0, *run.scene, run.world);
        run.Build();
        for (int i = 0; i < 120; ++i) {
            bot.BeforeFrame();
            run.Step();
            run.AutostartAfterFrame();
        }
        Print("hud", Measure(run, &bot, frames));
    }
    return 0;
}
