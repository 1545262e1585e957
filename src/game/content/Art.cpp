/*
 * Fills one Art value in order: the palettes, the lists by colour, ornament and skin, then the
 * single scene pieces. The palettes come first because the colour loop paints from them. The lists
 * grow by push_back, so an entry's index is its loop counter, and a skipped push would shift the
 * later entries.
 */
#include "game/content/Art.h"

#include "game/content/ArtParts.h"

namespace Vantrel::content {

using namespace artparts;

Art BuildArt() {
    Art a;
    a.palettes = MakePalettes();
    for (int c = 0; c < 9; ++c) {
        const Palette& p = a.palettes[size_t(c)];
        a.bricks.push_back(PaintBrick(p, c));
        for (int d = 0; d < 4; ++d) a.glasses[size_t(d)].push_back(PaintGlass(p, d));
        a.cracks.push_back(PaintCrack(p));
        a.particleTextures.push_back(PaintParticleTexture(p));
        a.gearTextures.push_back(PaintGearAtlas(p.gear, false));
        a.backdrops.push_back(vt::Gradient{{{0, p.backdropTop}, {1, p.backdropBottom}}});
        a.scenery[size_t(c)] = PaintScenery(c, p);
    }
    for (int o = 0; o < 9; ++o) {
        a.ornaments.push_back(PaintOrnament(o));
        a.ornamentBoxes.push_back(PaintOrnamentBox(o));
    }
    a.ornamentFinish = PaintOrnamentFinish();
    for (int s = 0; s < kSkinCount; ++s) {
        a.skins.push_back(PaintSkin(s));
        a.trails.push_back(SkinTrail(s));
        a.skinColors.push_back(SkinColor(s));
    }

    // Four pixels at 4 pixels per unit give the 1x1 size.
    artkit::Canvas white(4, 4);
    white.p.Clear(vt::Color::White());
    a.white = artkit::ToSprite(white, 4, "white");
    a.softDot = PaintSoftDot();
    a.laneShadow = PaintLaneShadow();
    a.perfectZone = PaintPerfectZone();
    // Each atlas is painted once and serves both a big and a small gear; the flat one is white so
    // that the renderer can tint the shadows.
    const vt::TextureRef steel = PaintGearAtlas(vt::Color::Hex(0xc9d2de), false);
    const vt::TextureRef flat = PaintGearAtlas(vt::Color::White(), true);
    a.gearBig = GearSprite(steel, true, "gear_big");
    a.gearSmall = GearSprite(steel, false, "gear_small");
    a.gearBigShadow = GearSprite(flat, true, "gear_big_shadow");
    a.gearSmallShadow = GearSprite(flat, false, "gear_small_shadow");
    a.gearHousing = PaintGearHousing();
    a.beam = PaintBeam();
    a.perfectLine = PaintPerfectLine();
    a.perfectCircle = PaintPerfectCircle();
    a.boosterCore = PaintBoosterCore();
    a.boosterAura = PaintBoosterAura();
    a.boosterRing = PaintBoosterRing();
    a.tutorialMarker = PaintTutorialMarker();
    a.glassSilhouette = PaintGlassSilhouette();
    a.shard = PaintShard();
    a.wave = PaintWave();
    return a;
}

const Art& GetArt() {
    // Built on the first call, and the language makes concurrent first callers wait until it is
    // done; later calls return the same object.
    static const Art art = BuildArt();
    return art;
}

}  // namespace Vantrel::content
