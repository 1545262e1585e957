#include "game/flow/GameManager.h"

#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/BoostersManager.h"
#include "platform/core/Trace.h"
#include "platform/time/Tween.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/Monetization_System.h"
#include "game/skins/Challenges.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"
#include "game/screens/GameplayMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PerfectCounter.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kGameManagerStatics{&GameManager::ResetStatics, "GameManager"};

namespace {
// Resting heights of the two carriers: in play, and pushed down after a loss.
constexpr float kRunY = -2.0f;
constexpr float kLostY = -4.5f;
constexpr float kSlideTime = 1.0f;

// Distances to the finish score inside which the game stops handing out help.
constexpr int kHideBoostersMargin = 18;
constexpr int kPerfectMargin = 16;
constexpr int kComboForPerfectMode = 5;
}  // namespace

void GameManager::ResetStatics() {
    instance = nullptr;
    inGame = false;
    perfectCombo = 0;
    perfectMode = false;
    perfectCrashing = false;
    event_player_dead.Clear();
    event_level_complete.Clear();
    event_glass_breaked.Clear();
    event_perfect_hit.Clear();
    event_perfect_reset.Clear();
    event_perfect_reach.Clear();
}

void GameManager::Awake() {
    BoostersManager::event_claimed_breaker.Subscribe(this, [this] { BoosterClaimed(); });
}

// ---------------------------------------------------------------------------------------
// Static entry points
// ---------------------------------------------------------------------------------------

void GameManager::StartGame() {
    if (!instance) return;
    vt::Trace("GameManager.StartGame");
    instance->_startGame();
    Challenges::SessionStarted();
}

void GameManager::GameOver() {
    if (!instance) return;
    vt::Trace("GameManager.GameOver");
    instance->_gameOver();
}

void GameManager::ContinueGame() {
    if (!instance) return;
    vt::Trace("GameManager.ContinueGame");
    instance->_continueGame();
}

void GameManager::PlayedDyingComplete() { MenuManager::GameOver(); }

void GameManager::PlayerFinishComplete() {
    if (!instance) return;
    vt::Trace("GameManager.PlayerFinishComplete");
    event_level_complete.Raise();
    // From level 10 on the menu keeps whatever palette the level ended in.
    if (LevelManager::level >= 10) LanesManager::SaveMenuColor();
    instance->_gameFinish();
    MenuManager::LevelPassed();
}

void GameManager::NextLevel() {
    if (!instance) return;
    vt::Trace("GameManager.NextLevel");
    // Level 10 is both the last fixed palette and the first random ornament.
    if (LevelManager::level <= 10) LanesManager::SetNextLevelColor();
    if (LevelManager::level >= 10) SkinsManager::NewRandomOrnament();
    GenerateStartLanes();
    StartGame();
}

void GameManager::GenerateStartLanes() {
    LanesManager::SetMenuColor();
    if (TutorialController::isTutorial)
        LanesManager::GenerateTutorialLanes();
    else
        LanesManager::GenerateStartLanes();
}

void GameManager::GlassBreaked(bool isPerfect, bool isColorChanger) {
    if (!instance) return;
    instance->_glassBreaked(isPerfect, isColorChanger);
    Challenges::PlatformCrashed();
    // Listeners see the break's final score and combo.
    event_glass_breaked.Raise();
}

void GameManager::PerfectEnd() {
    perfectMode = false;
    perfectCrashing = false;
}

void GameManager::SetPerfectCrashing() { perfectCrashing = true; }

// ---------------------------------------------------------------------------------------
// Run flow
// ---------------------------------------------------------------------------------------

void GameManager::SlideParents(float y) {
    if (tr_lanesParent) vt::Tweens::LocalMoveY(tr_lanesParent, y, kSlideTime);
    if (tr_playerParent) vt::Tweens::LocalMoveY(tr_playerParent, y, kSlideTime);
}

