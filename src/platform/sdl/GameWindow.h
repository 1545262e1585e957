// The desktop window: a resizable, high-DPI aware portrait window with a vsynced SDL
// renderer, which presents draw lists of a fixed virtual screen letterboxed into it and
// turns SDL's input into PlatformEvents in that virtual screen's pixels.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "platform/scene/PlatformEvent.h"
#include "platform/sdl/RendererBackend.h"

struct SDL_Window;
struct SDL_Renderer;

namespace vt {

struct WindowOptions {
    std::string title = "Vantrel";
    int width = 540, height = 960;  // logical window size
    // Instead of width x height: the largest window of the virtual screen's shape that
    // takes at most 85 % of the display's usable height and width.
    bool fitDisplay = false;
    int virtualWidth = 1080, virtualHeight = 1920;
    bool vsync = true;
    bool resizable = true;
    bool hidden = false;
    std::string videoDriver;  // empty: SDL's choice; "dummy" works without a display
};

class GameWindow {
public:
    static std::unique_ptr<GameWindow> Open(const WindowOptions& options, std::string* error = nullptr);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // Appends the events that arrived since the last call.
    void PollEvents(std::vector<PlatformEvent>& out);
    void SetTitle(const std::string& title);
    // Puts text on the desktop's clipboard; false when the desktop refused it.
    bool SetClipboardText(const std::string& text);
    // Clears to `letterbox`, draws the virtual screen's list scaled into the window, presents.
    void Present(const DrawList& list, Rgba8 letterbox = {0, 0, 0, 255});

    // Window coordinates (as SDL reports the mouse) to virtual-screen pixels.
    Vec2 WindowToVirtual(Vec2 windowPoint) const;
    RenderMapping Mapping() const;  // virtual screen -> renderer output pixels
    int VirtualWidth() const { return options_.virtualWidth; }
    int VirtualHeight() const { return options_.virtualHeight; }
    RendererBackend& Renderer() { return *renderer_; }
    bool HasFocus() const { return focused_; }

private:
    GameWindow() = default;
    void PushPointer(std::vector<PlatformEvent>& out, PlatformEvent::Type type, Vec2 position);
    // A press the window will never see end (focus went elsewhere) ends here, where it was.
    void ReleasePointer(std::vector<PlatformEvent>& out);
    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<RendererBackend> renderer_;
    bool sdlStarted_ = false;
    bool focused_ = true;
    bool mouseDown_ = false;
    Vec2 lastPointer_;  // virtual-screen pixels of the last pointer event
    long long primaryFinger_ = -1;  // SDL_FingerID of the touch that acts as the pointer
    bool fingerDown_ = false;
};

}  // namespace vt
