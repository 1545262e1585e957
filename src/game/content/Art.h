// The game's pictures, all made by our own code at start-up: the nine palettes and every
// sprite, texture, colour and gradient the scene and the catalogue hand out. Built once per
// process and shared by every scene.
//
// Conventions every sprite keeps: light comes from the top-left; sprites meant to be tinted by
// their renderer (ornaments, shards, glows, rings, gear shadows) are painted in white and
// greys, everything else carries its own colours and is drawn with a white renderer colour.
#pragma once
#include <array>
#include <vector>

#include "platform/core/Gradient.h"
#include "platform/core/Math.h"
#include "platform/scene/Renderers.h"

namespace Vantrel::content {

// One entry of the nine-entry palette.
struct Palette {
    const char* name = "";  // a short name for the mood
    const char* why = "";   // why these colours belong together
    vt::Color backdropTop, backdropBottom;  // the backdrop gradient
    vt::Color brick;                        // side blocks
    vt::Color glass;                        // panes
    vt::Color crack;
    vt::Color ornament;
    vt::Color perfectZone;
    vt::Color gear, gearShadow;
    vt::Color beam;
    vt::Color aura;  // the booster's glow
    // Explosion colours by palette: the block particles and the block wave.
    vt::Color blockParticle, wave;
    // The background scenery: the far (slow) layer, the near (fast) layer, highlights on it,
    // and the ambient particle dots.
    vt::Color sceneryFar, sceneryNear, sceneryAccent, ambient;
};

// The scenery of one background variant (one per colour index, in colour order). Every group
// holds a few interchangeable pictures; a scenery part cycles through them for its elements.
// Sprites are sized in world units (1 unit = 96 canvas units of the 1080 x 1920 panel).
// Each side group is already drawn for its own side (right-hand pieces lean and face
// inward from the right edge): place them as they are, unmirrored. Middle objects are
// meant for the far layer. Groups a variant does not use are empty.
struct SceneryArt {
    const char* theme = "";
    std::vector<vt::SpriteRef> objectsLeft, objectsMiddle, objectsRight;
    std::vector<vt::SpriteRef> icesLeft, icesRight;
    std::vector<vt::SpriteRef> bridgesBackground, bridgesForeground;
    vt::SpriteRef particle;  // white, tinted by `particleColor`; null where the variant has none
    vt::Color particleColor;
    // Renderer colour for items placed in the slow layer: fainter, so the layers read apart.
    vt::Color farTint;
};

struct Art {
    std::array<Palette, 9> palettes;

    // Catalogue content, in the catalogue's index orders.
    std::vector<vt::SpriteRef> bricks;                     // by colour
    std::array<std::vector<vt::SpriteRef>, 4> glasses;     // [difficulty][colour]
    std::vector<vt::SpriteRef> cracks;                     // by colour
    std::vector<vt::TextureRef> particleTextures;          // by colour
    // By colour: one atlas per palette holding the big gear (left half) and the small gear
    // (right half) in the same places as gearBig and gearSmall, so a gear sprite drawn with
    // this texture as "_MainTex" keeps its rectangle.
    std::vector<vt::TextureRef> gearTextures;
    std::vector<vt::SpriteRef> ornaments, ornamentBoxes;   // by ornament
    vt::SpriteRef ornamentFinish;
    std::vector<vt::SpriteRef> skins;                      // by skin
    std::vector<vt::Gradient> trails;                      // by skin
    std::vector<vt::Color> skinColors;                     // by skin: the ball's main colour
    std::vector<vt::Gradient> backdrops;                   // by colour: top (key 0), bottom (key 1)
    std::array<SceneryArt, 9> scenery;                     // by colour

    // Scene pieces.
    vt::SpriteRef white;        // 1x1, tinted by its renderer
    vt::SpriteRef softDot;      // round soft blob: shadows, particles
    vt::SpriteRef laneShadow;   // under the working lane
    vt::SpriteRef perfectZone;  // centre-zone marker on a pane
    // Neutral steel gears (the atlas layout of gearTextures), their flat silhouettes for the
    // shadows, and the plate that holds them at the screen edge.
    vt::SpriteRef gearBig, gearSmall, gearHousing;
    vt::SpriteRef gearBigShadow, gearSmallShadow;
    vt::SpriteRef beam;
    vt::SpriteRef perfectLine, perfectCircle;
    vt::SpriteRef boosterCore, boosterAura, boosterRing;
    vt::SpriteRef tutorialMarker;
    vt::SpriteRef glassSilhouette;
    vt::SpriteRef shard;
    vt::SpriteRef wave;         // the break's shock wave ring, white
};

// Paints a fresh set (what GetArt does once); for tools that time or inspect the painting.
Art BuildArt();
const Art& GetArt();

}  // namespace Vantrel::content
