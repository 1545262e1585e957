// The backend-neutral draw list: textured, coloured triangles in submission order, grouped
// into commands that share a texture, a blend mode and a clip rectangle. Positions are in
// target pixels (origin top-left, y down); the shape helpers take a local-to-target
// transform, and their local spaces are y-up (pivots, fills and text follow the world's
// convention). To draw y-down in pixels directly, pass Affine2::Translate(p) * Affine2::Scale(1, -1).
//
// Alpha is premultiplied throughout: vertex colours are stored as (r*a, g*a, b*a, a), textures
// are sampled premultiplied, and the blend modes are premultiplied ones, so that filtering
// never mixes in the colour of transparent texels (no dark fringes on soft edges). The shape
// helpers take ordinary (straight) colours and premultiply them; AddTriangles takes vertices
// as they are, so its colours must already be premultiplied (PremultipliedRgba8).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Affine2.h"
#include "platform/render/DrawBuffer.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace vt {

class Font;
struct TextStyle;

// Alpha: out = src + dst * (1 - src.a). Additive: out = src + dst, the target's alpha kept.
enum class BlendMode : uint8_t { Alpha, Additive };

// A float colour as a premultiplied vertex colour: clamped, multiplied by its alpha, rounded.
inline Rgba8 PremultipliedRgba8(Color c) {
    float a = c.a > 0 ? (c.a < 1 ? c.a : 1) : 0;
    return ToRgba8({c.r * a, c.g * a, c.b * a, a});
}

// Laid out like SDL_Vertex so the SDL backend can hand the array over as it is.
struct Vertex {
    Vec2 position;
    Rgba8 color;
    Vec2 uv;
};

struct DrawCommand {
    TextureId texture = kNoTexture;
    BlendMode blend = BlendMode::Alpha;
    bool clipped = false;
    RectI clip;           // target pixels; only when clipped
    int firstIndex = 0;   // into DrawList::indices
    int indexCount = 0;   // a multiple of three

    bool SameState(const DrawCommand& o) const {
        return texture == o.texture && blend == o.blend && clipped == o.clipped && (!clipped || clip == o.clip);
    }
};

struct SpriteStyle {
    Color color = Color::White();
    BlendMode blend = BlendMode::Alpha;
    float fill = 1;  // 0..1, share of the sprite drawn
    FillDirection fillDirection = FillDirection::BottomUp;
    bool flipX = false, flipY = false;  // mirrored about the pivot
    // Local size to draw at; zero means the sprite's own size. A sprite with borders is
    // 9-sliced to this size, one without is stretched.
    Vec2 size;
    // Draws this texture instead of the sprite's, over the same share of it (a material's
    // main texture swapped for another of the same layout).
    TextureId texture = kNoTexture;
};

struct StripPoint {
    Vec2 position;
    float width = 1;
    Color color = Color::White();
};

// One glyph of laid-out text (see Font::Layout).
struct GlyphQuad {
    RectF local;  // y-up layout space
    RectF uv;     // atlas, 0..1, y down
};

// The two triangles of a quad whose corners are bottom-left, bottom-right, top-right,
// top-left: split along the bottom-right to top-left diagonal, the split that SDL's software
// renderer recognises as a rectangle and blits several times faster than two triangles.
inline constexpr int kQuadIndices[6] = {0, 1, 3, 1, 2, 3};

class DrawList {
public:
    DrawBuffer<Vertex> vertices;
    DrawBuffer<int> indices;
    std::vector<DrawCommand> commands;

    void Clear();
    bool Empty() const { return commands.empty(); }

    // Clip rectangles nest: the one in force is the intersection of the stack.
    void PushClip(RectI rect);
    void PopClip();
    // The next submission starts a new command even if its state matches the last one.
    void BreakBatch() { breakBatch_ = true; }
    // From now on quads wholly outside `area` (target pixels: the part of the target that is
    // shown) are left out, as they would draw nothing. Until StopCulling or Clear.
    void CullOutside(RectF area) {
        cull_ = area;
        culling_ = true;
    }
    void StopCulling() { culling_ = false; }

