// The game's clocks. Scaled time stops while the time scale is 0; real time never does.
// The frame loop advances it once per frame with the frame's unscaled delta.
#pragma once
#include <cstdint>

namespace vt {

class Clock {
public:
    // Seconds of the frame being processed.
    float deltaTime = 0;          // scaled
    float unscaledDeltaTime = 0;  // real
    float timeScale = 1;
    double time = 0;                  // scaled seconds since start
    double realtimeSinceStartup = 0;  // real seconds since start
    int64_t frameCount = 0;
    int targetFrameRate = 60;

    void Advance(double realDelta) {
        unscaledDeltaTime = float(realDelta);
        deltaTime = float(realDelta * double(timeScale));
        realtimeSinceStartup += realDelta;
        time += double(deltaTime);
        ++frameCount;
    }
};

}  // namespace vt
