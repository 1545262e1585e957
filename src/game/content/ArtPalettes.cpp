// The nine palettes, in colour-index order. Each is built around one scene (it is also the
// palette of the background variant with the same index): a backdrop gradient, blocks in a
// colour that stands off the backdrop, nearly white glass carrying a hint of the scene, and
// one accent that pops on the glass for the perfect zone.
#include "game/content/ArtParts.h"

namespace Vantrel::content::artparts {

using artkit::Hex;

namespace {

// Turns a compact table of packed colours into the nine Palette records that the painters draw
// with. Each Spec is one row of that table; MakePalettes walks the rows in index order, converts
// the numbers with Hex and adds the alphas that are the same in every row. Rows are initialised by
// position, so the field order here and the value order in kSpecs have to change together: two
// swapped colours would still compile and show up only on screen.
struct Spec {
    const char* name;
    const char* why;
    // These eight colours and gearShadowAlpha fill the first line of numbers in a row.
    unsigned top, bottom, brick, glass, ornament, perfect, gear, gearShadow;
    float gearShadowAlpha;
    // These eight colours and the two alphas after them fill the second line of numbers in a row.
    unsigned beam, aura, blockParticle, wave, far, near, accent, ambient;
    float farAlpha, nearAlpha;
};

// clang-format off
constexpr Spec kSpecs[9] = {
    {"Lagoon", "sunlit shallows: aqua into deep blue, coral blocks as the warm complement of the water, sand-gold accents",
     0x46d2d6, 0x0b4a86, 0xff7a59, 0xc4f8ff, 0xffe27a, 0xfff35c, 0x8fd8e0, 0x06294d, 0.45f,
     0x9ff7ff, 0xfff27a, 0xff9c7f, 0xe8feff, 0x1c94b4, 0x0a5a8c, 0x7ff0e6, 0xffffff, 0.55f, 0.75f},
    {"Glacier", "noon on the ice: pale sky into cornflower, cobalt blocks, a rose zone that pops on white glass",
     0xe6f7ff, 0x7aa6e8, 0x2f56a6, 0xf4fcff, 0xa6f0ff, 0xff5f9e, 0xa9c2ec, 0x1d3b73, 0.40f,
     0xcff4ff, 0xff8cc0, 0x6f93d8, 0xffffff, 0xa9cdf4, 0x6f9ee0, 0xffffff, 0xffffff, 0.6f, 0.85f},
    {"Cosmos", "deep space: ink violet into a nebula glow, periwinkle blocks, gold stars and a cyan zone",
     0x150a3e, 0x5b2a9a, 0x5e4bd1, 0xe8d8ff, 0xffd95e, 0x4ff0ff, 0xb9a6ff, 0x0a0420, 0.50f,
     0xc9a8ff, 0x4ff0ff, 0x8f7dff, 0xf0e6ff, 0x3d2480, 0x6a3fb8, 0xffd95e, 0xfff2c0, 0.6f, 0.8f},
    {"Harbour", "sunset over the harbour: tangerine sky into plum, night-blue blocks, amber lamps",
     0xff8a5c, 0x6e2f8e, 0x2d2459, 0xffe2d2, 0xffb84d, 0xfff06a, 0xd9a090, 0x2a1033, 0.45f,
     0xffc9a0, 0xffd36b, 0x5a4a9a, 0xfff1e6, 0xb95a7c, 0x4a1f5c, 0xffc46b, 0xffe0b0, 0.55f, 0.9f},
    {"Balloons", "a warm morning: butter into salmon, denim blocks as the cool counterweight, bright cyan zone",
     0xffeaa6, 0xff9d8a, 0x3b5ba5, 0xfff8ec, 0xffd23f, 0x2fdcff, 0xbccaea, 0x7a3b3b, 0.35f,
     0xfff1c2, 0x2fdcff, 0x6f8fd6, 0xffffff, 0xffd0b8, 0xfff6ea, 0xff6b5e, 0xffffff, 0.7f, 0.9f},
    {"Autumn", "amber afternoon into wine-red dusk, walnut blocks, a lime zone as the complement of the leaves",
     0xf9c270, 0xa3323f, 0x6b3522, 0xfff0d6, 0xffcc66, 0xa8ff5c, 0xd8a06a, 0x3a1010, 0.45f,
     0xffd08a, 0xa8ff5c, 0x8c5038, 0xfff4e0, 0xc8624a, 0x6e2230, 0xff9a3c, 0xffb347, 0.55f, 0.85f},
    {"Polar night", "a clear arctic night: ink navy into teal, steel-blue blocks, aurora greens",
     0x050d24, 0x0b5560, 0x3d5f9e, 0xaaf5ff, 0x9dffb0, 0x5dffa0, 0x8fb4d8, 0x000814, 0.55f,
     0x7dffc8, 0x5dffa0, 0x6f92cc, 0xd8fff0, 0x12385a, 0x1b5f7a, 0x7dffe0, 0xffffff, 0.6f, 0.85f},
    {"Neon", "synthwave: midnight purple into hot pink, ultramarine blocks, electric cyan and yellow",
     0x1c0538, 0xe0387e, 0x2b1f7a, 0xffd2f0, 0x33f5e0, 0xfff23a, 0xb07cff, 0x12002a, 0.50f,
     0x33f5e0, 0xfff23a, 0x5a48d8, 0xfff0fa, 0x7a1f86, 0x33f5e0, 0xff5fd2, 0xffffff, 0.55f, 0.9f},
    {"Daybreak", "the home screen: soft sky blue into lavender, coral-pink blocks, sunny accents; light and friendly",
     0x8fd3ff, 0xd9c2ff, 0xff6f8e, 0xf6fbff, 0xfff07a, 0x19e3c2, 0xf3bccd, 0x5a4a9a, 0.35f,
     0xffffff, 0xfff07a, 0xff9fb4, 0xffffff, 0xeef4ff, 0xffffff, 0xfff3b0, 0xffffff, 0.65f, 0.9f},
};
// clang-format on

}  // namespace

std::array<Palette, 9> MakePalettes() {
    std::array<Palette, 9> out;
    // The bound has to agree with the size of kSpecs and of the returned array. A row left out of
    // kSpecs would still compile, but would be zero-initialised and give a null name and black
    // colours.
    for (size_t i = 0; i < 9; ++i) {
        const Spec& s = kSpecs[i];
        Palette& p = out[i];
        p.name = s.name;
        p.why = s.why;
        p.backdropTop = Hex(s.top);
        p.backdropBottom = Hex(s.bottom);
        // Has to be set before crack, which is darkened from p.brick and not from the table.
        p.brick = Hex(s.brick);
        p.glass = Hex(s.glass);
        // A crack is a split in the brick: the brick's own colour in deep shadow.
        p.crack = vt::Darken(p.brick, 0.62f);
        p.ornament = Hex(s.ornament);
        p.perfectZone = Hex(s.perfect);
        p.gear = Hex(s.gear);
        // The shadow's strength is set per palette, from 0.35 in the light scenes to 0.55 in Polar
        // night.
        p.gearShadow = Hex(s.gearShadow, s.gearShadowAlpha);
        p.beam = Hex(s.beam);
        // Aura, wave and ambient take a fixed alpha here, so a change to one of these numbers
        // affects all nine palettes.
        p.aura = Hex(s.aura, 0.85f);
        p.blockParticle = Hex(s.blockParticle);
        p.wave = Hex(s.wave, 0.9f);
        // In each row the far alpha is lower than the near one, so distant scenery lets more of
        // the backdrop through. The scenery painters read this alpha back from the colour.
        p.sceneryFar = Hex(s.far, s.farAlpha);
        p.sceneryNear = Hex(s.near, s.nearAlpha);
        p.sceneryAccent = Hex(s.accent);
        p.ambient = Hex(s.ambient, 0.8f);
    }
    return out;
}

}  // namespace Vantrel::content::artparts
