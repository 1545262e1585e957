#include "game/settings/SoundManager.h"

#include "game/content/Recipes.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kSoundManagerStatics{&SoundManager::ResetStatics, "SoundManager"};
const vt::SceneStatics::Joined kVibrationManagerStatics{&VibrationManager::ResetStatics, "VibrationManager"};

// ---------------------------------------------------------------------------------------
// SoundManager
// ---------------------------------------------------------------------------------------

SoundManager::SoundManager() {
    instance = this;
    if (vt::World::HasCurrent()) {
        vt::Mixer& mixer = vt::W().audio;
        for (int i = 0; i < mixer.VoiceCount(); ++i) as_sources.push_back(&mixer.GetVoice(i));
        as_music = &mixer.Music();
    }
    const Vantrel::Recipes::PendingEffects& clips = Vantrel::Recipes::GameEffectsPending();
    for (const auto& p : clips.glassBreaks) clip_break.push_back(p->StandIn());
    clip_lost = clips.lost->StandIn();
    clip_colorChange = clips.colorChange->StandIn();
    clip_button = clips.button->StandIn();
    pending_ = clips.All();
}

void SoundManager::Update() {
    if (started_ || !world().audio.OutputOpen()) return;
    // Without threads the clips are made on this thread: not before the first frame is out.
    if (!vt::PendingClip::kThreaded && world().clock.frameCount <= 1) return;
    started_ = true;
    for (const auto& p : pending_) p->Start();
}

vt::AudioClipPtr SoundManager::Resolve(const vt::AudioClipPtr& clip) const {
    if (!clip || !vt::World::HasCurrent() || !vt::W().audio.OutputOpen()) return clip;
    for (const auto& p : pending_)
        if (clip == p->StandIn()) return p->Get();  // waits only if its synthesis is still running
    return clip;
}

SoundManager::~SoundManager() {
    if (instance == this) instance = nullptr;
}

void SoundManager::SetSoundOn(bool value) {
    isOn = value;
    TurnSounds(value);
}

void SoundManager::TurnSounds(bool value) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("SoundManager.TurnSounds").Add("value", value));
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
    const int pick = vt::W().looks.Range(0, int(clip_break.size()));
    PlaySound(clip_break[size_t(pick)], 0.8f);
}

void SoundManager::_PlayLostSound() { PlaySound(clip_lost, 1.0f); }
void SoundManager::_PlayColorChangeSound() { PlaySound(clip_colorChange, 1.0f); }
void SoundManager::_PlayButtonSound() { PlaySound(clip_button, 1.0f); }

void SoundManager::PlaySound(const vt::AudioClipPtr& clip, float volume) {
    if (!isOn || as_sources.empty()) return;
    if (vt::Voice* source = as_sources[size_t(sourceIndex)]) {
        source->SetVolume(volume);
        // Overlaps whatever the source still plays; the mixer traces the start.
        source->PlayOneShot(Resolve(clip));
    }
    sourceIndex += 1;
    if (sourceIndex == int(as_sources.size())) sourceIndex = 0;
}

// ---------------------------------------------------------------------------------------
// VibrationManager
// ---------------------------------------------------------------------------------------

void VibrationManager::SettingsVibrate() {
    if (auto* v = vt::W().services.vibration) v->Vibrate("pulse");
}

// Android gives no feedback pulse for breaks and losses; a device that feels play (a phone's
// browser) gets a light one per break, a firmer one per perfect and a distinct one for a loss.
void VibrationManager::BreakVibrate(bool isPerfect) {
    vt::IVibration* v = vt::World::HasCurrent() ? vt::W().services.vibration : nullptr;
    if (isOn && v && v->FeelsPlay()) v->Vibrate(isPerfect ? "perfect" : "break");
}

void VibrationManager::DyingVibrate() {
    vt::IVibration* v = vt::World::HasCurrent() ? vt::W().services.vibration : nullptr;
    if (isOn && v && v->FeelsPlay()) v->Vibrate("loss");
}

// ---------------------------------------------------------------------------------------
// SoundToggle and the platform disablers
// ---------------------------------------------------------------------------------------

void SoundToggle::Start() {
    if (toggle.valueChanged)
        toggle.valueChanged->Subscribe(this, [this] { Apply(toggle.value && toggle.value()); });
    if (toggle.value) Apply(toggle.value());
}

void SoundToggle::Apply(bool value) {
    if (obj_wave) obj_wave->SetActive(value);
    if (obj_cross) obj_cross->SetActive(!value);
}

void AndroidDisabler::Start() { node()->SetActive(false); }

}  // namespace Vantrel
