// The HUD during a run: its visibility, the tutorial hand and the banner that slides in when
// a challenge unlocks a skin or an ornament.
#pragma once
#include <deque>

#include "platform/scene/Scene.h"
#include "platform/time/Animation.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class ProgressBar;

class GameplayMenu : public vt::Component {
public:
    GameplayMenu() { instance = this; }
    ~GameplayMenu() override { if (instance == this) instance = nullptr; }

    vt::ui::GroupAlpha* cg_gameplayUI = nullptr;
    vt::ui::Text* txt_score = nullptr;  // written by the score
    vt::Node* tr_perfect_1 = nullptr;
    vt::Node* tr_perfect_2 = nullptr;
    vt::Node* tr_perfect_3 = nullptr;
    vt::Node* obj_perfectModeFrames = nullptr;
    vt::Node* obj_tutorial = nullptr;
    vt::ui::GroupAlpha* cg_tutorial = nullptr;
    vt::AnimationPlayer* anim_tutorial = nullptr;
    vt::ui::RectElement* rtr_unlockedSkin = nullptr;
    vt::ui::Image* img_skin = nullptr;
    vt::ui::Image* img_ornament = nullptr;
    ProgressBar* class_progressBar = nullptr;

    static void Appear();
    static void Disappear();
    static void TurnPerfectMode(bool value);
    static void ShowTutorialHand(bool play, int number);
    static void SkinUnlocked(int index);
    static void ResetStatics() { instance = nullptr; }

    void _Appear();
    void _Disappear();

private:
    static inline GameplayMenu* instance = nullptr;
    void _PerfectMode(bool value);
    void _ShowTutorialHand(bool play, int number);
    void TutorialHideComplete();
    void ShowUnlockedSkin();
    void ShowUnlockedSkinComplete();
    void HideUnlockedSkinComplete();

    std::deque<int> list_unlockedSkins;
    bool showSkinInProcess = false;
    bool shown_ = false;  // for the screen trace: appear and disappear come in pairs
};

}  // namespace Vantrel
