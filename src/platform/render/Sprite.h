// A sprite: a rectangle of a texture with a pivot, a pixels-per-unit scale and optional
// 9-slice borders. Immutable and shared (SpriteRef), so swapping a renderer's sprite is a
// pointer copy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Affine2.h"
#include "platform/render/Texture.h"

namespace vt {

// Which share of a sprite a fill below 1 keeps: BottomUp keeps the bottom part.
enum class FillDirection : uint8_t { BottomUp, TopDown, LeftToRight, RightToLeft };

// Border widths in pixels of the source rectangle.
struct SliceBorders {
    float left = 0, bottom = 0, right = 0, top = 0;
    bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
};

struct Sprite {
    TextureRef texture;
    RectI rect;                  // source pixels, origin at the image's top-left
    Vec2 pivot{0.5f, 0.5f};      // normalised, (0, 0) = bottom-left of the rect
    float pixelsPerUnit = 100;
    SliceBorders borders;
    std::string name;

    // World size: pixels / pixels-per-unit.
    Vec2 Size() const { return {float(rect.w) / pixelsPerUnit, float(rect.h) / pixelsPerUnit}; }
    // The sprite's own rectangle in its local space (y up, pivot at the origin).
    RectF LocalBounds() const {
        Vec2 s = Size();
        return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
    }
    // The share of its texture the sprite covers, in 0..1 texture space (y down); all of it
    // when there is no texture to measure.
    RectF UvRect() const {
        if (!texture || texture->Width() <= 0 || texture->Height() <= 0) return {0, 0, 1, 1};
        float tw = float(texture->Width()), th = float(texture->Height());
        return {float(rect.x) / tw, float(rect.y) / th, float(rect.w) / tw, float(rect.h) / th};
    }

    // The whole texture as one sprite.
    static std::shared_ptr<const Sprite> Create(TextureRef texture, float pixelsPerUnit = 100,
                                                Vec2 pivot = {0.5f, 0.5f}, SliceBorders borders = {},
                                                std::string name = {}) {
        auto s = std::make_shared<Sprite>();
        if (texture) s->rect = {0, 0, texture->Width(), texture->Height()};
        s->texture = std::move(texture);
        s->pivot = pivot;
        s->pixelsPerUnit = pixelsPerUnit;
        s->borders = borders;
        s->name = std::move(name);
        return s;
    }
    // A part of a texture (an atlas entry).
    static std::shared_ptr<const Sprite> Create(TextureRef texture, RectI rect, float pixelsPerUnit,
                                                Vec2 pivot = {0.5f, 0.5f}, SliceBorders borders = {},
                                                std::string name = {}) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::move(texture);
        s->rect = rect;
        s->pivot = pivot;
        s->pixelsPerUnit = pixelsPerUnit;
        s->borders = borders;
        s->name = std::move(name);
        return s;
    }
};

using SpriteRef = std::shared_ptr<const Sprite>;

}  // namespace vt
