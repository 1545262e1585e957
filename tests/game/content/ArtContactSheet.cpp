// A developer's look at all of the game's art: paints a fresh set (timing it), lays every
// picture out on contact sheets and writes them as PNG files, to be looked at by eye.
// Not part of the normal run:
//   vantrel_tests --gtest_also_run_disabled_tests --gtest_filter='ArtContactSheet.*'
// Files go to $VANTREL_ART_SHEETS (default /tmp): art_lanes.png, art_zoom.png, art_items.png, art_scenery_a.png, art_scenery_b.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/content/Art.h"
#include "game/content/ArtTextures.h"
#include "game/content/SceneValues.h"
#include "platform/paint/Painter.h"
#include "platform/render/Png.h"
#include "platform/render/Sprite.h"

using namespace Vantrel::content;
using vt::Color;
using vt::Image;
using vt::Rgba8;
using vt::Vec2;

namespace {

// Where Blit may draw: the preview panel being painted.
struct ClipRect {
    // The defaults reach far past the sheets made here, so Blit is then bounded by the image
    // alone. The two previews narrow this rectangle to their panel and leave it so; whoever calls
    // them must assign {} before drawing elsewhere, or later pictures are cut to the last panel.
    int x0 = 0, y0 = 0, x1 = 1 << 20, y1 = 1 << 20;
} gClip;

// u and v run from 0 to 1 across r, with v growing downwards like the pixel rows. Texel centres
// lie at half steps, hence the 0.5: in a rectangle 4 texels wide, u = 0.5 gives x = 1.5, an even
// mix of texels 1 and 2.
Color Sample(const vt::Texture& t, const vt::RectI& r, float u, float v) {
    // Bilinear inside the sprite's rectangle, clamped at its edges.
    const float x = std::clamp(u * float(r.w) - 0.5f, 0.0f, float(r.w) - 1), y = std::clamp(v * float(r.h) - 0.5f, 0.0f, float(r.h) - 1);
    // x and y are already at least 0, so the cast rounds down. The second texel is held to the
    // last column and row, so that nothing outside the sprite's rectangle is read.
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, r.w - 1), y1 = std::min(y0 + 1, r.h - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    // Colour is weighted by alpha before mixing, so a transparent texel adds no colour of its own.
    // Halfway between opaque white and transparent black this gives 0.5 in all four channels,
    // which is white at half coverage and not grey.
    auto px = [&](int xx, int yy) {
        const Color c = vt::FromRgba8(t.Pixels().At(r.x + xx, r.y + yy));
        return Color{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    };
    const Color top = Color::Lerp(px(x0, y0), px(x1, y0), fx), bottom = Color::Lerp(px(x0, y1), px(x1, y1), fx);
    return Color::Lerp(top, bottom, fy);  // premultiplied
}

// Draws the sprite with its pivot at (cx, cy) on the sheet, `scale` sheet pixels per world unit.
void Blit(Image& dst, const vt::SpriteRef& s, float cx, float cy, float scale, Color tint = Color::White(), bool flipX = false,
          Vec2 size = {}, float rotation = 0, const vt::TextureRef& mainTex = nullptr) {
    if (!s || !s->texture) return;
    // A replacement texture changes only the pixels: rectangle, pivot and size still come from the
    // sprite, so it has to share the layout of the sprite's own texture.
    const vt::Texture& tex = mainTex ? *mainTex : *s->texture;
    // A size with a positive x replaces both dimensions and stretches the picture; otherwise the
    // sprite keeps its own world size.
    const Vec2 world = size.x > 0 ? size : s->Size();
    const float w = world.x * scale, h = world.y * scale;
    // The pivot is measured from the bottom of the sprite while sheet rows grow downwards, hence 1
    // - pivot.y. With a pivot.y of 0.25 and h = 40 the top edge lies 30 pixels above the pivot and
    // the bottom edge 10 below.
    const float left = -s->pivot.x * w, top = -(1 - s->pivot.y) * h;
    const float cs = std::cos(rotation), sn = std::sin(rotation);
    // The diagonal is at least the distance from a pivot inside the sprite to its farthest corner,
    // so the square scanned below holds the sprite at every rotation.
    const float reach = std::hypot(w, h);
    for (int y = int(cy - reach); y < int(cy + reach); ++y)
        for (int x = int(cx - reach); x < int(cx + reach); ++x) {
            // Besides clipping to the panel, this keeps dst.At inside the image, since the scanned
            // square may well hang over the sheet's edges.
            if (x < std::max(0, gClip.x0) || y < std::max(0, gClip.y0) || x >= std::min(dst.width, gClip.x1) || y >= std::min(dst.height, gClip.y1)) continue;
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            // The offset from the pivot is turned back by the rotation, which finds the sprite's
            // point under each sheet pixel and leaves no holes. The angle is in radians, and as y
            // points down, positive values turn the picture clockwise.
            const float lx = dx * cs + dy * sn, ly = -dx * sn + dy * cs;
            float u = (lx - left) / w, v = (ly - top) / h;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            // The mirroring happens inside the sprite's box, after the bounds test, so the box
            // stays where the unflipped pivot put it. u may become exactly 1 here, which Sample
            // clamps.
            if (flipX) u = 1 - u;
            Color c = Sample(tex, s->rect, u, v);
            // From here alpha includes the tint's alpha but the colour does not yet; ch multiplies
            // it in below. Doing it in both places would darken translucent tints.
            c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
            if (c.a <= 0) continue;
            Rgba8& d = dst.At(x, y);
            const float da = float(d.a) / 255;
            // Source over destination, where the sheet holds plain, not premultiplied, colour.
            // Half coverage over half coverage gives 0.5 + 0.5 * 0.5 = 0.75, and ch divides by
            // that to return to plain colour.
            const float a = c.a + da * (1 - c.a);
            auto ch = [&](float sc, uint8_t dc) { return (sc * tint.a + float(dc) / 255 * da * (1 - c.a)) / std::max(a, 1e-6f); };
            d = vt::ToRgba8({ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), a});
        }
}

// The gradient's ends are in sheet coordinates and move with the panel, so each panel shows the
// full range from top to bottom colour whichever row it is in.
void Backdrop(Image& img, int x, int y, int w, int h, const Palette& p) {
    vt::Painter painter(img);
    painter.Fill(vt::Shape::Rect(float(x), float(y), float(w), float(h)),
                 vt::Paint::Linear({0, float(y)}, {0, float(y + h)}, p.backdropTop, p.backdropBottom));
}

// Overwrites the whole image with 12-pixel squares, so it has to run before anything is drawn.
void Checker(Image& img) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.At(x, y) = ((x / 12 + y / 12) & 1) ? Rgba8{200, 200, 205, 255} : Rgba8{165, 165, 172, 255};
}

