// A single-channel coverage picture: draw shapes into it, blur it, and use it to clip or to
// carry any paint (Painter::SetClip, Painter::FillMask). Values are floats in [0, 1].
#pragma once
#include <vector>

#include "platform/paint/Shape.h"

namespace vt {

enum class MaskOp {
    Union,      // max(mask, shape)
    Add,        // mask + shape, capped at 1
    Subtract,   // mask where the shape is not
    Intersect,  // mask only where the shape is (everything outside the shape is cleared)
};

class Mask {
public:
    Mask() = default;
    Mask(int width, int height, float fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    float At(int x, int y) const { return alpha_[size_t(y) * size_t(width_) + size_t(x)]; }
    float& At(int x, int y) { return alpha_[size_t(y) * size_t(width_) + size_t(x)]; }
    const float* Row(int y) const { return alpha_.data() + size_t(y) * size_t(width_); }

    // amount scales the shape's coverage (0.5 draws a half-strength shape).
    void Fill(const Shape& shape, MaskOp op = MaskOp::Union, float amount = 1);
    void Stroke(const Shape& shape, float width, MaskOp op = MaskOp::Union, float amount = 1);
    void Invert();
    void Clear(float value = 0);

private:
    void Draw(const Shape& shape, float width, MaskOp op, float amount);

    int width_ = 0, height_ = 0;
    std::vector<float> alpha_;
};

// A blurred copy: the blur spreads each pixel to about `radius` pixels away with a
// Gaussian-like falloff (three box passes); nothing is kept beyond the mask's edges.
Mask Blur(const Mask& mask, float radius);

}  // namespace vt
