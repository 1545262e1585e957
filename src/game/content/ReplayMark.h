// The small "REPLAY" mark a watched run shows at the top of the screen, over the screens.
#pragma once
#include <functional>

#include "platform/core/Function.h"
#include "platform/scene/World.h"

namespace Vantrel::content {

// Adds it to `world` (after the scene is built). The mark takes no touches; beside it, a
// close button (btn_replayClose) calls `onClose` when pressed.
void AddReplayMark(vt::World& world, vt::Function<void()> onClose);

}  // namespace Vantrel::content
