/*
 * Gives callers outside the tween step an ordinary function to link against.
 */
#include "platform/time/Easing.h"

namespace vt {

float Evaluate(Ease ease, float t) { return EvaluateInline(ease, t); }

}  // namespace vt
