/*
 * Slides the start menu in and out and passes requests from other screens to the game, the HUD and
 * the result screens. Start brings the menu in through MenuAppear; the play button starts the game
 * and sends the menu out through MenuDisappear, whose title move switches the node off at its end.
 * Opening the skins leaves the node active and only dims and fades parts of it, until
 * SkinDisappear reverses that. The static calls that touch the menu itself go through instance and
 * do nothing while there is none.
 */
#include "game/screens/MenuManager.h"

#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/ScoreManager.h"
#include "platform/time/Tween.h"
#include "game/player/PlayerManager.h"
#include "game/services/Monetization_System.h"
#include "game/settings/Settings.h"
#include "game/settings/SoundManager.h"
#include "game/skins/Challenges.h"
#include "game/skins/SkinsManager.h"
#include "game/screens/GameOverMenu.h"
#include "game/screens/GameplayMenu.h"
#include "game/screens/LevelPassedMenu.h"
#include "game/screens/ScreenTrace.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kMenuManagerStatics{&MenuManager::ResetStatics, "MenuManager"};

using vt::Tweens::AnchorPos;
using vt::Tweens::Vector2;

namespace {
// Anchored y only, keeping x.
vt::TweenHandle AnchorY(vt::ui::RectElement* r, float y, float t) {
    // The x read here is fixed as part of the target, so an element caught halfway along x would
    // stay at that x. Use it only where the other axis is already at rest or does not matter.
    return AnchorPos(r, {r->anchoredPosition.x, y}, t);
}
vt::TweenHandle AnchorX(vt::ui::RectElement* r, float x, float t) {
    return AnchorPos(r, {x, r->anchoredPosition.y}, t);
}
void ActivateButton(vt::ui::Button* b, bool value) {
    if (b) b->node()->SetActive(value);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Static switchboard
// ---------------------------------------------------------------------------------------

void MenuManager::GameOver() {
    vt::Trace("MenuManager.GameOver");
    GameOverMenu::Appear();
}

void MenuManager::LevelPassed() {
    vt::Trace("MenuManager.LevelPassed");
    LevelPassedMenu::Appear();
}

void MenuManager::PlayedGone() {
    vt::Trace("MenuManager.PlayedGone");
    GameplayMenu::Disappear();
}

void MenuManager::NextLevel() {
    vt::Trace("MenuManager.NextLevel");
    GameManager::NextLevel();
    GameplayMenu::Appear();
}

// Needs a living menu: without an instance the skins screen's closing changes nothing here.
void MenuManager::OutSkinsMenu() {
    vt::Trace("MenuManager.OutSkinsMenu");
    if (instance) instance->SkinDisappear();
}

void MenuManager::OutGameOverMenu(bool goSkins) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("MenuManager.OutGameOverMenu").Add("goSkins", goSkins));
    if (!instance) return;
    // MenuAppear must come first: it switches the play button on, and SkinsAppear then switches it
    // off again. In the reverse order the play button would be active behind the skins menu.
    instance->MenuAppear();
    if (goSkins) instance->SkinsAppear();
    PlayerManager::SetStartPosition();
}

void MenuManager::SetToggles(bool soundOn, bool vibrateOn) {
    if (vt::Tracing())
        vt::Trace(vt::TraceLine("MenuManager.SetToggles").Add("soundOn", soundOn).Add("vibrateOn", vibrateOn));
    // Showing the stored states only: storing them again, or a demonstration pulse at
    // start-up, would be noise.
    if (instance) instance->ShowToggles(soundOn, vibrateOn);
}

void MenuManager::ShowToggles(bool soundOn, bool vibrateOn) {
    // Set without notifying, because the toggles' own handlers end in this method: a notifying
    // change would run them again and store the setting once more.
    if (tgl_sound) tgl_sound->SetIsOnWithoutNotify(soundOn);
    if (tgl_vibrate) tgl_vibrate->SetIsOnWithoutNotify(vibrateOn);
    for (auto* t : soundMirrors) t->SetIsOnWithoutNotify(soundOn);
    for (auto* t : vibrateMirrors) t->SetIsOnWithoutNotify(vibrateOn);
}

