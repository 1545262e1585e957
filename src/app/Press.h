// Pressing the screens' buttons and toggles by name, the way a finger would: the element's
// rectangle is found on the screen and a real pointer down and up go to its centre, so the
// widgets' hit-testing decides. The runner's script, the bot and --autostart all press
// through here.
#pragma once
#include <optional>
#include <string_view>

#include "platform/render/Affine2.h"
#include "platform/scene/World.h"

namespace Vantrel::app {

// The screen rectangle (pixels) of a UI element shown now; nullopt when it is hidden.
std::optional<vt::RectF> ElementScreenRect(vt::World& world, std::string_view name);

// True when a tap at the element's centre would reach it: it is shown, nothing covers it
// there, and it (and every group above it) is interactable.
bool CanPress(vt::World& world, std::string_view name);

// Taps the element when CanPress, queuing a pointer down and up at its centre for the next
// frame. Traces {"ev":"press","name":...,"hit":true|false} and returns the hit.
bool Press(vt::World& world, std::string_view name);

}  // namespace Vantrel::app
