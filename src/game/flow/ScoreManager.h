// The run's score, the high score and the score grade (both stored).
#pragma once
#include "platform/core/Event.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class ScoreManager : public vt::Component {
public:
    VT_KIND(ScoreManager, vt::Component)
    ScoreManager() { instance = this; }
    ~ScoreManager() override { if (instance == this) instance = nullptr; }

    static inline vt::Event event_score_updated;  // raised before the points are added
    static inline int score = 0;
    static inline int highScore = 0;
    // Score grades reached, 0..kScoreGrades: grade g is reached by a run of 50 * g + 50 points.
    static constexpr int kScoreGrades = 5;
    static inline int scoreGrade = 0;
    vt::ui::Text* txt_score = nullptr;  // scene (the HUD's score text)

    static void AddScore(int value);
    static void ResetScore();
    static void CheckHighScore();
    static void ResetStatics() { instance = nullptr; event_score_updated.Clear(); score = highScore = scoreGrade = 0; }

protected:
    void Awake() override;

private:
    static inline ScoreManager* instance = nullptr;
    void _addScore(int value);
    void _resetScore();
    void _checkHighScore();
    void ShowScore();
};

}  // namespace Vantrel
