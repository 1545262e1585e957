// The screens around and during a run. For now each call is recorded in the trace; the
// start menu only builds the idle stack when it comes in, as the real one will.
#pragma once
#include "platform/Scene.h"

namespace Vantrel {

class MenuManager : public vt::Component {
public:
    MenuManager() { instance = this; }
    ~MenuManager() override { if (instance == this) instance = nullptr; }
    static inline MenuManager* instance = nullptr;

    static void GameOver();
    static void LevelPassed();
    static void PlayedGone();
    static void NextLevel();
    static void SetToggles(bool soundOn, bool vibrateOn);
    static void ResetStatics() { instance = nullptr; }

protected:
    void Start() override;  // the start menu comes in and has the idle stack built
};

class GameplayMenu : public vt::Component {
public:
    static void Appear();
    static void Disappear();
    static void TurnPerfectMode(bool value);
    static void ShowTutorialHand(bool play, int number);
};

class PerfectCounter : public vt::Component {
public:
    static void Refresh();
};

class ResumeManager : public vt::Component {
public:
    ResumeManager() { instance = this; }
    ~ResumeManager() override { if (instance == this) instance = nullptr; }
    static inline ResumeManager* instance = nullptr;
    static void PauseNResume(float delay);
    static void ResetStatics() { instance = nullptr; }
};

}  // namespace Vantrel
