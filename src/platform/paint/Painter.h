// Draws anti-aliased shapes, strokes, soft shadows and masked paints into an Image, and holds
// the image-level helpers (blur, compositing). Everything is in float pixel coordinates,
// origin top-left, y down; pixel (x, y) is the square [x, x+1) x [y, y+1). Only the pixels a
// shape can reach are visited, nothing is ever written outside the image, and the same calls
// always give the same pixels.
#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/paint/ColorOps.h"
#include "platform/paint/Mask.h"
#include "platform/paint/Noise.h"
#include "platform/paint/Paint.h"
#include "platform/paint/Raster.h"
#include "platform/paint/Shape.h"
#include "platform/render/Image.h"

namespace vt {

enum class Blend {
    Over,   // the paint over what is there (straight-alpha "source over")
    Add,    // light added to what is there, for glows on dark art
    Erase,  // removes alpha where the shape is, by the paint's alpha: cuts holes
};

class Painter {
public:
    // The image must outlive the painter; the painter keeps scratch buffers between draws.
    explicit Painter(Image& target) : image_(target) {}

    Image& Target() { return image_; }

    // Sets every pixel to c, ignoring blend mode and clip.
    void Clear(Color c = Color::Clear());
    // The whole image, blended.
    void Fill(const Paint& paint);
    void Fill(const Shape& shape, const Paint& paint);
    // A band of `width` pixels centred on the shape's outline. Rectangles keep square
    // corners; polygons get round joins.
    void Stroke(const Shape& shape, float width, const Paint& paint);
    // The shape blurred by `blurRadius` (the shadow fades out about that far beyond the
    // outline) and moved by `offset`. The radius is capped at the image's larger side.
    void Shadow(const Shape& shape, const Paint& paint, float blurRadius, Vec2 offset = {});
    void Glow(const Shape& shape, const Paint& paint, float radius) { Shadow(shape, paint, radius); }
    // The paint through a mask placed with its top-left pixel at (x, y).
    void FillMask(const Mask& mask, const Paint& paint, int x = 0, int y = 0);

    // Later draws only reach pixels covered by the mask, scaled by its value. The mask's
    // top-left pixel sits at (x, y); it must outlive its use. nullptr removes the clip.
    void SetClip(const Mask* mask, int x = 0, int y = 0);
    void SetBlend(Blend blend) { blend_ = blend; }
    Blend GetBlend() const { return blend_; }

private:
    paint_detail::Region Bounds() const;
    void Draw(const Shape& shape, float strokeWidth, const Paint& paint);

    Image& image_;
    const Mask* clip_ = nullptr;
    int clipX_ = 0, clipY_ = 0;
    Blend blend_ = Blend::Over;
    paint_detail::Scratch& scratch_ = paint_detail::ThreadScratch();
    std::vector<Color>& colours_ = scratch_.colours;
};

// A blurred copy of the image (premultiplied, so transparent pixels do not bleed black); the
// blur spreads each pixel about `radius` pixels with a Gaussian-like falloff.
Image Blur(const Image& image, float radius);

// src drawn over dst with its top-left pixel at (x, y), its alpha scaled by opacity.
void Composite(Image& dst, const Image& src, int x, int y, float opacity = 1);

}  // namespace vt
