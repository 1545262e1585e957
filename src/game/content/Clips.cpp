/*
 * Builds the keyframe data that moves the ball, pulses and squashes its skins, flashes the beams
 * and drives the tutorial's hints. Every call makes fresh clips, fills in name, length, loop flag
 * and curves, adds timed events for the ball alone, and hands the result out as pointers to const,
 * so players can share a clip but not edit it. A key's shape covers the stretch up to the next
 * key, which is why a curve's last key names none. The start clip ends at the height where the
 * bounce begins, so one can follow the other without a visible step.
 */
#include "game/content/Clips.h"

#include <string>

#include "game/content/SceneValues.h"

namespace Vantrel::content {

using vt::AnimationClip;
using vt::AnimCurve;
using vt::AnimProperty;
using vt::KeyShape;

std::shared_ptr<const AnimationClip> PlayerStartClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "player_start";
    c->length = kStartLength;
    c->loop = false;
    // A falling ball speeds up: ease in from the rest pose to the ground.
    c->curves.push_back({"", AnimProperty::PosY, {{0, kBallRestY, KeyShape::EaseIn}, {kStartLength, kBallGroundY}}, {}});
    // Listed in time order, with the landing ahead of the completion that shares its instant.
    // kPreGroundLead must stay below the clip's length, or the early warning would get a negative
    // time.
    c->events = {
        {0, "OnTop", {}},
        {kStartLength - kPreGroundLead, "OnPreGround", {}},
        {kStartLength, "OnGround", {}},
        {kStartLength, "StartJumpeComplete", {}},
    };
    return c;
}

std::shared_ptr<const AnimationClip> PlayerJumpClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "player_jump";
    c->length = kJumpLength;
    c->loop = true;
    // The top sits halfway, so the rise and the fall take equal time.
    const float half = kJumpLength / 2;
    // Up decelerating, down accelerating: a parabola-like arc, touch-down at the loop's end.
    c->curves.push_back({"",
                         AnimProperty::PosY,
                         {{0, kBallGroundY, KeyShape::EaseOut}, {half, kBallTopY, KeyShape::EaseIn}, {kJumpLength, kBallGroundY}},
                         {}});
    // Nothing is fired at time 0: the loop's start is the same touch-down as its end, and an event
    // there would report one landing twice.
    c->events = {
        {half, "OnTop", {}},
        {kJumpLength - kPreGroundLead, "OnPreGround", {}},
        {kJumpLength, "OnGround", {}},
    };
    return c;
}

std::vector<vt::Animator::State> SkinStates() {
    // Idle: a slow breath. Jump: squash at the touch-down, stretch on the way. Die: shrink.
    auto idle = std::make_shared<AnimationClip>();
    idle->name = "Idle";
    idle->length = 2;
    idle->loop = true;
    idle->curves.push_back({"", AnimProperty::Scale, {{0, 1, KeyShape::Smooth}, {1, 1.05f, KeyShape::Smooth}, {2, 1}}, {}});

    auto jump = std::make_shared<AnimationClip>();
    jump->name = "Jump";
    jump->length = kJumpLength;
    jump->loop = true;
    // The keys at 0.2 and 1.1 are fixed while the last follows kJumpLength, so that length must
    // stay above 1.1 to keep the keys in order.
    jump->curves.push_back({"",
                            AnimProperty::ScaleY,
                            {{0, 0.8f, KeyShape::EaseOut}, {0.2f, 1.08f, KeyShape::Smooth}, {1.1f, 1.0f, KeyShape::Smooth},
                             {kJumpLength, 0.85f}},
                            {}});
    // Width runs against height to keep the area about constant: 0.8 * 1.18 is 0.94 at the squash,
    // 1.08 * 0.94 is 1.02 at the stretch.
    jump->curves.push_back({"",
                            AnimProperty::ScaleX,
                            {{0, 1.18f, KeyShape::EaseOut}, {0.2f, 0.94f, KeyShape::Smooth}, {1.1f, 1.0f, KeyShape::Smooth},
                             {kJumpLength, 1.12f}},
                            {}});

    auto die = std::make_shared<AnimationClip>();
    die->name = "Die";
    die->length = 0.6f;
    die->loop = false;
    die->curves.push_back({"", AnimProperty::Scale, {{0, 1, KeyShape::EaseIn}, {0.6f, 0.6f}}, {}});

    return {{"Idle", idle, 1, {}}, {"Jump", jump, 1, {}}, {"Die", die, 1, {}}};
}

