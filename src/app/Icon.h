// The game's icon, painted by the game's own painter in the start menu's palette: the ball over
// a pane of glass between two side blocks. The browser's home-screen icons and the desktop's
// application icons are both this picture.
#pragma once
#include "platform/render/Image.h"

namespace Vantrel::app {

// The margin of the plain icons (the maskable ones keep 16 %): the motif nearly fills them.
inline constexpr float kIconMargin = 0.06f;

// A square picture `size` pixels wide. `safe` is the share of each side kept free of the motif
// (launchers that cut icons to a circle need about 16 %); `roundCorners` rounds the backdrop's
// corners, otherwise it fills the square.
vt::Image PaintIcon(int size, float safe, bool roundCorners);

// The top and bottom of the icon's backdrop: the start menu's sky.
vt::Color IconThemeTop();
vt::Color IconThemeBottom();

}  // namespace Vantrel::app
