// What a front end hears from its platform (a window, a page, a script), in one form for all
// of them: pointer, key and focus events in virtual-screen pixels, and the wish to quit.
#pragma once
#include "platform/core/Math.h"

namespace vt {

struct PlatformEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Key, FocusGained, FocusLost, Quit };
    Type type = Type::Quit;
    Vec2 position = {};  // virtual-screen pixels, pointer events only (may lie outside the screen)
    char key = 0;        // Key only: 'A'..'Z', '0'..'9', ' ', or 27 for Escape / Back
};

}  // namespace vt
