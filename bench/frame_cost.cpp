// The per-frame work (the bot's input, the world's step, the draw-list build) as a fixed
// amount of deterministic frames, for counting instructions rather than timing them: timings
// on a shared machine move with its load, the instruction count of the same frames does not.
// Run it under callgrind, counting only the frames:
//   valgrind --tool=callgrind --toggle-collect='*FrameCost::Frame*' build-release/frame_cost [level] [seconds in] [frames]
// Without valgrind it prints the median wall time per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "PlayOptions.h"

using namespace Vantrel;

namespace {

struct FrameCost {
    app::GameSession session;
    app::Autoplay bot;
    vt::SceneRenderer scene;
    vt::DrawList list;

    explicit FrameCost(int level)
        : session(bench::PlayOptions(), vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}, {"level", level},
                                                           {"soundOn", 0}, {"vibrateOn", 0}})),
          bot(app::AutoplayMode::Perfect, 0, *session.scene, session.world) {
        vt::SetTraceSink([](const vt::TraceLine&) {});
        scene.TextFont();
        session.Build();
    }
    ~FrameCost() { vt::SetTraceSink({}); }
    void Logic() {
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
    }
    // Kept out of line so that callgrind can count exactly these calls.
    [[gnu::noinline]] void Frame() {
        Logic();
        list.Clear();
        scene.Build(session.world, list);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 25;
    const double after = argc > 2 ? std::atof(argv[2]) : 40;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 600;
    FrameCost f(level);
    while (f.session.world.clock.realtimeSinceStartup < after) f.Logic();
    std::vector<double> us;
    us.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f.Frame();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("level %d after %.0f s, %d frames of logic + draw list: median %.1f us\n", level, after, frames,
                us.empty() ? 0.0 : us[us.size() / 2]);
}
