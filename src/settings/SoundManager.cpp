#include "settings/SoundManager.h"

#include "platform/Trace.h"
#include "platform/World.h"

namespace Vantrel {

// ---------------------------------------------------------------------------------------
// SoundManager
// ---------------------------------------------------------------------------------------

void SoundManager::SetSoundOn(bool value) {
    isOn = value;
    TurnSounds(value);
}

void SoundManager::TurnSounds(bool value) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("SoundManager.TurnSounds").Add("value", value));
}

void SoundManager::PlayBreakSound() {
    if (instance) instance->_PlayBreakSound();
}
void SoundManager::PlayLostSound() {
    if (instance) instance->PlaySound(instance->clip_lost, 1.0f);
}
void SoundManager::PlayColorChangeSound() {
    if (instance) instance->PlaySound(instance->clip_colorChange, 1.0f);
}
void SoundManager::PlayButtonSound() {
    if (instance) instance->PlaySound(instance->clip_button, 1.0f);
}

void SoundManager::_PlayBreakSound() {
    if (clip_break.empty()) return;
    // Drawn before the switch is looked at, so the random sequence is the same with sound
    // on or off.
    const int pick = vt::W().random.Range(0, int(clip_break.size()));
    PlaySound(clip_break[size_t(pick)], 0.8f);
}

void SoundManager::PlaySound(const std::string& clip, float volume) {
    (void)volume;  // the trace carries the clip only; volume belongs to the audio backend
    if (!isOn) return;
    if (vt::Tracing()) vt::Trace(vt::TraceLine("sound").Add("clip", clip));
    sourceIndex += 1;
    if (sourceIndex >= sourceCount) sourceIndex = 0;
}

// ---------------------------------------------------------------------------------------
// VibrationManager
// ---------------------------------------------------------------------------------------

namespace {
void Vibrate(const char* kind) {
    if (auto* v = vt::W().services.vibration) v->Vibrate(kind);
}
}  // namespace

void VibrationManager::SettingsVibrate() {
    if (!instance) return;
    Vibrate("pulse");
}

// Android gives no vibration for these; the desktop only records them while switched on.
void VibrationManager::BreakVibrate(bool isPerfect) {
    if (!instance || !isOn) return;
    Vibrate(isPerfect ? "break_perfect" : "break");
}

void VibrationManager::DyingVibrate() {
    if (!instance || !isOn) return;
    Vibrate("dying");
}

}  // namespace Vantrel
