// The speed profile: the ball's start speed per level, its top speed and how long it takes
// to get there. One data asset shared by the level, the attempts and the ball.
#pragma once

namespace Vantrel {

struct Speed_SO {
    float accelerationTimeMin = 105;
    float accelerationTimeMax = 150;
    float accelerationTimeAfter_30Lvl = 60;
    float speedStart_lvl_1 = 0.65f;
    float speedStart_lvl_2 = 0.76f;
    float speedStart_lvl_3 = 0.86f;
    float speedStart_lvl_4 = 0.97f;
    float speedStart_lvl_5 = 1.08f;
    float speedStart_lvl_6 = 1.19f;
    float speedStart_lvl_7 = 1.3f;
    float speedStart_lvl_Default = 1.3f;
    float speedMax = 2.6f;
    float speedCurrent = 0;  // mirror of the ball's current speed
};

// A component the scene has not handed a profile (a bare fixture) reads the reference values.
inline const Speed_SO& ProfileOrDefault(const Speed_SO* profile) {
    static const Speed_SO reference{};
    return profile ? *profile : reference;
}

}  // namespace Vantrel
