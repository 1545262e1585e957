// What the length of a level costs: resident memory at the end of a level, shallow and deep in
// one long run, and the worst frame over the change to the next level after a level of
// thousands of lanes. Each figure is taken in a fresh copy of this program, so that the memory
// a measurement leaves behind does not colour the next one.
//   level_length_bench              all figures
//   level_length_bench rss LEVEL    one level from LEVEL: resident memory as it ends
//   level_length_bench change LEVEL one level from LEVEL, then the change to the next one
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "game/lanes/LanesManager.h"
#include "platform/core/Trace.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

// Resident and peak resident memory of this process, in kB.
long StatusKb(const char* key) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n + 1);
    std::fclose(f);
    return kb;
}

vt::Prefs::Map AtLevel(int level) {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}};
}

struct Result {
    int laneMade = 0;           // lanes the finished level made (its slot count)
    size_t listed = 0;          // lanes still listed as it ended
    long rssKb = 0, peakKb = 0;  // as it ended
    double worstChangeMs = 0;   // worst frame from the finish to the next level's first break
    double worstPlayMs = 0;     // worst frame while the level was played
    double simulated = 0, wall = 0;
};

// Plays the level stored as `level` with the 'perfect' bot; with `throughChange`, goes on into
// the next level until its first break.
Result Play(int level, bool throughChange) {
    app::Options o;
    o.headless = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.autostart = true;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    app::GameSession session(o, vt::Prefs(AtLevel(level)));
    app::Autoplay bot(o.autoplay, 0, *session.scene, session.world);
    Result r;
    int finished = 0;
    bool changing = false, done = false;
    vt::SetTraceSink([&](const vt::TraceLine& line) {
        const std::string_view ev = vt::TraceEventName(line.Members());
        if (ev == "GameManager.PlayerFinishComplete" && ++finished == 1) {
            LanesManager* lm = LanesManager::instance;
            r.laneMade = lm ? lm->LanesCount() : 0;
            r.listed = lm ? lm->Lanes().size() : 0;
            r.rssKb = StatusKb("VmRSS:");
            r.peakKb = StatusKb("VmHWM:");
            changing = throughChange;
            done = !throughChange;
        } else if (changing && ev == "GameManager.GlassBreaked") {
            done = true;
        }
    });
    session.Build();
    const auto start = Clock::now();
    while (!done && session.world.clock.realtimeSinceStartup < 7200) {
        bot.BeforeFrame();
        const auto t0 = Clock::now();
        session.Step();
        session.AutostartAfterFrame();
        const double ms = 1e3 * std::chrono::duration<double>(Clock::now() - t0).count();
        if (changing) r.worstChangeMs = std::max(r.worstChangeMs, ms);
        else if (session.world.clock.realtimeSinceStartup > 1) r.worstPlayMs = std::max(r.worstPlayMs, ms);
    }
    r.wall = std::chrono::duration<double>(Clock::now() - start).count();
    r.simulated = session.world.clock.realtimeSinceStartup;
    vt::SetTraceSink({});
    return r;
}

int Child(const char* self, const char* mode, int level) {
    const std::string cmd = std::string(self) + " " + mode + " " + std::to_string(level);
    std::fflush(stdout);
    return std::system(cmd.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        const bool change = std::strcmp(argv[1], "change") == 0;
        const int level = std::atoi(argv[2]);
        Result r = Play(level, change);
        if (change)
            std::printf("  level %4d (%4d lanes made): worst frame over the change to the next level %.2f ms "
                        "(worst while playing %.2f ms)\n",
                        level, r.laneMade, r.worstChangeMs, r.worstPlayMs);
        else
            std::printf("  level %4d (%4d lanes made, %4zu listed at its end): resident %6.1f MB, peak %6.1f MB"
                        "  [%.0f simulated s in %.1f wall s]\n",
                        level, r.laneMade, r.listed, r.rssKb / 1024.0, r.peakKb / 1024.0, r.simulated, r.wall);
        return 0;
    }
    std::printf("resident memory as a level ends, by depth (one process each, bot 'perfect'):\n");
    for (int level : {1, 100, 300, 700, 1000}) Child(argv[0], "rss", level);
    std::printf("level change after a long level (goal: no frame over 4 ms):\n");
    for (int level : {300, 1000}) Child(argv[0], "change", level);
    return 0;
}
