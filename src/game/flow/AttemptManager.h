// Lost runs in a row on the current level (stored); it softens the game for a player who
// keeps losing.
#pragma once
#include "game/flow/Speed_SO.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class AttemptManager : public vt::Component {
public:
    AttemptManager() { instance = this; }
    ~AttemptManager() override { if (instance == this) instance = nullptr; }

    static inline AttemptManager* instance = nullptr;
    static inline int attempts = 0;
    Speed_SO* speedData = nullptr;  // scene

    float GetAccelerationTime() const;
    static void ResetStatics() { instance = nullptr; attempts = 0; }

protected:
    void Awake() override;

private:
    void PlayerDied();
    void LevelComplete();
};

}  // namespace Vantrel
