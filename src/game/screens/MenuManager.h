// The start menu (title, high score, play, the bottom buttons, rate-us, the two toggles) and
// the switchboard the run flow and the other screens call to move between the start menu,
// the HUD, the game-over screen, the skins menu and the level-passed screen.
#pragma once
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class MenuManager : public vt::Component {
public:
    MenuManager() { instance = this; }
    ~MenuManager() override { if (instance == this) instance = nullptr; }
    static inline MenuManager* instance = nullptr;

    vt::ui::Button* btn_play = nullptr;
    vt::Node* tr_title = nullptr;
    vt::Node* tr_highScore = nullptr;
    vt::ui::RectElement* rtr_button_settings = nullptr;
    vt::ui::RectElement* rtr_button_skins = nullptr;
    vt::ui::RectElement* rtr_button_leaderboard = nullptr;
    vt::ui::RectElement* rtr_button_socials = nullptr;
    vt::Node* tr_skins = nullptr;
    vt::ui::RectElement* rtr_rateUs = nullptr;
    vt::ui::Text* txt_highScore = nullptr;
    vt::ui::Text* txt_highScoreUnder = nullptr;
    vt::ui::GroupAlpha* cg_highScore = nullptr;
    vt::ui::Image* img_background = nullptr;
    vt::ui::Toggle* tgl_sound = nullptr;
    vt::ui::Toggle* tgl_vibrate = nullptr;
    vt::ui::Button* btn_skins = nullptr;  // bound to SkinsAppear
    // A dot on the skins button while unlocks wait that the skins menu has not shown yet.
    vt::Node* obj_skinsAttention = nullptr;
    // Optional: a note under the leaderboard button while the player is not signed in, so
    // that a press that opens nothing is explained.
    vt::ui::Text* txt_signedOut = nullptr;
    // The whole menu's input: off while it leaves, so a drag that starts the moment play is
    // pressed steers the ball instead of catching a button on its way out.
    vt::ui::GroupAlpha* cg_input = nullptr;
    // The settings panel's own sound and vibration switches: they show and change the same
    // settings as the two toggles above.
    std::vector<vt::ui::Toggle*> soundMirrors, vibrateMirrors;

    static void GameOver();
    static void LevelPassed();
    static void PlayedGone();
    static void NextLevel();
    static void OutSkinsMenu();
    static void OutGameOverMenu(bool goSkins);
    static void SetToggles(bool soundOn, bool vibrateOn);
    static void ResetStatics() { instance = nullptr; }

    void MenuAppear();
    void MenuDisappear();
    void OnStartButton();
    void SkinsAppear();
    void SkinDisappear();
    void OnSoundToggle(bool value);
    void OnVibrateToggle(bool value);
    void DisappearComplete();

protected:
    void ShowToggles(bool soundOn, bool vibrateOn);
    void ShowSkinsAttention();

private:
    float underAlpha_ = 1;  // txt_highScoreUnder's alpha as the scene sets it
    void Awake() override;  // wires the buttons and toggles
    void Start() override { MenuAppear(); }
    void Update() override;  // sign-in finishes in its own time
};

}  // namespace Vantrel
