#include "app/Headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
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
#include "app/Screenshot.h"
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
    TraceWriter(int fd, const vt::World& world) : out_(fd), world_(world) {}

    // `members` is "\"ev\":...,..." without braces.
    void Write(std::string_view members) {
        char stamp[48];
        const int n = std::snprintf(stamp, sizeof stamp, "{\"t\":%.3f,", world_.clock.realtimeSinceStartup);
        out_.Line({std::string_view(stamp, size_t(n)), members, "}"});
    }
    void Flush() { out_.Flush(); }

private:
    vt::TraceFile out_;
    const vt::World& world_;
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

    auto session = std::make_unique<GameSession>(o);  // opens the preferences
    vt::World& world = session->world;
    TraceWriter writer(traceFd, world);
    Autoplay bot(o.autoplay, o.loseAt, *session->scene, world, o.continueOffer);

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
    vt::SetTraceSink([&](const vt::TraceLine& line) { emit(line.Members()); });
    for (auto& [name, event] : GameEvents()) {
        // Built once: an event raised in steady play then costs no allocation.
        const std::string members = "\"ev\":\"" + std::string(name) + "\"";
        event->SetRaiseObserver([&emit, members] { emit(members); });
    }
    // A write the store cannot save (this copy does not save, or its latest save failed) is
    // traced as such, with the reason; any other is stored and saved as the store writes.
    session->prefs.SetWriteObserver([&](const std::string& key, const vt::Prefs::Value& v) {
        emit(PrefsWriteMembers(key, v, session->prefs.LastSaveError()));
    });
    TraceServices(session->services, emit);

    // With --record, the first run that ends is written out as a replay.
    // Every run is recorded where the progress is saved: the best one is kept beside it.
    std::unique_ptr<ReplayRecorder> recorder;
    std::optional<BestRun> best;
    if (auto where = BestRun::PathBeside(session->prefs)) best.emplace(*where, std::cerr);
    bool recordWritten = !o.record;
    if (o.record || best) {
        recorder = std::make_unique<ReplayRecorder>(*session);
        recorder->onRunEnded = [&](const RunRecord& r) {
            if (best && r.score > best->Score()) best->Offer(r.score, recorder->Replay(r));
            if (recordWritten) return;
            recordWritten = true;
            std::ofstream out(*o.record, std::ios::binary | std::ios::trunc);
            out << recorder->Replay(r);
            out.flush();
            if (!out) std::cerr << "vantrel: cannot write replay file '" << *o.record << "'\n";
        };
    }

    session->Build();

    const double dt = 1.0 / double(o.fps);
    size_t next = 0;
    bool quit = false;
    int64_t frames = 0;
    Screenshots shots(o.screenshots);
    FrameExit frameExit;
    while (!stopped && !quit) {
        double frameEnd = world.clock.realtimeSinceStartup + dt;
        if (frameEnd > o.duration + 1e-9) break;
        // Script lines whose time falls within this frame are this frame's input.
        while (next < script.size() && script[next].t <= frameEnd + 1e-9) {
            const ScriptEvent& e = script[next++];
            switch (e.kind) {
                case ScriptEvent::Kind::Pointer: {
                    vt::PointerPhase phase = e.pointer == "down" ? vt::PointerPhase::Down
                                             : e.pointer == "up" ? vt::PointerPhase::Up
                                                                 : vt::PointerPhase::Move;
                    world.input.QueuePointer(phase, {float(e.x), float(e.y)});
                    break;
                }
                case ScriptEvent::Kind::Focus: world.QueueFocus(e.flag); break;
                case ScriptEvent::Kind::Key: world.input.QueueKey(e.text[0]); break;
                case ScriptEvent::Kind::Quit: quit = true; break;
                case ScriptEvent::Kind::AdvanceDays: world.calendar.Advance(int64_t(e.days) * 86400); break;
                case ScriptEvent::Kind::Press:
                case ScriptEvent::Kind::Toggle: Press(world, e.text); break;
            }
        }
        if (quit) break;
        bot.BeforeFrame();
        if (recorder) recorder->BeforeStep(dt);
        session->Step();
        if (recorder) recorder->AfterStep();
        ++frames;
        shots.AfterFrame(world);
        session->AutostartAfterFrame();
        if (o.levels && levelsFinished >= *o.levels) break;
        if (frameExit.AfterFrame()) break;
    }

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
    const bool shotsTaken = shots.Finish(world);
    vt::SetTraceSink({});
    for (auto& [name, event] : GameEvents()) event->SetRaiseObserver({});
    session.reset();
    return shotsTaken ? 0 : 2;
}

}  // namespace Vantrel::app
