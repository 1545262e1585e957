// The widget layer's systems, owned by the world: the layout of every canvas under the
// world's UI root onto the screen, the pointer routing (the topmost raycast target under a
// press takes it, and the game then does not see that press), and the drawing of the widgets
// into the frame's draw list after the scene. Drawing order is depth-first in sibling
// order, so a later sibling is on top, and hit-testing follows the same order.
#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "platform/render/Affine2.h"
#include "platform/scene/Input.h"
#include "platform/scene/Object.h"

namespace vt {

class DrawList;
class Font;
class Node;
class World;

namespace ui {

class Graphic;
class PointerHandler;

class UiSystem {
public:
    // Sends this frame's pointer events to the widgets; called by the world right after
    // input is sampled.
    void ProcessPointer(World& world);
    // Appends every visible widget, in world.screen pixels.
    void Draw(World& world, DrawList& out, const Font* font);

    // The topmost raycast target under a screen point that the pointer can reach, or null.
    Graphic* HitTest(World& world, Vec2 screen);
    // The node whose pointer handlers a hit on `graphic` reaches: itself or the nearest
    // ancestor with a handler (a button's label reaches the button).
    static Node* HandlerNode(Graphic* graphic);
    // The screen rectangle (pixels, axis-aligned bounds) of an element that is active in
    // its hierarchy under the UI root, as drawn or as it takes the pointer (a small picture
    // may have a larger hit area); nullopt when hidden.
    enum class Area { Drawn, Hit };
    std::optional<RectF> ScreenRect(World& world, const Node& node, Area area = Area::Drawn);
    // A node under the UI root by its name (the first in drawing order), active or not.
    static Node* Find(World& world, std::string_view name);

    struct Stats {
        int nodes = 0;      // laid out in the last draw
        int graphics = 0;   // drawn
    };
    const Stats& LastStats() const { return stats_; }

private:
    Ref<Node> pressed_;  // the handler node holding the current press; null once it dies
    bool holding_ = false;  // the widgets own the pointer from a press until its release
    std::vector<bool> taken_ = std::vector<bool>(Input::kFrameRoom);  // a frame's events, reused
    Stats stats_;
};

}  // namespace ui
}  // namespace vt
