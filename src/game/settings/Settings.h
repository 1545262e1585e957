// The settings component: first-launch marker, sound and vibration switches, tutorial
// completion and the frame-rate request.
#pragma once
#include "platform/scene/Scene.h"

namespace Vantrel {

class Settings : public vt::Component {
public:
    Settings() { instance = this; }
    ~Settings() override { if (instance == this) instance = nullptr; }

    static inline Settings* instance = nullptr;
    static inline bool rateusOffered1 = false;
    static inline bool rateusOffered2 = false;

    static void SetSounds(bool value);
    static void SetVibrate(bool value);
    static void SetTutorialComplete(bool value);
    static void SetRateUsOffered(int number);
    static void ResetStatics() { instance = nullptr; rateusOffered1 = rateusOffered2 = false; }

protected:
    void Awake() override;

private:
    void LoadSettings();
};

}  // namespace Vantrel
