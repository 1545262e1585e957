// The software renderer's frames for counting instructions rather than timing them: the same
// deterministic frames as vantrel_bench --render (level 25 after 40 s of perfect autoplay), on
// one core so that every band is drawn on the calling thread. Timings on a shared machine move
// with its load; the instruction count of the same frames does not. Count frames [from, to):
//   valgrind --tool=callgrind --toggle-collect='*Counted*' build-release/render_cost W H FRAMES FROM TO
// Without valgrind it prints the wall time per frame and the slowest frames (the level's end).
//   render_cost [width, default 489] [height, default 870] [frames, default 600] [from] [to] [slowest.png]
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Screenshot.h"
#include "platform/render/Png.h"
#include "platform/sdl/RendererBackend.h"
#include "Play.h"

using namespace Vantrel;

namespace {


// Kept out of line so that callgrind can count exactly these calls.
[[gnu::noinline]] void Counted(vt::OffscreenTarget& target, const vt::DrawList& list, const vt::RenderMapping& m) {
    target.Draw(list, app::kClearColor, m);
}

}  // namespace

int main(int argc, char** argv) {
    const int w = argc > 1 ? std::atoi(argv[1]) : 489, h = argc > 2 ? std::atoi(argv[2]) : 870;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 600;
    const int from = argc > 4 ? std::atoi(argv[4]) : 0, to = argc > 5 ? std::atoi(argv[5]) : frames;
    const char* worstPng = argc > 6 ? argv[6] : nullptr;
    // One core: the bands are drawn on this thread, where the counter sees them.
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
    std::string error;
    auto target = vt::OffscreenTarget::Create(w, h, &error);
    if (!target) {
        std::fprintf(stderr, "render_cost: %s\n", error.c_str());
        return 1;
    }
    const vt::RenderMapping m = vt::RenderMapping::Letterbox(1080, 1920, w, h);
    bench::Play p(25);
    p.Until(40);
    for (int i = 0; i < 30; ++i) {
        p.Logic();
        p.Draw();
        target->Draw(p.list, app::kClearColor, m);
        target->Renderer().PaintAhead();
    }
    while (target->Renderer().PaintingAhead()) usleep(1000);
    struct Frame {
        double ms;
        int index;
    };
    std::vector<Frame> f;
    f.reserve(size_t(frames));
    double worst = -1;
    for (int i = 0; i < frames; ++i) {
        p.Logic();
        p.Draw();
        const auto t0 = std::chrono::steady_clock::now();
        if (i >= from && i < to)
            Counted(*target, p.list, m);
        else
            target->Draw(p.list, app::kClearColor, m);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        f.push_back({ms, i});
        if (worstPng && ms > worst) {
            worst = ms;
            vt::Image img;
            if (target->ReadPixels(img)) vt::WritePng(img, worstPng);
        }
    }
    std::sort(f.begin(), f.end(), [](const Frame& a, const Frame& b) { return a.ms < b.ms; });
    std::printf("%dx%d, %d frames, one core: median %.2f ms, p99 %.2f ms, max %.2f ms\n  the ten slowest frames:", w, h,
                frames, f[f.size() / 2].ms, f[std::min(f.size() - 1, size_t(0.99 * double(f.size())))].ms, f.back().ms);
    for (size_t k = 0; k < 10 && k < f.size(); ++k) std::printf(" %d (%.1f ms)", f[f.size() - 1 - k].index, f[f.size() - 1 - k].ms);
    std::printf("\n");
}
