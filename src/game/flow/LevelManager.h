// The player's level (stored), the level's finish score and its start speed.
#pragma once
#include "game/flow/Speed_SO.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class LevelManager : public vt::Component {
public:
    LevelManager() { instance = this; }
    ~LevelManager() override { if (instance == this) instance = nullptr; }

    // The highest level the game plays. Stored levels are read into 1..kMaxLevel, and finishing
    // the last one replays it: far beyond any player (a level takes a minute or more), and it
    // keeps every sum of level arithmetic, such as the finish score 3 * level + 88, far from
    // the 32-bit limit.
    static constexpr int kMaxLevel = 1'000'000;

    static inline LevelManager* instance = nullptr;
    static inline int level = 1;
    static inline int finishScore = 0;
    Speed_SO* speedData = nullptr;  // scene

    static int GetFinishScore();
    float GetStartSpeed() const;
    static void LevelFinished();

    static int FinishScoreFor(int level);
    static void ResetStatics() { instance = nullptr; level = 1; finishScore = 0; }

protected:
    void Awake() override;
};

}  // namespace Vantrel
