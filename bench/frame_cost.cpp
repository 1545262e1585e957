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

#include "Play.h"

using namespace Vantrel;

namespace {

struct FrameCost : bench::Play {
    using Play::Play;
    // Kept out of line so that callgrind can count exactly these calls.
    [[gnu::noinline]] void Frame() {
        Logic();
        Draw();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 25;
    const double after = argc > 2 ? std::atof(argv[2]) : 40;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 600;
    FrameCost f(level);
    f.Until(after);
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
