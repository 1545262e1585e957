#include "game/screens/FlagManager.h"

#include "game/flow/GameManager.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "game/player/PlayerManager.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kFlagManagerStatics{&FlagManager::ResetStatics, "FlagManager"};

namespace {
// One lane step of the field, as the flag climbs it, and where the flag starts below its parent.
constexpr float kStep = 1.17f;
constexpr float kStartY = -2.0f;
constexpr float kFadeTime = 6.0f;
}  // namespace

void FlagManager::SetFlag() {
    vt::Trace("FlagManager.SetFlag");
    if (instance) instance->_SetFlag();
}

void FlagManager::_SetFlag() {
    // The fade of the material is bound to the flag's picture.
    if (obj_flag) vt::Tweens::Kill(obj_flag);
    vt::Tweens::Kill(node());
    node()->localPosition = {0, kStartY, 0};
    if (mat_flag) mat_flag->color = vt::Color::White();
    moveCount = 1;
    if (obj_flag) obj_flag->SetActive(true);
    MoveTo(moveCount);
    if (mat_flag && obj_flag) {
        vt::Material* m = mat_flag.get();
        vt::Tweens::Float(obj_flag, [m] { return m->color.a; }, [m](float a) { m->color.a = a; }, 0, kFadeTime)
            .OnComplete([this] { Disable(); });
    }
    if (!breaks_.Active()) breaks_ = GameManager::event_glass_breaked.Subscribe(this, [this] { GlassBreaked(); });
}

void FlagManager::MoveTo(int count) {
    vt::Tweens::LocalMoveY(node(), float(count) * kStep + kStartY, PlayerManager::moveDelta * 0.8f)
        .SetEase(vt::Ease::Linear);
}

void FlagManager::GlassBreaked() {
    moveCount += 1;
    vt::Tweens::Kill(node(), true);
    MoveTo(moveCount);
}

void FlagManager::Disable() {
    if (obj_flag) obj_flag->SetActive(false);
    GameManager::event_glass_breaked.Unsubscribe(breaks_);
}

void FlagManager::Update() {
    if (vt::W().input.KeyDown('Z')) SetFlag();
}

}  // namespace Vantrel