// The directory is taken as given and nothing here creates it.
std::string OutDir() {
    const char* d = std::getenv("VANTREL_ART_SHEETS");
    return d ? d : "/tmp";
}

// A failed ASSERT returns from this function only: the test is marked as failed but still goes on
// to the remaining sheets.
void Write(const Image& img, const std::string& name) {
    std::string error;
    const std::string path = OutDir() + "/" + name;
    ASSERT_TRUE(vt::WritePng(img, path, &error)) << error;
    std::printf("wrote %s (%dx%d)\n", path.c_str(), img.width, img.height);
}

// One palette's lane field: the backdrop, a lane of each difficulty, ornaments, a crack, the
// perfect zone on the working lane and a ball above it.
void LanePreview(Image& img, const Art& art, int c, int ox, int oy, int pw, int ph, float k) {
    const Palette& p = art.palettes[size_t(c)];
    Backdrop(img, ox, oy, pw, ph, p);
    gClip = {ox, oy, ox + pw, oy + ph};
    const float mid = float(ox) + float(pw) * 0.5f;
    for (int d = 0; d < 4; ++d) {
        const float pane = kLaneTemplates[size_t(d)].paneWidth;
        // Counted up from the panel's bottom edge: difficulty 3 is centred half a pitch above it
        // and difficulty 0, the working lane, three and a half.
        const float y = float(oy) + float(ph) - (float(3 - d) + 0.5f) * kLanePitch * k;
        // A fixed stagger that looks irregular: for d = 0 to 3 the lanes move by -0.9, 0, 0.9 and
        // -0.45 world units.
        const float shift = float((d * 37) % 5 - 2) * 0.45f * k;
        // Half a pane plus half a block puts the block's inner edge exactly on the edge of the
        // glass.
        const float blockX = (pane / 2 + kBlockWidth / 2) * k;
        Blit(img, art.bricks[size_t(c)], mid + shift - blockX, y, k, Color::White(), false, {kBlockWidth, kLaneHeight});
        Blit(img, art.bricks[size_t(c)], mid + shift + blockX, y, k, Color::White(), true, {kBlockWidth, kLaneHeight});
        Blit(img, art.glasses[size_t(d)][size_t(c)], mid + shift, y, k, Color::White(), false, {pane, kLaneHeight});
        const float ornY = y - (kLaneHeight / 2 + 0.18f) * k;
        // The block terms cancel out to pane / 2 + 0.7, so both ornaments stand 0.7 units outside
        // the glass whatever the block's width. The right one is 4 further on in the list of 9 and
        // so never repeats the left.
        Blit(img, art.ornaments[size_t((c + d) % 9)], mid + shift - blockX + (kBlockWidth / 2 - 0.7f) * k, ornY, k, p.ornament);
        if (d == 0) Blit(img, art.ornamentFinish, mid + shift + blockX - (kBlockWidth / 2 - 0.7f) * k, ornY, k);
        else Blit(img, art.ornaments[size_t((c + d + 4) % 9)], mid + shift + blockX - (kBlockWidth / 2 - 0.7f) * k, ornY, k, p.ornament);
        if (d == 2) Blit(img, art.cracks[size_t(c)], mid + shift - pane / 2 * k - 0.6f * k, y - (kLaneHeight / 2 - 0.3f) * k, k);
        if (d == 0) {
            const float zone = kLaneTemplates[0].perfectZone;
            // The template's zone is a distance to either side of the middle, hence the doubled
            // width.
            Blit(img, art.perfectZone, mid + shift, y - (kLaneHeight / 2 - 0.06f) * k, k, p.perfectZone, false, {zone * 2, 0.12f});
            // Drawn before the ball, so that the ball covers its own flattened shadow.
            Blit(img, art.softDot, mid + shift, y - (kLaneHeight / 2 + 0.05f) * k, k, Color{0, 0, 0, 0.35f}, false, {0.9f, 0.3f});
            Blit(img, art.skins[size_t(c)], mid + shift, y - (kLaneHeight / 2 + 1.1f) * k, k);
        }
    }
    // The gears of a moving lane at the left edge, over the top lane.
    const float gy = float(oy) + 1.0f * k;
    const float gx = float(ox) + 0.1f * k;
    Blit(img, art.gearHousing, gx, gy, k);
    // Each shadow goes down before its gear, 0.08 units to the right and below it.
    Blit(img, art.gearBigShadow, gx + 0.43f * k, gy + 0.08f * k, k, p.gearShadow);
    Blit(img, art.gearBig, gx + 0.35f * k, gy, k, Color::White(), false, {}, 0, art.gearTextures[size_t(c)]);
    Blit(img, art.gearSmallShadow, gx + 1.03f * k, gy - 0.27f * k, k, p.gearShadow);
    Blit(img, art.gearSmall, gx + 0.95f * k, gy - 0.35f * k, k, Color::White(), false, {}, 0, art.gearTextures[size_t(c)]);
    Blit(img, art.beam, float(ox + pw) - 0.1f * k, gy, k, p.beam);
    Blit(img, art.boosterAura, float(ox + pw) - 1.2f * k, gy + 0.3f * k, k, p.aura);
    Blit(img, art.boosterCore, float(ox + pw) - 1.2f * k, gy + 0.3f * k, k);
}

