#include "app/Headless.h"
#include "platform/core/Function.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Press.h"
#include "app/Replay.h"
#include "platform/core/StandardStreams.h"
#include "app/Screenshot.h"
#include "app/WorldLink.h"
#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "platform/core/Trace.h"

namespace Vantrel::app {

namespace {


// Writes trace lines stamped with the simulated real time, whole lines through a buffer.
class TraceWriter {
public:
    TraceWriter(int fd, vt::Function<double()> now) : out_(fd), now_(std::move(now)) {}

    // `members` is "\"ev\":...,..." without braces.
    void Write(std::string_view members) {
        char stamp[48];
        const int n = std::snprintf(stamp, sizeof stamp, "{\"t\":%.3f,", now_());
        out_.Line({std::string_view(stamp, size_t(n)), members, "}"});
    }
    void Flush() { out_.Flush(); }

private:
    vt::TraceFile out_;
    vt::Function<double()> now_;
};

// Far beyond any script (a line is some 50 bytes); it stops an endless source such as /dev/zero.
constexpr size_t kMaxScriptBytes = size_t(64) << 20;

// Reads a whole script file, or standard input for "-". False with a one-line reason when it
// cannot be read (missing, a folder, no permission, a read error, too large).
bool ReadScript(const std::string& name, std::string& text, std::string& error) {
    const bool standardInput = name == "-";
    const std::string shown = standardInput ? "standard input" : "script file '" + name + "'";
    int fd = standardInput ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return false;
    }
    int failure = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) failure = EISDIR;
    char buf[65536];
    while (failure == 0) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno != EINTR) failure = errno;
            continue;
        }
        text.append(buf, size_t(n));
        if (text.size() > kMaxScriptBytes) failure = EFBIG;
    }
    if (!standardInput) ::close(fd);
    if (failure != 0) {
        error = "cannot read " + shown + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace

int RunHeadless(const Options& o) {
    if (o.replay) return RunReplayHeadless(o);
    // Everything that can be wrong with the input is found before the preferences are opened.
    std::vector<ScriptEvent> script;
    if (o.script) {
        std::string text, error;
        if (!ReadScript(*o.script, text, error)) {
            std::cerr << "vantrel: " << error << "\n";
            return 2;
        }
        auto parsed = ParseScript(text, &error);
        if (!parsed) {
            std::cerr << "vantrel: " << error << "\n";
            return 2;
        }
        script = std::move(*parsed);
    }
    // Nothing is opened for writing before every output has been checked: a trace aimed at
    // the preferences would otherwise have emptied them already.
    {
        std::string error;
        if (!CheckOutputPaths(o, &error) || !CheckScreenshotFiles(o.screenshots, &error)) {
            std::cerr << "vantrel: " << error << "\n";
            return 2;
        }
    }
    int traceFd = 1;
    if (o.trace) {
        traceFd = ::open(o.trace->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (traceFd < 0) {
            std::cerr << "vantrel: cannot write trace file '" << *o.trace << "'\n";
            return 2;
        }
    }
    struct CloseTrace {
        int fd;
        ~CloseTrace() {
            if (fd != 1) ::close(fd);
        }
    } closeTrace{traceFd};

    if (o.record) {
        // Checked now, like the trace: a replay that cannot be written stops the run before it starts.
        const bool existed = ::access(o.record->c_str(), F_OK) == 0;
        std::ofstream probe(*o.record, std::ios::binary | std::ios::app);
        if (!probe) {
            std::cerr << "vantrel: cannot write replay file '" << *o.record << "'\n";
            return 2;
        }
        probe.close();
        if (!existed) ::unlink(o.record->c_str());
    }

    // --scores: the world board, across every session this run opens.
    std::unique_ptr<WorldLink> link;
    if (o.scores) {
        std::string error;
        link = WorldLink::ForOptions(o, &error);
        if (!link) {
            std::cerr << "vantrel: " << error << "\n";
            return 2;
        }
    }

    std::unique_ptr<GameSession> session;
    const vt::World* traced = nullptr;  // the world whose clock stamps the trace
    double earlier = 0;  // the time sessions closed before this one ran, so the trace's times climb
    auto now = [&] { return earlier + (traced ? traced->clock.realtimeSinceStartup : 0.0); };
    TraceWriter writer(traceFd, now);
    std::optional<Autoplay> bot;

    bool stopped = false;
    int levelsFinished = 0;
    auto emit = [&](const std::string& members) {
        if (stopped) return;
        writer.Write(members);
        const std::string_view ev = vt::TraceEventName(members);
        if (ev == "GameManager.PlayerFinishComplete") ++levelsFinished;
        if (o.until && ev == *o.until) {
            stopped = true;
            writer.Flush();
        }
    };
    std::optional<TraceSinks> sinks(std::in_place, emit);

    // With --record, the first run that ends is written out as a replay.
    // Every run is recorded where the progress is saved: the best one is kept beside it.
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<vt::FolderShelf> shelf;
    vt::StreamLines warnings(std::cerr);
    std::optional<KeptRuns> kept;
    std::optional<std::filesystem::path> bestPath;
    bool recordWritten = !o.record;
    WatchRequests requests;
    std::optional<ReplaySetup> watched;

    auto openPlayer = [&] {
        session = std::make_unique<GameSession>(o);  // opens the preferences
        traced = &session->world;
        bot.emplace(o.autoplay, o.loseAt, *session->scene, session->world, o.continueOffer);
        // A write the store cannot save (this copy does not save, or its latest save failed) is
        // traced as such, with the reason; any other is stored and saved as the store writes.
        session->TraceTo(emit);
        bestPath = BestRun::PathBeside(session->prefs);
        kept.reset();
        if (bestPath) {
            if (!shelf) shelf = std::make_unique<vt::FolderShelf>(bestPath->parent_path());
            kept.emplace(*shelf, warnings);
            OfferWatch(*session, *kept, requests);
        }
        if (link) link->Prepare(*session);
        if (o.record || kept || link) {
            recorder = std::make_unique<ReplayRecorder>(*session);
            recorder->onRunEnded = [&](const RunRecord& r) {
                if (link) link->RunEnded(*recorder, r);
                if (kept) kept->Keep(r, *recorder, *session);
                if (recordWritten) return;
                recordWritten = true;
                std::ofstream out(*o.record, std::ios::binary | std::ios::trunc);
                out << recorder->Replay(r);
                out.flush();
                if (!out) std::cerr << "vantrel: cannot write replay file '" << *o.record << "'\n";
            };
        }
        session->Build();
    };
    auto closeSession = [&] {
        if (recorder) recorder->Close();
        recorder.reset();
        bot.reset();
        earlier = now();
        traced = nullptr;
        session.reset();
    };
    openPlayer();

    const double dt = 1.0 / double(o.fps);
    size_t next = 0;
    bool quit = false;
    int64_t frames = 0;
    Screenshots shots(o.screenshots);
    FrameExit frameExit;
    while (!stopped && !quit) {
        vt::World& world = session->world;
        double frameEnd = now() + dt;
        if (frameEnd > o.duration + 1e-9) break;
        // Script lines whose time falls within this frame are this frame's input; a watched
        // run's touches are its recorded ones, so only presses and its close button reach it.
        while (next < script.size() && script[next].t <= frameEnd + 1e-9) {
            const ScriptEvent& e = script[next++];
            using T = vt::PlatformEvent::Type;
            switch (e.kind) {
                case ScriptEvent::Kind::Pointer: {
                    const T type = e.pointer == "down" ? T::PointerDown : e.pointer == "up" ? T::PointerUp : T::PointerMove;
                    session->Input({type, {float(e.x), float(e.y)}});
                    break;
                }
                case ScriptEvent::Kind::Focus: session->Input({e.flag ? T::FocusGained : T::FocusLost}); break;
                case ScriptEvent::Kind::Key: session->Input({T::Key, {}, e.text[0]}); break;
                case ScriptEvent::Kind::Quit: quit = true; break;
                case ScriptEvent::Kind::AdvanceDays: if (!watched) world.calendar.Advance(int64_t(e.days) * 86400); break;
                case ScriptEvent::Kind::Press:
                case ScriptEvent::Kind::Toggle: Press(world, e.text); break;
            }
        }
        if (quit) break;
        if (watched) {
            // Once the recording runs out, the last frame stays, a step on.
            if (!StepRecorded(world, *watched->reader)) world.Step(dt);
        } else {
            bot->BeforeFrame();
            if (recorder) recorder->BeforeStep(dt);
            session->Step();
            if (recorder) recorder->AfterStep();
        }
        ++frames;
        shots.AfterFrame(world);
        if (!watched) session->AutostartAfterFrame();
        if (o.levels && levelsFinished >= *o.levels) break;
        if (frameExit.AfterFrame()) break;

        bool nextAutostart = false;
        if (link && watched) link->Tick();
        std::optional<std::string> worldRun = link && !watched ? link->TakeWatch() : std::nullopt;
        if (link && !watched && !worldRun && link->AfterFrame(*session, recorder.get(), &nextAutostart)) {
            // A fresh ticket and the player going on: the next run starts a session of its own.
            closeSession();
            openPlayer();
            if (nextAutostart) session->AutostartOnce();
        } else if ((requests.watch && !watched && kept) || worldRun) {
            const WatchRequests asked = requests;
            requests.watch = false;
            requests.score.reset();
            std::string error;
            watched = worldRun ? OpenReplay(std::move(*worldRun), &error) : OpenWatched(*kept, asked, &error);
            if (!watched) {
                std::cerr << "vantrel: cannot play the " << (worldRun ? "world board's" : "kept") << " run: " << error << "\n";
                continue;
            }
            closeSession();
            session = WatchSession(*watched, requests);
            traced = &session->world;
            vt::TraceLine line("watch");
            line.Add("playing", true);
            if (asked.score) line.Add("score", (long long)*asked.score);
            vt::Trace(line);
        } else if (requests.close && watched) {
            requests.close = false;
            closeSession();
            watched.reset();
            vt::Trace(vt::TraceLine("watch").Add("playing", false));
            openPlayer();
        }
    }

    if (link) link->Settle(vt::kHttpTotalSeconds);
    stopped = false;
    emit(vt::TraceLine("summary")
             .Add("level", LevelManager::level)
             .Add("score", ScoreManager::score)
             .Add("highScore", ScoreManager::highScore)
             .Add("attempts", AttemptManager::attempts)
             .Add("levelsFinished", levelsFinished)
             .Add("frames", (long long)frames)
             .Members());
    if (recorder) {
        recorder->Close();
        if (o.record && !recordWritten) std::cerr << "vantrel: no run ended, so no replay was written to '" << *o.record << "'\n";
        recorder.reset();
    }
    const bool shotsTaken = shots.Finish(session->world);
    sinks.reset();
    session.reset();
    return shotsTaken ? 0 : 2;
}

}  // namespace Vantrel::app
