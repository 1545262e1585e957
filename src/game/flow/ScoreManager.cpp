#include "game/flow/ScoreManager.h"

#include <limits>
#include <string>

#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kScoreManagerStatics{&ScoreManager::ResetStatics, "ScoreManager"};

void ScoreManager::Awake() {
    instance = this;
    auto& prefs = *vt::W().prefs;
    highScore = prefs.GetIntInRange("highScore", 0, std::numeric_limits<int>::max(), 0);
    scoreGrade = prefs.GetIntInRange("scoreGrade", 0, kScoreGrades, 0);
}

void ScoreManager::AddScore(int value) {
    if (instance) instance->_addScore(value);
}
void ScoreManager::ResetScore() {
    if (instance) instance->_resetScore();
}
void ScoreManager::CheckHighScore() {
    if (instance) instance->_checkHighScore();
}

void ScoreManager::_addScore(int value) {
    // The progress bar reads the score before the points land.
    event_score_updated.Raise();
    score += value;
    ShowScore();
}

void ScoreManager::_resetScore() {
    score = 0;
    ShowScore();
}

void ScoreManager::_checkHighScore() {
    auto& prefs = *vt::W().prefs;
    if (score > highScore) {
        highScore = score;
        prefs.SetInt("highScore", highScore);
    }
    // One milestone per check at most, so a big first run does not skip grades.
    if (scoreGrade < kScoreGrades) {
        int milestone = 50 * scoreGrade + 50;
        if (score >= milestone) {
            scoreGrade += 1;
            prefs.SetInt("scoreGrade", scoreGrade);
        }
    }
}

void ScoreManager::ShowScore() {
    if (txt_score) txt_score->SetText(std::to_string(score));
}

}  // namespace Vantrel
