/*
 * Turns rows of coverage into pixels of an 8-bit straight-alpha image. A shape, shadow or mask
 * draw cuts its target down to Bounds(), builds a PaintSink, and then either lets Rasterize feed
 * it rows or hands it rows of a mask or blurred plane. The sink scales each row by the clip, finds
 * the paint's premultiplied colour and leaves the mixing to BlendPixel. The sinks check no
 * coordinates, so the region and the size of the pixel buffer must be settled before the first row
 * goes out. Blur and Composite work on whole images without a Painter.
 */
#include "platform/paint/Painter.h"

#include <algorithm>
#include <cmath>

namespace vt {

using paint_detail::Region;

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

// Branch-free and NaN-safe: std::min passes a NaN through and std::max then picks 0.
inline uint8_t Byte(float v) { return uint8_t(int(std::max(0.0f, std::min(v, 1.0f)) * 255.0f + 0.5f)); }

// Blends premultiplied colour s, scaled by coverage c in (0, 1], into the straight-alpha pixel.
[[gnu::always_inline]] inline void BlendPixel(Rgba8& px, Color s, float c, Blend blend) {
    const float sa = s.a * c;
    if (blend == Blend::Erase) {
        // Rounds to nearest: alpha 200 erased by sa 0.25 leaves int(150.5) = 150. The colour
        // channels stay as they are, since straight alpha keeps them independent of it.
        const int a = int(float(px.a) * (1 - sa) + 0.5f);
        px = a > 0 ? Rgba8{px.r, px.g, px.b, uint8_t(a)} : Rgba8{};
        return;
    }
    if (blend == Blend::Over) {
        // Also turns away NaN, and guarantees s.a > 0 for the divisions below.
        if (!(sa > 0)) return;
        if (sa >= 1) {  // opaque source: the paint's own colour, whatever was there
            const float k = 1.0f / s.a;
            px = {Byte(s.r * k), Byte(s.g * k), Byte(s.b * k), 255};
            return;
        }
        if (px.a == 0) {
            const float k = 1.0f / s.a;
            px = {Byte(s.r * k), Byte(s.g * k), Byte(s.b * k), Byte(sa)};
            return;
        }
    }
    // General case: both sides are premultiplied, summed and divided by the new alpha. White at sa
    // 0.5 over opaque black gives da 1, keep 0.5, r 0.5, a 1, and Byte stores 128.
    const float da = float(px.a) * kInv255;
    const float keep = blend == Blend::Over ? 1 - sa : 1.0f;
    const float dw = da * kInv255 * keep;  // straight 8-bit -> premultiplied, times what shows
    float r = s.r * c + float(px.r) * dw, g = s.g * c + float(px.g) * dw, b = s.b * c + float(px.b) * dw;
    float a = sa + da * keep;
    // Alpha saturates at 1 and each channel at alpha, so the division below cannot push a channel
    // past full.
    if (blend == Blend::Add) {
        a = std::min(a, 1.0f);
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
    }
    if (!(a > 0)) {
        px = {};
        return;
    }
    const float k = 1.0f / a;
    px = {Byte(r * k), Byte(g * k), Byte(b * k), Byte(a)};
}

// Blends a paint into the image wherever a row reports coverage. It holds references to the image,
// the paint and the colour buffer, so it must not outlive them.
class PaintSink final : public paint_detail::RowSink {
public:
    PaintSink(Image& image, const Paint& paint, Blend blend, const Mask* clip, int clipX, int clipY,
              std::vector<Color>& colours)
        : image_(image), colours_(colours), paint_(paint), blend_(blend), clip_(clip), cx_(clipX), cy_(clipY),
          solid_(paint.kind() == Paint::Kind::Solid), colour_(paint.PremultipliedAt({})) {
        // An opaque solid paint over fully covered pixels is a plain store.
        opaque_ = solid_ && blend == Blend::Over && colour_.a >= 1;
        if (opaque_) opaqueRgba_ = {Byte(colour_.r), Byte(colour_.g), Byte(colour_.b), 255};
    }

