// Trigonometry and powers that give the same bits on every build. The C libraries' sinf,
// cosf, atan2f, asinf and powf differ by an ulp between platforms on many inputs; anything a
// recorded run reads (world positions through rotations, eases of moving things, curves)
// uses these instead, so a replay plays back to the same state everywhere. They work in
// double with IEEE operations only (+ - * / sqrt floor) and round once to float: accurate to
// within an ulp or so of the true value.
#pragma once

namespace vt::stable {

float Sin(float x);
float Cos(float x);
// Both at once, for rotations (the same bits as Sin and Cos).
void SinCos(float x, float& s, float& c);
float Atan2(float y, float x);
float Asin(float x);  // |x| > 1 is clamped to ±1
float Exp2(float x);

}  // namespace vt::stable
