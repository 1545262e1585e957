// The page the game runs in: the canvas (sized to the screen at the device pixel ratio, with a
// portrait virtual screen letterboxed into it), its WebGL context, and the pointer and focus
// events of the browser turned into the virtual screen's pixels.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/web/GlRenderer.h"

namespace vt::web {

struct PageEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, FocusGained, FocusLost };
    Type type = Type::PointerDown;
    Vec2 position;  // virtual-screen pixels, pointer events only
};

class Page {
public:
    // The widest the virtual screen gets, width over height: a landscape browser window shows
    // a 9:16 column with bars at the sides, while a taller phone keeps its own shape.
    static constexpr float kMaxAspect = 9.0f / 16.0f;

    // Creates the WebGL context on `canvasSelector` and listens for input; false with a
    // one-line reason when WebGL is not available.
    bool Open(const char* canvasSelector, std::string* error);
    // Follows the canvas's CSS size and the pixel ratio; call once per frame.
    void Resize();

    int CanvasWidth() const { return canvasW_; }
    int CanvasHeight() const { return canvasH_; }
    // Fixed at Open: the game lays out its screen once.
    int VirtualWidth() const { return virtualW_; }
    int VirtualHeight() const { return virtualH_; }
    const Letterbox& Box() const { return box_; }
    double PixelRatio() const { return ratio_; }
    bool Hidden() const { return hidden_; }

    // Moves the events that arrived since the last call to `out`.
    void TakeEvents(std::vector<PageEvent>& out);
    // Called by the browser's event handlers; public for the C callbacks only.
    void Pointer(PageEvent::Type type, double cssX, double cssY);
    void Focus(bool visible, bool focused);
    bool PointerIsDown() const { return pointerDown_; }
    long touchId = -1;  // the finger that steers; -1 when none
    // Called when the page goes out of sight, after the focus event is queued: a hidden page
    // gets no more animation frames, so this is the last chance to run one.
    std::function<void()> onHidden;

private:
    std::vector<PageEvent> events_;
    int canvasW_ = 0, canvasH_ = 0, virtualW_ = 0, virtualH_ = 0;
    double cssW_ = 0, cssH_ = 0, ratio_ = 1;
    Letterbox box_;
    bool pointerDown_ = false;
    bool hidden_ = false, focused_ = true, haveFocus_ = true;
    Vec2 lastPointer_;
};

}  // namespace vt::web
