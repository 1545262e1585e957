// Colour arithmetic for building palettes: HSV in and out, mixing, lightening and darkening,
// and how far apart two colours stand in brightness.
// The conversion to and from the 8-bit pixels the painter writes (ToRgba8, FromRgba8) comes
// with render/Image.h.
// Every function keeps the input's alpha unless it says otherwise.
#pragma once
#include "platform/core/Math.h"
#include "platform/render/Image.h"

namespace vt {

// Hue in degrees [0, 360), saturation and value in [0, 1].
struct Hsv {
    float h = 0, s = 0, v = 0, a = 1;
};

// Any hue is accepted and wrapped (-30 is 330); s and v are clamped to [0, 1].
Color FromHsv(float hueDegrees, float saturation, float value, float alpha = 1);
Color FromHsv(Hsv hsv);
Hsv ToHsv(Color c);

// a at t = 0, b at t = 1, every channel (alpha too) interpolated; t is clamped.
Color Mix(Color a, Color b, float t);
// Moves the colour towards white / black by amount in [0, 1].
Color Lighten(Color c, float amount);
Color Darken(Color c, float amount);
// Mixes the colour's RGB towards tint's RGB by amount; alpha stays the colour's.
Color Tint(Color c, Color tint, float amount);
// Rotates the hue by the given degrees, keeping saturation and value.
Color ShiftHue(Color c, float degrees);
// Scales the HSV saturation (0 gives grey, 1 leaves it, above 1 intensifies up to full).
Color Saturate(Color c, float factor);

// The relative luminance of the colour's RGB (sRGB, 0 black .. 1 white; alpha ignored), and the
// contrast ratio of two luminances or colours: 1 for equal, 21 for black on white.
float Luminance(Color c);
float ContrastRatio(float luminanceA, float luminanceB);
float ContrastRatio(Color a, Color b);

}  // namespace vt
