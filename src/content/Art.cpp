/*
 * Paints every picture as a block of one flat colour. Build fills the nine palettes first, because
 * the bricks, panes, cracks, particles and gear textures take their colours from them, then adds
 * the ornaments, skins and scene pieces, which do not. GetArt runs it on the first call and hands
 * out the same object from then on.
 */
#include "content/Art.h"

#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace Vantrel::content {

namespace {

vt::Rgba8 ToPixel(vt::Color c) {
    // Clamping keeps the conversion to a byte in range, and adding 0.5 rounds to nearest: 0.85
    // gives 217.25, stored as 217.
    auto ch = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// A flat sprite of the given world size; the real painted art replaces these.
vt::SpriteRef Flat(vt::Color c, float w, float h, const char* name) {
    const float ppu = 64;
    // Pixel sizes are truncated, so a 10 by 0.95 brick becomes 640 by 60 pixels. The floor of 1
    // keeps a very small size from giving an empty image.
    vt::Image img(std::max(1, int(w * ppu)), std::max(1, int(h * ppu)), ToPixel(c));
    return vt::Sprite::Create(vt::Textures::Create(std::move(img), name), ppu, {0.5f, 0.5f}, {}, name);
}

vt::TextureRef FlatTexture(vt::Color c, const char* name) {
    return vt::Textures::Create(vt::Image(8, 8, ToPixel(c)), name);
}

// Five colours fill twelve fields: the accent also colours the zone, beam and aura, the glass
// colour the particles and the brick colour the gears. Crack and gear shadow are the same in every
// palette.
Palette MakePalette(unsigned top, unsigned bottom, unsigned brick, unsigned glass, unsigned accent) {
    Palette p;
    p.backdropTop = vt::Color::Hex(top);
    p.backdropBottom = vt::Color::Hex(bottom);
    p.brick = vt::Color::Hex(brick);
    p.glass = vt::Color::Hex(glass, 0.85f);
    p.crack = vt::Color::Hex(0x202020, 0.8f);
    p.ornament = vt::Color::Hex(accent);
    p.perfectZone = vt::Color::Hex(accent, 0.9f);
    p.particle = vt::Color::Hex(glass);
    p.gear = vt::Color::Hex(brick);
    p.gearShadow = vt::Color::Hex(0x000000, 0.35f);
    p.beam = vt::Color::Hex(accent);
    p.aura = vt::Color::Hex(accent, 0.8f);
    return p;
}

Art Build() {
    Art a;
    // The position in this list is the colour index used by every by-colour list below.
    a.palettes = {
        MakePalette(0x2b5876, 0x4e4376, 0x3a6073, 0x9be7ff, 0xffd166),
        MakePalette(0x614385, 0x516395, 0x5b3f8c, 0xd6c3ff, 0xff9f1c),
        MakePalette(0x134e5e, 0x71b280, 0x1f6f5c, 0xc8ffe0, 0xffe66d),
        MakePalette(0xee9ca7, 0xffdde1, 0xc2607a, 0xfff0f3, 0x7bdff2),
        MakePalette(0x1f1c2c, 0x928dab, 0x3b3755, 0xe0dcff, 0xf72585),
        MakePalette(0xff7e5f, 0xfeb47b, 0xc8553d, 0xfff1e0, 0x2ec4b6),
        MakePalette(0x0f2027, 0x2c5364, 0x203a43, 0xa0e9ff, 0xf9c74f),
        MakePalette(0x42275a, 0x734b6d, 0x5e3a6e, 0xf5d0ff, 0x90f1ef),
        MakePalette(0x3a7bd5, 0x00d2ff, 0x2d5fa6, 0xe6fbff, 0xffb703),
    };
    for (int c = 0; c < 9; ++c) {
        const Palette& p = a.palettes[size_t(c)];
        a.bricks.push_back(Flat(p.brick, 10, 0.95f, "brick"));
        // Panes narrow with difficulty: 3.6, 3.0, 2.4 and 1.8 wide for d from 0 to 3. One push per
        // colour keeps the inner index equal to the colour.
        for (int d = 0; d < 4; ++d) a.glasses[size_t(d)].push_back(Flat(p.glass, 3.6f - 0.6f * d, 0.95f, "glass"));
        a.cracks.push_back(Flat(p.crack, 0.8f, 0.8f, "crack"));
        a.particleTextures.push_back(FlatTexture(p.particle, "particle"));
        a.gearTextures.push_back(FlatTexture(p.gear, "gear"));
    }
    for (int o = 0; o < 9; ++o) {
        a.ornaments.push_back(Flat(vt::Color::White(), 0.8f, 0.5f, "ornament"));
        a.ornamentBoxes.push_back(Flat(vt::Color::White(), 1, 1, "ornament_box"));
    }
    a.ornamentFinish = Flat(vt::Color::White(), 1.2f, 0.6f, "ornament_finish");
    for (int s = 0; s < 9; ++s) {
        vt::Color c = vt::Color::Hex(0xffffff);
        a.skins.push_back(Flat(c, 1, 1, "skin"));
        // The trail keeps its colour and fades from opaque at 0 to fully transparent at 1.
        a.trails.push_back(vt::Gradient{{{0, c}, {1, c.WithAlpha(0)}}});
    }
    a.white = Flat(vt::Color::White(), 1, 1, "white");
    a.softDot = Flat(vt::Color::White(), 1, 1, "dot");
    a.laneShadow = Flat(vt::Color::Hex(0x000000, 0.3f), 4, 0.4f, "lane_shadow");
    a.perfectZone = Flat(vt::Color::White(), 1, 0.1f, "perfect_zone");
    a.gearBig = Flat(vt::Color::White(), 1.6f, 1.6f, "gear_big");
    a.gearSmall = Flat(vt::Color::White(), 0.9f, 0.9f, "gear_small");
    a.gearHousing = Flat(vt::Color::White(), 1.8f, 1.0f, "gear_housing");
    a.beam = Flat(vt::Color::White(), 0.3f, 1.0f, "beam");
    a.perfectLine = Flat(vt::Color::White(), 0.2f, 6, "perfect_line");
    a.perfectCircle = Flat(vt::Color::White(), 1, 1, "perfect_circle");
    a.boosterCore = Flat(vt::Color::Hex(0xfff3b0), 0.8f, 0.8f, "booster");
    a.boosterAura = Flat(vt::Color::White(), 1.6f, 1.6f, "booster_aura");
    a.boosterRing = Flat(vt::Color::White(), 1.2f, 1.2f, "booster_ring");
    // The marker and the silhouette below have the size of the widest pane, the one at difficulty
    // 0.
    a.tutorialMarker = Flat(vt::Color::White(), 3.6f, 0.95f, "tutorial_marker");
    a.glassSilhouette = Flat(vt::Color::White(), 3.6f, 0.95f, "glass_silhouette");
    a.shard = Flat(vt::Color::White(), 0.3f, 0.3f, "shard");
    return a;
}

}  // namespace

const Art& GetArt() {
    // A local static is initialised once even when several threads make the first call together;
    // the others wait for it.
    static const Art art = Build();
    return art;
}

}  // namespace Vantrel::content
