/*
 * Turns queued raw pointer and key events into per-frame state, and converts points between screen
 * pixels and world units. Events wait in the queue until BeginFrame replays them in order;
 * RouteToWidgets, called after it, works the pointer flags out again from the same events. The
 * hold and the last position carry over between frames.
 */
#include "platform/scene/Input.h"

#include <cctype>

namespace vt {

Input::Input() {
    queue_.reserve(kFrameRoom);
    events_.reserve(kFrameRoom);
    keys_.reserve(kFrameRoom);
}

void Input::QueuePointer(PointerPhase phase, Vec2 screenPosition) {
    queue_.push_back({false, phase, screenPosition, 0});
}

// The cast keeps negative chars out of toupper, where they are undefined; KeyDown folds case the
// same way, so both sides match.
void Input::QueueKey(char key) { queue_.push_back({true, PointerPhase::Move, {}, char(std::toupper((unsigned char)key))}); }

void Input::BeginFrame() {
    down_ = up_ = false;
    keys_.clear();
    events_.clear();
    // Saved before the replay, so that RouteToWidgets can start again from it.
    heldBefore_ = held_;
    for (const Raw& r : queue_) {
        if (r.isKey) {
            keys_.push_back(r.key);
            continue;
        }
        events_.push_back({r.phase, r.position});
        position_ = r.position;
        if (r.phase == PointerPhase::Down) {
            down_ = true;
            held_ = true;
        } else if (r.phase == PointerPhase::Up) {
            up_ = true;
            held_ = false;
        }
    }
    queue_.clear();
}

void Input::RouteToWidgets(const std::vector<bool>& taken) {
    down_ = up_ = false;
    held_ = heldBefore_;
    for (size_t i = 0; i < events_.size(); ++i) {
        // Events beyond the end of a short `taken` count as the game's.
        if (i < taken.size() && taken[i]) continue;
        if (events_[i].phase == PointerPhase::Down) {
            down_ = true;
            held_ = true;
        } else if (events_[i].phase == PointerPhase::Up) {
            up_ = true;
            held_ = false;
        }
    }
}

bool Input::KeyDown(char key) const { return keys_.find(char(std::toupper((unsigned char)key))) != std::string::npos; }

// On a 1080x1920 screen with size 12.5, w is 7.03125, so pixel (1080, 0) lands 7.03125 right of
// and 12.5 above the camera.
Vec3 Camera::ScreenToWorld(Vec3 screen, const Screen& s) const {
    float h = orthographicSize, w = orthographicSize * Aspect(s);
    float nx = s.width > 0 ? screen.x / float(s.width) * 2 - 1 : 0;
    float ny = s.height > 0 ? 1 - screen.y / float(s.height) * 2 : 0;
    return {position.x + nx * w, position.y + ny * h, position.z + screen.z};
}

Vec2 Camera::WorldToScreen(Vec3 world, const Screen& s) const {
    float h = orthographicSize, w = orthographicSize * Aspect(s);
    float nx = (world.x - position.x) / w, ny = (world.y - position.y) / h;
    return {(nx + 1) * 0.5f * float(s.width), (1 - ny) * 0.5f * float(s.height)};
}

}  // namespace vt
