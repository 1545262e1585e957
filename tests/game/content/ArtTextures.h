// Every texture of an art set, for the tests that paint or inspect all of it.
#pragma once
#include <set>
#include <vector>

#include "game/content/Art.h"
#include "platform/render/Texture.h"

namespace Vantrel::content {

// Every texture of an art set, each once, in the set's order.
inline std::vector<vt::TextureRef> ArtTextures(const Art& a) {
    // Keeps the order in which textures are first met, which the set beside it, sorted by address,
    // could not give.
    std::vector<vt::TextureRef> out;
    std::set<const vt::Texture*> seen;
    // The second member of insert's result is true only for a new pointer, so sprites cut from one
    // atlas add that atlas once. Null references are skipped.
    auto add = [&](const vt::TextureRef& t) {
        if (t && seen.insert(t.get()).second) out.push_back(t);
    };
    auto sprites = [&](const std::vector<vt::SpriteRef>& v) {
        for (const auto& s : v)
            if (s) add(s->texture);
    };
    sprites(a.bricks);
    for (const auto& g : a.glasses) sprites(g);
    sprites(a.cracks);
    for (const auto& t : a.particleTextures) add(t);
    for (const auto& t : a.gearTextures) add(t);
    sprites(a.ornaments);
    sprites(a.ornamentBoxes);
    sprites(a.skins);
    // Most lists here may be empty and the particle may be null, depending on the background.
    for (const SceneryArt& s : a.scenery) {
        for (const auto* g : {&s.objectsLeft, &s.objectsMiddle, &s.objectsRight, &s.icesLeft, &s.icesRight,
                              &s.bridgesBackground, &s.bridgesForeground})
            sprites(*g);
        if (s.particle) add(s.particle->texture);
    }
    // A texture already met in the arrays above keeps its earlier place and is not added again.
    for (const auto& s : {a.ornamentFinish, a.white, a.softDot, a.laneShadow, a.perfectZone, a.gearBig, a.gearSmall,
                          a.gearHousing, a.gearBigShadow, a.gearSmallShadow, a.beam, a.perfectLine, a.perfectCircle,
                          a.boosterCore, a.boosterAura, a.boosterRing, a.tutorialMarker, a.glassSilhouette, a.shard,
                          a.wave})
        if (s) add(s->texture);
    return out;
}

}  // namespace Vantrel::content
