// The screens' pictures, painted by our own code in the game's style (light from the
// top-left, soft shadows, white shapes tinted by their images). Made the first time a scene
// asks for them; each picture is painted the first time it is drawn.
#pragma once
#include <vector>

#include "platform/render/Sprite.h"

namespace Vantrel::content {

struct UiArt {
    vt::SpriteRef panel;      // white rounded rectangle, 9-sliced
    vt::SpriteRef pill;       // white fully rounded bar, 9-sliced
    vt::SpriteRef disc;       // white circle
    vt::SpriteRef ring;       // white ring (the continue timer)
    vt::SpriteRef shine;      // white rays from the centre
    vt::SpriteRef glow;       // soft white blob
    // White icons, drawn on a transparent ground.
    vt::SpriteRef play, replay, next, close, gear, skins, trophy, star, share;
    vt::SpriteRef soundOn, soundOff, vibrateOn, vibrateOff;
    vt::SpriteRef video, hand, lock;
    // The in-field pieces (world units).
    vt::SpriteRef flag;                      // the progress flag
    std::vector<vt::SpriteRef> halfCircles;  // the perfect counter's five stages
};

// A set of its own, none of it painted yet; the screens share the one GetUiArt keeps.
UiArt BuildUiArt();
const UiArt& GetUiArt();

}  // namespace Vantrel::content
