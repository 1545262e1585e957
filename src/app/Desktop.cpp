#include "app/Desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Press.h"
#include "app/Replay.h"
#include "platform/core/StandardStreams.h"
#include "app/Screenshot.h"
#include "app/WorldLink.h"
#include "game/content/ServiceSettings.h"
#include "platform/core/Trace.h"
#include "platform/core/Url.h"
#include "platform/render/SceneRenderer.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/GameWindow.h"
#include "platform/posix/FileAnalytics.h"
#include "platform/posix/LinkOpener.h"
#include "game/screens/Toast.h"
#include "game/content/WorldValues.h"

namespace Vantrel::app {

namespace {

using Clock = std::chrono::steady_clock;

// A desktop has no share sheet: the message goes to the clipboard, readable (not
// percent-encoded), and a one-line notice says so.
class ClipboardShare final : public vt::IShare {
public:
    explicit ClipboardShare(const std::unique_ptr<vt::GameWindow>& window) : window_(window) {}
    void Share(std::string_view text) override {
        ShowShareCopied(window_ && window_->SetClipboardText(vt::PercentDecode(text)));
    }

private:
    const std::unique_ptr<vt::GameWindow>& window_;
};

}  // namespace

int RunDesktop(const Options& o, DesktopStart& start) {
    std::string error;
    if (!CheckOutputPaths(o, &error) || !CheckScreenshotFiles(o.screenshots, &error)) {
        std::cerr << "vantrel: " << error << "\n";
        return 2;
    }
    // The text font is being loaded on a worker (see DesktopStart) while the session and the
    // scene are made.
    vt::SceneRenderer& scene = start.scene;
    std::thread& fontLoader = start.fontLoader;
    // --replay: a recorded run watched in the window; the window's touches do not steer it.
    std::optional<ReplaySetup> watched;
    if (o.replay) {
        watched = OpenReplayFile(*o.replay, &error);
        if (!watched) {
            std::cerr << "vantrel: replay '" << *o.replay << "': " << error << "\n";
            return 2;
        }
    }
    // --scores: the world board, across every session the window opens.
    std::unique_ptr<WorldLink> link;
    if (o.scores && !watched) {
        link = WorldLink::ForOptions(o, &error);
        if (!link) {
            std::cerr << "vantrel: " << error << "\n";
            return 2;
        }
    }
    vt::WindowOptions wo;
    wo.virtualWidth = watched ? watched->options.screenW : o.screenW;
    wo.virtualHeight = watched ? watched->options.screenH : o.screenH;
    wo.fitDisplay = true;
    wo.vsync = true;
    // Opened once the first screen's pictures are being painted (below).
    std::unique_ptr<vt::GameWindow> window;

    // Analytics events go to a bounded local file beside the preferences.
    // Links open in the desktop's browser; anything but the game's own kinds of address is refused.
    vt::posix::SystemUrlOpener links({std::begin(content::services::kAllowedSchemes), std::end(content::services::kAllowedSchemes)},
                              std::cerr);
    ClipboardShare clipboard(window);
    std::unique_ptr<GameSession> session;
    std::unique_ptr<vt::posix::FileAnalytics> analytics;
    std::optional<Autoplay> bot;
    // Every run is recorded; the best one is kept beside the progress.
    std::unique_ptr<ReplayRecorder> recorder;
    std::unique_ptr<vt::FolderShelf> shelf;
    vt::StreamLines warnings(std::cerr);
    std::optional<KeptRuns> kept;
    WatchRequests requests;
    std::optional<std::filesystem::path> bestPath;
    bool titleWarns = false;
    std::string warningTitle;

    auto openPlayer = [&] {
        session = std::make_unique<GameSession>(o);
        vt::World& world = session->world;
        if (const auto& prefsFile = session->prefs.FilePath()) {
            analytics = std::make_unique<vt::posix::FileAnalytics>(
                vt::posix::FileAnalytics::BesidePrefs(*prefsFile), std::cerr, vt::posix::FileAnalytics::kDefaultLimit,
                [&world] { return vt::FormatIso(world.Now()); });
            world.services.analytics = analytics.get();
        }
        bot.emplace(o.autoplay, o.loseAt, *session->scene, world, o.continueOffer);
        world.services.urls = &links;
        world.services.share = &clipboard;
        // A copy that cannot save says so where the player looks. The preferences already wrote
        // the full line on standard error; the window's title carries the short form and the
        // trace a "notice" line.
        titleWarns = !session->prefs.Saves();
        if (titleWarns) {
            const std::string notice = "progress is not being saved: " + session->prefs.NotSavingReason();
            warningTitle = wo.title + " - " + notice;
            if (window) window->SetTitle(warningTitle);
            vt::Trace(vt::TraceLine("notice").Add("text", notice));
        }
        bestPath = BestRun::PathBeside(session->prefs);
        if (link) link->Prepare(*session);
        kept.reset();
        if (bestPath) {
            if (!shelf) shelf = std::make_unique<vt::FolderShelf>(bestPath->parent_path());
            kept.emplace(*shelf, warnings);
            OfferWatch(*session, *kept, requests);
        }
        if (bestPath || link) {
            recorder = std::make_unique<ReplayRecorder>(*session);
            recorder->onRunEnded = [&](const RunRecord& r) {
                if (link) link->RunEnded(*recorder, r);
                if (kept) kept->Keep(r, *recorder, *session);
            };
        }
        session->Build();
    };
    // A watched run: its presses open nothing, and the window's touches do not steer it.
    auto openWatched = [&] { session = WatchSession(*watched, requests); };
    auto closeSession = [&] {
        if (recorder) recorder->Close();
        recorder.reset();
        bot.reset();
        session.reset();
        analytics.reset();
    };
    if (watched) openWatched();
    else openPlayer();

    // ---- Sound: the one place the desktop opens the audio device. ----------------------
    // The device's callback pulls from the world's mixer; without a device the game runs
    // silent. It is opened once the first frame is out (nothing sounds before it; the music
    // and the effects are synthesised in the background from then on) and closed before the
    // world goes (below).
    vt::AudioDevice audio;
    bool audioOpened = false;
    // --------------------------------------------------------------------------------------

    vt::DrawList list;
    Screenshots shots(o.screenshots);

#if VANTREL_THREADS
    if (fontLoader.joinable()) fontLoader.join();
#endif
    bool running = true;
    bool firstFrame = true;
    FrameExit frameExit;
    std::vector<vt::PlatformEvent> events;
    events.reserve(vt::Input::kFrameRoom);  // a frame's events, as the world's input takes them
    auto last = Clock::now();
    // A frame's simulation, its input handed over: the step, then what follows it.
    auto simulate = [&](double dt) {
        vt::World& world = session->world;
        if (bot) bot->BeforeFrame();
        if (watched) {
            StepRecorded(world, *watched->reader);  // run out, the last frame stays on screen
        } else {
            session->FollowClock();
            if (recorder) recorder->BeforeStep(dt);
            world.Step(dt);
            if (recorder) recorder->AfterStep();
        }
        if (!watched) session->AutostartAfterFrame();
        // The other copy gone, this one saves again: the title stops saying otherwise.
        if (titleWarns && session->prefs.Saves()) {
            titleWarns = false;
            if (window) window->SetTitle(wo.title);
        }
        shots.AfterFrame(world);
    };

    // The first frame is simulated before the window opens (its step is of a fixed length,
    // and no input can come before there is a window), and its pictures (most of a start-up's
    // work) are painted on every core while the window opens, which is mostly waiting on the
    // display server.
    scene.Reserve(session->world, list);  // before the first frame, which then grows nothing
    simulate(session->FrameStep(0, true));
    bool simulated = true;
#if VANTREL_THREADS
    scene.Build(session->world, list);
    std::thread painter([&list] { PaintAhead(list); });
    struct JoinPainter {
        std::thread& t;
        ~JoinPainter() { if (t.joinable()) t.join(); }
    } joinPainter{painter};
#endif
    window = vt::GameWindow::Open(wo, &error);
    if (!window) {
        std::cerr << "vantrel: " << error << "\n";
        closeSession();  // the recorder first, as at the end
        return 1;
    }
    if (titleWarns) window->SetTitle(warningTitle);
#if VANTREL_THREADS
    painter.join();
#endif

    while (running) {
        vt::World& world = session->world;
        const auto frameStart = Clock::now();
        if (!simulated) {
            events.clear();
            window->PollEvents(events);
            for (const vt::PlatformEvent& e : events) {
                if (e.type == vt::PlatformEvent::Type::Quit) running = false;
                else session->Input(e);
            }
            if (!running) break;
            simulate(session->FrameStep(std::chrono::duration<double>(frameStart - last).count(), firstFrame));
        }
        simulated = false;
        last = frameStart;

        list.Clear();
        scene.Build(world, list);
        if (firstFrame) PaintAhead(list);  // the first screen's pictures, on every core
        window->Present(list, kClearColor);
        // The rest of the pictures, painted off this thread from the first frame on.
        if (firstFrame) window->Renderer().PaintAhead();
        firstFrame = false;
        const bool stop = frameExit.AfterFrame();
        if (!audioOpened) {
            audioOpened = true;
            audio.Open(world.audio);
        }
        if (stop) break;

        // Between frames, the watch button's and the close button's requests: the sound
        // device pulls from the session's mixer, so it is closed while the sessions change.
        // The world board's answers; with a fresh ticket, the run the player goes on to starts
        // a session of its own (see WorldLink).
        bool nextAutostart = false;
        if (link && watched) link->Tick();
        std::optional<std::string> worldRun = link && !watched ? link->TakeWatch() : std::nullopt;
        if (link && !watched && !worldRun && link->AfterFrame(*session, recorder.get(), &nextAutostart)) {
            audio.Close();
            audioOpened = false;
            closeSession();
            openPlayer();
            if (nextAutostart) session->AutostartOnce();
            firstFrame = true;
            continue;
        }
        if ((requests.watch && !watched && kept) || (requests.close && watched) || worldRun) {
            const bool toWatch = !watched;
            const WatchRequests asked = requests;
            requests = {};
            std::optional<ReplaySetup> next;
            std::string failed;
            if (toWatch) {
                next = worldRun ? OpenReplay(std::move(*worldRun), &failed) : OpenWatched(*kept, asked, &failed);
                if (!next) {
                    std::cerr << "vantrel: cannot play the " << (worldRun ? "world board's" : "kept") << " run: " << failed << "\n";
                    if (worldRun) Toast::Show(content::world::kReplayMissing);
                    continue;
                }
            }
            audio.Close();
            audioOpened = false;
            closeSession();
            watched = std::move(next);
            if (watched) openWatched();
            else openPlayer();
            firstFrame = true;
            continue;
        }

        // Vsync paces the loop; where it does not (no vsync, a hidden window) the target frame
        // rate does, so the game never spins.
        if (world.clock.targetFrameRate > 0) {
            auto period = std::chrono::duration<double>(1.0 / world.clock.targetFrameRate);
            auto due = frameStart + std::chrono::duration_cast<Clock::duration>(period) - std::chrono::milliseconds(1);
            if (Clock::now() < due) std::this_thread::sleep_until(due);
        }
    }

    if (recorder) recorder->Close();
    recorder.reset();
    shots.Finish(session->world);
    audio.Close();
    session.reset();
    window.reset();
    return 0;
}

}  // namespace Vantrel::app
