/*
 * Shrinks a button while it is pressed, puts back the size stored beforehand, and plays the click
 * sound on release.
 */
#include "game/screens/ButtonFeedback.h"

#include "game/settings/SoundManager.h"

namespace Vantrel {

void OnButtonClickScale::Start() {
    if (_object) startSize = _object->localScale;
    started_ = true;
}

void OnButtonClickScale::OnPointerDown() {
    if (!_object) return;
    if (!started_) Start();
    _object->localScale = pressedSize;
}

void OnButtonClickScale::OnPointerUp() {
    // With no size stored yet, the scale is left as it is.
    if (_object && started_) _object->localScale = startSize;
}

void OnButtonClickSound::OnPointerUp() { SoundManager::PlayButtonSound(); }

}  // namespace Vantrel
