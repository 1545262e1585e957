// Which frames are the slow ones, and what they draw: plays the bot's game as the frame
// benchmark does and prints, for the slowest frames of the run, their times (logic, draw
// list), the nodes and renderers the draw visited, the quads it made, how many of those lie
// wholly outside the screen, and the trace events the frame raised (breaks, perfects, level
// changes). Then the same counts for a median frame, for comparison.
//   build-release/frame_tails [level] [seconds in] [frames] [slowest shown]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Play.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

struct FrameRecord {
    int index = 0;
    double logicUs = 0, drawUs = 0;
    int nodes = 0, renderers = 0;
    size_t quads = 0, offscreenQuads = 0, commands = 0;
    std::string events;
};

// Triangles of the list whose three corners all lie to one side of the screen.
size_t OffscreenTriangles(const vt::DrawList& list, float w, float h) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < list.indices.size(); i += 3) {
        const vt::Vec2 a = list.vertices[size_t(list.indices[i])].position, b = list.vertices[size_t(list.indices[i + 1])].position,
                       c = list.vertices[size_t(list.indices[i + 2])].position;
        if ((a.x < 0 && b.x < 0 && c.x < 0) || (a.x > w && b.x > w && c.x > w) || (a.y < 0 && b.y < 0 && c.y < 0) ||
            (a.y > h && b.y > h && c.y > h))
            ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int level = argc > 1 ? std::atoi(argv[1]) : 25;
    const double after = argc > 2 ? std::atof(argv[2]) : 40;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 1200;
    const int shown = argc > 4 ? std::atoi(argv[4]) : 15;

    bench::Play p(level);
    std::string events;
    p.onEvent = [&](std::string_view ev) {
        if (!events.empty()) events += ' ';
        events += ev;
    };
    p.Until(after);
    for (int i = 0; i < 30; ++i) {
        p.Logic();
        p.Draw();
    }
    const float w = float(p.session.world.screen.width), h = float(p.session.world.screen.height);

    std::vector<FrameRecord> records;
    records.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        events.clear();
        const auto t0 = Clock::now();
        p.Logic();
        const auto t1 = Clock::now();
        p.Draw();
        const auto t2 = Clock::now();
        FrameRecord r;
        r.index = i;
        r.logicUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
        r.drawUs = std::chrono::duration<double, std::micro>(t2 - t1).count();
        r.nodes = p.scene.LastStats().nodes;
        r.renderers = p.scene.LastStats().renderers;
        r.quads = p.list.indices.size() / 6;
        r.offscreenQuads = OffscreenTriangles(p.list, w, h) / 2;
        r.commands = p.list.commands.size();
        r.events = events;
        records.push_back(std::move(r));
    }

    auto print = [](const FrameRecord& r) {
        std::printf("  frame %5d  logic %7.1f us  draw %7.1f us  nodes %4d  renderers %4d  quads %5zu (off screen %5zu)  commands %4zu  %s\n",
                    r.index, r.logicUs, r.drawUs, r.nodes, r.renderers, r.quads, r.offscreenQuads, r.commands,
                    r.events.c_str());
    };
    std::vector<FrameRecord> byTotal = records;
    std::sort(byTotal.begin(), byTotal.end(),
              [](const FrameRecord& a, const FrameRecord& b) { return a.logicUs + a.drawUs > b.logicUs + b.drawUs; });
    std::printf("level %d after %.0f s, %d frames; the slowest %d:\n", level, after, frames, shown);
    for (int i = 0; i < shown && i < int(byTotal.size()); ++i) print(byTotal[size_t(i)]);
    std::printf("the median frame:\n");
    if (!byTotal.empty()) print(byTotal[byTotal.size() / 2]);
    // Which events the slowest 1 % share.
    std::map<std::string, int> tally;
    const size_t top = std::max<size_t>(1, byTotal.size() / 100);
    for (size_t i = 0; i < top && i < byTotal.size(); ++i) tally[byTotal[i].events.empty() ? "(none)" : byTotal[i].events]++;
    std::printf("events in the slowest 1 %% (%zu frames):\n", top);
    for (const auto& [ev, n] : tally) std::printf("  %3d  %s\n", n, ev.c_str());
    size_t maxQuads = 0, sumQuads = 0, sumOff = 0;
    for (const FrameRecord& r : records) {
        maxQuads = std::max(maxQuads, r.quads);
        sumQuads += r.quads;
        sumOff += r.offscreenQuads;
    }
    std::printf("quads per frame: mean %.0f (%.0f %% wholly off screen), max %zu\n", double(sumQuads) / double(frames),
                sumQuads ? 100.0 * double(sumOff) / double(sumQuads) : 0.0, maxQuads);
}
