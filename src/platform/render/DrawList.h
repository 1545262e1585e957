// The backend-neutral draw list: textured, coloured triangles in submission order, grouped
// into commands that share a texture, a blend mode and a clip rectangle. Positions are in
// target pixels (origin top-left, y down); the shape helpers take a local-to-target
// transform, and their local spaces are y-up (pivots, fills and text follow the world's
// convention). To draw y-down in pixels directly, pass Affine2::Translate(p) * Affine2::Scale(1, -1).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/render/Affine2.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"

namespace vt {

class Font;
struct TextStyle;

enum class BlendMode : uint8_t { Alpha, Additive };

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

// The two triangles of a quad whose corners are bottom-left, bottom-right, top-right,
// top-left: split along the bottom-right to top-left diagonal, the split that SDL's software
// renderer recognises as a rectangle and blits several times faster than two triangles.
inline constexpr int kQuadIndices[6] = {0, 1, 3, 1, 2, 3};

class DrawList {
public:
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    std::vector<DrawCommand> commands;

    void Clear();
    bool Empty() const { return commands.empty(); }

    // Clip rectangles nest: the one in force is the intersection of the stack.
    void PushClip(RectI rect);
    void PopClip();
    // The next submission starts a new command even if its state matches the last one.
    void BreakBatch() { breakBatch_ = true; }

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
    void AddStrip(std::span<const StripPoint> points, const Affine2& xf = {},
                  BlendMode blend = BlendMode::Alpha, TextureId texture = kNoTexture);
    // A line renderer: constant width, colour blended from start to end along the length.
    void AddPolyline(std::span<const Vec2> points, float width, Color startColor, Color endColor,
                     const Affine2& xf = {}, BlendMode blend = BlendMode::Alpha);
    // Text laid out by the font (see Font::Layout) under `xf`.
    void AddText(const Font& font, std::string_view text, const Affine2& xf, const TextStyle& style);

    // Appends another list's triangles after ours, merging at the seam where states match.
    void Append(const DrawList& other);

private:
    // Opens or extends the command for `indexCount` more indices in the current state.
    void Submit(TextureId texture, BlendMode blend, int indexCount);

    std::vector<RectI> clipStack_;
    bool breakBatch_ = false;
};

}  // namespace vt
