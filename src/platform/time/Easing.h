// Easing curves: progress t in [0, 1] (clamped) mapped to eased progress, 0 at the start and
// 1 at the end; the Back curves overshoot in between.
#pragma once
#include <algorithm>

#include "platform/core/StableMath.h"

namespace vt {

enum class Ease { OutQuad, Linear, InQuad, InOutQuad, OutExpo, OutBack, InBack, OutQuint, InOutQuint, OutCubic, InOutSine };
float Evaluate(Ease ease, float t);

// The same, for the tween step, which calls it once per tween per frame.
inline float EvaluateInline(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kBack = 1.70158f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - stable::Exp2(-10 * t);
        case Ease::OutBack: { float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
        case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutQuint: { float u = t - 1; return u * u * u * u * u + 1; }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = 2 * t - 2;
            return 0.5f * u * u * u * u * u + 1;
        }
        case Ease::InOutSine: return -(stable::Cos(3.14159265f * t) - 1) / 2;
    }
    return t;
}

}  // namespace vt
