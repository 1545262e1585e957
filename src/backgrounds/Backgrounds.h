// The backdrop gradient and the scrolling backgrounds, one per colour index. For now each
// call is recorded in the trace; the scenery comes with the game's visuals.
#pragma once
#include "platform/Scene.h"

namespace Vantrel {

class BackgroundManager : public vt::Component {
public:
    BackgroundManager() { instance = this; }
    ~BackgroundManager() override { if (instance == this) instance = nullptr; }
    static inline BackgroundManager* instance = nullptr;
    static void ChangeColors(int colorIndex);
    static void ResetStatics() { instance = nullptr; }
};

class Background : public vt::Component {
public:
    int colorIndex = 0;
    void Generate();
    void Show();
    void Hide();
    void Move(float moveTime, float step, float delay);
};

}  // namespace Vantrel