void GameManager::_startGame() {
    inGame = true;
    perfectCombo = 0;
    BoostersManager::ResetCounters();
    ScoreManager::ResetScore();
    PlayerManager::Revive();
    PlayerManager::StartJumping(TutorialController::isTutorial);
    Controller::StartControll(TutorialController::isTutorial);
    // Sets the level's finish score, which the scoring rule reads from here on.
    LanesManager::GetReadyForStart();
    SlideParents(kRunY);
    AnalyticsManager::GameStarted();
}

void GameManager::_gameOver() {
    inGame = false;
    PerfectCounter::Refresh();
    Controller::StopControll();
    ScoreManager::CheckHighScore();
    MenuManager::PlayedGone();
    PlayerManager::Die();
    GameplayMenu::TurnPerfectMode(false);
    SlideParents(kLostY);
    perfectMode = false;
    event_player_dead.Raise();
    Monetization_System::Report_Score(int64_t(ScoreManager::highScore));
    AnalyticsManager::GameLost();
}

void GameManager::_continueGame() {
    // The score, the stack and the level carry on from the loss; only the combo restarts.
    inGame = true;
    perfectCombo = 0;
    PlayerManager::ReviveForReplay();
    Controller::StartControll(false);
    GameplayMenu::Appear();
    SlideParents(kRunY);
}

void GameManager::_gameFinish() {
    PerfectCounter::Refresh();
    // Reported before the level advances: the event names the level just finished.
    AnalyticsManager::GameFinish();
    LevelManager::LevelFinished();
    inGame = false;
    Controller::StopControll();
    ScoreManager::CheckHighScore();
    MenuManager::PlayedGone();
    perfectMode = false;
    Challenges::ColorChanged();
    Monetization_System::Report_Score(int64_t(ScoreManager::highScore));
}

// ---------------------------------------------------------------------------------------
// Scoring
// ---------------------------------------------------------------------------------------

void GameManager::_glassBreaked(bool isPerfect, bool isColorChanger) {
    const int finish = LevelManager::finishScore;
    const bool tutorial = TutorialController::isTutorial;

    if (ScoreManager::score >= finish - kHideBoostersMargin) BoostersManager::HideBoosters();

    // During perfect mode no landing counts as perfect, whatever the glass says.
    const bool countedPerfect = isPerfect && !perfectMode;
    const int points = isColorChanger ? 5 : countedPerfect ? 2 : 1;
    ScoreManager::AddScore(points);

    // From here on the score includes this break's points.
    if (countedPerfect) {
        perfectCombo += 1;
        const bool nearFinish = ScoreManager::score >= finish - kPerfectMargin;
        if (!tutorial) {
            // On level 1 and in the last stretch the HUD counter does not advance.
            if (nearFinish || LevelManager::level == 1)
                event_perfect_reset.Raise();
            else
                event_perfect_hit.Raise();
        }
        if (perfectCombo >= kComboForPerfectMode) {
            Challenges::PerfectModeReached();
            if (!tutorial && !nearFinish) {
                GameplayMenu::TurnPerfectMode(true);
                PlayerManager::SetPerfectMode(true);
                LanesManager::PerfectLanes();
                perfectMode = true;
                event_perfect_reach.Raise();
            }
            perfectCombo = 0;
        } else if (!nearFinish) {
            BoostersManager::CreateBreakerBoosterIfcan();
        }
    } else {
        if (perfectCombo >= 1) GameplayMenu::TurnPerfectMode(false);
        event_perfect_reset.Raise();
        perfectCombo = 0;
    }
    // Traced before the challenges hear of it, so that a completion reads as this break's.
    if (vt::Tracing())
        vt::Trace(vt::TraceLine("GameManager.GlassBreaked")
                      .Add("perfect", isPerfect)
                      .Add("colorChanger", isColorChanger)
                      .Add("points", points)
                      .Add("score", ScoreManager::score)
                      .Add("combo", perfectCombo));
    Challenges::SetScore();
}

void GameManager::BoosterClaimed() {
    PlayerManager::SetPerfectMode(true);
    Controller::StopControll();
    vt::Node* ball = PlayerManager::PlayerTransform();
    LanesManager::PerfectLanes(ball ? ball->Position().x : 0.0f);
    perfectMode = true;
}

}  // namespace Vantrel
