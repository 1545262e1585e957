// How each vibration feels where the device gives them (a phone's browser): patterns of
// on/off milliseconds. A break is the lightest tick so that a fast run does not buzz; a
// perfect is a little firmer; a loss is a double knock no break can be mistaken for; the
// settings' pulse is the platform's ordinary short vibration.
#pragma once
#include <array>
#include <string_view>

namespace Vantrel::content {

struct Haptic {
    std::string_view kind;
    std::array<int, 3> pattern;  // on, off, on in milliseconds; unused steps are 0
};

inline constexpr Haptic kHaptics[] = {
    {"break", {12, 0, 0}},
    {"perfect", {28, 0, 0}},
    {"loss", {60, 70, 120}},
    {"pulse", {200, 0, 0}},
};

}  // namespace Vantrel::content
