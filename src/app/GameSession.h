// One running game as every front end uses it (the desktop window, the page, the headless
// runner, the benchmarks): the world, the stored preferences, the outside services and the
// scene, configured from the command line, and the pieces they all need around it: one input
// step, one frame step, the trace's sinks.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/Options.h"
#include "game/content/GameScene.h"
#include "platform/core/Function.h"
#include "platform/services/Recording.h"
#include "platform/core/Event.h"
#include "platform/core/Trace.h"
#include "platform/render/DrawList.h"
#include "platform/scene/PlatformEvent.h"
#include "platform/scene/World.h"
#include "platform/storage/Prefs.h"

namespace Vantrel::app {

class GameSession {
    Options options_;

public:
    // Opens the preferences file the options name, or the default one.
    explicit GameSession(const Options& options);
    // Preferences read from a file keep the local leaderboard in a file beside them.
    GameSession(const Options& options, vt::Prefs prefs);
    // With the local leaderboard's store given too (a browser keeps both in its storage).
    GameSession(const Options& options, vt::Prefs prefs, vt::Prefs leaderboard);
    // The same, with its scene made a part at a time by MakeSome (see GameScene::InParts):
    // nothing but MakeSome may be called until it has returned true.
    struct InParts {};
    GameSession(const Options& options, vt::Prefs prefs, vt::Prefs leaderboard, InParts);
    // Makes the next part of the scene; true once it is whole (and from then on).
    bool MakeSome();
    ~GameSession();

    // Runs creation; before this, observers can be attached to the world and the statics.
    void Build();
    void Step() { world.Step(1.0 / double(options.fps)); }
    void Step(double dt) { world.Step(dt); }
    // With --autostart, presses play once the start menu shows it. Call it after every frame.
    void AutostartAfterFrame();
    // Presses play once the start menu shows it, as --autostart does.
    void AutostartOnce() { autostartPending_ = true; }
    // The session's calendar starts at --now or at the machine's clock and moves on with the
    // frames' steps, so that what the game reads of the date is part of a run's input. A front
    // end that plays in real time calls this before every frame: when the machine's clock has
    // run ahead (a stall, a hidden window, a sleeping machine) the calendar moves on to it, as
    // an advance a recording holds. With --now, or for a replay, it does nothing.
    void FollowClock() { FollowClock(vt::Now()); }
    void FollowClock(const vt::LocalDateTime& machine);

    // One event from the front end's platform, queued for the next step. A watched run's input
    // is its recording's: of the platform's events only a lifted pointer on its close button
    // reaches it, and calls `closeWatched`. Quit is the front end's own to act on.
    void Input(const vt::PlatformEvent& event);
    // The step to play for a frame that took `measuredSeconds` on the front end's clock: a
    // frame at the target rate when there is no measure yet (the first frame, a clock that did
    // not move), and never more than kMaxFrameStep, so a stall (a dragged window, a hidden
    // page) never jumps the game ahead by seconds at once. In whole ticks of 1/kStepTicks s
    // (at least one): the step a replay stores in a byte or two, within a quarter of a
    // millisecond of the measured one.
    double FrameStep(double measuredSeconds, bool firstFrame) const;
    static constexpr double kMaxFrameStep = 0.1;
    static constexpr double kStepTicks = 3840;

    // Sends the trace lines of this session's stored writes and outside requests to `emit`
    // (see PrefsWriteLine, TraceServices). `saveFailure` says why the latest save was not
    // kept; without it, the preferences' own LastSaveError.
    void TraceTo(vt::Function<void(const std::string&)> emit,
                 vt::Function<std::optional<std::string>()> saveFailure = {});


    // Starts the session's gameplay (and looks) from `seed` instead of the options' seed; only
    // before Build and before a replay recorder is made (the recorder keeps the seed).
    void SeedGameplay(uint64_t seed);
    // The stored level the session's first run plays.
    int StoredLevel() const;

    const Options& options = options_;
    vt::Prefs prefs;
    // The local leaderboard's own store, beside the preferences (in memory when they are).
    vt::Prefs leaderboardStore;
    vt::RecordingServices services;
    vt::World world;
    std::unique_ptr<content::GameScene> scene;
    // Set for a watched run (see Input).
    bool watched = false;
    vt::Function<void()> closeWatched;

private:
    bool autostartPending_;
    bool made_ = false;  // the scene is whole
};

// For the benchmarks: with VANTREL_EXIT_AFTER_FRAMES=N in the environment, a front end stops
// after N frames, and prints "first-frame <ns>" on standard error once its first frame is out
// (the ns on the system's monotonic clock, comparable across processes). Unset, it does nothing.
class FrameExit {
public:
    FrameExit();
    // Call after each frame is out; true when the front end should stop now.
    bool AfterFrame();

private:
    long long limit_ = 0, frames_ = 0;
};

// Paints, before they are drawn, the pictures `list` uses that are not painted yet: on every
// core where the build has threads (the first frame shows several dozen pictures), else one
// after the other. Each picture is the same bytes however it is painted.
void PaintAhead(const vt::DrawList& list);
// The pictures `list` uses whose pixels are not in memory, each once, in the list's order.
std::vector<vt::TextureRef> UnpaintedIn(const vt::DrawList& list);

// Every game-wide event, by the name the trace gives it (the runner's and the page's traces).
std::vector<std::pair<const char*, vt::Event*>> GameEvents();

// While it lives, every trace line and every game-wide event (see GameEvents) goes to `emit`
// as its members; once it is gone, nothing traces. One at a time in a process.
class TraceSinks {
public:
    explicit TraceSinks(vt::Function<void(const std::string&)> emit);
    ~TraceSinks();
    TraceSinks(const TraceSinks&) = delete;
    TraceSinks& operator=(const TraceSinks&) = delete;

private:
    vt::Function<void(const std::string&)> emit_;
};

// The one-line notice that a share was copied to the clipboard, or that the clipboard refused it.
void ShowShareCopied(bool copied);

// The trace line for a write of the preferences: "prefs" when it was kept, "prefs_error" with
// the reason when `failure` says why it was not (a refused save, a copy that does not save).
// A line rather than its text, so that the write traced in play takes no string of its own.
vt::TraceLine PrefsWriteLine(const std::string& key, const vt::Prefs::Value& value,
                             const std::optional<std::string>& failure);
// Sends every request the game makes of its outside services (analytics, score reports,
// vibration, links, shares) to `emit` as trace members, the same lines on every front end.
void TraceServices(vt::RecordingServices& services, const vt::Function<void(const std::string&)>& emit);


}  // namespace Vantrel::app
