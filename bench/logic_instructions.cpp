// Instructions of the logic alone (the bot's input, the world's step, the autostart), frame by
// frame: the same play as frame_cost, under callgrind with collection switched on around each
// frame's logic and its count dumped and read back after it. Prints the median, p99 and max
// per frame and the slowest frames with the trace events they raised (the breaks of a perfect
// burst, the level change). Counts do not move with the machine's load, as timings do.
//   valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file=/tmp/li.out
//       build-release/logic_instructions [level] [seconds in] [frames] [/tmp/li.out] [slowest shown]
// Without valgrind (or without its headers at build time) it says so and plays nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VT_HAVE_CALLGRIND 1
#else
#define VT_HAVE_CALLGRIND 0
#endif

#include "Play.h"

namespace {

// The "summary:" count of a dump, or -1 when it cannot be read.
long long DumpCount(const std::string& path) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0) return std::atoll(line.c_str() + 8);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
#if VT_HAVE_CALLGRIND
    const bool counting = RUNNING_ON_VALGRIND;
#else
    const bool counting = false;
#endif
    if (!counting) {
        std::fprintf(stderr, "logic_instructions: run it under valgrind --tool=callgrind --collect-atstart=no "
                             "--callgrind-out-file=FILE, with FILE as its fourth argument\n");
        return 2;
    }
    const int level = argc > 1 ? std::atoi(argv[1]) : 25;
    const double after = argc > 2 ? std::atof(argv[2]) : 40;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 600;
    const std::string out = argc > 4 ? argv[4] : "callgrind.out";
    const int shown = argc > 5 ? std::atoi(argv[5]) : 8;

    bench::Play p(level);
    std::string events;
    p.onEvent = [&](std::string_view ev) {
        if (!events.empty()) events += ' ';
        events += ev;
    };
    p.Until(after);
    struct Frame {
        int index;
        long long instructions;
        std::string events;
    };
    std::vector<Frame> counted;
    counted.reserve(size_t(frames));
#if VT_HAVE_CALLGRIND
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < frames; ++i) {
        events.clear();
        CALLGRIND_TOGGLE_COLLECT;
        p.Logic();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS;  // part i + 1 of the output file
        const std::string part = out + "." + std::to_string(i + 1);
        const long long n = DumpCount(part);
        if (n < 0) {
            std::fprintf(stderr, "logic_instructions: cannot read %s (is it valgrind's --callgrind-out-file?)\n", part.c_str());
            return 1;
        }
        std::remove(part.c_str());
        p.Draw();
        counted.push_back({i, n, events});
    }
#endif
    if (counted.empty()) return 0;
    std::vector<Frame> sorted = counted;
    std::sort(sorted.begin(), sorted.end(), [](const Frame& a, const Frame& b) { return a.instructions > b.instructions; });
    // The frame at a share q of the run, counted from the cheapest.
    auto rank = [&](double q) { return sorted[sorted.size() - 1 - std::min(sorted.size() - 1, size_t(double(sorted.size()) * q))].instructions; };
    std::printf("level %d after %.0f s, %d frames of logic: instructions per frame median %lld, p99 %lld, max %lld\n", level,
                after, frames, rank(0.5), rank(0.99), sorted.front().instructions);
    for (int i = 0; i < shown && i < int(sorted.size()); ++i)
        std::printf("  frame %5d  %8lld  %s\n", sorted[size_t(i)].index, sorted[size_t(i)].instructions,
                    sorted[size_t(i)].events.c_str());
}
