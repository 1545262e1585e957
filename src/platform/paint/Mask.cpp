/*
 * Combines rasterized shape coverage into a plane of floats. Fill and Stroke both go through Draw,
 * which has the rasterizer send spans of coverage to a MaskSink, and the sink applies the chosen
 * operation to each pixel. Intersect takes a detour through a temporary mask, and Blur works on a
 * copy.
 */
#include "platform/paint/Mask.h"

#include <algorithm>

#include "platform/paint/Raster.h"

namespace vt {

using paint_detail::Region;

namespace {

class MaskSink final : public paint_detail::RowSink {
public:
    MaskSink(float* data, int width, int originX, int originY, MaskOp op, float amount)
        : data_(data), width_(width), ox_(originX), oy_(originY), op_(op), amount_(amount) {}

    void Row(int y, int x0, int x1, const float* cov) override {
        // Shifted back by the origin so that row[x] takes the rasterizer's own x, while cov starts
        // at x0.
        float* row = data_ + size_t(y - oy_) * size_t(width_) - ox_;
        for (int x = x0; x < x1; ++x) {
            const float c = cov[x - x0] * amount_;
            float& m = row[x];
            switch (op_) {
                case MaskOp::Union: m = std::max(m, c); break;
                case MaskOp::Add: m = std::min(m + c, 1.0f); break;
                // Scales by what is left over: a mask of 0.8 under coverage 0.25 becomes 0.6.
                case MaskOp::Subtract: m *= 1 - c; break;
                case MaskOp::Intersect: m = std::min(m, c); break;
            }
        }
    }

private:
    float* data_;
    int width_, ox_, oy_;
    MaskOp op_;
    float amount_;
};

}  // namespace

Mask::Mask(int width, int height, float fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      alpha_(size_t(width_) * size_t(height_), std::clamp(fill, 0.0f, 1.0f)) {}

void Mask::Fill(const Shape& shape, MaskOp op, float amount) { Draw(shape, 0, op, amount); }

void Mask::Stroke(const Shape& shape, float width, MaskOp op, float amount) {
    // Draw takes width 0 to mean a fill, so a stroke without width must stop here or it would
    // paint the whole interior.
    if (width > 0) Draw(shape, width, op, amount);
}

void Mask::Draw(const Shape& shape, float width, MaskOp op, float amount) {
    if (Empty()) return;
    amount = std::clamp(amount, 0.0f, 1.0f);
    paint_detail::Scratch& scratch = paint_detail::ThreadScratch();
    const Region all{0, 0, width_, height_};
    if (op != MaskOp::Intersect) {
        MaskSink sink(alpha_.data(), width_, 0, 0, op, amount);
        paint_detail::Rasterize(shape, width, all, scratch, sink);
        return;
    }
    // Intersect must also clear what the shape does not reach, so draw it on its own first.
    Mask coverage(width_, height_);
    // Union onto zeros leaves the shape's coverage times amount, and pixels no span reaches stay
    // 0. The min below then clears those, and with amount 0.5 it caps a fully covered pixel at
    // 0.5.
    MaskSink sink(coverage.alpha_.data(), width_, 0, 0, MaskOp::Union, amount);
    paint_detail::Rasterize(shape, width, all, scratch, sink);
    for (size_t i = 0; i < alpha_.size(); ++i) alpha_[i] = std::min(alpha_[i], coverage.alpha_[i]);
}

void Mask::Invert() {
    for (float& a : alpha_) a = 1 - a;
}

void Mask::Clear(float value) { std::fill(alpha_.begin(), alpha_.end(), std::clamp(value, 0.0f, 1.0f)); }

Mask Blur(const Mask& mask, float radius) {
    Mask out = mask;
    // At(0, 0) below needs at least one element to refer to.
    if (out.Empty()) return out;
    paint_detail::Scratch& scratch = paint_detail::ThreadScratch();
    paint_detail::BlurPlane(&out.At(0, 0), out.Width(), out.Height(), radius, scratch.line, scratch.blur);
    return out;
}

}  // namespace vt
