#include "game/services/AnalyticsManager.h"

#include <string>

#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kAnalyticsManagerStatics{&AnalyticsManager::ResetStatics, "AnalyticsManager"};

namespace {
// The SDK, as long as the facade is part of the scene.
vt::IAnalytics* Sdk() { return AnalyticsManager::instance ? vt::W().services.analytics : nullptr; }
std::string LevelId() { return "Level_" + std::to_string(LevelManager::level); }
}  // namespace

void AnalyticsManager::Start() {
    if (auto* sdk = Sdk()) sdk->Initialize();
}

void AnalyticsManager::GameStarted() {
    if (auto* sdk = Sdk()) sdk->Progression(vt::ProgressionStatus::Start, LevelId());
}

void AnalyticsManager::GameFinish() {
    if (auto* sdk = Sdk()) sdk->Progression(vt::ProgressionStatus::Complete, LevelId());
}

void AnalyticsManager::GameLost() {
    if (auto* sdk = Sdk()) sdk->Progression(vt::ProgressionStatus::Fail, LevelId(), ScoreManager::score);
}

void AnalyticsManager::TutorialEnd() {
    if (auto* sdk = Sdk()) sdk->Design("tutorial_end");
}

void AnalyticsManager::TutorialDie() {
    if (auto* sdk = Sdk()) sdk->Design("tutorial_die");
}

}  // namespace Vantrel
