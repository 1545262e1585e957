/*
 * Records each menu call in the trace, through TraceWith when the call has arguments to show. Two
 * calls also drive the game: MenuManager's Start has the idle stack built, and NextLevel advances
 * the level before the gameplay menu appears. GameOverMenu alone keeps state, a static list of
 * unlocks that lasts until ResetStatics clears it.
 */
#include "ui/Menus.h"

#include "flow/GameManager.h"
#include "platform/Trace.h"

namespace Vantrel {

namespace {
// Calls fill at most once and before returning, so the lambdas may capture their caller's
// parameters by reference.
template <class Fill>
void TraceWith(const char* ev, Fill fill) {
    // With tracing off fill never runs, so it must do nothing the game depends on.
    if (!vt::Tracing()) return;
    vt::TraceLine line(ev);
    fill(line);
    vt::Trace(line);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// MenuManager
// ---------------------------------------------------------------------------------------

void MenuManager::Start() {
    vt::Trace("MenuManager.MenuAppear");
    // The start menu always has the idle stack built behind it.
    GameManager::GenerateStartLanes();
}

void MenuManager::GameOver() { vt::Trace("MenuManager.GameOver"); }
void MenuManager::LevelPassed() { vt::Trace("MenuManager.LevelPassed"); }
void MenuManager::PlayedGone() { vt::Trace("MenuManager.PlayedGone"); }

// The trace keeps this order: this line, whatever GameManager::NextLevel records, then
// GameplayMenu.Appear.
void MenuManager::NextLevel() {
    vt::Trace("MenuManager.NextLevel");
    GameManager::NextLevel();
    GameplayMenu::Appear();
}

void MenuManager::OutSkinsMenu() { vt::Trace("MenuManager.OutSkinsMenu"); }

void MenuManager::SetToggles(bool soundOn, bool vibrateOn) {
    TraceWith("MenuManager.SetToggles",
              [&](vt::TraceLine& l) { l.Add("soundOn", soundOn).Add("vibrateOn", vibrateOn); });
}

// ---------------------------------------------------------------------------------------
// GameplayMenu, PerfectCounter, ResumeManager
// ---------------------------------------------------------------------------------------

void GameplayMenu::Appear() { vt::Trace("GameplayMenu.Appear"); }
void GameplayMenu::Disappear() { vt::Trace("GameplayMenu.Disappear"); }

void GameplayMenu::TurnPerfectMode(bool value) {
    TraceWith("GameplayMenu.TurnPerfectMode", [&](vt::TraceLine& l) { l.Add("value", value); });
}

void GameplayMenu::ShowTutorialHand(bool play, int number) {
    TraceWith("GameplayMenu.ShowTutorialHand", [&](vt::TraceLine& l) { l.Add("play", play).Add("number", number); });
}

// Nothing is queued here, unlike in GameOverMenu::SkinUnlocked.
void GameplayMenu::SkinUnlocked(int index) {
    TraceWith("unlock_notice", [&](vt::TraceLine& l) { l.Add("index", index); });
}

// The push comes outside TraceWith, so the queue fills with tracing off too. An index reported
// twice is queued twice.
void GameOverMenu::SkinUnlocked(int index) {
    list_unlockedSkins.push_back(index);
    TraceWith("GameOverMenu.SkinUnlocked", [&](vt::TraceLine& l) { l.Add("index", index); });
}

void PerfectCounter::Refresh() { vt::Trace("PerfectCounter.Refresh"); }

void ResumeManager::PauseNResume(float delay) {
    TraceWith("ResumeManager.PauseNResume", [&](vt::TraceLine& l) { l.Add("delay", double(delay)); });
}

}  // namespace Vantrel
