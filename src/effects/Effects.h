// Break explosions, praise words and score pop-ups. For now each call is recorded in the
// trace; the pools and their looks come with the game's visuals.
#pragma once
#include "platform/Math.h"
#include "platform/Scene.h"

namespace Vantrel {

class ExplosionManager : public vt::Component {
public:
    ExplosionManager() { instance = this; }
    ~ExplosionManager() override { if (instance == this) instance = nullptr; }
    static inline ExplosionManager* instance = nullptr;
    static void Explode(vt::Vec3 position, bool isPerfect);
    static void SetColor(int colorIndex);
    static void ResetStatics() { instance = nullptr; }
};

class PerfectTextManager : public vt::Component {
public:
    PerfectTextManager() { instance = this; }
    ~PerfectTextManager() override { if (instance == this) instance = nullptr; }
    static inline PerfectTextManager* instance = nullptr;
    static inline vt::Vec3 v3_position;
    static void CreateText();
    static void ResetStatics() { instance = nullptr; v3_position = {}; }
};

class CoinManager : public vt::Component {
public:
    CoinManager() { instance = this; }
    ~CoinManager() override { if (instance == this) instance = nullptr; }
    static inline CoinManager* instance = nullptr;
    static inline vt::Vec3 v3_position;
    static void Animate(int score);
    static void HideAllNow();
    static void ResetStatics() { instance = nullptr; v3_position = {}; }
};

}  // namespace Vantrel
