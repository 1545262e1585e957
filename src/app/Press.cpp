/*
 * Turns an element's name into pointer input. The name is resolved to a node, its screen rectangle
 * is computed and a hit test runs at the centre; a down and an up are queued there when that test
 * leads back to the same node.
 */
#include "app/Press.h"

#include <string>

#include "platform/core/Trace.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"

namespace Vantrel::app {

namespace {
vt::Vec2 Centre(const vt::RectF& r) { return {r.x + r.w * 0.5f, r.y + r.h * 0.5f}; }
}  // namespace

std::optional<vt::RectF> ElementScreenRect(vt::World& world, std::string_view name) {
    vt::Node* node = vt::ui::UiSystem::Find(world, name);
    if (!node) return std::nullopt;
    return world.ui().ScreenRect(world, *node);
}

bool CanPress(vt::World& world, std::string_view name) {
    vt::Node* node = vt::ui::UiSystem::Find(world, name);
    if (!node || !node->ActiveInHierarchy()) return false;
    auto rect = world.ui().ScreenRect(world, *node);
    if (!rect) return false;
    vt::ui::Graphic* hit = world.ui().HitTest(world, Centre(*rect));
    // Nodes are compared, not graphics, so a hit on something in front resolves to another node
    // and refuses the tap.
    if (vt::ui::UiSystem::HandlerNode(hit) != node) return false;
    auto* selectable = node->GetComponent<vt::ui::Selectable>();
    return selectable && selectable->enabled() && selectable->IsInteractable();
}

bool Press(vt::World& world, std::string_view name) {
    const bool hit = CanPress(world, name);
    if (vt::Tracing()) vt::Trace(vt::TraceLine("press").Add("name", name).Add("hit", hit));
    if (!hit) return false;
    // CanPress has just found this rectangle, so it is dereferenced without a second test.
    vt::Vec2 at = Centre(*ElementScreenRect(world, name));
    world.input.QueuePointer(vt::PointerPhase::Down, at);
    world.input.QueuePointer(vt::PointerPhase::Up, at);
    return true;
}

}  // namespace Vantrel::app
