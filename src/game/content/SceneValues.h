// Every value the game leaves to its scene, in one place, each with the reason for it.
// Geometry is in world units: the camera shows 25 units of height (orthographic size 12.5)
// and about 14 of width at 9:16.
#pragma once
#include <array>

#include "platform/core/Math.h"
#include "platform/time/Tween.h"

namespace Vantrel::content {

// ---- Lane field -----------------------------------------------------------------------------

// Lane pitch: a lane still rising from one pitch below (-2 - 1.17 = -3.17) sits above both
// contact thresholds (glass -3.5, block -4.0), two pitches below (-4.34) is under them. That
// is what lets the perfect burst break a dozen lanes in a row.
inline constexpr float kLanePitch = 1.17f;
// The stack settles gently; a quick start and soft landing reads as "rising into place".
inline constexpr vt::Ease kMoveEase = vt::Ease::OutCubic;
// Slabs fill most of the pitch so that the stack reads as one tower, with a visible seam.
inline constexpr float kLaneHeight = 0.95f;
// Blocks are at least this wide (the 9:16 design), and wider where the screen is.
inline constexpr float kBlockWidth = 10.0f;

struct LaneTemplateValues {
    float paneWidth;    // the glass the ball must land on
    float perfectZone;  // half-width of the centre zone that counts as perfect
};
// Rising difficulty: the pane narrows (so the blocks take more of the row) and its perfect
// zone narrows with it; the hard-core lane is the narrowest.
inline constexpr std::array<LaneTemplateValues, 4> kLaneTemplates{{
    {3.6f, 0.36f},  // 0 easy: first lane of every stack, the tutorial lanes
    {3.0f, 0.30f},  // 1 normal
    {2.4f, 0.25f},  // 2 hard
    {1.8f, 0.20f},  // 3 nightmare (hard-core)
}};

// The field is laid out for the screen's real width, up to 3:4 (tablets held upright): the
// brick pictures are painted long enough for that, wider screens see the bricks end.
inline constexpr float kWidestAspect = 0.75f;
// Lane centres stay within this of the middle: random offsets and moving lanes alike.
inline constexpr float kLaneOffsetRange = 4.0f;
// A block reaches this far past the screen edge from the worst offset, so no gap shows.
inline constexpr float kBlockMargin = 0.3f;
// Block width for a view `halfView` world units wide each side of the middle: from the
// narrowest pane's edge at the far offset out past the screen edge.
constexpr float BlockWidthFor(float halfView) {
    const float need = halfView + kLaneOffsetRange - kLaneTemplates[3].paneWidth / 2 + kBlockMargin;
    return need > kBlockWidth ? need : kBlockWidth;
}
// The half width of the view the values below were tuned on: 9:16 at the usual camera.
inline constexpr float kDesignHalfView = 12.5f * 9.0f / 16.0f;
// How long the brick pictures are painted: enough for the widest screen laid out for.
inline constexpr float kBrickPaintedWidth = BlockWidthFor(12.5f * kWidestAspect);

// Knock-away: the blocks fly out sideways past the screen edge, accelerating like a punch.
// On a screen wider than 9:16 they fly the extra half width further.
inline constexpr vt::Vec3 kPunchLeft{-9.0f, -0.6f, 0};
inline constexpr vt::Vec3 kPunchRight{9.0f, -0.6f, 0};
inline constexpr float kPunchSpeed = 0.45f;
inline constexpr vt::Ease kPunchEase = vt::Ease::InBack;
// The crack mark keeps clear of the pane's centre so it is seen on the block, not the seam.
inline constexpr float kCrackShiftDelta = 0.35f;

// ---- Ball and control ------------------------------------------------------------------------

// The ball's rest pose above its parent, and the bounce: ground is where the ball's bottom
// meets the working lane's top face (lane at -2, half height 0.475, ball radius 0.5).
inline constexpr float kBallRestY = 2.89f;
inline constexpr float kBallGroundY = 0.98f;
inline constexpr float kBallTopY = 5.2f;
inline constexpr float kBallRadius = 0.5f;
// One bounce lasts 1.3 s at speed 1, matching moveDelta = 1.3 / speed: the stack's rise
// (0.8 x moveDelta) ends just before the next touch-down.
inline constexpr float kJumpLength = 1.3f;
// "Just before touching down": late enough that the ball hangs right above the lane when
// the burst or the finish freezes it.
inline constexpr float kPreGroundLead = 0.06f;
// The start jump: from the rest pose straight down to the first touch-down.
inline constexpr float kStartLength = 0.62f;

// Drag: a little more than one-to-one so a thumb's short sweep crosses the field; smoothing
// of a third per 60 Hz frame (the same pace at any frame rate) hides input jitter without
// feeling late; the band keeps the ball over every pane edge reachable ([-4, 4] offsets plus
// half the widest pane) but on screen.
inline constexpr float kDeltaRate = 1.25f;
inline constexpr float kMoveSpeed = 0.35f;
inline constexpr float kMinX = -5.9f;
inline constexpr float kMaxX = 5.9f;
inline constexpr vt::Vec3 kScreenPoint{0, 0, 10};  // camera at z = -10: the play plane

// The shadow grows as the ball rises (a soft spot light from above the screen).
inline constexpr float kShadowDelta = 0.28f;

// ---- Booster ----------------------------------------------------------------------------------

// The booster's parent sits at the working lane's height, so local y 3 is mid-bounce.
inline constexpr float kBoosterParentY = -2.0f;
inline constexpr float kBoosterTriggerSize = 1.3f;

// ---- Camera -----------------------------------------------------------------------------------

inline constexpr float kCameraSize = 12.5f;
inline constexpr float kCameraSizeTall = 14.5f;  // screens narrower than 1:2
inline constexpr float kTallAspect = 0.5f;

// ---- In-field indicators ----------------------------------------------------------------------

// The perfect counter draws over the lanes and under the ball's trail; the progress flag
// stands at the field's left, clear of the panes, just above the lanes.
inline constexpr int kPerfectCounterOrder = 28;
inline constexpr int kFlagOrder = 24;
inline constexpr float kFlagX = -3.6f;

// ---- Run flow ---------------------------------------------------------------------------------

// Where the two parents rest at start-up: the lowered "lost" pose, so the first run's start
// slides everything up into place like every later one.
inline constexpr float kParentsRestY = -4.5f;

}  // namespace Vantrel::content
