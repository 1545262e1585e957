// The bot that plays through the real input path: it keeps a finger down low on the screen
// and moves it so that the ball heads for its target on the working lane; between runs it
// presses the buttons a player would (OK on an unlock, skip or continue on the offer,
// replay, next, play), each after looking at it for a moment.
#pragma once
#include <string_view>

#include "app/Options.h"
#include "game/content/GameScene.h"
#include "platform/scene/World.h"

namespace Vantrel::app {

class Autoplay {
public:
    // `pressContinue`: on the continue offer, press continue instead of skip.
    Autoplay(AutoplayMode mode, int loseAt, content::GameScene& scene, vt::World& world, bool pressContinue = false);

    // Called before every frame: queues this frame's input and presses due buttons.
    void BeforeFrame();

    bool Active() const { return mode_ != AutoplayMode::None; }
    // The world x the ball is steered to, if any (exposed for tests).
    bool Target(float& x) const;

private:
    void Steer(float target);
    void Lift();
    float FingerWorldY() const;

    AutoplayMode mode_;
    int loseAt_;
    content::GameScene& scene_;
    vt::World& world_;
    bool fingerDown_ = false;
    bool wasWorking_ = false;
    float anchorFinger_ = 0;  // finger world x at the last anchoring
    float anchorCarrier_ = 0; // carrier local x at the last anchoring
    float finger_ = 0;
    bool pressContinue_;
    // The button the bot is looking at, and since when.
    const char* seen_ = nullptr;
    double seenAt_ = 0;
};

}  // namespace Vantrel::app
