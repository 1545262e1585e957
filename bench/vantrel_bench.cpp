// The engine's speed figures in one run, each beside its goal:
//   start-up to the first frame, headless and in a window (under Xvfb when it is installed),
//   the launches pinned to two cores; per-frame logic and draw-list build at level 1, at level
//   25 after 40 s, at level 1000 after 300 s; heap allocations per frame over whole runs,
//   level changes included, on each path (a replaced global operator new counts them); the
//   software renderer's frame at level 25; the tween step and the allocations per tween
//   started; the worst frame over a level change after a 2 000-lane level; peak resident
//   memory; the headless game's speed with its preferences on a disk and in memory, and its
//   fsyncs per minute of steady play; the stripped release binary and the browser's wasm.
// Distributions print as median, p99 and max. The launches run the real executable (its
// path compiled in, or VANTREL_EXE); the rest run in this process.
//   vantrel_bench [--quick] [--render] [--startup]   (--render: the software renderer's frames
//   alone; --startup: the start-up figures alone)
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/LanesManager.h"
#include "app/Screenshot.h"
#include "platform/core/Function.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "platform/sdl/RendererBackend.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "Play.h"

// Measures in two ways and prints each figure beside its goal. Run launches the real executable as
// a child process and reads its first-frame report from a pipe and its memory and processor time
// from wait4; the in-process functions drive a Play frame by frame and take clock and allocation
// readings around the calls of interest. Timings mostly pass through Of to become a Dist, then
// through Fmt and Line to the table. The order in main matters: launches come first, pinned to two
// cores, then the pin is dropped and the in-process play begins. The managers' static state
// (level, score, lanes) belongs to the Play that is running, so the functions each make their own
// and let it go before the next.
extern char** environ;

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Allocs;

// Fractional microseconds, so that a step shorter than a microsecond does not round down to 0.
double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Median and p99 (nearest rank) of a sample.
struct Dist {
    // All stay 0 for an empty sample; n tells that case from a sample that really measured 0.
    double median = 0, p99 = 0, worst = 0;
    size_t n = 0;
};
// Takes the sample by value because it sorts it: the caller's vector keeps its order of
// measurement.
Dist Of(std::vector<double> v) {
    Dist d;
    d.n = v.size();
    if (v.empty()) return d;
    std::sort(v.begin(), v.end());
    // With an even count this is the upper of the two middle values, not their mean: of 4 samples
    // it takes the third.
    d.median = v[v.size() / 2];
    // Nearest rank, made into an index by the final - 1. For 120 samples ceil(118.8) = 119, so
    // index 118, the second largest; for 21 samples ceil(20.79) = 21, so index 20, the largest.
    // Below 100 samples p99 is therefore simply the worst value.
    d.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    d.worst = v.back();
    return d;
}

// `met` has three states: true and false print a verdict, nullopt prints none, for figures that
// have no goal or could not be measured. The column widths are minimums, so a longer text pushes
// the later columns right rather than being cut.
void Line(const std::string& what, const std::string& figure, const std::string& goal, std::optional<bool> met) {
    std::printf("  %-52s %-40s goal %-14s %s\n", what.c_str(), figure.c_str(), goal.c_str(),
                !met ? "" : *met ? "met" : "NOT MET");
}
// All three doubles are passed on every call, and printf ignores those the format does not use.
// The format must therefore hold only floating conversions: a count is converted to double and
// printed with %.0f, since %d would read the wrong argument. A result over 159 characters is cut.
std::string Fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// ---- launching the real executable -----------------------------------------------------------

std::string Exe() {
    // The environment wins over the compiled-in path, so another build can be measured without
    // recompiling the bench.
    if (const char* e = std::getenv("VANTREL_EXE")) return e;
#ifdef VANTREL_BINARY
    return VANTREL_BINARY;
#else
    // Run starts this with posix_spawn, which does not search PATH, so for the launches a bare
    // name means a file in the working directory.
    return "vantrel";
#endif
}

// The process id and a counter give each call a path of its own, so a launch does not meet the
// preferences or the lock of the launch before it. The stream is a temporary, closed at the end of
// its statement, so the text has been handed to the file before the path is returned.
std::string PrefsFile(int level) {
    static int n = 0;
    std::string path = "/tmp/vantrel-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++) + ".json";
    std::ofstream(path) << "{\"launched\":1,\"tutorialComplete\":1,\"soundOn\":1,\"vibrateOn\":1,\"level\":" << level
                        << ",\"highScore\":0,\"attempts\":0,\"menuColorIndex\":8,\"selectedOrnament\":-1}";
    return path;
}

// The file and the lock the game takes beside it.
void RemovePrefs(const std::string& path) {
    // A missing file is no matter here: the result of remove is not looked at, so this may be
    // called before a run as well as after it.
    std::remove(path.c_str());
    std::remove((path + ".lock").c_str());
}

// The same preferences in a folder of their own, as a player's are: the game then reads and
// sweeps only what it keeps there, not the thousands of other names /tmp may hold (and the
// runs other programs' tests kept beside them). Empty when no folder could be made.
std::string PrefsInOwnFolder(int level) {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vantrel-bench-own-XXXXXX";
    if (!mkdtemp(dir)) return {};
    const std::string path = std::string(dir) + "/prefs.json";
    std::ofstream(path) << "{\"launched\":1,\"tutorialComplete\":1,\"soundOn\":1,\"vibrateOn\":1,\"level\":" << level
                        << ",\"highScore\":0,\"attempts\":0,\"menuColorIndex\":8,\"selectedOrnament\":-1}";
    return path;
}

// Deletes the whole parent folder of `prefs`, so it must be given only paths from
// PrefsInOwnFolder; a path from PrefsFile would name /tmp itself. The error_code form keeps a
// failed removal from throwing and ending the bench.
void RemoveOwnFolder(const std::string& prefs) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(prefs).parent_path(), ignored);
}

// The defaults describe a launch that never began: Run returns them unchanged when the pipe or the
// spawn fails.
struct Launch {
    bool ok = false;
    double firstFrameMs = -1;  // from the launch, when the program reported it
    double exitMs = 0;
    // The kernel's peak for this child alone; Linux reports it in KB, hence the division by 1024
    // in Run.
    double maxRssMb = 0;
    double cpuMs = 0;  // user + system time of the launch, every thread
    // The exit code, or -1 when the program was ended by a signal or was not started.
    int status = -1;
};