    void Row(int y, int x0, int x1, const float* cov) override {
        Rgba8* row = image_.pixels.data() + size_t(y) * size_t(image_.width);
        // Shifted so that the clip is indexed by image x: with the clip at x 10, pixel 12 reads
        // mask column 2. Bounds() has already kept rows and columns inside the mask.
        const float* clip = clip_ ? clip_->Row(y - cy_) - cx_ : nullptr;
        if (!solid_) {
            colours_.resize(size_t(x1 - x0));
            paint_.PremultipliedRow(x0, y, x1 - x0, colours_.data());
        }
        for (int x = x0; x < x1; ++x) {
            float c = cov[x - x0];
            if (clip) c *= clip[x];
            // Zero and NaN coverage stop here, since BlendPixel expects c above 0.
            if (!(c > 0)) continue;
            if (opaque_ && c >= 1) {
                row[x] = opaqueRgba_;
                continue;
            }
            const Color s = solid_ ? colour_ : colours_[size_t(x - x0)];
            BlendPixel(row[x], s, c, blend_);
        }
    }

private:
    Image& image_;
    std::vector<Color>& colours_;
    const Paint& paint_;
    Blend blend_;
    const Mask* clip_;
    int cx_, cy_;
    bool solid_, opaque_ = false;
    Color colour_;
    Rgba8 opaqueRgba_;
};

// Writes coverage into a plane whose top-left pixel is at (ox, oy).
class PlaneSink final : public paint_detail::RowSink {
public:
    PlaneSink(float* data, int width, int ox, int oy) : data_(data), width_(width), ox_(ox), oy_(oy) {}
    // Overwrites, and leaves pixels outside the reported span alone, so the plane must be zeroed
    // beforehand, as Shadow does.
    void Row(int y, int x0, int x1, const float* cov) override {
        std::copy(cov, cov + (x1 - x0), data_ + size_t(y - oy_) * size_t(width_) + size_t(x0 - ox_));
    }

private:
    float* data_;
    int width_, ox_, oy_;
};

}  // namespace

// The pixels a draw may touch: the image cut to the clip mask's rectangle. An empty result becomes
// the zero region, negative image sizes included.
Region Painter::Bounds() const {
    Region r{0, 0, std::max(image_.width, 0), std::max(image_.height, 0)};
    if (clip_) r = Intersect(r, {clipX_, clipY_, clipX_ + clip_->Width(), clipY_ + clip_->Height()});
    return r.Empty() ? Region{} : r;
}

void Painter::SetClip(const Mask* mask, int x, int y) {
    clip_ = mask;
    clipX_ = x;
    clipY_ = y;
}

void Painter::Clear(Color c) { std::fill(image_.pixels.begin(), image_.pixels.end(), ToRgba8(c)); }

void Painter::Fill(const Paint& paint) {
    Fill(Shape::Rect(0, 0, float(image_.width), float(image_.height)), paint);
}

void Painter::Fill(const Shape& shape, const Paint& paint) { Draw(shape, 0, paint); }

void Painter::Stroke(const Shape& shape, float width, const Paint& paint) {
    // Rasterize takes a width of 0 or less as a fill, so such strokes must be dropped here; NaN
    // fails the test too.
    if (width > 0) Draw(shape, width, paint);
}

void Painter::Draw(const Shape& shape, float strokeWidth, const Paint& paint) {
    const Region bounds = Bounds();
    // The sink writes by width and height without looking at the buffer, so a buffer too small for
    // them draws nothing.
    if (bounds.Empty() || image_.pixels.size() < size_t(image_.width) * size_t(image_.height)) return;
    PaintSink sink(image_, paint, blend_, clip_, clipX_, clipY_, colours_);
    paint_detail::Rasterize(shape, strokeWidth, bounds, scratch_, sink);
}