// ---------------------------------------------------------------------------------------
// The start menu
// ---------------------------------------------------------------------------------------

void MenuManager::Awake() {
    // Remembered before any fade runs: SkinsAppear takes this alpha to 0, and SkinDisappear needs
    // the resting value to bring it back.
    if (txt_highScoreUnder) underAlpha_ = txt_highScoreUnder->color.a;
    if (btn_play) btn_play->onClick.Subscribe(this, [this] { OnStartButton(); });
    if (btn_skins) btn_skins->onClick.Subscribe(this, [this] { SkinsAppear(); });
    // Copies, so that adding the menu's own toggles leaves the mirror lists alone; ShowToggles
    // sets those toggles separately and would otherwise set them twice.
    std::vector<vt::ui::Toggle*> sound = soundMirrors, vibrate = vibrateMirrors;
    sound.push_back(tgl_sound);
    vibrate.push_back(tgl_vibrate);
    for (auto* t : sound)
        if (t) t->onValueChanged.push_back([this](bool v) { OnSoundToggle(v); });
    for (auto* t : vibrate)
        if (t) t->onValueChanged.push_back([this](bool v) { OnVibrateToggle(v); });
}

void MenuManager::MenuAppear() {
    vt::Trace("MenuManager.MenuAppear");
    // Undoes DisappearComplete, which switched the node off when the menu last left.
    node()->SetActive(true);
    if (cg_input) cg_input->blocksRaycasts = true;
    TraceScreen("start_menu", true);
    GameManager::GenerateStartLanes();
    const std::string high = std::to_string(ScoreManager::highScore);
    if (txt_highScore) txt_highScore->SetText(high);
    if (txt_highScoreUnder) txt_highScoreUnder->SetText(high);
    // A return while the leaving animations still run takes them over from where they are.
    if (tr_title) {
        // The leaving move carries the callback that switches the node off. Left running, it would
        // hide the menu just after its return.
        vt::Tweens::Kill(tr_title);
        vt::Tweens::LocalMoveY(tr_title, 889.6f, 0.5f);
    }
    if (tr_highScore) {
        vt::Tweens::Kill(tr_highScore);
        vt::Tweens::LocalMoveY(tr_highScore, -50, 0.5f);
    }
    for (auto* r : {rtr_rateUs, rtr_button_settings, rtr_button_skins, rtr_button_leaderboard})
        if (r) vt::Tweens::Kill(r);
    if (rtr_rateUs) AnchorY(rtr_rateUs, 791, 0.5f);
    // Both coordinates are given because the buttons leave along different axes: settings and
    // leaderboard sideways, skins downwards. A button stopped anywhere on its way still lands on
    // its exact place.
    if (rtr_button_settings) AnchorPos(rtr_button_settings, {-240, -680}, 0.5f);
    if (rtr_button_skins) AnchorPos(rtr_button_skins, {0, -680}, 0.5f);
    if (rtr_button_leaderboard) AnchorPos(rtr_button_leaderboard, {240, -680}, 0.5f);
    GameplayMenu::Disappear();
    ActivateButton(btn_play, true);
    if (btn_play) btn_play->interactable = true;
    ShowSkinsAttention();
}

void MenuManager::Update() {
    if (!txt_signedOut) return;
    const char* note = Monetization_System::Is_SignedIn() ? "" : "NOT SIGNED IN";
    // Checked every frame, but the text is set only when the note changes, so a sign-in or
    // sign-out shows up without setting the same text again each time.
    if (txt_signedOut->text != note) txt_signedOut->SetText(note);
}

void MenuManager::ShowSkinsAttention() {
    if (!obj_skinsAttention) return;
    const bool on = Challenges::HasAttention();
    // Leaving early when the dot is already right keeps the trace to real changes, since this runs
    // on every menu return and on each opening and closing of the skins.
    if (obj_skinsAttention->ActiveSelf() == on) return;
    obj_skinsAttention->SetActive(on);
    TraceScreen("skins_news", on);
}

