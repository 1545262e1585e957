// The score pop-ups: a small pool of number texts used in turn. The lane records the break
// point at every break; the pause logic hides the whole pool when the game comes back.
#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Coin;

class CoinManager : public vt::Component {
public:
    CoinManager() { instance = this; }
    ~CoinManager() override { if (instance == this) instance = nullptr; }
    static inline CoinManager* instance = nullptr;
    // Where the next score text rises from (world).
    static inline vt::Vec3 v3_position;

    // Scene fields.
    std::vector<Coin*> class_coins;

    // Animates the next text of the pool with `score` at v3_position.
    static void Animate(int score);
    // Hides every text of the pool at once.
    static void HideAllNow();

    int NextIndex() const { return coinCounter; }
    static void ResetStatics() { instance = nullptr; v3_position = {}; }

private:
    void _Animate(int score);
    void _HideAllNow();
    int coinCounter = 0;
};

}  // namespace Vantrel
