// Plays the game's sound effects through a ring of sources so that they overlap, and mutes
// the music while sound is off.
#pragma once
#include <string>
#include <vector>

#include "platform/Scene.h"

namespace Vantrel {

class SoundManager : public vt::Component {
public:
    SoundManager() { instance = this; }
    ~SoundManager() override { if (instance == this) instance = nullptr; }

    static bool isSoundOn() { return isOn; }
    static void SetSoundOn(bool value);  // the property's write: isOn = value, then TurnSounds
    static void TurnSounds(bool value);
    static void PlayBreakSound();
    static void PlayLostSound();
    static void PlayColorChangeSound();
    static void PlayButtonSound();

    // Scene: clip names (the audio backend resolves them).
    std::vector<std::string> clip_break{"break_0", "break_1", "break_2"};
    std::string clip_lost = "lost";
    std::string clip_colorChange = "color_change";
    std::string clip_button = "button";
    int sourceCount = 6;

    // The source the next effect will use.
    int SourceIndex() const { return sourceIndex; }

    static void ResetStatics() { instance = nullptr; isOn = false; }

private:
    static inline SoundManager* instance = nullptr;
    static inline bool isOn = false;
    void _PlayBreakSound();
    void PlaySound(const std::string& clip, float volume);
    int sourceIndex = 0;
};

class VibrationManager : public vt::Component {
public:
    VibrationManager() { instance = this; }
    ~VibrationManager() override { if (instance == this) instance = nullptr; }

    static inline VibrationManager* instance = nullptr;
    static inline bool isOn = false;

    static void SettingsVibrate();
    static void BreakVibrate(bool isPerfect);
    static void DyingVibrate();
    static void ResetStatics() { instance = nullptr; isOn = false; }
};

}  // namespace Vantrel