// The child's first-frame report is an absolute time that Run subtracts its own start from. That
// works only because the monotonic clock reads the same in every process of the machine; a clock
// that starts with the process would not do.
long long MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Runs `args` with `env` added; kills it (by its pid) after `timeoutS`.
Launch Run(const std::vector<std::string>& args, const std::vector<std::string>& env, double timeoutS) {
    Launch r;
    // The strings are all in place before the first pointer into them is taken below: a later
    // push_back could move them and leave envp pointing at freed memory. Both vectors must outlive
    // the spawn for the same reason.
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.push_back(*e);
    for (const auto& e : env) envStore.push_back(e);
    std::vector<char*> argv, envp;
    // posix_spawn wants char* but does not write to the strings, so casting away const is allowed
    // here.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child carries these out in the order added: its stderr becomes the pipe's write end, the
    // read end it has no use for is closed, and its stdout is thrown away. Only what it writes to
    // stderr comes back to this process.
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Taken before the spawn, so creating the process and loading the program count towards both
    // the first frame and the exit time.
    const long long t0 = MonotonicNs();
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // Only the child should hold the write end; while this copy stayed open the pipe could not
    // come to its end.
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return r;
    }
    // A blocking read would hold the loop below until the child wrote or ended, and the timeout
    // would go unchecked meanwhile.
    fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    std::string err;
    bool killed = false;
    int status = 0;
    struct rusage ru {};
    // Each turn empties the pipe before asking whether the child has ended. The emptying is needed
    // while it runs: a full pipe would block the child in its write to stderr and it would never
    // exit.
    for (;;) {
        char buf[4096];
        ssize_t k;
        while ((k = read(pipefd[0], buf, sizeof buf)) > 0) err.append(buf, size_t(k));
        // With WNOHANG this gives 0 while the child runs and its pid once it has ended, when it
        // also reaps it and fills in the status and resource figures. It names the pid so that the
        // Xvfb server, another child, is not reaped by mistake.
        pid_t w = wait4(pid, &status, WNOHANG, &ru);
        if (w == pid) break;
        // The signal is sent once, and the loop goes on until the child is reaped. A launch
        // stopped this way is not ok, whatever exit code it ends with.
        if (!killed && double(MonotonicNs() - t0) / 1e9 > timeoutS) {
            kill(pid, SIGTERM);
            killed = true;
        }
        // The exit is noticed at the next poll, so exitMs can be late by about half a millisecond.
        // The first-frame figure is not affected, since the child takes that time itself.
        usleep(500);
    }
    const long long t1 = MonotonicNs();
    // The child may have written between the last read and its end. Those bytes are still in the
    // pipe, and for a launch of one frame they may well hold the first-frame report.
    char buf[4096];
    ssize_t k;
    while ((k = read(pipefd[0], buf, sizeof buf)) > 0) err.append(buf, size_t(k));
    close(pipefd[0]);
    r.exitMs = double(t1 - t0) / 1e6;
    r.maxRssMb = double(ru.ru_maxrss) / 1024.0;
    // Seconds times 1000 plus microseconds over 1000: 12 000 us of user time and 3 000 us of
    // system time make 15 ms. With several threads busy this can exceed exitMs.
    r.cpuMs = (double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.ok = !killed && r.status == 0;
    // The report is the words "first-frame " and a time in nanoseconds; the 12 skips the words and
    // atoll stops at the first character that is no digit. A start at 5 000 000 000 and a report
    // of 5 008 000 000 give 8 ms. Without a report the field stays -1, which callers test for.
    const size_t at = err.find("first-frame ");
    if (at != std::string::npos) r.firstFrameMs = double(std::atoll(err.c_str() + at + 12) - t0) / 1e6;
    return r;
}

// An Xvfb display of our own, for the windowed figures; stopped (by its pid) at the end.
class Display {
public:
    // Leaves env_ empty unless a display can be used, which is what Ok reads. For a display named
    // by the environment pid_ stays 0, so the destructor does not stop a server it did not start.
    Display() {
        if (const char* d = std::getenv("VANTREL_BENCH_DISPLAY")) {  // a display already running
            env_ = std::string("DISPLAY=") + d;
            return;
        }
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string xvfb;
        // No break on a match, so the last candidate found wins: /usr/local/bin goes before
        // /usr/bin when both have one.
        for (const char* c : candidates)
            if (access(c, X_OK) == 0) xvfb = c;
        if (xvfb.empty()) return;
        // A number from 90 to 189, clear of the low ones that desktops use; process 1234 gets 124.
        // Benches running side by side mostly get different displays.
        number_ = 90 + int(getpid() % 100);
        const std::string name = ":" + std::to_string(number_);
        std::vector<std::string> args{xvfb, name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&fa);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
        // The server's socket appearing is the sign that it takes connections. The wait is at most
        // 200 turns of 20 ms, 4 s in all. If the socket does not come, env_ stays empty and the
        // windowed figures are skipped, while pid_ still lets the destructor stop the server.
        for (int i = 0; i < 200 && pid_ && access(socket.c_str(), F_OK) != 0; ++i) usleep(20000);
        if (pid_ && access(socket.c_str(), F_OK) == 0) env_ = "DISPLAY=" + name;
    }
    ~Display() {
        if (pid_) {
            kill(pid_, SIGTERM);
            // Reaps the server, so it does not stay behind as a zombie while this process lives.
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ok() const { return !env_.empty(); }
    const std::string& Env() const { return env_; }

private:
    pid_t pid_ = 0;
    int number_ = 0;
    std::string env_;
};

// While alive, this process (and so every launch it makes) runs on two of the cores it may use.
class TwoCores {
public:
    // The 0 means the calling thread; threads and processes it starts afterwards inherit the mask,
    // but threads already running keep theirs. So this has to be made before whatever it is meant
    // to confine.
    TwoCores() {
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) return;
        cpu_set_t two;
        CPU_ZERO(&two);
        int n = 0;
        // Takes the two lowest-numbered cores of those allowed, not simply 0 and 1, which a
        // container may not grant. Where only one is allowed, the mask holds that one.
        for (int c = 0; c < CPU_SETSIZE && n < 2; ++c)
            if (CPU_ISSET(c, &saved_)) {
                CPU_SET(c, &two);
                ++n;
            }
        pinned_ = sched_setaffinity(0, sizeof two, &two) == 0;
    }
    ~TwoCores() {
        // Restores the saved mask only if the narrowing worked; otherwise there is nothing to
        // undo, and saved_ may not have been filled.
        if (pinned_) sched_setaffinity(0, sizeof saved_, &saved_);
    }

private:
    cpu_set_t saved_{};
    bool pinned_ = false;
};

// What a shell command prints, or empty.
std::string Output(const std::string& command) {
    // Only standard output is caught. A command that is missing or fails gives whatever it printed
    // before that, often nothing, and its exit status is dropped, so callers judge by the text or
    // by the file it should have made.
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[512];
        for (size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, k);
        pclose(f);
    }
    return out;
}

