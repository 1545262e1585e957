/*
 * Plays sound effects over the mixer's voices in turn, switches the music's mute, and drives
 * vibration and the sound toggle's pictures. The static Play functions forward to the current
 * instance and do nothing without one. Each effect ends in PlaySound, which checks isOn and picks
 * the next voice, while the music is governed separately by TurnSounds. SetSoundOn changes both
 * together.
 */
#include "settings/SoundManager.h"

#include "platform/Trace.h"
#include "platform/World.h"
#include "platform/audio/Recipes.h"

namespace Vantrel {

// ---------------------------------------------------------------------------------------
// SoundManager
// ---------------------------------------------------------------------------------------

SoundManager::SoundManager() {
    instance = this;
    // Without a current world there are no voices and no music; PlaySound and TurnSounds test for
    // that and do nothing.
    if (vt::World::HasCurrent()) {
        vt::Mixer& mixer = vt::W().audio;
        for (int i = 0; i < mixer.VoiceCount(); ++i) as_sources.push_back(&mixer.GetVoice(i));
        as_music = &mixer.Music();
    }
    const vt::Recipes::EffectClips& clips = vt::Recipes::GameEffects();
    clip_break = clips.glassBreaks;
    clip_lost = clips.lost;
    clip_colorChange = clips.colorChange;
    clip_button = clips.button;
}

SoundManager::~SoundManager() {
    // A newer manager may have taken the place already, and destroying the older one must not
    // clear it.
    if (instance == this) instance = nullptr;
}

void SoundManager::SetSoundOn(bool value) {
    isOn = value;
    TurnSounds(value);
}

void SoundManager::TurnSounds(bool value) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("SoundManager.TurnSounds").Add("value", value));
    // Only the music voice is muted here; effects are held back by the isOn test in PlaySound.
    if (instance && instance->as_music) instance->as_music->SetMute(!value);
}

void SoundManager::PlayBreakSound() {
    if (instance) instance->_PlayBreakSound();
}
void SoundManager::PlayLostSound() {
    if (instance) instance->_PlayLostSound();
}
void SoundManager::PlayColorChangeSound() {
    if (instance) instance->_PlayColorChangeSound();
}
void SoundManager::PlayButtonSound() {
    if (instance) instance->_PlayButtonSound();
}

void SoundManager::_PlayBreakSound() {
    if (clip_break.empty()) return;
    // Drawn before the switch is looked at, so the game's random sequence is the same with
    // sound on or off.
    const int pick = vt::W().random.Range(0, int(clip_break.size()));
    PlaySound(clip_break[size_t(pick)], 0.8f);
}

void SoundManager::_PlayLostSound() { PlaySound(clip_lost, 1.0f); }
void SoundManager::_PlayColorChangeSound() { PlaySound(clip_colorChange, 1.0f); }
void SoundManager::_PlayButtonSound() { PlaySound(clip_button, 1.0f); }

void SoundManager::PlaySound(const vt::AudioClipPtr& clip, float volume) {
    if (!isOn || as_sources.empty()) return;
    if (vt::Voice* source = as_sources[size_t(sourceIndex)]) {
        // Set at every start because the voice is reused: after a break sound at 0.8 the same
        // voice may have to play the next effect at 1.0.
        source->SetVolume(volume);
        // Overlaps whatever the source still plays; the mixer traces the start.
        source->PlayOneShot(clip);
    }
    // Moves on even past an empty slot, so one missing voice costs a single effect and does not
    // block the ring. With six voices the index runs 0 to 5 and returns to 0; while sound is off
    // it stands still.
    sourceIndex += 1;
    if (sourceIndex == int(as_sources.size())) sourceIndex = 0;
}

// ---------------------------------------------------------------------------------------
// VibrationManager
// ---------------------------------------------------------------------------------------

void VibrationManager::SettingsVibrate() {
    if (auto* v = vt::W().services.vibration) v->Vibrate("pulse");
}

// Android gives no feedback pulse for breaks and losses; richer haptics would belong to
// an iOS build.
void VibrationManager::BreakVibrate(bool) {}
void VibrationManager::DyingVibrate() {}

// ---------------------------------------------------------------------------------------
// SoundToggle and the platform disablers
// ---------------------------------------------------------------------------------------

void SoundToggle::Start() {
    if (toggle.valueChanged)
        toggle.valueChanged->Subscribe(this, [this] { Apply(toggle.value && toggle.value()); });
    // The subscription reports later changes only, so the pictures are set once here from the
    // present value.
    if (toggle.value) Apply(toggle.value());
}

void SoundToggle::Apply(bool value) {
    if (obj_wave) obj_wave->SetActive(value);
    if (obj_cross) obj_cross->SetActive(!value);
}

void AndroidDisabler::Start() { node()->SetActive(false); }

}  // namespace Vantrel
