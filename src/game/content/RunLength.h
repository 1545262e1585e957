// How long a run can last, which bounds what a replay may ask for: a level's lanes at the
// slowest bounce there is, with room to spare, and the time a session may spend beside its
// runs (menus, pauses, the tutorial's waits, the continue offer).
#pragma once
#include <algorithm>

#include "game/content/SceneValues.h"
#include "game/flow/LevelManager.h"

namespace Vantrel::content {

// No level starts slower than this, and the ball only speeds up within a level.
inline constexpr double kSlowestSpeed = 0.65;
// Each lane costs at most one bounce at the slowest speed (2 s); twice that leaves room for
// a lane's reversal and a perfect burst's pauses.
inline constexpr double kSecondsPerLane = 2 * double(kJumpLength) / kSlowestSpeed;
// Beside the lanes, each run: the start jump, the fall or the finish's show.
inline constexpr double kSecondsPerRunBeside = 60;
// What one replay may spend outside its runs, all together.
inline constexpr double kSecondsOutsideRuns = 3600;

// The longest one life at `level` can be in play (a continue starts another).
inline double LongestRunSeconds(int level) {
    return double(std::max(1, LevelManager::FinishScoreFor(level))) * kSecondsPerLane + kSecondsPerRunBeside;
}

}  // namespace Vantrel::content