// Gives -1 when the file cannot be looked up. Callers test for more than 0, which treats a missing
// file and an empty one alike.
long long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// ---- in-process play -----------------------------------------------------------------------

using bench::Play;

// The three vectors hold one microsecond value for each measured frame, while the allocation
// fields are sums over all of them, to be divided by `frames`.
struct FrameFigures {
    std::vector<double> logic, draw, total;
    Allocs logicAllocs{0, 0}, drawAllocs{0, 0};
    int frames = 0;
    size_t lanes = 0;
};

// Plays unmeasured up to `after`, then times `frames` further frames of the same session, so the
// figures show the game as it is at that depth and not at its start.
FrameFigures Frames(int level, double after, int frames) {
    Play p(level);
    p.Until(after);
    for (int i = 0; i < 30; ++i) {  // buffers reach their size
        p.Logic();
        p.Draw();
    }
    FrameFigures f;
    f.frames = frames;
    for (int i = 0; i < frames; ++i) {
        // The readings are nested so that the recording does not measure itself: the first
        // allocation count comes before the first clock reading, and the vectors grow only after
        // the last count is taken. The growth of logic, draw and total is thus outside both the
        // times and the allocations.
        const Allocs a0 = Allocs::Now();
        const auto t0 = Clock::now();
        p.Logic();
        const auto t1 = Clock::now();
        const Allocs a1 = Allocs::Now();
        p.Draw();
        const auto t2 = Clock::now();
        const Allocs a2 = Allocs::Now();
        f.logic.push_back(Us(t1 - t0));
        f.draw.push_back(Us(t2 - t1));
        f.total.push_back(Us(t2 - t0));
        f.logicAllocs = {f.logicAllocs.count + (a1 - a0).count, f.logicAllocs.bytes + (a1 - a0).bytes};
        f.drawAllocs = {f.drawAllocs.count + (a2 - a1).count, f.drawAllocs.bytes + (a2 - a1).bytes};
    }
    f.lanes = LanesManager::instance ? LanesManager::instance->Lanes().size() : 0;
    return f;
}

// ---- tweens ---------------------------------------------------------------------------------

struct TweenFigures {
    // One value for each step, already divided by the number of tweens, so it spreads over steps
    // and not over single tweens.
    Dist perTweenNs;
    double bytesPerStart = 0, allocsPerStart = 0, bytesPerStartGame = 0, allocsPerStartGame = 0;
};