// One palette's background: the backdrop and its scenery laid out as a panel would place it.
void SceneryPreview(Image& img, const Art& art, int c, int ox, int oy, int pw, int ph, float k) {
    const Palette& p = art.palettes[size_t(c)];
    const SceneryArt& s = art.scenery[size_t(c)];
    Backdrop(img, ox, oy, pw, ph, p);
    gClip = {ox, oy, ox + pw, oy + ph};
    const float W = float(pw) / k, H = float(ph) / k;  // world units
    // Lays a group out as a column, with positions in world units from the panel's corner. Even
    // pieces turn by -rot and odd ones by +rot; an empty group draws nothing, and what runs past
    // the bottom is clipped.
    auto put = [&](const std::vector<vt::SpriteRef>& group, float x, float y0, float step, bool far, float rot = 0) {
        for (size_t i = 0; i < group.size(); ++i)
            Blit(img, group[i], float(ox) + x * k, float(oy) + (y0 + step * float(i)) * k, k, far ? s.farTint : Color::White(), false, {},
                 rot * float(i % 2 ? 1 : -1));
    };
    // Slow layer first, then the near one, as the panels stack.
    put(s.bridgesBackground, W * 0.5f, H * 0.18f, H * 0.32f, true);
    put(s.objectsMiddle, W * 0.35f, H * 0.15f, H * 0.22f, true, 0.3f);
    put(s.objectsMiddle, W * 0.68f, H * 0.28f, H * 0.22f, false, 0.2f);
    put(s.objectsLeft, W * 0.14f, H * 0.15f, H * 0.3f, false);
    put(s.objectsRight, W * 0.86f, H * 0.3f, H * 0.3f, false);
    put(s.icesLeft, W * 0.08f, H * 0.2f, H * 0.26f, false, 0.15f);
    put(s.icesRight, W * 0.92f, H * 0.35f, H * 0.26f, false, 0.15f);
    put(s.bridgesForeground, W * 0.5f, H * 0.42f, H * 0.4f, false);
    if (s.particle) {
        // Seeded from the palette alone, so a sheet has the same scatter on every run while
        // palettes differ.
        uint32_t seed = uint32_t(c) * 7 + 1;
        for (int i = 0; i < 26; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // Takes ten bits from above the lowest eight, because the low bits of such a generator
            // repeat after very few steps. Dividing by 1023 spans 0 to 1 inclusive.
            const float x = float(seed >> 8 & 1023) / 1023 * W;
            seed = seed * 1664525u + 1013904223u;
            const float y = float(seed >> 8 & 1023) / 1023 * H;
            const float size = 0.6f + float(i % 4) * 0.25f;
            Blit(img, s.particle, float(ox) + x * k, float(oy) + y * k, k, s.particleColor, false,
                 {s.particle->Size().x * size, s.particle->Size().y * size}, float(i));
        }
    }
    // A few lanes over it, to judge the contrast with the play field.
    for (int l = 0; l < 3; ++l) {
        const float y = float(oy) + (H * 0.62f + float(l) * kLanePitch) * k;
        const float mid = float(ox) + (W * 0.5f + float(l % 2 ? 1 : -1) * 0.8f) * k;
        const float pane = kLaneTemplates[1].paneWidth, blockX = (pane / 2 + kBlockWidth / 2) * k;
        Blit(img, art.bricks[size_t(c)], mid - blockX, y, k, Color::White(), false, {kBlockWidth, kLaneHeight});
        Blit(img, art.bricks[size_t(c)], mid + blockX, y, k, Color::White(), true, {kBlockWidth, kLaneHeight});
        Blit(img, art.glasses[1][size_t(c)], mid, y, k);
    }
}

}  // namespace

