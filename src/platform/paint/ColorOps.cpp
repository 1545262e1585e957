/*
 * Adjusts colours by taking them to HSV and back, or by interpolating towards another colour, and
 * measures brightness contrast. Hue and saturation changes may leave the usual ranges, because
 * FromHsv wraps and clamps what it is given.
 */
#include "platform/paint/ColorOps.h"

#include <algorithm>
#include <cmath>

namespace vt {

Color FromHsv(float h, float s, float v, float a) {
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    h = std::fmod(h, 360.0f);
    if (h < 0) h += 360.0f;
    if (!(h < 360.0f)) h = 0;  // fmod of a value just below 0 can round up to 360; NaN too
    const float sector = h / 60.0f;
    // The cap keeps the index in range should the division round up to 6. Hue 210 gives sector
    // 3.5, so i = 3 and f = 0.5; with s = v = 1 the result is (0, 0.5, 1).
    const int i = std::min(int(sector), 5);
    const float f = sector - float(i);
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p, a};
        case 1: return {q, v, p, a};
        case 2: return {p, v, t, a};
        case 3: return {p, q, v, a};
        case 4: return {t, p, v, a};
        default: return {v, p, q, a};
    }
}

Color FromHsv(Hsv hsv) { return FromHsv(hsv.h, hsv.s, hsv.v, hsv.a); }

Hsv ToHsv(Color c) {
    const float r = std::clamp(c.r, 0.0f, 1.0f), g = std::clamp(c.g, 0.0f, 1.0f), b = std::clamp(c.b, 0.0f, 1.0f);
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    // Black has no saturation to divide out, and greys keep hue 0, so Saturate cannot give them a
    // colour.
    Hsv out{0, hi > 0 ? d / hi : 0, hi, c.a};
    if (d > 0) {
        // Adding 6 before fmod keeps reds that lean to blue positive: (1, 0, 0.5) gives -0.5 + 6 =
        // 5.5, hue 330.
        if (hi == r) out.h = 60.0f * std::fmod((g - b) / d + 6.0f, 6.0f);
        else if (hi == g) out.h = 60.0f * ((b - r) / d + 2.0f);
        else out.h = 60.0f * ((r - g) / d + 4.0f);
        if (out.h >= 360.0f) out.h -= 360.0f;
    }
    return out;
}

Color Mix(Color a, Color b, float t) { return Color::Lerp(a, b, t); }

Color Lighten(Color c, float amount) { return Tint(c, Color::White(), amount); }

Color Darken(Color c, float amount) { return Tint(c, Color{0, 0, 0, 1}, amount); }

// Lerp blends alpha as well, so the original is put back afterwards.
Color Tint(Color c, Color tint, float amount) { return Color::Lerp(c, tint, amount).WithAlpha(c.a); }

Color ShiftHue(Color c, float degrees) {
    Hsv hsv = ToHsv(c);
    hsv.h += degrees;
    return FromHsv(hsv);
}

Color Saturate(Color c, float factor) {
    Hsv hsv = ToHsv(c);
    hsv.s *= std::max(factor, 0.0f);
    return FromHsv(hsv);
}

float Luminance(Color c) {
    // The weights below apply to linear light, so each sRGB channel is decoded first.
    auto linear = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

// Taking max and min makes the order of the arguments irrelevant.
float ContrastRatio(float a, float b) { return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f); }

float ContrastRatio(Color a, Color b) { return ContrastRatio(Luminance(a), Luminance(b)); }

}  // namespace vt
