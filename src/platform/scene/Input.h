// Pointer and keyboard state as the game reads it. Backends (the SDL window, the headless
// script) queue raw events; BeginFrame turns them into "this frame" flags, so replaying the
// same queue gives the same frames.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace vt {

enum class PointerPhase { Down, Move, Up };

class Input {
public:
    // A frame's input (a few presses and moves, a key or two at most at any frame rate the
    // game steps at) fits the room taken here: a frame that queues it takes nothing.
    static constexpr size_t kFrameRoom = 64;
    Input();
    // Backend side.
    void QueuePointer(PointerPhase phase, Vec2 screenPosition);
    void QueueKey(char key);
    void BeginFrame();
    // What is queued for the next frame, in order (a replay records exactly this).
    struct Queued {
        bool isKey;
        PointerPhase phase;
        Vec2 position;
        char key;
    };
    const std::vector<Queued>& Pending() const { return queue_; }

    // This frame's pointer events in order, for the widget layer, which sees every press
    // even when a frame holds more than one.
    struct PointerEvent {
        PointerPhase phase;
        Vec2 position;
    };
    const std::vector<PointerEvent>& FramePointerEvents() const { return events_; }
    // The widget layer's share of this frame's events (true: the widgets took it). The game
    // side then sees only the others, so a button press never also steers, while a touch
    // elsewhere in the same frame still does.
    void RouteToWidgets(const std::vector<bool>& taken);

    // Game side. Positions are screen pixels, origin top-left.
    bool PointerDown() const { return down_; }   // went down this frame
    bool PointerUp() const { return up_; }       // went up this frame
    bool PointerHeld() const { return held_; }
    Vec2 PointerPosition() const { return position_; }
    bool KeyDown(char key) const;  // pressed this frame (letters are upper case)
    const std::string& Keys() const { return keys_; }  // every key pressed this frame, in order

private:
    using Raw = Queued;
    std::vector<Raw> queue_;
    std::vector<PointerEvent> events_;
    std::string keys_;
    bool down_ = false, up_ = false, held_ = false;
    bool heldBefore_ = false;  // the game side's hold as the frame began
    Vec2 position_;
};

// Screen size and the main orthographic camera.
struct Screen {
    int width = 1080;
    int height = 1920;
};

class Camera {
public:
    Vec3 position{0, 0, -10};
    float orthographicSize = 12.5f;  // half the visible height in world units

    float Aspect(const Screen& s) const { return s.height > 0 ? float(s.width) / float(s.height) : 1.0f; }
    // Screen pixels (origin top-left) to world; the z of `screen` is the depth from the camera.
    Vec3 ScreenToWorld(Vec3 screen, const Screen& s) const;
    Vec2 WorldToScreen(Vec3 world, const Screen& s) const;
};

}  // namespace vt