// Two measurements in one world: first the cost of stepping `count` tweens that all stay alive,
// then the allocations made by starting `count` short ones.
TweenFigures TweenBench(int count, int steps) {
    TweenFigures f;
    vt::World w;
    std::vector<vt::Node*> targets;
    // The tweens share 1000 nodes in turn; with 64 000 of them each node carries 64.
    for (int i = 0; i < 1000; ++i) targets.push_back(w.CreateNode("T"));
    // Sized once and not touched again as a vector: the tweens' lambdas keep pointers to its
    // elements, which any growth would leave dangling.
    std::vector<float> values(size_t(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        float* v = &values[size_t(i)];
        // A duration of a million seconds keeps every tween running through the timed steps, which
        // cover under two seconds, so each step updates the full count.
        vt::Tweens::Float(targets[size_t(i) % targets.size()], [v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 1e6f);
    }
    const double dt = 1.0 / 60;
    auto step = [&] {
        w.clock.Advance(dt);
        w.tweens.Step(false);
    };
    step();  // captures the start values
    std::vector<double> per;
    for (int s = 0; s < steps; ++s) {
        const auto t0 = Clock::now();
        step();
        // A step of 0.64 ms over 64 000 tweens comes out at 10 ns each, just on the goal.
        per.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(count));
    }
    f.perTweenNs = Of(per);
    // Ends the million-second tweens, which would otherwise run on beside the short ones started
    // below.
    w.tweens.KillAll();
    w.clock.Advance(dt);
    w.tweens.Step(false);

    // Starting: the first round fills the pool; a later one, once those have finished, is steady play.
    auto round = [&](bool game) {
        // Counts only the starts: `used` is taken before the three steps, so what finishing and
        // sweeping allocate is left out.
        const Allocs a0 = Allocs::Now();
        for (int i = 0; i < count; ++i) {
            float* v = &values[size_t(i)];
            vt::Node* n = targets[size_t(i) % targets.size()];
            if (!game) {
                vt::Tweens::Float(n, [v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.01f);
                continue;
            }
            // What the game starts: node moves and scales, fades through a lambda, ids and callbacks.
            switch (i % 4) {
                // The index modulo 4 deals the kinds out evenly: of 64 000 starts, 16 000 are of
                // each.
                case 0: vt::Tweens::LocalMoveY(n, 2.0f, 0.01f).SetEase(vt::Ease::OutBack).SetId("movingLane"); break;
                case 1: vt::Tweens::Scale(n, 1.5f, 0.01f).SetDelay(0.001f); break;
                case 2: vt::Tweens::LocalRotateAdd(n, {0, 0, 90}, 0.01f).SetLoops(2, vt::LoopType::Yoyo); break;
                default:
                    vt::Tweens::Float(n, [v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.01f).OnComplete([v] { *v = 0; });
            }
        }
        const Allocs used = Allocs::Now() - a0;
        // Three steps of 1/60 s make 50 ms. That passes the longest tween started above, the turn
        // of two 10 ms loops, so the next round begins with none of these still running.
        for (int s = 0; s < 3; ++s) step();  // all finish and are swept out
        return used;
    };
    // The result of this first round is dropped on purpose: it includes the one-time growth that
    // the steady figure must not show.
    round(false);
    const Allocs steady = round(false);
    f.bytesPerStart = double(steady.bytes) / count;
    f.allocsPerStart = double(steady.count) / count;
    // The mixed starts get a warming round of their own, since they use ids, callbacks and kinds
    // of tween that the plain rounds did not.
    round(true);
    const Allocs game = round(true);
    f.bytesPerStartGame = double(game.bytes) / count;
    f.allocsPerStartGame = double(game.count) / count;
    return f;
}

// ---- the level change after a long level -----------------------------------------------------

struct ChangeFigures {
    // worstAt is in game seconds from the level change: negative for a frame before it, positive
    // for one after. It has a meaning only when `changed` is true.
    int level = 0, finish = 0;
    size_t lanesBefore = 0;
    double worstMs = 0, worstAt = 0, medianUs = 0;
    bool changed = false;
};

ChangeFigures LevelChange(int level) {
    ChangeFigures f;
    f.level = level;
    f.finish = LevelManager::FinishScoreFor(level);
    Play p(level);
    // Below 0 means not yet. The handler sets it only while it is so, which keeps the first change
    // and ignores a later one within the five seconds that follow.
    double changedAt = -1;
    p.onEvent = [&](std::string_view ev) {
        if (ev == "GameManager.NextLevel" && changedAt < 0) changedAt = p.Now();
    };
    // Up to close to the finish without drawing, then every frame drawn as the window would.
    while (ScoreManager::score < f.finish - 15 && p.Now() < 3000) p.Logic();
    std::vector<double> frames;
    // Goes on until 5 s past the change, so that building the next level is inside the measured
    // stretch. The limit of 3000 game seconds ends the loop when the change does not come.
    while (p.Now() < 3000 && (changedAt < 0 || p.Now() < changedAt + 5)) {
        // The largest count seen, because the lanes are replaced at the change and the last value
        // would describe the next level.
        f.lanesBefore = std::max(f.lanesBefore, LanesManager::instance ? LanesManager::instance->Lanes().size() : 0);
        const auto t0 = Clock::now();
        p.Logic();
        p.Draw();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Kept in microseconds, the unit of medianUs, while the worst frame is kept in
        // milliseconds.
        frames.push_back(ms * 1000);
        if (ms > f.worstMs) {
            f.worstMs = ms;
            f.worstAt = p.Now();
        }
    }
    f.changed = changedAt >= 0;
    // Turns the time of the worst frame into an offset: a worst frame at 700.10 s with the change
    // at 700.00 s becomes +0.10.
    f.worstAt -= changedAt;
    f.medianUs = Of(frames).median;
    return f;
}


// ---- whole runs: allocations per frame on each path ----------------------------------------

// The window's size on a 1280 x 1024 desktop (the game window takes 85 % of the display's
// height at the screen's shape), and where the virtual screen lands in it.
constexpr int kWindowW = 489, kWindowH = 870;

// All of these are sums that `show` in main divides by the frame counts. renderHere is a part of
// render, not an addition to it, so adding the two would count the game thread's share twice.
struct RunAllocs {
    long long frames = 0, warmFrames = 0;
    Allocs logic{0, 0}, draw{0, 0}, render{0, 0};       // every frame from the first
    Allocs warmLogic{0, 0}, warmDraw{0, 0}, warmRender{0, 0};  // after the first second
    Allocs renderHere{0, 0}, warmRenderHere{0, 0};  // the renderer's on the game thread alone
    int levels = 0;
};

Allocs Plus(Allocs a, Allocs b) { return {a.count + b.count, a.bytes + b.bytes}; }

// Plays from the scene's first frame for `seconds`; the draw list is built every frame when
// `draw`, and rendered by the software renderer at the window's size when `target`.
RunAllocs WholeRun(int level, double seconds, bool draw, vt::OffscreenTarget* target) {
    RunAllocs r;
    Play p(level);
    // Read after the Play is made and before its first frame, so the difference at the end is the
    // number of levels passed.
    const int firstLevel = LevelManager::level;
    const vt::RenderMapping m = vt::RenderMapping::Letterbox(1080, 1920, kWindowW, kWindowH);
    while (p.Now() < seconds) {
        // Decided once, before the frame, so all three parts of a frame fall on the same side of
        // the first second.
        const bool warm = p.Now() >= 1.0;
        const Allocs a0 = Allocs::Now();
        p.Logic();
        const Allocs a1 = Allocs::Now();
        // A caller that gives a target must ask for `draw` too, because the target renders the
        // list that this call builds.
        if (draw) p.Draw();
        // Two counts are opened over the rendering: one for the whole process and one for this
        // thread. Their difference is what other threads allocated meanwhile, such as those
        // painting pictures ahead.
        const Allocs a2 = Allocs::Now(), h2 = Allocs::OnThisThread();
        if (target) {
            target->Draw(p.list, app::kClearColor, m);
            target->Renderer().PaintAhead();  // as the window does after its first frame
        }
        const Allocs a3 = Allocs::Now(), here = Allocs::OnThisThread() - h2;
        r.renderHere = Plus(r.renderHere, here);
        if (warm) r.warmRenderHere = Plus(r.warmRenderHere, here);
        r.logic = Plus(r.logic, a1 - a0);
        r.draw = Plus(r.draw, a2 - a1);
        r.render = Plus(r.render, a3 - a2);
        ++r.frames;
        if (warm) {
            r.warmLogic = Plus(r.warmLogic, a1 - a0);
            r.warmDraw = Plus(r.warmDraw, a2 - a1);
            r.warmRender = Plus(r.warmRender, a3 - a2);
            ++r.warmFrames;
        }
    }
    r.levels = LevelManager::level - firstLevel;
    return r;
}

// ---- the software renderer's frame ---------------------------------------------------------

struct RenderFigures {
    Dist ms;
    Allocs allocs{0, 0}, paintAllocs{0, 0};  // the second: in frames that painted a picture on first use
    int frames = 0, paintFrames = 0;
};

// Times the rendering alone: logic and the building of the draw list run before the clock starts
// and belong to the figures of Frames.
RenderFigures SoftwareFrames(int level, double after, int frames, int width, int height) {
    RenderFigures f;
    std::string error;
    auto target = vt::OffscreenTarget::Create(width, height, &error);
    if (!target) return f;
    const vt::RenderMapping m = vt::RenderMapping::Letterbox(1080, 1920, width, height);
    Play p(level);
    p.Until(after);
    for (int i = 0; i < 30; ++i) {  // every texture seen once, buffers at their size
        p.Logic();
        p.Draw();
        target->Draw(p.list, app::kClearColor, m);
        target->Renderer().PaintAhead();  // as the window does after its first frame
    }
    // The window would have played the 40 s meanwhile: time enough to paint every picture.
    while (target->Renderer().PaintingAhead()) usleep(1000);
    std::vector<double> ms;
    ms.reserve(size_t(frames));  // its growth would count as the frames' allocations
    for (int i = 0; i < frames; ++i) {
        p.Logic();
        p.Draw();
        // A change in this count across the draw marks a frame that had to paint a picture, and
        // decides which of the two allocation sums the frame goes to. Its time goes into `ms`
        // either way, so such a frame can show up in the maximum.
        const size_t painted = vt::Textures::PaintCount();
        const Allocs a0 = Allocs::Now();
        const auto t0 = Clock::now();
        target->Draw(p.list, app::kClearColor, m);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        const Allocs used = Allocs::Now() - a0;
        if (vt::Textures::PaintCount() != painted) {
            ++f.paintFrames;
            f.paintAllocs = Plus(f.paintAllocs, used);
        } else {
            f.allocs = Plus(f.allocs, used);
        }
    }
    f.ms = Of(ms);
    f.frames = frames;
    return f;
}

// The software renderer's frames, on two cores as a machine without a GPU would have them.
void SoftwareRendererFigures(bool quick) {
    // Made before the render target, so that any threads started with it inherit the two cores;
    // the old mask returns when this function ends.
    TwoCores pinned;
    std::printf("the software renderer's frame, level 25 after 40 s (SDL's software renderer, drawn by our rasteriser; two cores)\n");
    {
        const int n = quick ? 120 : 600;
        struct Size {
            const char* name;
            int w, h;
        } sizes[] = {{"the window on a 1280x1024 desktop, 489x870", kWindowW, kWindowH}, {"full size, 1080x1920", 1080, 1920}};
        for (const Size& z : sizes) {
            const RenderFigures f = SoftwareFrames(25, 40, n, z.w, z.h);
            // The verdict needs both the median within 3 ms and the worst frame within 8; p99 is
            // printed for information.
            Line(std::string("  ") + z.name,
                 Fmt("median %.2f ms, p99 %.2f ms, max %.2f ms", f.ms.median, f.ms.p99, f.ms.worst), "<= 3 / max 8 ms",
                 f.ms.median <= 3 && f.ms.worst <= 8);
            // f.allocs leaves out the frames that painted, so the divisor does too: 600 frames of
            // which 5 painted divide by 595. The max with 1 avoids dividing by zero when every
            // frame painted.
            Line("    heap allocations per frame", Fmt("%.3f (%.0f bytes)", double(f.allocs.count) / std::max(1, f.frames - f.paintFrames),
                                                     double(f.allocs.bytes) / std::max(1, f.frames - f.paintFrames)),
                 "0", f.allocs.count == 0);
            Line("      and in the frames that paint a picture on first use",
                 Fmt("%.0f frames, %.0f allocations each", f.paintFrames, double(f.paintAllocs.count) / std::max(1, f.paintFrames)),
                 "", std::nullopt);
        }
    }

}

}  // namespace

int main(int argc, char** argv) {
    // The flags may come in any order, and an argument that is none of them is ignored. With both
    // --render and --startup given, --render wins, as it is tested first.
    bool quick = false, renderOnly = false, startupOnly = false;
    for (int i = 1; i < argc; ++i) {
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        renderOnly = renderOnly || std::strcmp(argv[i], "--render") == 0;
        startupOnly = startupOnly || std::strcmp(argv[i], "--startup") == 0;
    }
    const std::string exe = Exe();
    std::printf("vantrel_bench: %s\n", exe.c_str());
    if (renderOnly) {
        SoftwareRendererFigures(quick);
        return 0;
    }

    // ---- start-up -----------------------------------------------------------------------------
    std::printf("start-up to the first frame (launches of the real executable pinned to two cores; ms from launch)\n");
    // Held in an optional so that the pin can be dropped partway through main, rather than at its
    // end.
    std::optional<TwoCores> pinned(std::in_place);
    {
        std::vector<double> first, cpu;
        bool reported = true;
        const int n = quick ? 7 : 21;
        for (int i = 0; i < n; ++i) {
            const std::string prefs = PrefsFile(3);
            Launch l = Run({exe, "--headless", "--prefs", prefs, "--duration", "0.02", "--trace", "/dev/null"},
                           {"VANTREL_EXIT_AFTER_FRAMES=1"}, 30);
            RemovePrefs(prefs);
            if (!l.ok) {
                std::printf("  headless launch failed (status %d)\n", l.status);
                break;
            }
            // One launch without a report is enough to change the label of the whole sample,
            // because from then on it mixes two kinds of time. The exit time stands in for the
            // missing one; it is the later of the two, so it does not flatter the result.
            reported = reported && l.firstFrameMs >= 0;
            first.push_back(l.firstFrameMs >= 0 ? l.firstFrameMs : l.exitMs);
            cpu.push_back(l.cpuMs);
        }
        const Dist d = Of(first), c = Of(cpu);
        Line(reported ? "headless, to the first frame" : "headless, launch to exit after one frame",
             Fmt("median %.1f ms, p99 %.1f ms", d.median, d.p99), "<= 10 ms", d.median <= 10);
        Line("  processor time of the whole launch (all threads)", Fmt("median %.0f ms, p99 %.0f ms", c.median, c.p99), "",
             std::nullopt);
        std::vector<double> own;
        // The same launch again, to show what a crowded /tmp adds to the figure above. It stops at
        // the first failure and reports whatever it has by then.
        for (int i = 0; i < n; ++i) {
            const std::string prefs = PrefsInOwnFolder(3);
            if (prefs.empty()) break;
            Launch l = Run({exe, "--headless", "--prefs", prefs, "--duration", "0.02", "--trace", "/dev/null"},
                           {"VANTREL_EXIT_AFTER_FRAMES=1"}, 30);
            RemoveOwnFolder(prefs);
            if (!l.ok || l.firstFrameMs < 0) break;
            own.push_back(l.firstFrameMs);
        }
        if (!own.empty()) {
            const Dist o = Of(own);
            Line("  the same, preferences in a folder of their own", Fmt("median %.1f ms, p99 %.1f ms", o.median, o.p99), "",
                 std::nullopt);
        }
    }
    // Made while the pin holds, so the X server inherits the two cores too and keeps them after
    // the pin is dropped. It lives to the end of main, because the memory figures use it again.
    Display display;
    if (!display.Ok()) {
        Line("in a window", "not measured (no Xvfb: apt-get install xvfb)", "p99 <= 60 ms", std::nullopt);
    } else {
        std::vector<double> first, cpu;
        // With 11 launches, or 5, the nearest-rank p99 is the largest value, so the goal below
        // judges the slowest launch.
        const int n = quick ? 5 : 11;
        // A fresh X server is slow to serve its first clients (seconds of set-up): a pause and three launches
        // untimed, as a desktop's long-running server would have served others before.
        usleep(1000000);
        for (int i = 0; i < 3; ++i) {
            const std::string prefs = PrefsFile(3);
            Run({exe, "--prefs", prefs}, {display.Env(), "VANTREL_EXIT_AFTER_FRAMES=1"}, 20);
            RemovePrefs(prefs);
        }
        for (int i = 0; i < n; ++i) {
            const std::string prefs = PrefsFile(3);
            Launch l = Run({exe, "--prefs", prefs}, {display.Env(), "VANTREL_EXIT_AFTER_FRAMES=1"}, 20);
            RemovePrefs(prefs);
            if (l.firstFrameMs < 0) break;
            first.push_back(l.firstFrameMs);
            cpu.push_back(l.cpuMs);
        }
        if (first.empty()) {
            Line("in a window (Xvfb)", "not measured (no first-frame report)", "p99 <= 60 ms", std::nullopt);
        } else {
            const Dist d = Of(first), c = Of(cpu);
            Line("in a window (Xvfb), to the first frame presented", Fmt("median %.1f ms, p99 %.1f ms", d.median, d.p99),
                 "p99 <= 60 ms", d.p99 <= 60);
            Line("  processor time of the whole launch (all threads)", Fmt("median %.0f ms, p99 %.0f ms", c.median, c.p99),
                 "", std::nullopt);
        }
    }

    // From here on this process may use all its cores again; the software renderer's figures pin
    // themselves anew.
    pinned.reset();
    if (startupOnly) return 0;

    // ---- memory -------------------------------------------------------------------------------
    // Launched while this process is still small: a child's peak counts its parent's size at
    // the launch, so these come before anything is played here.
    std::printf("peak resident memory (launches of the real executable)\n");
    {
        const std::string prefs = PrefsFile(3);
        Launch l = Run({exe, "--headless", "--prefs", prefs, "--autostart", "--autoplay", "perfect", "--levels", "3",
                        "--trace", "/dev/null"},
                       {}, 120);
        RemovePrefs(prefs);
        // A launch that did not start has a peak of 0, which would pass the comparison, so success
        // is required as well. The windowed figure below guards against the same case by asking
        // for more than 0.
        Line("headless, three levels", Fmt("%.1f MB", l.maxRssMb), "<= 20 MB", l.ok && l.maxRssMb <= 20);
        if (display.Ok()) {
            const std::string p2 = PrefsFile(3);
            const int windowFrames = quick ? 300 : 900;
            Launch wl = Run({exe, "--prefs", p2, "--autostart", "--autoplay", "perfect"},
                            {display.Env(), "VANTREL_EXIT_AFTER_FRAMES=" + std::to_string(windowFrames)}, 60);
            RemovePrefs(p2);
            Line(Fmt("in a window (Xvfb), %.0f frames of play", windowFrames), Fmt("%.1f MB", wl.maxRssMb), "<= 60 MB",
                 wl.maxRssMb > 0 && wl.maxRssMb <= 60);
        } else {
            Line("in a window", "not measured (no Xvfb)", "<= 60 MB", std::nullopt);
        }
    }
    // ---- frames -----------------------------------------------------------------------------
    const int frames = quick ? 300 : 1200;
    std::printf("per frame, 1080x1920, bot 'perfect' (%d frames each; logic = input, world step, autostart)\n", frames);
    struct Case {
        const char* name;
        int level;
        double after;
    } cases[] = {{"level 1, 0.5 s in", 1, 0.5}, {"level 25, after 40 s", 25, 40}, {"level 1000, after 300 s", 1000, 300}};
    for (const Case& c : cases) {
        const FrameFigures f = Frames(c.level, c.after, frames);
        const Dist logic = Of(f.logic), draw = Of(f.draw), total = Of(f.total);
        std::printf("  %s (%zu lanes listed)\n", c.name, f.lanes);
        Line("  logic", Fmt("median %.1f us, p99 %.1f us", logic.median, logic.p99), "", std::nullopt);
        Line("  draw-list build", Fmt("median %.1f us, p99 %.1f us", draw.median, draw.p99), "", std::nullopt);
        // Both limits must hold, 20 us for the median and 40 us for p99; the maximum is shown but
        // not judged.
        Line("  logic + draw list", Fmt("median %.1f us, p99 %.1f us, max %.0f us", total.median, total.p99, total.worst),
             "<= 20 / 40 us", total.median <= 20 && total.p99 <= 40);
        // The verdict looks at the exact count, not at the rounded average: 3 allocations in 1200
        // frames print as 0.00 and still miss the goal.
        Line("  heap allocations per frame: logic, draw list",
             Fmt("%.2f, %.2f", double(f.logicAllocs.count) / f.frames, double(f.drawAllocs.count) / f.frames), "0",
             f.logicAllocs.count + f.drawAllocs.count == 0);
    }
    {
        // The acceptance check's window: level 25, seconds 60 to 120, logic only (headless);
        // then the same length five and fifteen minutes on (the lane pool fills as the levels'
        // mix of lane kinds shifts). Frames in which a level ends are counted apart.
        Play p(25);
        // The same Play goes on through the three windows, so each begins with what the earlier
        // play has built up. The frames between windows, such as from 120 to 300 s, are played but
        // not counted.
        for (double from : {60.0, 300.0, 900.0}) {
            p.Until(from);
            Allocs all{0, 0}, changes{0, 0};
            long long n = 0, changeFrames = 0;
            while (p.Now() < from + 60) {
                // Compared with the level after the step, which shows whether this very frame
                // moved to another level.
                const int level = LevelManager::level;
                const Allocs a0 = Allocs::Now();
                p.Logic();
                const Allocs used = Allocs::Now() - a0;
                all = {all.count + used.count, all.bytes + used.bytes};
                if (LevelManager::level != level) {
                    ++changeFrames;
                    changes = {changes.count + used.count, changes.bytes + used.bytes};
                }
                ++n;
            }
            // What is left once the level changes are taken out; only this remainder has to be 0.
            const Allocs steady{all.count - changes.count, all.bytes - changes.bytes};
            Line(Fmt("heap allocations per frame (level 25 on, %.0f-%.0f s)", from, from + 60),
                 Fmt("%.2f (%.0f bytes)", double(all.count) / double(n), double(all.bytes) / double(n)), "", std::nullopt);
            Line(Fmt("  in the %.0f frames that change level", double(changeFrames)),
                 Fmt("%.1f per change", changeFrames ? double(changes.count) / double(changeFrames) : 0.0), "", std::nullopt);
            Line("  per steady frame (every other frame)",
                 Fmt("%.3f (%.1f bytes)", double(steady.count) / double(n - changeFrames),
                     double(steady.bytes) / double(n - changeFrames)),
                 "0", steady.count == 0);
        }
    }

    // ---- whole runs ---------------------------------------------------------------------------
    std::printf("heap allocations per frame over whole runs from the first frame, level changes included\n");
    {
        const double logicSeconds = quick ? 120 : 600, windowSeconds = quick ? 20 : 90;
        // `r` gives only the frame counts. The sums are passed beside it so that one run can be
        // shown as a total and again by its parts. The verdict covers every frame from the first,
        // while the figure after 1 s is there for comparison.
        auto show = [](const char* path, const RunAllocs& r, Allocs all, Allocs warm) {
            Line(std::string("  ") + path,
                 Fmt("%.3f per frame (%.0f bytes); after 1 s %.3f", double(all.count) / double(r.frames),
                     double(all.bytes) / double(r.frames), double(warm.count) / double(std::max(1LL, r.warmFrames))),
                 "0", all.count == 0);
        };
        // Each WholeRun starts a session of its own at the given level, so the paths are measured
        // from the same starting point and not one after another in a single game.
        const RunAllocs headless = WholeRun(1, logicSeconds, false, nullptr);
        std::printf("  level 1 on, %.0f s (%lld frames, %d levels passed)\n", logicSeconds, headless.frames, headless.levels);
        show("headless: logic", headless, headless.logic, headless.warmLogic);
        const RunAllocs browser = WholeRun(1, logicSeconds, true, nullptr);
        show("browser's path: logic + draw list", browser, Plus(browser.logic, browser.draw),
             Plus(browser.warmLogic, browser.warmDraw));
        show("  of which the draw list", browser, browser.draw, browser.warmDraw);
        std::string error;
        auto target = vt::OffscreenTarget::Create(kWindowW, kWindowH, &error);
        if (target) {
            const RunAllocs window = WholeRun(1, windowSeconds, true, target.get());
            std::printf("  level 1 on, %.0f s in the window's software renderer (%lld frames, %d levels passed)\n",
                        windowSeconds, window.frames, window.levels);
            show("window: logic + draw list + software renderer", window,
                 Plus(Plus(window.logic, window.draw), window.render),
                 Plus(Plus(window.warmLogic, window.warmDraw), window.warmRender));
            show("  of which the software renderer", window, window.render, window.warmRender);
            show("    on the game thread (not the pictures painted ahead)", window, window.renderHere, window.warmRenderHere);
        } else {
            Line("  window", "not measured: " + error, "0", std::nullopt);
        }
        const RunAllocs deep = WholeRun(25, logicSeconds, false, nullptr);
        std::printf("  level 25 on, %.0f s (%lld frames, %d levels passed)\n", logicSeconds, deep.frames, deep.levels);
        show("headless: logic", deep, deep.logic, deep.warmLogic);
    }

    SoftwareRendererFigures(quick);

    // ---- tweens -----------------------------------------------------------------------------
    std::printf("tweens\n");
    {
        const TweenFigures t = TweenBench(64000, quick ? 30 : 100);
        Line("update, 64 000 float tweens (per tween per step)",
             Fmt("median %.2f ns, p99 %.2f ns", t.perTweenNs.median, t.perTweenNs.p99), "<= 10 ns",
             t.perTweenNs.median <= 10);
        // Judged on bytes and not on the printed average of allocations, so a single allocation in
        // the whole round misses the goal.
        Line("allocated per Tweens::Float started (steady)", Fmt("%.1f B (%.3f allocations)", t.bytesPerStart, t.allocsPerStart),
             "0 B", t.bytesPerStart == 0);
        Line("  per game-like start (moves, scales, turns, callbacks)",
             Fmt("%.1f B (%.3f allocations)", t.bytesPerStartGame, t.allocsPerStartGame), "0 B", t.bytesPerStartGame == 0);
    }

    // ---- level change -------------------------------------------------------------------------
    std::printf("the level change after a long level (every frame: logic + draw list)\n");
    {
        const int level = 638;  // finish score 2002: a 2 000-lane level
        const ChangeFigures c = LevelChange(level);
        // When the level did not change within the time limit, the worst frame says nothing about
        // a change: the text replaces the figures and the goal counts as missed.
        Line(Fmt("level %.0f (finish %.0f, %.0f lanes listed), to 5 s into the next", c.level, c.finish, double(c.lanesBefore)),
             c.changed ? Fmt("worst %.2f ms (%+.2f s from the change), median %.1f us", c.worstMs, c.worstAt, c.medianUs)
                       : std::string("the level did not change"),
             "<= 4 ms", c.changed && c.worstMs <= 4);
    }

    // ---- the whole process ----------------------------------------------------------------------
    std::printf("the headless game as a whole process (bot 'perfect' from level 1, 600 simulated s)\n");
    {
        const char* home = std::getenv("HOME");
        struct Place {
            const char* name;
            std::string dir;
        } places[] = {{"preferences on a disk", std::string(home ? home : "/tmp")}, {"preferences in memory (/dev/shm)", "/dev/shm"}};
        // Stays 0 for a place whose runs all failed, which is how the comparison after the loop
        // knows to leave itself out.
        double ratio[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            std::vector<double> walls;
            for (int k = 0; k < (quick ? 1 : 3); ++k) {
                const std::string prefs = places[i].dir + "/vantrel-bench-" + std::to_string(getpid()) + ".json";
                // Clears the path before the run as well as after it, so that the game starts
                // without stored preferences and not from what an earlier process with the same id
                // left there.
                RemovePrefs(prefs);
                Launch l = Run({exe, "--headless", "--prefs", prefs, "--now", "2026-01-01T12:00:00", "--autostart", "--autoplay",
                                "perfect", "--duration", "600", "--trace", "/dev/null"},
                               {}, 300);
                RemovePrefs(prefs);
                if (l.ok) walls.push_back(l.exitMs / 1000);
            }
            if (walls.empty()) {
                Line(std::string("  ") + places[i].name, "the run failed", "", std::nullopt);
                continue;
            }
            // Simulated seconds over wall seconds, start-up included: 600 s played in 0.4 s is
            // 1500x, just on the goal.
            ratio[i] = 600 / Of(walls).median;
            Line(std::string("  ") + places[i].name,
                 Fmt("%.0fx real time (%.2f s wall)", ratio[i], Of(walls).median), i == 0 ? ">= 1500x" : "", i == 0 ? std::optional<bool>(ratio[0] >= 1500) : std::nullopt);
        }
        // Compares the two speeds as a share: 1700x on the disk against 2000x in memory is 85 %,
        // which meets the goal of 80.
        if (ratio[0] > 0 && ratio[1] > 0)
            Line("  on a disk against in memory", Fmt("%.0f %%", 100 * ratio[0] / ratio[1]), ">= 80 %", ratio[0] >= 0.8 * ratio[1]);
    }
    {
        // fsyncs and fdatasyncs of a returning player's steady play at level 25 on a disk,
        // counted by strace over two runs: the second minute less the first.
        const bool strace = access("/usr/bin/strace", X_OK) == 0;
        if (!strace) {
            Line("fsyncs per minute of steady play", "not measured (apt-get install strace)", "a few", std::nullopt);
        } else {
            // Runs the game under strace for `seconds` of play and gives the number of sync calls
            // in its summary. The preferences are written anew each time, so both runs start from
            // the same state. With -f the calls of the game's other threads are counted too.
            auto count = [&](int seconds) {
                const char* home = std::getenv("HOME");
                const std::string dir = home ? home : "/tmp";
                const std::string prefs = dir + "/vantrel-bench-sync-" + std::to_string(getpid()) + ".json";
                std::ofstream(prefs) << "{\"launched\":1,\"tutorialComplete\":1,\"soundOn\":1,\"vibrateOn\":1,\"level\":25}";
                const std::string log = "/tmp/vantrel-bench-strace-" + std::to_string(getpid()) + ".txt";
                Output("strace -f -c -e trace=fsync,fdatasync -o " + log + " " + exe + " --headless --prefs " + prefs +
                       " --autostart --autoplay perfect --duration " + std::to_string(seconds) + " --trace /dev/null");
                RemovePrefs(prefs);
                long long n = 0;
                std::ifstream in(log);
                for (std::string line; std::getline(in, line);) {
                    if (line.find("fsync") == std::string::npos && line.find("fdatasync") == std::string::npos) continue;
                    if (line.find("total") != std::string::npos) continue;
                    double a, b;
                    long long us, calls;
                    // A row of the summary begins with the share of time, the seconds, the
                    // microseconds per call and the calls; the fourth is the one wanted. A row
                    // with 12 in that place adds 12, and a row that does not begin with four
                    // numbers is passed over.
                    if (std::sscanf(line.c_str(), "%lf %lf %lld %lld", &a, &b, &us, &calls) == 4) n += calls;
                }
                std::remove(log.c_str());
                return n;
            };
            // Both runs include start-up and the first minute, so the subtraction removes them: 9
            // calls in one minute and 17 in two leave 8 for the second.
            const long long one = count(60), two = count(120);
            Line("fsyncs per minute of steady play (level 25, the second minute)", Fmt("%.0f", double(two - one)),
                 "<= 12", two - one <= 12);
        }
    }

    // ---- sizes ----------------------------------------------------------------------------------
    std::printf("sizes\n");
    {
        const std::string stripped = "/tmp/vantrel-bench-stripped-" + std::to_string(getpid());
        // Strips into a copy and leaves the executable as it is. If that fails there is no copy,
        // FileSize gives -1, and the figure is reported as not measured.
        Output("strip -o " + stripped + " " + exe + " 2>/dev/null");
        const long long size = FileSize(stripped);
        std::remove(stripped.c_str());
        if (size > 0)
            Line("the release binary, stripped", Fmt("%.2f MB", double(size) / 1e6), "<= 1.6 MB", size <= 1600000);
        else
            Line("the release binary, stripped", "not measured (strip failed)", "<= 1.6 MB", std::nullopt);
        // The default path is relative, so it is found only when the bench is run from the folder
        // that holds build-web.
        std::string wasm = std::getenv("VANTREL_WASM") ? std::getenv("VANTREL_WASM") : "build-web/site/game.wasm";
        if (FileSize(wasm) > 0) {
            // gzip -c writes to the pipe and leaves the file alone; only the byte count comes
            // back, as text. KB here is 1000 bytes, in step with the limit of 300 000.
            const long long gz = std::atoll(Output("gzip -9 -c " + wasm + " | wc -c").c_str());
            Line("game.wasm, gzip -9", Fmt("%.0f KB (%.0f KB raw)", double(gz) / 1e3, double(FileSize(wasm)) / 1e3),
                 "<= 300 KB", gz <= 300000);
        } else {
            Line("game.wasm", "not measured (no " + wasm + ": bash scripts/web.sh --no-serve, or VANTREL_WASM)", "<= 300 KB",
                 std::nullopt);
        }
    }

    // A missed goal shows only in the printed table: the exit code is 0 either way, so a script
    // has to read the output.
    return 0;
}
