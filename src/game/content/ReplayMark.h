// The small "REPLAY" mark a watched run shows at the top of the screen, over the screens.
#pragma once
#include "platform/scene/World.h"

namespace Vantrel::content {

// Adds it to `world` (after the scene is built). It takes no touches.
void AddReplayMark(vt::World& world);

}  // namespace Vantrel::content