void Painter::Shadow(const Shape& shape, const Paint& paint, float blurRadius, Vec2 offset) {
    const Region bounds = Bounds();
    if (bounds.Empty() || image_.pixels.size() < size_t(image_.width) * size_t(image_.height)) return;
    // Negative and NaN radii become 0, which leaves BlurPlane nothing to do and gives an unblurred
    // shadow.
    if (!(blurRadius > 0)) blurRadius = 0;
    blurRadius = std::min(blurRadius, float(std::max(image_.width, image_.height)));
    const Shape moved = shape.Translated(offset);
    if (moved.IsEmpty()) return;
    // The mask reaches past the visible area by the blur's spread, so that a shape partly off
    // the image still casts its whole shadow onto it.
    const int m = paint_detail::BlurMargin(blurRadius);
    // With a radius of 8 the margin is 11, so on an image 100 pixels wide the plane may span x
    // from -11 to 111.
    const Region area = paint_detail::Cover(moved.GetBounds(), float(m) + 1,
                                            {bounds.x0 - m, bounds.y0 - m, bounds.x1 + m, bounds.y1 + m});
    if (area.Empty()) return;
    const int w = area.x1 - area.x0, h = area.y1 - area.y0;
    // The plane has its own buffer because Rasterize, BlurPlane and the paint sink work in other
    // members of the same scratch.
    auto& plane = scratch_.mask;
    plane.assign(size_t(w) * size_t(h), 0.0f);
    PlaneSink draw(plane.data(), w, area.x0, area.y0);
    paint_detail::Rasterize(moved, 0, area, scratch_, draw);
    paint_detail::BlurPlane(plane.data(), w, h, blurRadius, scratch_.line, scratch_.blur);

    const Region out = Intersect(area, bounds);
    if (out.Empty()) return;
    PaintSink sink(image_, paint, blend_, clip_, clipX_, clipY_, colours_);
    for (int y = out.y0; y < out.y1; ++y)
        sink.Row(y, out.x0, out.x1, plane.data() + size_t(y - area.y0) * size_t(w) + size_t(out.x0 - area.x0));
}

void Painter::FillMask(const Mask& mask, const Paint& paint, int x, int y) {
    const Region out = Intersect(Bounds(), {x, y, x + mask.Width(), y + mask.Height()});
    if (out.Empty() || image_.pixels.size() < size_t(image_.width) * size_t(image_.height)) return;
    PaintSink sink(image_, paint, blend_, clip_, clipX_, clipY_, colours_);
    // A mask placed at x -5 has its first visible column at index 5, hence out.x0 - x.
    for (int row = out.y0; row < out.y1; ++row) sink.Row(row, out.x0, out.x1, mask.Row(row - y) + (out.x0 - x));
}

Image Blur(const Image& image, float radius) {
    Image out = image;
    if (image.Empty() || !(radius > 0) || image.pixels.size() < size_t(image.width) * size_t(image.height)) return out;
    radius = std::min(radius, float(std::max(image.width, image.height)));
    const size_t n = size_t(image.width) * size_t(image.height);
    std::vector<float> planes(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const Rgba8 p = image.pixels[i];
        const float a = float(p.a) * kInv255;
        planes[i] = float(p.r) * kInv255 * a;
        planes[n + i] = float(p.g) * kInv255 * a;
        planes[2 * n + i] = float(p.b) * kInv255 * a;
        planes[3 * n + i] = a;
    }
    std::vector<double> line;
    std::vector<float> tmp;
    for (int c = 0; c < 4; ++c)
        paint_detail::BlurPlane(planes.data() + n * size_t(c), image.width, image.height, radius, line, tmp);
    for (size_t i = 0; i < n; ++i) {
        const float a = planes[3 * n + i];
        // Pixels the blur left at alpha 0 become transparent black instead of dividing by zero.
        const float k = a > 0 ? 1.0f / a : 0.0f;
        out.pixels[i] = {Byte(planes[i] * k), Byte(planes[n + i] * k), Byte(planes[2 * n + i] * k), Byte(a)};
    }
    return out;
}

void Composite(Image& dst, const Image& src, int x, int y, float opacity) {
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (!(opacity > 0) || dst.pixels.size() < size_t(std::max(dst.width, 0)) * size_t(std::max(dst.height, 0)) ||
        src.pixels.size() < size_t(std::max(src.width, 0)) * size_t(std::max(src.height, 0)))
        return;
    const Region out = paint_detail::Intersect({0, 0, dst.width, dst.height}, {x, y, x + src.width, y + src.height});
    if (out.Empty()) return;
    for (int py = out.y0; py < out.y1; ++py) {
        for (int px = out.x0; px < out.x1; ++px) {
            const Rgba8 s = src.At(px - x, py - y);
            if (s.a == 0) continue;
            const float a = float(s.a) * kInv255;
            // Opacity stands in for coverage, so BlendPixel scales colour and alpha together.
            BlendPixel(dst.At(px, py), {float(s.r) * kInv255 * a, float(s.g) * kInv255 * a, float(s.b) * kInv255 * a, a},
                       opacity, Blend::Over);
        }
    }
}

}  // namespace vt