TEST(ArtContactSheet, DISABLED_WriteSheets) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = Clock::now();
        const Art fresh = BuildArt();
        // Without this loop the clock would cover little but the set-up, and with a reused set the
        // second run would find its pixels ready.
        for (const auto& t : ArtTextures(fresh)) t->Pixels();  // painted on first use: paint it all
        // The time is taken while the set is still alive, so freeing it is not counted.
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::printf("painting the whole art set: %.1f ms (best of 3)\n", best);
    const Art& art = GetArt();

    {  // Lanes: one preview per palette, three by three.
        const float k = 48;
        const int pw = int(11.25f * k), ph = int(7.0f * k), gap = 8;
        Image img(3 * pw + 4 * gap, 3 * ph + 4 * gap, Rgba8{30, 30, 34, 255});
        // Column is c % 3 and row c / 3: palette 5 goes to column 2, row 1, at x = 8 + 2 * 548 =
        // 1104 and y = 8 + 344 = 352.
        for (int c = 0; c < 9; ++c) LanePreview(img, art, c, gap + (c % 3) * (pw + gap), gap + (c / 3) * (ph + gap), pw, ph, k);
        gClip = {};
        Write(img, "art_lanes.png");
    }
    {  // One palette's lanes up close ($VANTREL_ART_ZOOM picks the palette, default 0).
        const char* z = std::getenv("VANTREL_ART_ZOOM");
        // Text that is not a number reads as 0, and 12 becomes 8, so the palette index is always
        // valid.
        const int c = z ? std::clamp(std::atoi(z), 0, 8) : 0;
        const float k = 110;
        const int pw = int(11.25f * k), ph = int(7.0f * k);
        Image img(pw, ph);
        LanePreview(img, art, c, 0, 0, pw, ph, k);
        gClip = {};
        Write(img, "art_zoom.png");
    }
    {  // Items at a larger scale, on a checkerboard that shows their transparency.
        const float k = 110;
        Image img(1700, 1060);
        Checker(img);
        for (int s = 0; s < 9; ++s) {
            const float x = 70 + float(s) * 180, y = 80;
            Blit(img, art.skins[size_t(s)], x, y, k);
            for (int i = 0; i < 12; ++i) {
                // Dividing by 11 makes the twelve swatches include both ends of the trail's
                // gradient.
                const Color c = art.trails[size_t(s)].Evaluate(float(i) / 11);
                vt::Painter(img).Fill(vt::Shape::Rect(x - 50 + float(i) * 9, y + 62, 9, 14), c);
            }
        }
        for (int o = 0; o < 9; ++o) {
            const float x = 70 + float(o) * 180;
            Blit(img, art.ornaments[size_t(o)], x, 230, k);
            // The same ornament again in its palette's tint, under the untinted one.
            Blit(img, art.ornaments[size_t(o)], x, 320, k, art.palettes[size_t(o)].ornament);
            Blit(img, art.ornamentBoxes[size_t(o)], x, 450, k);
        }
        Blit(img, art.ornamentFinish, 120, 620, k * 1.3f);
        Blit(img, art.gearBig, 330, 620, k, Color::White());
        Blit(img, art.gearSmall, 470, 620, k, Color::White());
        Blit(img, art.gearHousing, 640, 620, k);
        Blit(img, art.beam, 780, 620, k);
        Blit(img, art.boosterCore, 880, 620, k);
        Blit(img, art.boosterAura, 1020, 620, k);
        Blit(img, art.boosterRing, 1180, 620, k);
        Blit(img, art.perfectCircle, 1330, 620, k);
        Blit(img, art.wave, 1500, 620, k * 0.6f);
        for (int c = 0; c < 9; ++c) {
            const float x = 70 + float(c) * 180;
            Blit(img, art.cracks[size_t(c)], x, 790, k);
            Blit(img, art.gearBig, x, 910, k * 0.8f, Color::White(), false, {}, 0, art.gearTextures[size_t(c)]);
            auto particle = vt::Sprite::Create(art.particleTextures[size_t(c)], 160);
            Blit(img, particle, x + 60, 790, k * 2);
        }
        Blit(img, art.shard, 1640, 790, k * 2, Color::Hex(0xffd0a0));
        Blit(img, art.perfectLine, 1660, 940, k * 0.4f);
        Blit(img, art.tutorialMarker, 1500, 1000, k * 0.5f);
        Blit(img, art.glassSilhouette, 1250, 1000, k * 0.5f);
        Blit(img, art.laneShadow, 1000, 1000, k * 0.5f);
        Blit(img, art.softDot, 850, 1000, k * 0.5f);
        Blit(img, art.perfectZone, 700, 1000, k, Color::White(), false, {0.72f, 0.12f});
        Write(img, "art_items.png");
    }
    {  // Scenery: one panel per palette, in two rows of sheets.
        const float k = 30;
        const int pw = int(11.25f * k), ph = int(20 * k), gap = 6;
        for (int sheet = 0; sheet < 2; ++sheet) {
            // Palettes 0 to 4 go on the first sheet and 5 to 8 on the second, which is one panel
            // narrower.
            const int first = sheet * 5, count = sheet ? 4 : 5;
            Image img(count * pw + (count + 1) * gap, ph + 2 * gap, Rgba8{30, 30, 34, 255});
            for (int i = 0; i < count; ++i) SceneryPreview(img, art, first + i, gap + i * (pw + gap), gap, pw, ph, k);
            gClip = {};
            Write(img, sheet ? "art_scenery_b.png" : "art_scenery_a.png");
        }
    }
}