// Any kind other than 0 and 1 gets the full flash.
std::shared_ptr<const AnimationClip> BeamClip(int kind) {
    auto c = std::make_shared<AnimationClip>();
    c->name = kind == 0 ? "Idle" : kind == 1 ? "Short" : "Full";
    c->loop = false;
    AnimCurve alpha{"", AnimProperty::SpriteAlpha, {}, {}};
    AnimCurve height{"", AnimProperty::ScaleY, {}, {}};
    if (kind == 0) {
        // One key per curve holds the beam at zero alpha and zero height.
        c->length = 0.01f;
        alpha.keys = {{0, 0}};
        height.keys = {{0, 0}};
    } else if (kind == 1) {
        c->length = 0.45f;
        alpha.keys = {{0, 0, KeyShape::EaseOut}, {0.1f, 1, KeyShape::EaseIn}, {0.45f, 0}};
        height.keys = {{0, 0.2f, KeyShape::EaseOut}, {0.1f, 1.2f, KeyShape::Smooth}, {0.45f, 0.6f}};
    } else {
        c->length = 0.9f;
        // Full brightness is held from 0.12 to 0.6, where the short flash starts fading as soon as
        // it peaks.
        alpha.keys = {{0, 0, KeyShape::EaseOut}, {0.12f, 1, KeyShape::Linear}, {0.6f, 1, KeyShape::EaseIn}, {0.9f, 0}};
        height.keys = {{0, 0.2f, KeyShape::EaseOut}, {0.12f, 1.6f, KeyShape::Smooth}, {0.9f, 1.0f}};
    }
    c->curves = {alpha, height};
    return c;
}

std::shared_ptr<const AnimationClip> TutorialDemoClip(int number) {
    auto c = std::make_shared<AnimationClip>();
    c->name = "Tutorial_" + std::to_string(number) + "_skin";
    c->length = 2;
    c->loop = true;
    // The sweep is the same for each number; only the clip's name tells them apart.
    c->curves.push_back({"", AnimProperty::PosX, {{0, 0, KeyShape::Smooth}, {1, -2.5f, KeyShape::Smooth}, {2, 0}}, {}});
    return c;
}

std::shared_ptr<const AnimationClip> TutorialHandClip() {
    auto c = std::make_shared<AnimationClip>();
    c->name = "Tutorial_5_hand";
    c->length = 2;
    c->loop = true;
    // 192 canvas units stand for 2.5 world units, 76.8 to one. Change this sweep and the demo's
    // together, key times included, or hand and ball drift apart.
    c->curves.push_back({"", AnimProperty::PosX, {{0, 0, KeyShape::Smooth}, {1, -192, KeyShape::Smooth}, {2, 0}}, {}});
    return c;
}

std::shared_ptr<const AnimationClip> SilhouetteClip(const char* name) {
    auto c = std::make_shared<AnimationClip>();
    c->name = name;
    c->length = 1.2f;
    c->loop = true;
    // Starts and ends on 0.2, so the pulse repeats without a step.
    c->curves.push_back({"", AnimProperty::Custom, {{0, 0.2f, KeyShape::Smooth}, {0.6f, 0.7f, KeyShape::Smooth}, {1.2f, 0.2f}}, {}});
    return c;
}

}  // namespace Vantrel::content
