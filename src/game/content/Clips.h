// The animation clips of the scene: the ball's bounce with its four moments, the skins'
// states, the beams' flashes and the tutorial's demonstrations.
#pragma once
#include <memory>
#include <vector>

#include "platform/time/Animation.h"

namespace Vantrel::content {

// "player_start": from the rest pose down to the first touch-down; ends the start jump.
std::shared_ptr<const vt::AnimationClip> PlayerStartClip();
// "player_jump": one looping bounce, touch-down at its end.
std::shared_ptr<const vt::AnimationClip> PlayerJumpClip();
// The skin animator's states "Idle", "Jump" and "Die".
std::vector<vt::Animator::State> SkinStates();
// A beam's flash: 0 idle (hidden), 1 short, 2 full.
std::shared_ptr<const vt::AnimationClip> BeamClip(int kind);
// "Tutorial_<n>_skin": the hand's demonstration number n.
std::shared_ptr<const vt::AnimationClip> TutorialDemoClip(int number);
std::shared_ptr<const vt::AnimationClip> SilhouetteClip(const char* name);
// The HUD's tutorial hand, "Tutorial_5_hand": the finger sweeps left and back as the demo
// ball does (canvas units, the same sweep as the demo's 2.5 world units).
std::shared_ptr<const vt::AnimationClip> TutorialHandClip();

}  // namespace Vantrel::content
