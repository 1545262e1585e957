// The page the game runs in: the canvas (sized to the screen at the device pixel ratio, with a
// portrait virtual screen letterboxed into it, both following every resize and turn), its
// WebGL context, the pointer and focus events of the browser turned into the virtual screen's
// pixels, and the two covers the page shows over the game: "turn your phone" while a phone is
// held sideways, and "open in another tab" once a newer tab of the site has taken over.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Function.h"
#include "platform/core/Math.h"
#include "platform/scene/PlatformEvent.h"
#include "platform/web/GlRenderer.h"

namespace vt::web {

// The page hears pointers and focus only (no keys, no quitting).
using PageEvent = vt::PlatformEvent;

class Page {
public:
    // The widest the virtual screen gets, width over height: a landscape browser window shows
    // a 9:16 column with bars at the sides, while a taller phone keeps its own shape.
    static constexpr float kMaxAspect = 9.0f / 16.0f;
    // A phone held sideways (a coarse pointer, a landscape viewport, a short side under this
    // many CSS pixels) would get a column too narrow to read: it gets the turn cover instead.
    // A tablet's short side is longer, and its landscape column is as wide as a phone.
    static constexpr double kPhoneShortSide = 600;

    // Creates the WebGL context on `canvasSelector`; false with a one-line reason when WebGL
    // is not available. Listen follows, in a task of its own on a slow phone: each waits on
    // the GPU process (the context's extension, then the drawing buffer made at full size).
    bool Open(const char* canvasSelector, std::string* error);
    // Sizes the canvas and listens for input. `tabKey` names the storage record through which
    // tabs of the site hand the game to the newest one.
    void Listen(const char* tabKey);
    // Follows the canvas's CSS size, the pixel ratio and the turn of the phone; call once per
    // frame. The virtual screen follows too, except while the turn cover shows.
    void Resize();

    int CanvasWidth() const { return canvasW_; }
    int CanvasHeight() const { return canvasH_; }
    // The canvas's own shape when it is portrait enough, else a 9:16 column of its height.
    // Opened on a phone held sideways, the shape it will have once turned upright.
    int VirtualWidth() const { return virtualW_; }
    int VirtualHeight() const { return virtualH_; }
    const Letterbox& Box() const { return box_; }
    double PixelRatio() const { return ratio_; }
    bool Hidden() const { return hidden_; }
    // A cover hides the game: the game has no focus while one shows.
    bool Sideways() const { return sideways_; }
    bool Elsewhere() const { return elsewhere_; }
    bool Covered() const { return sideways_ || elsewhere_; }

    // Moves the events that arrived since the last call to `out`.
    void TakeEvents(std::vector<PageEvent>& out);
    // Called by the browser's event handlers; public for the C callbacks only.
    void Pointer(PageEvent::Type type, double cssX, double cssY);
    void Focus(bool visible, bool focused);
    // Another tab of the site has claimed the game: this one covers itself and lets go of
    // the focus for good (its cover's button loads it afresh).
    void YieldToAnotherTab();
    bool PointerIsDown() const { return pointerDown_; }
    long touchId = -1;  // the finger that steers; -1 when none
    // Called when the page goes out of sight, after the focus event is queued: a hidden page
    // gets no more animation frames, so this is the last chance to run one.
    vt::Function<void()> onHidden;

private:
    void FitVirtual(int portraitW, int portraitH);
    void UpdateFocus();

    std::vector<PageEvent> events_;
    int canvasW_ = 0, canvasH_ = 0, virtualW_ = 0, virtualH_ = 0;
    double cssW_ = 0, cssH_ = 0, ratio_ = 1;
    Letterbox box_;
    bool pointerDown_ = false;
    bool hidden_ = false, focused_ = true, haveFocus_ = true;
    bool sideways_ = false, elsewhere_ = false;
    Vec2 lastPointer_;
};

}  // namespace vt::web
