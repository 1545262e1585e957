// The screens around and during a run. For now each call is recorded in the trace; the
// start menu only builds the idle stack when it comes in, as the real one will.
#pragma once
#include <vector>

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
    static void OutSkinsMenu();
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
    // A challenge completed: its unlock banner shows ({"ev":"unlock_notice","index":N}).
    static void SkinUnlocked(int index);
};

// The game-over screen's queue of unlocks, shown one at a time when the screen comes in.
class GameOverMenu : public vt::Component {
public:
    static void SkinUnlocked(int index);
    static const std::vector<int>& QueuedUnlocks() { return list_unlockedSkins; }
    static void ResetStatics() { list_unlockedSkins.clear(); }

private:
    static inline std::vector<int> list_unlockedSkins;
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
