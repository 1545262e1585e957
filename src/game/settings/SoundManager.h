// Sound and vibration. SoundManager plays the few effects through a ring of audio sources
// (voices of the world's mixer) so that they overlap instead of cutting each other off, and
// mutes the music while sound is off. VibrationManager holds the vibration switch and gives
// the one demonstration pulse. SoundToggle dresses the sound switch; the two disablers
// remove objects that belong to one platform only. This build behaves as the Android one.
#pragma once
#include <functional>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/PendingClip.h"
#include "platform/core/Event.h"
#include "platform/core/Function.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class SoundManager : public vt::Component {
public:
    // Registers the instance at once (the settings switch the music at creation) and binds
    // the scene fields to their defaults: every effect voice and the music voice of the
    // current world's mixer, and the game's synthesised clips. The scene may replace any.
    // The game's clips start as silent stand-ins under their names; they are synthesised
    // (in the background) only once an audio device is open, and an effect played then
    // sounds its real clip.
    SoundManager();
    ~SoundManager() override;

    // The property isSoundOn: read, and write (isOn = value, then TurnSounds(value)).
    static bool isSoundOn() { return isOn; }
    static void SetSoundOn(bool value);
    // The music source is muted exactly when `value` is false; it keeps playing underneath.
    static void TurnSounds(bool value);

    static void PlayBreakSound();        // a random break clip at volume 0.8
    static void PlayLostSound();         // volume 1
    static void PlayColorChangeSound();  // volume 1
    static void PlayButtonSound();       // volume 1

    // Scene fields.
    std::vector<vt::Voice*> as_sources;  // the effect ring
    vt::Voice* as_music = nullptr;       // plays as the scene set it up; only muted here
    std::vector<vt::AudioClipPtr> clip_break;
    vt::AudioClipPtr clip_lost;
    vt::AudioClipPtr clip_colorChange;
    vt::AudioClipPtr clip_button;

    // The source the next effect will use.
    int SourceIndex() const { return sourceIndex; }

    static void ResetStatics() { instance = nullptr; isOn = false; }

private:
    static inline SoundManager* instance = nullptr;
    static inline bool isOn = false;

    void _PlayBreakSound();
    void _PlayLostSound();
    void _PlayColorChangeSound();
    void _PlayButtonSound();
    void PlaySound(const vt::AudioClipPtr& clip, float volume);
    void Update() override;
    // The made clip for a stand-in of the game's clips, once an audio device is open.
    vt::AudioClipPtr Resolve(const vt::AudioClipPtr& clip) const;

    int sourceIndex = 0;
    std::vector<std::shared_ptr<vt::PendingClip>> pending_;
    bool started_ = false;
};

class VibrationManager : public vt::Component {
public:
    VibrationManager() { instance = this; }
    ~VibrationManager() override { if (instance == this) instance = nullptr; }

    static inline VibrationManager* instance = nullptr;
    static inline bool isOn = false;

    // One standard short pulse of the device, asked for by the settings menu when the
    // player switches vibration on (before the switch is stored, so isOn is not consulted).
    static void SettingsVibrate();
    // Called at every break and loss; Android gives no vibration for them, a device whose
    // vibration feels play (IVibration::FeelsPlay) gives one while the switch is on.
    static void BreakVibrate(bool isPerfect);
    static void DyingVibrate();
    static void ResetStatics() { instance = nullptr; isOn = false; }
};

// The switch SoundToggle dresses: its current value, and the event raised after each change.
struct ToggleRef {
    vt::Function<bool()> value;
    vt::Event* valueChanged = nullptr;
};

// Shows the wave symbol while the sound switch is on and the cross while it is off.
class SoundToggle : public vt::Component {
public:
    ToggleRef toggle;
    vt::Node* obj_wave = nullptr;
    vt::Node* obj_cross = nullptr;

    void Apply(bool value);

protected:
    void Start() override;  // listens to the switch, then applies its current value once
};

// Removes the object it sits on from the Android build (and so from this one).
class AndroidDisabler : public vt::Component {
protected:
    void Start() override;
};

// Keeps its object on Android: nothing to do in this build.
class iOSDisabler : public vt::Component {};

}  // namespace Vantrel
