// The game's pictures, all made by our own code at start-up: the nine palettes and every
// sprite, texture, colour and gradient the scene and the catalogue hand out. Built once per
// process and shared by every scene.
#pragma once
#include <array>
#include <vector>

#include "platform/Gradient.h"
#include "platform/Math.h"
#include "platform/Renderers.h"

namespace Vantrel::content {

// One entry of the nine-entry palette.
struct Palette {
    vt::Color backdropTop, backdropBottom;  // the backdrop gradient
    vt::Color brick;                        // side blocks
    vt::Color glass;                        // panes
    vt::Color crack;
    vt::Color ornament;
    vt::Color perfectZone;
    vt::Color particle;
    vt::Color gear, gearShadow;
    vt::Color beam;
    vt::Color aura;  // the booster's glow
};

struct Art {
    std::array<Palette, 9> palettes;

    // Catalogue content, in the catalogue's index orders.
    std::vector<vt::SpriteRef> bricks;                     // by colour
    std::array<std::vector<vt::SpriteRef>, 4> glasses;     // [difficulty][colour]
    std::vector<vt::SpriteRef> cracks;                     // by colour
    std::vector<vt::TextureRef> particleTextures;          // by colour
    std::vector<vt::TextureRef> gearTextures;              // by colour
    std::vector<vt::SpriteRef> ornaments, ornamentBoxes;   // by ornament
    vt::SpriteRef ornamentFinish;
    std::vector<vt::SpriteRef> skins;                      // by skin
    std::vector<vt::Gradient> trails;                      // by skin

    // Scene pieces.
    vt::SpriteRef white;        // 1x1, tinted by its renderer
    vt::SpriteRef softDot;      // round soft blob: shadows, particles
    vt::SpriteRef laneShadow;   // under the working lane
    vt::SpriteRef perfectZone;  // centre-zone marker on a pane
    vt::SpriteRef gearBig, gearSmall, gearHousing;
    vt::SpriteRef beam;
    vt::SpriteRef perfectLine, perfectCircle;
    vt::SpriteRef boosterCore, boosterAura, boosterRing;
    vt::SpriteRef tutorialMarker;
    vt::SpriteRef glassSilhouette;
    vt::SpriteRef shard;
};

const Art& GetArt();

}  // namespace Vantrel::content
