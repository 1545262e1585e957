#include "game/settings/Settings.h"

#include <string>

#include "platform/scene/World.h"
#include "game/settings/SoundManager.h"
#include "game/tutorial/TutorialController.h"
#include "game/screens/MenuManager.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kSettingsStatics{&Settings::ResetStatics, "Settings"};

namespace {
// Flags are stored as 1/0 and only an exact 1 reads as true.
bool ReadFlag(const char* key) { return vt::W().prefs->GetInt(key) == 1; }
int FlagValue(bool value) { return value ? 1 : 0; }
}  // namespace

void Settings::Awake() {
    instance = this;
    vt::W().clock.targetFrameRate = 60;
    auto& prefs = *vt::W().prefs;
    if (prefs.HasKey("launched")) {
        LoadSettings();
    } else {
        // First launch: the switches keep their scene state and the tutorial stays pending.
        prefs.SetInt("launched", 1);
        SetSounds(true);
        SetVibrate(true);
    }
    rateusOffered1 = ReadFlag("rateus1");
    rateusOffered2 = ReadFlag("rateus2");
}

void Settings::LoadSettings() {
    const bool s = ReadFlag("soundOn");
    const bool v = ReadFlag("vibrateOn");
    // Switches first; the services are then set from the loaded values whatever the
    // switches' change handlers did.
    MenuManager::SetToggles(s, v);
    SoundManager::SetSoundOn(s);
    VibrationManager::isOn = v;
    TutorialController::isTutorial = vt::W().prefs->GetInt("tutorialComplete") == 0;
}

void Settings::SetSounds(bool value) {
    SoundManager::SetSoundOn(value);
    vt::W().prefs->SetInt("soundOn", FlagValue(value));
}

void Settings::SetVibrate(bool value) {
    VibrationManager::isOn = value;
    vt::W().prefs->SetInt("vibrateOn", FlagValue(value));
}

void Settings::SetTutorialComplete(bool value) {
    vt::W().prefs->SetInt("tutorialComplete", FlagValue(value));
}

void Settings::SetRateUsOffered(int number) {
    vt::W().prefs->SetInt("rateus" + std::to_string(number), 1);
}

}  // namespace Vantrel