    // Raw triangles; `triangleIndices` index into `verts`. Positions are taken as given.
    void AddTriangles(TextureId texture, BlendMode blend, std::span<const Vertex> verts,
                      std::span<const int> triangleIndices);
    // A quad covering `local` (y up: uv.y of local.y is the bottom of `uv`) under `xf`.
    // `uv` is in 0..1 texture space with y down, as images are stored.
    void AddQuad(TextureId texture, const Affine2& xf, RectF local, RectF uv, Color color,
                 BlendMode blend = BlendMode::Alpha);
    // Four arbitrary corners, in order bottom-left, bottom-right, top-right, top-left.
    void AddQuadCorners(TextureId texture, const Vec2 pos[4], const Vec2 uv[4], Color color,
                        BlendMode blend = BlendMode::Alpha);
    // An untextured rectangle (the white texture) in `xf`'s local space.
    void AddRect(RectF rect, Color color, const Affine2& xf = {}, BlendMode blend = BlendMode::Alpha);
    // The sprite around its pivot at the origin of `xf`, in world units (pixels / ppu).
    // A fill below 1 applies to simple sprites; a 9-sliced one is drawn whole.
    void AddSprite(const Sprite& sprite, const Affine2& xf, const SpriteStyle& style = {});
    // The sprite 9-sliced to `size` local units: corners keep their size, edges stretch.
    // Flips are AddSprite's business; here they are ignored.
    void AddSlicedSprite(const Sprite& sprite, const Affine2& xf, Vec2 size, const SpriteStyle& style = {});
    // A strip through the points: widths and colours per point, u runs 0..1 along the length.
    // Gentle turns are mitred; a turn too sharp for its mitre (more than 120 degrees, or one
    // whose inner corner would reach past a neighbouring point) gets a round join, so the
    // strip never twists into a bow-tie where its path turns back.
    void AddStrip(std::span<const StripPoint> points, const Affine2& xf = {},
                  BlendMode blend = BlendMode::Alpha, TextureId texture = kNoTexture);
    // A line renderer: constant width, colour blended from start to end along the length.
    void AddPolyline(std::span<const Vec2> points, float width, Color startColor, Color endColor,
                     const Affine2& xf = {}, BlendMode blend = BlendMode::Alpha);
    // Text laid out by the font (see Font::Layout) under `xf`.
    void AddText(const Font& font, std::string_view text, const Affine2& xf, const TextStyle& style);
    // Glyphs laid out before (a cached layout) from `atlas`, under `xf`.
    void AddGlyphs(TextureId atlas, std::span<const GlyphQuad> glyphs, const Affine2& xf, Color color,
                   BlendMode blend = BlendMode::Alpha);

    // Appends another list's triangles after ours, merging at the seam where states match.
    void Append(const DrawList& other);

    // AddQuad with the colour already premultiplied (and not wholly transparent): the one
    // path every sprite, glyph and particle quad takes, written straight into the buffers.
    void AddQuadPremultiplied(TextureId texture, const Affine2& xf, const RectF& local, const RectF& uv, Rgba8 color,
                              BlendMode blend);

private:
    // AddQuadCorners with the colour already premultiplied and not wholly transparent.
    void AddQuadPremultiplied(TextureId texture, const Vec2 pos[4], const Vec2 uv[4], Rgba8 color, BlendMode blend);
    bool Culled(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) const {
        // Wholly beyond one edge of the area shown (the lanes' gears at the screen's sides,
        // the stack below it, a burst's particles flying off).
        const float x0 = cull_.x, y0 = cull_.y, x1 = cull_.Right(), y1 = cull_.Bottom();
        return (p0.x < x0 && p1.x < x0 && p2.x < x0 && p3.x < x0) || (p0.x > x1 && p1.x > x1 && p2.x > x1 && p3.x > x1) ||
               (p0.y < y0 && p1.y < y0 && p2.y < y0 && p3.y < y0) || (p0.y > y1 && p1.y > y1 && p2.y > y1 && p3.y > y1);
    }
    // The four vertices and six indices of a quad, in place.
    void PutQuad(TextureId texture, Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, const RectF& uv, Rgba8 c, BlendMode blend) {
        // Local y grows upward while texture v grows downward: the bottom edge samples uv's bottom.
        const float u0 = uv.x, v0 = uv.y, u1 = uv.Right(), v1 = uv.Bottom();
        const int base = int(vertices.size());
        Vertex* v = vertices.Extend(4);
        v[0] = {p0, c, {u0, v1}};
        v[1] = {p1, c, {u1, v1}};
        v[2] = {p2, c, {u1, v0}};
        v[3] = {p3, c, {u0, v0}};
        int* idx = indices.Extend(6);
        for (int k = 0; k < 6; ++k) idx[k] = base + kQuadIndices[k];
        Submit(texture, blend, 6);
    }
    // Opens or extends the command for `indexCount` more indices in the current state. The
    // commonest case, more of the same with no clip, is taken here; the rest out of line.
    void Submit(TextureId texture, BlendMode blend, int indexCount) {
        if (!breakBatch_ && clipStack_.empty() && !commands.empty()) {
            DrawCommand& last = commands.back();
            if (last.texture == texture && last.blend == blend && !last.clipped &&
                last.firstIndex + last.indexCount == int(indices.size()) - indexCount) {
                last.indexCount += indexCount;
                return;
            }
        }
        SubmitSlow(texture, blend, indexCount);
    }
    void SubmitSlow(TextureId texture, BlendMode blend, int indexCount);

    // Appends the two triangles joining vertex pairs (a, b) and (c, d), a and c on the left.
    void JoinPairs(int a, int c);

    std::vector<RectI> clipStack_;
    bool breakBatch_ = false;
    bool culling_ = false;
    RectF cull_;
    // Working space kept between calls, so that strips and lines allocate nothing per frame.
    std::vector<StripPoint> stripScratch_, polylineScratch_;
    std::vector<GlyphQuad> glyphScratch_;
};

}  // namespace vt
