// The conductor of a run: start, loss, continue, finish and next level; the game-wide flags
// and events; the scoring rule of every broken glass and the start of perfect mode.
#pragma once
#include "platform/core/Event.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class GameManager : public vt::Component {
public:
    GameManager() { instance = this; }
    ~GameManager() override { if (instance == this) instance = nullptr; }

    static inline GameManager* instance = nullptr;
    static inline bool inGame = false;
    static inline int perfectCombo = 0;
    static inline bool perfectMode = false;
    static inline bool perfectCrashing = false;

    static inline vt::Event event_player_dead;
    static inline vt::Event event_level_complete;
    static inline vt::Event event_glass_breaked;
    static inline vt::Event event_perfect_hit;
    static inline vt::Event event_perfect_reset;
    static inline vt::Event event_perfect_reach;

    vt::Node* tr_playerParent = nullptr;  // scene
    vt::Node* tr_lanesParent = nullptr;   // scene

    static void StartGame();
    static void GameOver();
    static void ContinueGame();
    static void PlayedDyingComplete();
    static void PlayerFinishComplete();
    static void NextLevel();
    static void GenerateStartLanes();
    static void GlassBreaked(bool isPerfect, bool isColorChanger);
    static void PerfectEnd();
    static void SetPerfectCrashing();

    static void ResetStatics();

protected:
    void Awake() override;  // listens to the boosters

private:
    void _startGame();
    void _gameOver();
    void _continueGame();
    void _glassBreaked(bool isPerfect, bool isColorChanger);
    void _gameFinish();
    void BoosterClaimed();
    void SlideParents(float y);
};

}  // namespace Vantrel
