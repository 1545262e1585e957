// Every figure issue 9 asks of the engine, in one run, each beside its goal:
//   start-up to the first frame, headless and in a window (under Xvfb when it is installed);
//   per-frame logic and draw-list build at level 1, at level 25 after 40 s, at level 1000
//   after 300 s; heap allocations per steady frame (a replaced global operator new counts
//   them); the tween step for 64 000 float tweens and the bytes allocated per tween started;
//   the worst frame over a level change after a 2 000-lane level; peak resident memory.
// Distributions print as median and p99. The start-up and memory figures launch the real
// executable (its path compiled in, or VANTREL_EXE); the rest run in this process.
//   vantrel_bench [--quick]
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
#include "flow/LevelManager.h"
#include "flow/ScoreManager.h"
#include "lanes/LanesManager.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"

extern char** environ;

using namespace Vantrel;
using Clock = std::chrono::steady_clock;

namespace {

using bench::Allocs;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Median and p99 (nearest rank) of a sample.
struct Dist {
    double median = 0, p99 = 0, worst = 0;
    size_t n = 0;
};
Dist Of(std::vector<double> v) {
    Dist d;
    d.n = v.size();
    if (v.empty()) return d;
    std::sort(v.begin(), v.end());
    d.median = v[v.size() / 2];
    d.p99 = v[std::min(v.size() - 1, size_t(std::ceil(0.99 * double(v.size()))) - 1)];
    d.worst = v.back();
    return d;
}

void Line(const std::string& what, const std::string& figure, const std::string& goal, std::optional<bool> met) {
    std::printf("  %-52s %-40s goal %-14s %s\n", what.c_str(), figure.c_str(), goal.c_str(),
                !met ? "" : *met ? "met" : "NOT MET");
}
std::string Fmt(const char* f, double a, double b = 0, double c = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// ---- launching the real executable -----------------------------------------------------------

std::string Exe() {
    if (const char* e = std::getenv("VANTREL_EXE")) return e;
#ifdef VANTREL_BINARY
    return VANTREL_BINARY;
#else
    return "vantrel";
#endif
}

std::string PrefsFile(int level) {
    static int n = 0;
    std::string path = "/tmp/vantrel-bench-" + std::to_string(getpid()) + "-" + std::to_string(n++) + ".json";
    std::ofstream(path) << "{\"launched\":1,\"tutorialComplete\":1,\"soundOn\":1,\"vibrateOn\":1,\"level\":" << level
                        << ",\"highScore\":0,\"attempts\":0,\"menuColorIndex\":8,\"selectedOrnament\":-1}";
    return path;
}

// The file and the lock the game takes beside it.
void RemovePrefs(const std::string& path) {
    std::remove(path.c_str());
    std::remove((path + ".lock").c_str());
}

struct Launch {
    bool ok = false;
    double firstFrameMs = -1;  // from the launch, when the program reported it
    double exitMs = 0;
    double maxRssMb = 0;
    double cpuMs = 0;  // user + system time of the launch, every thread
    int status = -1;
};

long long MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Runs `args` with `env` added; kills it (by its pid) after `timeoutS`.
Launch Run(const std::vector<std::string>& args, const std::vector<std::string>& env, double timeoutS) {
    Launch r;
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.push_back(*e);
    for (const auto& e : env) envStore.push_back(e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pipefd[2];
    if (pipe(pipefd) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const long long t0 = MonotonicNs();
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return r;
    }
    fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    std::string err;
    bool killed = false;
    int status = 0;
    struct rusage ru {};
    for (;;) {
        char buf[4096];
        ssize_t k;
        while ((k = read(pipefd[0], buf, sizeof buf)) > 0) err.append(buf, size_t(k));
        pid_t w = wait4(pid, &status, WNOHANG, &ru);
        if (w == pid) break;
        if (!killed && double(MonotonicNs() - t0) / 1e9 > timeoutS) {
            kill(pid, SIGTERM);
            killed = true;
        }
        usleep(500);
    }
    const long long t1 = MonotonicNs();
    char buf[4096];
    ssize_t k;
    while ((k = read(pipefd[0], buf, sizeof buf)) > 0) err.append(buf, size_t(k));
    close(pipefd[0]);
    r.exitMs = double(t1 - t0) / 1e6;
    r.maxRssMb = double(ru.ru_maxrss) / 1024.0;
    r.cpuMs = (double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.ok = !killed && r.status == 0;
    const size_t at = err.find("first-frame ");
    if (at != std::string::npos) r.firstFrameMs = double(std::atoll(err.c_str() + at + 12) - t0) / 1e6;
    return r;
}

// An Xvfb display of our own, for the windowed figures; stopped (by its pid) at the end.
class Display {
public:
    Display() {
        if (const char* d = std::getenv("VANTREL_BENCH_DISPLAY")) {  // a display already running
            env_ = std::string("DISPLAY=") + d;
            return;
        }
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string xvfb;
        for (const char* c : candidates)
            if (access(c, X_OK) == 0) xvfb = c;
        if (xvfb.empty()) return;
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
        for (int i = 0; i < 200 && pid_ && access(socket.c_str(), F_OK) != 0; ++i) usleep(20000);
        if (pid_ && access(socket.c_str(), F_OK) == 0) env_ = "DISPLAY=" + name;
    }
    ~Display() {
        if (pid_) {
            kill(pid_, SIGTERM);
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

// ---- in-process play -----------------------------------------------------------------------

app::Options PlayOptions() {
    app::Options o;
    o.headless = true;
    o.autoplay = app::AutoplayMode::Perfect;
    o.autostart = true;
    o.screenW = 1080;
    o.screenH = 1920;
    o.now = vt::ParseIso("2026-01-01T12:00:00");
    return o;
}

vt::Prefs AtLevel(int level) {
    return vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}});
}

// One game played by the perfect bot, frame by frame, with a draw list built on demand.
struct Play {
    app::GameSession session;
    app::Autoplay bot;
    vt::SceneRenderer scene;
    vt::DrawList list;
    std::function<void(std::string_view)> onEvent;

    explicit Play(int level) : session(PlayOptions(), AtLevel(level)), bot(app::AutoplayMode::Perfect, 0, *session.scene, session.world) {
        vt::SetTraceSink([this](const vt::TraceLine& line) {
            const std::string_view ev = app::TraceEventName(line.Members());
            if (onEvent) onEvent(ev);
        });
        scene.TextFont();
        session.Build();
    }
    ~Play() { vt::SetTraceSink({}); }
    double Now() const { return session.world.clock.realtimeSinceStartup; }
    // One frame of logic (the bot's input, the world's step, the autostart press).
    void Logic() {
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
    }
    void Draw() {
        list.Clear();
        scene.Build(session.world, list);
    }
    void Until(double t) {
        while (Now() < t) Logic();
    }
};

struct FrameFigures {
    std::vector<double> logic, draw, total;
    Allocs logicAllocs{0, 0}, drawAllocs{0, 0};
    int frames = 0;
    size_t lanes = 0;
};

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
    Dist perTweenNs;
    double bytesPerStart = 0, allocsPerStart = 0, bytesPerStartGame = 0, allocsPerStartGame = 0;
};

TweenFigures TweenBench(int count, int steps) {
    TweenFigures f;
    vt::World w;
    std::vector<vt::Node*> targets;
    for (int i = 0; i < 1000; ++i) targets.push_back(w.CreateNode("T"));
    std::vector<float> values(size_t(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        float* v = &values[size_t(i)];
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
        per.push_back(std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / double(count));
    }
    f.perTweenNs = Of(per);
    w.tweens.KillAll();
    w.clock.Advance(dt);
    w.tweens.Step(false);

    // Starting: the first round fills the pool; a later one, once those have finished, is steady play.
    auto round = [&](bool game) {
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
                case 0: vt::Tweens::LocalMoveY(n, 2.0f, 0.01f).SetEase(vt::Ease::OutBack).SetId("movingLane"); break;
                case 1: vt::Tweens::Scale(n, 1.5f, 0.01f).SetDelay(0.001f); break;
                case 2: vt::Tweens::LocalRotateAdd(n, {0, 0, 90}, 0.01f).SetLoops(2, vt::LoopType::Yoyo); break;
                default:
                    vt::Tweens::Float(n, [v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.01f).OnComplete([v] { *v = 0; });
            }
        }
        const Allocs used = Allocs::Now() - a0;
        for (int s = 0; s < 3; ++s) step();  // all finish and are swept out
        return used;
    };
    round(false);
    const Allocs steady = round(false);
    f.bytesPerStart = double(steady.bytes) / count;
    f.allocsPerStart = double(steady.count) / count;
    round(true);
    const Allocs game = round(true);
    f.bytesPerStartGame = double(game.bytes) / count;
    f.allocsPerStartGame = double(game.count) / count;
    return f;
}

// ---- the level change after a long level -----------------------------------------------------

struct ChangeFigures {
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
    double changedAt = -1;
    p.onEvent = [&](std::string_view ev) {
        if (ev == "GameManager.NextLevel" && changedAt < 0) changedAt = p.Now();
    };
    // Up to close to the finish without drawing, then every frame drawn as the window would.
    while (ScoreManager::score < f.finish - 15 && p.Now() < 3000) p.Logic();
    std::vector<double> frames;
    while (p.Now() < 3000 && (changedAt < 0 || p.Now() < changedAt + 5)) {
        f.lanesBefore = std::max(f.lanesBefore, LanesManager::instance ? LanesManager::instance->Lanes().size() : 0);
        const auto t0 = Clock::now();
        p.Logic();
        p.Draw();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        frames.push_back(ms * 1000);
        if (ms > f.worstMs) {
            f.worstMs = ms;
            f.worstAt = p.Now();
        }
    }
    f.changed = changedAt >= 0;
    f.worstAt -= changedAt;
    f.medianUs = Of(frames).median;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const std::string exe = Exe();
    std::printf("vantrel_bench: %s\n", exe.c_str());

    // ---- start-up -----------------------------------------------------------------------------
    std::printf("start-up to the first frame (launches of the real executable; ms from launch)\n");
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
            reported = reported && l.firstFrameMs >= 0;
            first.push_back(l.firstFrameMs >= 0 ? l.firstFrameMs : l.exitMs);
            cpu.push_back(l.cpuMs);
        }
        const Dist d = Of(first), c = Of(cpu);
        Line(reported ? "headless, to the first frame" : "headless, launch to exit after one frame",
             Fmt("median %.1f ms, p99 %.1f ms", d.median, d.p99), "<= 100 ms", d.median <= 100);
        Line("  processor time of the whole launch (all threads)", Fmt("median %.0f ms, p99 %.0f ms", c.median, c.p99), "",
             std::nullopt);
    }
    Display display;
    if (!display.Ok()) {
        Line("in a window", "not measured (no Xvfb: apt-get install xvfb)", "<= 100 ms", std::nullopt);
    } else {
        std::vector<double> first, cpu;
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
            Line("in a window (Xvfb)", "not measured (no first-frame report)", "<= 100 ms", std::nullopt);
        } else {
            const Dist d = Of(first), c = Of(cpu);
            Line("in a window (Xvfb), to the first frame presented", Fmt("median %.1f ms, p99 %.1f ms", d.median, d.p99),
                 "<= 100 ms", d.median <= 100);
            Line("  processor time of the whole launch (all threads)", Fmt("median %.0f ms, p99 %.0f ms", c.median, c.p99),
                 "", std::nullopt);
        }
    }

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
        Line("  logic + draw list", Fmt("median %.1f us, p99 %.1f us", total.median, total.p99), "<= 40 us",
             total.median <= 40);
        Line("  heap allocations per frame: logic, draw list",
             Fmt("%.2f, %.2f", double(f.logicAllocs.count) / f.frames, double(f.drawAllocs.count) / f.frames), "0",
             f.logicAllocs.count + f.drawAllocs.count == 0);
    }
    {
        // The acceptance check's window: level 25, seconds 60 to 120, logic only (headless);
        // then the same length five and fifteen minutes on (the lane pool fills as the levels'
        // mix of lane kinds shifts). Frames in which a level ends are counted apart.
        Play p(25);
        for (double from : {60.0, 300.0, 900.0}) {
            p.Until(from);
            Allocs all{0, 0}, changes{0, 0};
            long long n = 0, changeFrames = 0;
            while (p.Now() < from + 60) {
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

    // ---- tweens -----------------------------------------------------------------------------
    std::printf("tweens\n");
    {
        const TweenFigures t = TweenBench(64000, quick ? 30 : 100);
        Line("update, 64 000 float tweens (per tween per step)",
             Fmt("median %.2f ns, p99 %.2f ns", t.perTweenNs.median, t.perTweenNs.p99), "<= 10 ns",
             t.perTweenNs.median <= 10);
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
        Line(Fmt("level %.0f (finish %.0f, %.0f lanes listed), to 5 s into the next", c.level, c.finish, double(c.lanesBefore)),
             c.changed ? Fmt("worst %.2f ms (%+.2f s from the change), median %.1f us", c.worstMs, c.worstAt, c.medianUs)
                       : std::string("the level did not change"),
             "<= 4 ms", c.changed && c.worstMs <= 4);
    }

    return 0;
}
