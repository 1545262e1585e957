// The soak: the headless game played for a long time, with its resident memory read at the
// start, the middle and the end. First the bot plays `perfect` through LEVELS levels; then,
// in a fresh session, the bot plays `lose` through RESTARTS runs (each loss is followed by
// replay and play, as a player would press them). Goal: memory flat after the first level
// and the first restart (growth under 1 MB).
//
//     soak_bench [LEVELS [RESTARTS [TOP]]]      (defaults 10000 100000 30)
//
// A level's length grows with its number (the finish score is 3 * level + 88), so 10 000
// levels in a row would take days; by default the stored level is wound back to 2 whenever
// it passes TOP, so that every level is of ordinary length and all of levels 2..TOP's rules
// (colour changes, reversals, moving lanes) come round again and again. TOP 0 never winds
// back. Exits 1 when a phase misses its goal, so that a script running it sees the miss.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Trace.h"

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

// Resident memory in MB, from /proc/self/statm.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

vt::Prefs::Map AtLevel(int level) {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}};
}

long Count(const char* text, long fallback) {
    if (!text) return fallback;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0) {
        std::fprintf(stderr, "soak_bench: '%s' is not a count\n", text);
        std::exit(2);
    }
    return v;
}

struct Phase {
    const char* what;  // "level", "restart"
    long target;
    double first = 0, middle = 0, end = 0;
    double wall = 0, simulated = 0;
    long long frames = 0;
};

// Plays one session until `target` counted events; `counted` names the trace event that
// counts, and the first `uncounted` of them do not. Reads memory after the first, at the
// middle and at the end. True when the phase met its goal.
bool Play(Phase& phase, app::AutoplayMode mode, const char* counted, long uncounted, int top) {
    app::Options o;
    o.headless = true;
    o.autoplay = mode;
    o.autostart = true;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    app::GameSession session(o, vt::Prefs(AtLevel(2)));
    app::Autoplay bot(o.autoplay, 0, *session.scene, session.world);
    long done = -uncounted;
    vt::SetTraceSink([&](const vt::TraceLine& line) {
        const std::string_view ev = vt::TraceEventName(line.Members());
        if (ev == counted) ++done;
    });
    session.Build();
    std::printf("  %-8s start:             %8.2f MB\n", phase.what, ResidentMb());
    std::fflush(stdout);
    const long middle = phase.target / 2;
    bool firstRead = false, middleRead = false;
    auto start = Clock::now();
    while (done < phase.target) {
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
        ++phase.frames;
        if (top > 0 && LevelManager::level > top) {
            // Before the next level is pressed: it starts at level 2 again.
            LevelManager::level = 2;
            session.prefs.SetInt("level", 2);
        }
        if (!firstRead && done >= 1) {
            firstRead = true;
            phase.first = ResidentMb();
            std::printf("  %-8s after the first:   %8.2f MB\n", phase.what, phase.first);
            std::fflush(stdout);
        }
        if (!middleRead && done >= middle && middle > 1) {
            middleRead = true;
            phase.middle = ResidentMb();
            std::printf("  %-8s after %-10ld   %8.2f MB  (%.0f s)\n", phase.what, done, phase.middle,
                        std::chrono::duration<double>(Clock::now() - start).count());
            std::fflush(stdout);
        }
    }
    phase.wall = std::chrono::duration<double>(Clock::now() - start).count();
    phase.simulated = session.world.clock.realtimeSinceStartup;
    phase.end = ResidentMb();
    std::printf("  %-8s after %-10ld   %8.2f MB  (%.0f s)\n", phase.what, done, phase.end, phase.wall);
    std::printf("  %lld frames, %.0f simulated s; growth after the first %s: %+.2f MB (goal under 1 MB: %s)\n",
                phase.frames, phase.simulated, phase.what, phase.end - phase.first,
                phase.end - phase.first < 1.0 ? "met" : "missed");
    std::fflush(stdout);
    vt::SetTraceSink({});
    return phase.end - phase.first < 1.0;
}

}  // namespace

int main(int argc, char** argv) {
    const long levels = Count(argc > 1 ? argv[1] : nullptr, 10000);
    const long restarts = Count(argc > 2 ? argv[2] : nullptr, 100000);
    const int top = int(Count(argc > 3 ? argv[3] : nullptr, 30));
    std::printf("soak: %ld levels (bot 'perfect', level wound back to 2 past %d), then %ld restarts (bot 'lose')\n",
                levels, top, restarts);
    std::printf("  resident memory at the start of the process: %.2f MB\n", ResidentMb());
    bool met = true;
    Phase levelPhase{"level", levels};
    if (levels > 0) met = Play(levelPhase, app::AutoplayMode::Perfect, "GameManager.PlayerFinishComplete", 0, top) && met;
    // Restarts are the runs that begin after a loss: every start but the first (the autostart).
    Phase restartPhase{"restart", restarts};
    if (restarts > 0) met = Play(restartPhase, app::AutoplayMode::Lose, "GameManager.StartGame", 1, 0) && met;
    if (!met) std::printf("soak: a goal was missed\n");
    return met ? 0 : 1;
}
