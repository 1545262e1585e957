#include "platform/sdl/GameWindow.h"

#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace vt {

namespace {

// Whether the machine shows a GPU render node (Linux); elsewhere assume it has one.
bool HasGpuDevice() {
#ifdef __linux__
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

// An environment variable given a value while SDL starts, then put back as it was (unset).
class StartupVariable {
public:
    StartupVariable(const char* name, const char* value) : name_(name) {
        if (std::getenv(name)) return;  // the player's own choice stands
        ::setenv(name, value, 0);
        set_ = true;
    }
    ~StartupVariable() {
        if (set_) ::unsetenv(name_);
    }
    StartupVariable(const StartupVariable&) = delete;
    StartupVariable& operator=(const StartupVariable&) = delete;

private:
    const char* name_;
    bool set_ = false;
};

// Whether a D-Bus session bus can be found without starting one: an address given, or the
// socket in the user's runtime folder where systemd and most desktops put it.
bool SessionBusFound() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0;
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<GameWindow> {
        if (error) *error = why + ": " + SDL_GetError();
        return nullptr;
    };
    std::unique_ptr<GameWindow> w(new GameWindow);
    w->options_ = options;
    if (w->options_.virtualWidth <= 0 || w->options_.virtualHeight <= 0) {
        if (error) *error = "window: bad virtual screen size";
        return nullptr;
    }
    if (!options.videoDriver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str());
    // Touches are handled as touches; the mouse events SDL would synthesise from them (and
    // the touches it would synthesise from the mouse) would double every tap.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // Sharp on high-density screens: on Windows, be DPI aware and let window coordinates be
    // scaled while the drawable keeps every pixel, as macOS and Wayland do by themselves.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_SCALING, "1");
    // Without a graphics device, OpenGL would be Mesa's software rasteriser: some 60 MB of
    // driver code for pictures SDL's own software renderer draws as well at window sizes.
    // Draw in software then (unless the user chose a renderer).
    if (!HasGpuDevice() && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    {
        // The game reads keys, never composed text; yet on X11 SDL opens an input method at
        // start, which reads the locale's whole table of compose sequences (for en_US.UTF-8
        // some 60 million instructions, a quarter of the window's start-up): an empty one
        // instead, unless the player named a table of their own.
        StartupVariable compose("XCOMPOSEFILE", "/dev/null");
        // SDL joins the D-Bus session bus as it starts (for the screen saver and input methods).
        // With none running, the D-Bus library would launch one (a fork and exec of dbus-launch
        // in the middle of start-up) for a bus no other program would ever talk to: an address
        // that fails at once instead, and SDL goes on without D-Bus, as it does without one.
        std::optional<StartupVariable> noBus;
        if (!SessionBusFound()) noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-session-bus");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("window: cannot start SDL video");
    }
    w->sdlStarted_ = true;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    int width = options.width, height = options.height;
    SDL_Rect usable{};
    if (options.fitDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        float k = std::min(0.85f * float(usable.w) / float(options.virtualWidth),
                           0.85f * float(usable.h) / float(options.virtualHeight));
        width = std::max(90, int(float(options.virtualWidth) * k));
        height = std::max(160, int(float(options.virtualHeight) * k));
    }
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, flags);
    if (!w->window_) return fail("window: cannot create window");
    SDL_SetWindowMinimumSize(w->window_, 90, 160);
    Uint32 rflags = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    w->sdlRenderer_ = SDL_CreateRenderer(w->window_, -1, rflags);
    if (!w->sdlRenderer_) w->sdlRenderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->sdlRenderer_) return fail("window: cannot create renderer");
    w->renderer_ = std::make_unique<RendererBackend>(w->sdlRenderer_);
    return w;
}

GameWindow::~GameWindow() {
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

RenderMapping GameWindow::Mapping() const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    return RenderMapping::Letterbox(options_.virtualWidth, options_.virtualHeight, ow, oh);
}

Vec2 GameWindow::WindowToVirtual(Vec2 p) const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &ow, &oh);
    if (ww <= 0 || wh <= 0) return p;
    // High-DPI: the output can have more pixels than the window has coordinates.
    Vec2 out{p.x * float(ow) / float(ww), p.y * float(oh) / float(wh)};
    RenderMapping m = RenderMapping::Letterbox(options_.virtualWidth, options_.virtualHeight, ow, oh);
    return {(out.x - m.offsetX) / m.scale, (out.y - m.offsetY) / m.scale};
}

void GameWindow::SetTitle(const std::string& title) {
    options_.title = title;
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

bool GameWindow::SetClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

void GameWindow::Present(const DrawList& list, Rgba8 letterbox) {
    renderer_->Clear(letterbox);
    renderer_->Draw(list, Mapping());
    SDL_RenderPresent(sdlRenderer_);
}

namespace {

char KeyChar(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return char('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return char('0' + (k - SDLK_0));
    if (k == SDLK_SPACE) return ' ';
    if (k == SDLK_BACKSPACE) return '\b';
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) return 27;
    return 0;
}

}  // namespace

void GameWindow::PushPointer(std::vector<PlatformEvent>& out, PlatformEvent::Type type, Vec2 position) {
    lastPointer_ = position;
    out.push_back({type, position, 0});
}

void GameWindow::ReleasePointer(std::vector<PlatformEvent>& out) {
    if (!mouseDown_ && !fingerDown_) return;
    mouseDown_ = fingerDown_ = false;
    out.push_back({PlatformEvent::Type::PointerUp, lastPointer_, 0});
}

void GameWindow::PollEvents(std::vector<PlatformEvent>& out) {
    using T = PlatformEvent::Type;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                out.push_back({T::Quit, {}, 0});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused_) {
                    focused_ = true;
                    out.push_back({T::FocusGained, {}, 0});
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused_) {
                    focused_ = false;
                    ReleasePointer(out);
                    out.push_back({T::FocusLost, {}, 0});
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                if (focused_) {
                    focused_ = false;
                    ReleasePointer(out);
                    out.push_back({T::FocusLost, {}, 0});
                }
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                if (!focused_) {
                    focused_ = true;
                    out.push_back({T::FocusGained, {}, 0});
                }
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat)
                    if (char c = KeyChar(e.key.keysym.sym)) out.push_back({T::Key, {}, c});
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
                    mouseDown_ = true;
                    PushPointer(out, T::PointerDown, WindowToVirtual({float(e.button.x), float(e.button.y)}));
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_)
                    PushPointer(out, T::PointerMove, WindowToVirtual({float(e.motion.x), float(e.motion.y)}));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    PushPointer(out, T::PointerUp, WindowToVirtual({float(e.button.x), float(e.button.y)}));
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // The first finger down is the pointer until it lifts; other fingers are ignored.
                if (e.type == SDL_FINGERDOWN) {
                    if (fingerDown_ || mouseDown_) break;
                    fingerDown_ = true;
                    primaryFinger_ = static_cast<long long>(e.tfinger.fingerId);
                } else if (!fingerDown_ || static_cast<long long>(e.tfinger.fingerId) != primaryFinger_) {
                    break;
                }
                int ww = 0, wh = 0;
                SDL_GetWindowSize(window_, &ww, &wh);
                Vec2 p = WindowToVirtual({e.tfinger.x * float(ww), e.tfinger.y * float(wh)});
                T type = e.type == SDL_FINGERDOWN ? T::PointerDown : e.type == SDL_FINGERUP ? T::PointerUp : T::PointerMove;
                if (e.type == SDL_FINGERUP) fingerDown_ = false;
                PushPointer(out, type, p);
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace vt
