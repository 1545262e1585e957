// Pointer and keyboard state as the game reads it. Backends (the SDL window, the headless
// script) queue raw events; BeginFrame turns them into "this frame" flags, so replaying the
// same queue gives the same frames.
#pragma once
#include <string>
#include <vector>

#include "platform/Math.h"

namespace vt {

enum class PointerPhase { Down, Move, Up };

class Input {
public:
    // Backend side.
    void QueuePointer(PointerPhase phase, Vec2 screenPosition);
    void QueueKey(char key);
    void BeginFrame();

    // This frame's pointer events in order, for the widget layer, which sees every press
    // even when a frame holds more than one.
    struct PointerEvent {
        PointerPhase phase;
        Vec2 position;
    };
    const std::vector<PointerEvent>& FramePointerEvents() const { return events_; }
    // The widget layer took the press that is down now (or went down and up this frame):
    // until it ends, the game side sees no pointer going down, held or up, so a button
    // press never also steers.
    void CapturePointer() { captured_ = true; }
    bool PointerCaptured() const { return captured_; }
    // The captured press has ended: the game side sees the pointer again from next frame.
    void EndCapture();

    // Game side. Positions are screen pixels, origin top-left.
    bool PointerDown() const { return down_ && !captured_; }   // went down this frame
    bool PointerUp() const { return up_ && !captured_; }       // went up this frame
    bool PointerHeld() const { return held_ && !captured_; }
    Vec2 PointerPosition() const { return position_; }
    bool KeyDown(char key) const;  // pressed this frame (letters are upper case)

private:
    struct Raw {
        bool isKey;
        PointerPhase phase;
        Vec2 position;
        char key;
    };
    std::vector<Raw> queue_;
    std::vector<PointerEvent> events_;
    std::string keys_;
    bool down_ = false, up_ = false, held_ = false;
    bool captured_ = false;
    bool releaseCapture_ = false;  // the captured press ended last frame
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
