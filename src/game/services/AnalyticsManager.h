// Reports level start, completion and failure and the tutorial's end and failure to the
// analytics SDK.
#pragma once
#include "platform/scene/Scene.h"

namespace Vantrel {

class AnalyticsManager : public vt::Component {
public:
    AnalyticsManager() { instance = this; }
    ~AnalyticsManager() override { if (instance == this) instance = nullptr; }
    static inline AnalyticsManager* instance = nullptr;

    static void GameStarted();
    static void GameFinish();
    static void GameLost();
    static void TutorialEnd();
    static void TutorialDie();
    static void ResetStatics() { instance = nullptr; }

protected:
    void Start() override;
};

}  // namespace Vantrel
