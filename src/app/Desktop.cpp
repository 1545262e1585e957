#include "app/Desktop.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Screenshot.h"
#include "flow/GameManager.h"
#include "platform/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "platform/sdl/AudioDevice.h"
#include "platform/sdl/GameWindow.h"

namespace Vantrel::app {

namespace {

using Clock = std::chrono::steady_clock;

// A frame longer than this (a stall, a dragged window) is played as this long, so the game
// never jumps ahead by seconds at once.
constexpr double kMaxFrameDelta = 0.1;

// Until the menus exist, a tap between runs stands in for the button the screen would show:
// play on the start menu, replay on the game-over screen, next level on the level-passed one.
// A screen counts from the moment it would come in, so the finger that was steering when a
// run ended does not press its button.
class TapFlow {
public:
    void OnTraceEvent(std::string_view ev) {
        if (ev == "MenuManager.GameOver") screen_ = Screen::GameOver;
        else if (ev == "MenuManager.LevelPassed") screen_ = Screen::LevelPassed;
        else if (ev == "GameManager.StartGame") screen_ = Screen::Running;
    }
    void PointerDown() { tapped_ = true; }

    // After a frame, so that the start menu has built its stack before play is pressed.
    void AfterFrame() {
        if (startPending_) {
            // The replay's fresh stack has had its first frame; now the run begins.
            startPending_ = false;
            GameManager::StartGame();
        }
        bool tap = tapped_;
        tapped_ = false;
        if (!tap || GameManager::inGame) return;
        switch (screen_) {
            case Screen::Menu:
                GameManager::StartGame();
                break;
            case Screen::GameOver:
                BackToStartMenu();
                startPending_ = true;
                screen_ = Screen::Running;
                break;
            case Screen::LevelPassed:
                GameManager::NextLevel();
                break;
            case Screen::Running:
                break;
        }
    }

private:
    enum class Screen { Menu, Running, GameOver, LevelPassed } screen_ = Screen::Menu;
    bool tapped_ = false;
    bool startPending_ = false;
};

}  // namespace

int RunDesktop(const Options& o) {
    // The text font is loaded on a worker while the window opens and the scene is made (the
    // first frame's draw list needs it); without threads, here.
    vt::SceneRenderer scene;
#if VANTREL_THREADS
    std::thread fontLoader([&scene] { scene.TextFont(); });
    struct Join {
        std::thread& t;
        ~Join() { if (t.joinable()) t.join(); }
    } joinFont{fontLoader};
#else
    scene.TextFont();
#endif
    vt::WindowOptions wo;
    wo.virtualWidth = o.screenW;
    wo.virtualHeight = o.screenH;
    wo.fitDisplay = true;
    wo.vsync = true;
    std::string error;
    std::unique_ptr<vt::GameWindow> window = vt::GameWindow::Open(wo, &error);
    if (!window) {
        std::cerr << "vantrel: " << error << "\n";
        return 1;
    }

    auto session = std::make_unique<GameSession>(o);
    vt::World& world = session->world;
    Autoplay bot(o.autoplay, o.loseAt, *session->scene, world);
    TapFlow taps;
    vt::SetTraceSink([&](const vt::TraceLine& line) {
        const std::string_view ev = TraceEventName(line.Members());
        taps.OnTraceEvent(ev);
        bot.OnTraceEvent(ev);
    });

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

    session->Build();
#if VANTREL_THREADS
    if (fontLoader.joinable()) fontLoader.join();
#endif
    bool running = true;
    bool firstFrame = true;
    FrameExit frameExit;
    std::vector<vt::PlatformEvent> events;
    auto last = Clock::now();
    while (running) {
        const auto frameStart = Clock::now();
        events.clear();
        window->PollEvents(events);
        for (const vt::PlatformEvent& e : events) {
            using T = vt::PlatformEvent::Type;
            switch (e.type) {
                case T::Quit: running = false; break;
                case T::PointerDown:
                    world.input.QueuePointer(vt::PointerPhase::Down, e.position);
                    taps.PointerDown();
                    break;
                case T::PointerMove: world.input.QueuePointer(vt::PointerPhase::Move, e.position); break;
                case T::PointerUp: world.input.QueuePointer(vt::PointerPhase::Up, e.position); break;
                case T::Key: world.input.QueueKey(e.key); break;
                case T::FocusGained: world.QueueFocus(true); break;
                case T::FocusLost: world.QueueFocus(false); break;
            }
        }
        if (!running) break;

        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        if (firstFrame || dt <= 0) dt = 1.0 / std::max(1, world.clock.targetFrameRate);
        dt = std::min(dt, kMaxFrameDelta);

        bot.BeforeFrame();
        world.Step(dt);
        session->AutostartAfterFrame();
        if (!bot.Active()) taps.AfterFrame();
        shots.AfterFrame(world);

        list.Clear();
        scene.Build(world, list);
        if (firstFrame) PaintAhead(list);  // the first screen's pictures, on every core
        window->Present(list, kClearColor);
        firstFrame = false;
        const bool stop = frameExit.AfterFrame();
        if (!audioOpened) {
            audioOpened = true;
            audio.Open(world.audio);
        }
        if (stop) break;

        // Vsync paces the loop; where it does not (no vsync, a hidden window) the target frame
        // rate does, so the game never spins.
        if (world.clock.targetFrameRate > 0) {
            auto period = std::chrono::duration<double>(1.0 / world.clock.targetFrameRate);
            auto due = frameStart + std::chrono::duration_cast<Clock::duration>(period) - std::chrono::milliseconds(1);
            if (Clock::now() < due) std::this_thread::sleep_until(due);
        }
    }

    shots.Finish(world);
    vt::SetTraceSink({});
    audio.Close();
    session.reset();
    window.reset();
    return 0;
}

}  // namespace Vantrel::app
