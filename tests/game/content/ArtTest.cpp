/*
 * Checks the art set that GetArt returns as a whole: that its arrays are full, that its palettes
 * can be told apart, and that chosen pixels have the alpha and colour the drawing code relies on.
 * Most tests walk the nine colour indices, and an index means the same palette in palettes,
 * backdrops and the second dimension of glasses. Pixels are read through PixelAt, which turns a
 * fraction of a sprite's rectangle into a texel, and colours are compared through ColourDistance.
 * The tests only read the shared set, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "game/content/Art.h"
#include "game/content/SceneValues.h"
#include "platform/paint/ColorOps.h"
#include "platform/render/Sprite.h"

using namespace Vantrel::content;
using vt::Color;
using vt::Rgba8;

namespace {

// The pixel at (u, v) of a sprite, both in [0, 1] across its rectangle from the top-left.
Rgba8 PixelAt(const vt::Sprite& s, float u, float v, const vt::TextureRef& texture = nullptr) {
    // A texture given by the caller replaces the sprite's own while the rectangle stays the
    // sprite's, which is how one gear is looked up in every atlas.
    const vt::Image& img = (texture ? texture : s.texture)->Pixels();
    // At u = 1 the product is the full width, one past the last column, so it is clamped: a 100
    // wide rectangle gives 99 for u = 1 and 50 for u = 0.5.
    const int x = s.rect.x + std::min(int(u * float(s.rect.w)), s.rect.w - 1);
    const int y = s.rect.y + std::min(int(v * float(s.rect.h)), s.rect.h - 1);
    return img.At(x, y);
}

// Sums the three channel differences and ignores alpha, so black against white is 3 and a step of
// 0.1 in each channel is 0.3.
float ColourDistance(Color a, Color b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The pixel is brought to the float scale first, so the same thresholds serve for pixels and for
// catalogue colours.
float ColourDistance(Rgba8 p, Color c) { return ColourDistance(vt::FromRgba8(p), c); }

// Mean alpha over the middle of a pane, below its top face.
float BodyAlpha(const vt::Sprite& s) {
    float sum = 0;
    // Counted in the inner loop's step, because the rounding of the float steps decides how many
    // samples are taken.
    int n = 0;
    for (float u = 0.3f; u <= 0.7f; u += 0.02f)
        for (float v = 0.45f; v <= 0.75f; v += 0.05f, ++n) sum += float(PixelAt(s, u, v).a) / 255;
    return sum / float(n);
}

}  // namespace

TEST(Art, EveryCatalogueArrayHasNineLiveEntries) {
    const Art& art = GetArt();
    // A failed ASSERT here leaves only this lambda, so the arrays after it are still checked.
    auto sprites = [](const std::vector<vt::SpriteRef>& v, const char* what) {
        ASSERT_EQ(v.size(), 9u) << what;
        for (const auto& s : v) {
            // Must stop before the next line, which reads through the sprite.
            ASSERT_TRUE(s && s->texture) << what;
            EXPECT_FALSE(s->rect.Empty()) << what;
        }
    };
    sprites(art.bricks, "bricks");
    for (const auto& set : art.glasses) sprites(set, "glasses");
    sprites(art.cracks, "cracks");
    sprites(art.ornaments, "ornaments");
    sprites(art.ornamentBoxes, "ornament boxes");
    sprites(art.skins, "skins");
    ASSERT_EQ(art.particleTextures.size(), 9u);
    ASSERT_EQ(art.gearTextures.size(), 9u);
    for (const auto& t : art.particleTextures) EXPECT_TRUE(t && !t->Pixels().Empty());
    for (const auto& t : art.gearTextures) EXPECT_TRUE(t && !t->Pixels().Empty());
    EXPECT_EQ(art.trails.size(), 9u);
    EXPECT_EQ(art.skinColors.size(), 9u);
    EXPECT_EQ(art.backdrops.size(), 9u);
    EXPECT_TRUE(art.ornamentFinish && art.ornamentFinish->texture);
}

TEST(Art, PalettesAreNineDistinctMoods) {
    const Art& art = GetArt();
    std::set<std::string> names;
    for (size_t i = 0; i < 9; ++i) {
        const Palette& a = art.palettes[i];
        names.insert(a.name);
        EXPECT_GT(std::string(a.why).size(), 10u) << a.name;
        // The blocks must stand off their own backdrop, or the lanes vanish.
        const Color mid = Color::Lerp(a.backdropTop, a.backdropBottom, 0.5f);
        // Measured against the middle of the gradient; a brick that differs by 0.12 in each
        // channel has 0.36 and just passes.
        EXPECT_GT(ColourDistance(a.brick, mid), 0.35f) << a.name;
        // The backdrop the catalogue hands to the background manager is the palette's.
        EXPECT_EQ(art.backdrops[i].keys.at(0).color, a.backdropTop);
        // A gradient with too few keys makes at() throw, which fails the test instead of reading
        // past the end.
        EXPECT_EQ(art.backdrops[i].keys.at(1).color, a.backdropBottom);
        // Starts after i, so each pair is compared once and no palette against itself.
        for (size_t j = i + 1; j < 9; ++j) {
            const Palette& b = art.palettes[j];
            const float backdrop = ColourDistance(a.backdropTop, b.backdropTop) + ColourDistance(a.backdropBottom, b.backdropBottom);
            // The three distances are added, so two palettes may share a brick colour if their
            // backdrops are far enough apart.
            EXPECT_GT(backdrop + ColourDistance(a.brick, b.brick), 0.6f) << a.name << " vs " << b.name;
        }
    }
    // The set drops repeated names, so nine entries mean nine different ones.
    EXPECT_EQ(names.size(), 9u);
}

TEST(Art, PanesAreClearInTheMiddleSolidOnTheFrameAndDarkenWithDifficulty) {
    const Art& art = GetArt();
    for (size_t c = 0; c < 9; ++c) {
        // Starts again for each colour, so even the first difficulty needs a mean alpha above
        // 0.04.
        float previous = 0;
        for (size_t d = 0; d < 4; ++d) {
            // Difficulty comes first and colour second in this array.
            const vt::Sprite& pane = *art.glasses[d][c];
            // Drawn at the lane's own size, so the frame is never stretched.
            EXPECT_NEAR(pane.Size().x, kLaneTemplates[d].paneWidth, 0.02f);
            EXPECT_NEAR(pane.Size().y, kLaneHeight, 0.02f);
            const Rgba8 centre = PixelAt(pane, 0.5f, 0.55f);
            EXPECT_GT(centre.a, 40) << "colour " << c << " difficulty " << d;
            EXPECT_LT(centre.a, 215) << "colour " << c << " difficulty " << d;
            EXPECT_EQ(PixelAt(pane, 0.01f, 0.5f).a, 255) << "left post, colour " << c << " difficulty " << d;
            EXPECT_EQ(PixelAt(pane, 0.99f, 0.5f).a, 255) << "right post, colour " << c << " difficulty " << d;
            const float body = BodyAlpha(pane);
            // The step of 0.04 is about 10 of 255 alpha levels, and the steps add up: the fourth
            // difficulty must lie above 0.16.
            EXPECT_GT(body, previous + 0.04f) << "difficulty " << d << " is no darker than the one before";
            previous = body;
        }
    }
}

TEST(Art, EachSkinShowsItsColourAtItsCentreAndLeadsItsTrail) {
    const Art& art = GetArt();
    for (size_t s = 0; s < 9; ++s) {
        const Color colour = art.skinColors[s];
        const Rgba8 centre = PixelAt(*art.skins[s], 0.5f, 0.5f);
        EXPECT_EQ(centre.a, 255) << s;
        // The drawn pixel gets a wider tolerance than the trail's head below, which is compared
        // colour to colour.
        EXPECT_LT(ColourDistance(centre, colour), 0.2f) << "skin " << s;
        const Color head = art.trails[s].First();
        EXPECT_LT(ColourDistance(head, colour), 0.01f) << "skin " << s;
        EXPECT_EQ(art.trails[s].keys.back().color.a, 0) << "a trail fades out, skin " << s;
        for (size_t t = s + 1; t < 9; ++t) EXPECT_GT(ColourDistance(colour, art.skinColors[t]), 0.3f) << s << " vs " << t;
        // A ball is round: its corners are empty.
        EXPECT_EQ(PixelAt(*art.skins[s], 0.02f, 0.02f).a, 0) << s;
    }
}

TEST(Art, GearTexturesKeepTheLayoutOfTheGearSprites) {
    // The gears swap their texture for the palette's: the sprite rectangles must find the
    // same gear in every atlas, solid on its rim and open at its axle.
    const Art& art = GetArt();
    // These are pointers to sprite references, hence the double dereference below; the shadows
    // must line up with the atlases just as the gears do.
    for (const auto* sprite : {&art.gearBig, &art.gearSmall, &art.gearBigShadow, &art.gearSmallShadow}) {
        for (const auto& atlas : art.gearTextures) {
            // The rectangles are in pixels, so an atlas of another size would put them over the
            // wrong part of the picture.
            ASSERT_EQ(atlas->Width(), (*sprite)->texture->Width());
            ASSERT_EQ(atlas->Height(), (*sprite)->texture->Height());
            EXPECT_EQ(PixelAt(**sprite, 0.5f, 0.5f, atlas).a, 0) << "axle hole";
            EXPECT_EQ(PixelAt(**sprite, 0.6f, 0.5f, atlas).a, 255) << "hub";
            EXPECT_EQ(PixelAt(**sprite, 0.5f, 0.87f, atlas).a, 255) << "rim";
            // Without a texture argument this reads the sprite's own texture, which must have the
            // same hole.
            EXPECT_EQ(PixelAt(**sprite, 0.5f, 0.5f).a, 0);
        }
    }
    EXPECT_NEAR(art.gearBig->Size().x, 1.6f, 0.01f);
    EXPECT_NEAR(art.gearSmall->Size().x, 0.9f, 0.01f);
    // Each palette's gears are in its own metal.
    const Rgba8 a = PixelAt(*art.gearBig, 0.6f, 0.5f, art.gearTextures[0]);
    const Rgba8 b = PixelAt(*art.gearBig, 0.6f, 0.5f, art.gearTextures[7]);
    // The hub is opaque in every atlas, as checked above, so a difference here comes from the
    // colour.
    EXPECT_FALSE(a == b);
}

TEST(Art, TintedSpritesCarryNoColourOfTheirOwn) {
    // These take their colour from the renderer (palette ornament, particle, aura, beam...):
    // any hue painted into them would shift every palette.
    const Art& art = GetArt();
    // A copy, so that the sprites added below do not end up in the shared art set.
    std::vector<vt::SpriteRef> tinted = art.ornaments;
    for (const auto& s : {art.shard, art.softDot, art.beam, art.perfectZone, art.perfectCircle, art.perfectLine, art.boosterAura,
                          art.boosterRing, art.wave, art.gearBigShadow, art.glassSilhouette, art.tutorialMarker})
        tinted.push_back(s);
    for (const SceneryArt& s : art.scenery)
        if (s.particle) tinted.push_back(s.particle);
    for (const auto& s : tinted) {
        int coloured = 0, visible = 0;
        for (const Rgba8& p : s->texture->Pixels().pixels) {
            // Pixels under a quarter of full alpha count neither as visible nor as coloured.
            if (p.a < 64) continue;
            ++visible;
            // The spread between the channels tells grey from hue: 200, 196, 195 spreads 5 and
            // passes, 200, 193, 200 spreads 7 and counts as coloured.
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 6) ++coloured;
        }
        // Without this a fully transparent texture would pass the hue check with nothing looked
        // at.
        EXPECT_GT(visible, 0) << s->name;
        EXPECT_EQ(coloured, 0) << s->name;
    }
}

TEST(Art, EachBackgroundHasTheSceneryItsVariantPlaces) {
    struct Expect {
        bool left, middle, right, ices, bridges, particles;
    };
    // Colour index i dresses background variant i + 1.
    const Expect table[9] = {
        {true, true, true, false, false, true},   {false, false, false, true, false, false},
        {true, true, true, false, false, false},  {false, false, false, false, true, false},
        {true, true, true, false, false, false},  {true, true, true, false, false, true},
        {false, false, false, true, false, true}, {true, true, true, false, false, false},
        {true, false, true, false, false, true},
    };
    const Art& art = GetArt();
    for (size_t i = 0; i < 9; ++i) {
        const SceneryArt& s = art.scenery[i];
        const Expect& e = table[i];
        EXPECT_EQ(!s.objectsLeft.empty(), e.left) << i;
        EXPECT_EQ(!s.objectsMiddle.empty(), e.middle) << i;
        EXPECT_EQ(!s.objectsRight.empty(), e.right) << i;
        // Ice and bridges come in pairs, so where the table says true one filled list of the two
        // is not enough. Index 1, for example, needs ice on both sides and nothing else.
        EXPECT_EQ(!s.icesLeft.empty() && !s.icesRight.empty(), e.ices) << i;
        EXPECT_EQ(!s.bridgesBackground.empty() && !s.bridgesForeground.empty(), e.bridges) << i;
        EXPECT_EQ(s.particle != nullptr, e.particles) << i;
        // Empty lists pass straight through; this looks for null entries in the lists that are
        // filled.
        for (const auto* group : {&s.objectsLeft, &s.objectsMiddle, &s.objectsRight, &s.icesLeft, &s.icesRight,
                                  &s.bridgesBackground, &s.bridgesForeground})
            for (const auto& sprite : *group) ASSERT_TRUE(sprite && sprite->texture) << i;
    }
}