void MenuManager::MenuDisappear() {
    TraceScreen("start_menu", false);
    // Input goes off before the moves start, while the node stays active for another half second.
    if (cg_input) cg_input->blocksRaycasts = false;
    // The title's move carries the switch-off for the whole menu. The other moves take the same
    // 0.5 seconds, so a longer one added here would be cut short when the node goes inactive.
    if (tr_title) vt::Tweens::LocalMoveY(tr_title, 1450, 0.5f).OnComplete([this] { DisappearComplete(); });
    if (tr_highScore) vt::Tweens::LocalMoveY(tr_highScore, 700, 0.5f);
    if (rtr_rateUs) AnchorY(rtr_rateUs, 1075, 0.5f);
    // Only x changes: from its resting place at (-240, -680) the button heads for (-900, -680).
    if (rtr_button_settings) AnchorX(rtr_button_settings, -900, 0.5f);
    if (rtr_button_skins) AnchorY(rtr_button_skins, -1300, 0.5f);
    if (rtr_button_leaderboard) AnchorX(rtr_button_leaderboard, 900, 0.5f);
    GameplayMenu::Appear();
    ActivateButton(btn_play, false);
}

// The game is started first, so the HUD that MenuDisappear brings in appears over a run that has
// already begun.
void MenuManager::OnStartButton() {
    GameManager::StartGame();
    MenuDisappear();
}

// Unlike MenuDisappear this keeps the node active and its input on, so the play button has to be
// switched off by itself. Each change made here has its counterpart in SkinDisappear; keep the two
// in step.
void MenuManager::SkinsAppear() {
    ActivateButton(btn_play, false);
    if (rtr_rateUs) AnchorY(rtr_rateUs, 1075, 0.5f);
    if (tr_title) vt::Tweens::Scale(tr_title, 1.18f, 0.5f).SetDelay(0.25f);
    if (cg_highScore) vt::Tweens::Alpha(cg_highScore, 0, 0.5f).SetDelay(0.25f);
    if (txt_highScoreUnder) vt::Tweens::Fade(txt_highScoreUnder, 0, 0.5f).SetDelay(0.25f);
    if (img_background) vt::Tweens::Fade(img_background, 0.3f, 0.5f);
    SkinsManager::OpenSkins();
    // Asked again after OpenSkins, so the dot follows whatever opening the skins changed about the
    // waiting unlocks.
    ShowSkinsAttention();
}

void MenuManager::SkinDisappear() {
    if (btn_play) btn_play->interactable = true;
    if (rtr_rateUs) AnchorY(rtr_rateUs, 812.6f, 0.5f);
    if (tr_title) vt::Tweens::Scale(tr_title, 1.61f, 0.5f).SetDelay(0.15f);
    if (cg_highScore) vt::Tweens::Alpha(cg_highScore, 1, 0.5f).SetDelay(0.15f);
    // Back to its own resting shade, which is a translucent one.
    if (txt_highScoreUnder) vt::Tweens::Fade(txt_highScoreUnder, underAlpha_, 0.5f).SetDelay(0.15f);
    if (img_background) vt::Tweens::Fade(img_background, 0, 1);
    ActivateButton(btn_play, true);
    ShowSkinsAttention();
}

// Runs for the menu's toggle and for its mirrors alike. Switching sound off on a mirror while
// vibration is on stores the sound setting and then calls ShowToggles(false, true), which brings
// the other sound switches into line and leaves vibration as it was.
void MenuManager::OnSoundToggle(bool value) {
    Settings::SetSounds(value);
    ShowToggles(value, tgl_vibrate ? tgl_vibrate->isOn : value);
}

void MenuManager::OnVibrateToggle(bool value) {
    // Pulses only when switching on, so the player feels what was chosen.
    if (value) VibrationManager::SettingsVibrate();
    Settings::SetVibrate(value);
    ShowToggles(tgl_sound ? tgl_sound->isOn : value, value);
}

void MenuManager::DisappearComplete() { node()->SetActive(false); }

}  // namespace Vantrel
