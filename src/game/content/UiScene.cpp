// The screens: every canvas, panel, button, text and picture of the start menu, the HUD, the
// game-over screen with its continue offer, the level-passed screen, the resume countdown,
// the settings and social panels, the leaderboard screen and the house video, with their
// layout. Positions are canvas units of the 1080 x 1920 reference canvas, y up, from the
// centre unless an anchor says otherwise; nodes carry the names of the fields that hold
// them (btn_play, txt_score, ...), which is how the headless runner presses them.
#include <string>

#include "game/content/Art.h"
#include "game/content/ArtUi.h"
#include "game/content/Clips.h"
#include "game/content/SceneParts.h"
#include "game/content/SceneValues.h"
#include "game/content/ServiceSettings.h"
#include "game/content/UiKit.h"
#include "game/flow/ScoreManager.h"
#include "platform/time/Animation.h"
#include "platform/ui/Widgets.h"
#include "game/services/HouseAds.h"
#include "game/services/LocalLeaderboard.h"
#include "game/content/WorldValues.h"
#include "game/screens/WorldScreens.h"
#include "game/services/Monetization_System.h"
#include "game/services/SocialManager.h"
#include "game/settings/SoundManager.h"
#include "game/skins/SkinsManager.h"
#include "game/screens/ButtonFeedback.h"
#include "game/screens/DisplayManager.h"
#include "game/screens/ExpandingPanel.h"
#include "game/screens/FlagManager.h"
#include "game/screens/GameOverMenu.h"
#include "game/screens/GameplayMenu.h"
#include "game/screens/LevelPassedMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PerfectCounter.h"
#include "game/screens/PlayTextAnimation.h"
#include "game/screens/ProgressBar.h"
#include "game/screens/ResumeManager.h"
#include "game/screens/Toast.h"

namespace Vantrel::content {

using vt::Color;
using vt::Node;
using vt::Vec2;
namespace ui = vt::ui;

namespace {
// How far the title sits below its element's centre, in its own units: with the title at its
// resting height and scale, this keeps the letters about 80 px clear of the top edge.
constexpr float kTitleDrop = -45;

using namespace uikit;

// Two shine layers turning opposite ways, under a node that pulses in scale.
Node* Shines(Node* parent, std::vector<Node*>& layers, Color tint) {
    const UiArt& art = GetUiArt();
    Node* shines = Elem(parent, "obj_shines", {0, 0}, {220, 220});
    layers.push_back(ImgNode(shines, "shine_0", {}, {220, 220}, art.shine, tint.WithAlpha(0.5f))->node());
    layers.push_back(ImgNode(shines, "shine_1", {}, {190, 190}, art.shine, tint.WithAlpha(0.35f))->node());
    return shines;
}

// A level bar: the level number in a disc at each end, the bar between. Writes the parts
// into whichever bar component hands its fields.
struct BarParts {
    ui::Text* first = nullptr;
    std::vector<ui::Text*> last;
    ui::Slider* slider = nullptr;
    ui::Image* bar2 = nullptr;
    ui::Image* bar2Mask = nullptr;
    ui::Slider* flag = nullptr;
};

BarParts LevelBar(Node* parent, const std::string& name, Vec2 pos, Vec2 anchor, bool withFlag) {
    const UiArt& art = GetUiArt();
    BarParts p;
    Node* root = Elem(parent, name, pos, {760, 120}, anchor);
    const float w = 520, h = 34;
    // The track and its fill.
    auto* track = ImgNode(root, "track", {}, {w, h}, art.pill, Color{0, 0, 0, 0.28f});
    track->sliceScale = h / 96;
    Node* sliderNode = Elem(root, "slider_levelProgress", {}, {w, h});
    p.slider = sliderNode->AddComponent<ui::Slider>();
    Node* fill = sliderNode->CreateChild("fill");
    fill->AddComponent<ui::RectElement>();
    auto* fillImg = Img(fill, art.pill, kGold);
    fillImg->sliceScale = h / 96;
    p.slider->fillRect = fill->GetComponent<ui::RectElement>();
    p.slider->SetValue(0.045f);
    // The last-lanes bar under it, filling by a seventh per break, and its bright mask.
    auto* bar2 = ImgNode(root, "img_levelProgress2", {0, -36}, {w, 12}, nullptr, Color::White().WithAlpha(0.85f));
    bar2->type = ui::Image::Type::Filled;
    bar2->fillAmount = 0;
    p.bar2 = bar2;
    auto* mask = ImgNode(root, "img_levelProgress2Mask", {0, -36}, {w, 4}, nullptr, kAccent);
    mask->type = ui::Image::Type::Filled;
    mask->fillAmount = 0;
    p.bar2Mask = mask;
    for (int side : {-1, 1}) {
        Node* disc = Elem(root, side < 0 ? "level_first" : "level_last", {side * (w * 0.5f + 50), 0}, {100, 100});
        Img(disc, art.disc, side < 0 ? kGold : Color::White());
        auto* t = Txt(disc, side < 0 ? "txt_progressFirstLevel" : "txt_progressLastLevel", {}, {100, 100}, "", 44, kInk);
        t->shadowOffset = {};
        if (side < 0) p.first = t;
        else p.last.push_back(t);
    }
    // The second copy of the next level's number stands under the last-lanes bar's end.
    auto* last2 = Txt(root, "txt_progressLastLevel2", {w * 0.5f + 50, -62}, {100, 30}, "", 22);
    last2->node()->SetActive(false);
    p.last.push_back(last2);
    if (withFlag) {
        Node* flagSlider = Elem(root, "slider_flag", {0, 0}, {w, h});
        p.flag = flagSlider->AddComponent<ui::Slider>();
        Node* handle = flagSlider->CreateChild("handle");
        auto* hr = handle->AddComponent<ui::RectElement>();
        hr->pivot = {0.5f, 0};
        hr->sizeDelta = {58, 0};
        Node* pin = Elem(handle, "pin", {0, 52}, {58, 80}, {0.5f, 1});
        Img(pin, art.flag, Color::White())->preserveAspect = true;
        p.flag->handleRect = hr;
        flagSlider->SetActive(false);
    }
    return p;
}

// ---- Screens ----------------------------------------------------------------------------------

Node* BuildHud(Node* canvas, GameplayMenu*& outMenu) {
    const UiArt& art = GetUiArt();
    Node* hud = Stretch(canvas, "rtr_gameplayUI");
    auto* menu = hud->AddComponent<GameplayMenu>();
    outMenu = menu;
    menu->cg_gameplayUI = hud->AddComponent<ui::GroupAlpha>();
    menu->cg_gameplayUI->alpha = 0;
    menu->cg_gameplayUI->blocksRaycasts = false;  // the HUD never takes a press: drags steer

    auto* bar = hud->AddComponent<ProgressBar>();
    BarParts parts = LevelBar(hud, "progress", {0, -150}, kTop, true);
    bar->txt_progressFirstLevel = parts.first;
    bar->txt_progressLastLevel = parts.last;
    bar->slider_levelProgress = parts.slider;
    bar->slider_flag = parts.flag;
    bar->img_levelProgress2 = parts.bar2;
    bar->img_levelProgress2Mask = parts.bar2Mask;
    menu->class_progressBar = bar;

    auto* score = Txt(hud, "txt_score", {0, -330}, {600, 170}, "", 150);
    score->node()->GetComponent<ui::RectElement>()->SetAnchor(kTop);
    menu->txt_score = score;

    Node* frames = Stretch(hud, "obj_perfectModeFrames");
    frames->SetActive(false);
    menu->obj_perfectModeFrames = frames;
    menu->tr_perfect_1 = frames->CreateChild("tr_perfect_1");
    menu->tr_perfect_2 = frames->CreateChild("tr_perfect_2");
    menu->tr_perfect_3 = frames->CreateChild("tr_perfect_3");

    // The tutorial hand over the lower field, showing the drag.
    Node* tutorial = Elem(hud, "obj_tutorial", {0, -430}, {200, 200});
    menu->obj_tutorial = tutorial;
    menu->cg_tutorial = tutorial->AddComponent<ui::GroupAlpha>();
    menu->cg_tutorial->alpha = 0;
    Node* hand = Elem(tutorial, "hand", {}, {170, 170});
    Img(hand, art.hand, Color::White().WithAlpha(0.92f));
    menu->anim_tutorial = tutorial->AddComponent<vt::AnimationPlayer>();
    menu->anim_tutorial->AddClip(TutorialHandClip());
    tutorial->SetActive(false);

    // The unlock banner slides in from the left edge.
    Node* banner = Elem(hud, "rtr_unlockedSkin", {-110, 260}, {220, 190}, kLeft);
    menu->rtr_unlockedSkin = banner->GetComponent<ui::RectElement>();
    auto* card = Img(banner, art.panel, kCard);
    card->sliceScale = 0.6f;
    Txt(banner, "label", {0, 62}, {220, 40}, "UNLOCKED!", 30, kGold);
    menu->img_skin = ImgNode(banner, "img_skin", {0, -22}, {110, 110}, nullptr, Color::White());
    menu->img_skin->preserveAspect = true;
    menu->img_ornament = ImgNode(banner, "img_ornament", {0, -22}, {110, 110}, nullptr, Color::White());
    menu->img_ornament->preserveAspect = true;
    banner->SetActive(false);
    return hud;
}

void BuildSettingsPanel(Node* menuRoot, MenuManager* menu) {
    const UiArt& art = GetUiArt();
    // The panel's content and its open button are children of the menu itself, so that
    // moving them to the end of the drawing order puts the open panel over the whole menu.
    auto* panel = menuRoot->CreateChild("SettingButtons")->AddComponent<SettingButtons>();
    Node* content = Stretch(menuRoot, "settings_content");
    panel->obj_content = content;
    panel->img_fade = Dim(content, "btn_settingsFade", true);
    panel->btn_fade = panel->img_fade->node()->AddComponent<ui::Button>();
    panel->itemStart = {-240, -730, 0};
    auto item = [&](const std::string& name, float targetY, float delay, const vt::SpriteRef& on,
                    const vt::SpriteRef& off) {
        Node* tr = Elem(content, name, {}, {150, 150});
        tr->localPosition = panel->itemStart;
        auto* cg = tr->AddComponent<ui::GroupAlpha>();
        cg->alpha = 0;
        ui::Toggle* t = RoundToggle(tr, name == "tr_sound" ? "tgl_soundPanel" : "tgl_vibratePanel", {}, 150, on, off);
        panel->items.push_back({tr, cg, targetY, delay});
        return t;
    };
    menu->soundMirrors.push_back(item("tr_sound", -460, 0.1f, art.soundOn, art.soundOff));
    menu->vibrateMirrors.push_back(item("tr_vibration", -280, 0, art.vibrateOn, art.vibrateOff));
    panel->btn_close = RoundButton(content, "btn_settingsClose", {-240, -680}, 170, art.close, kAccent, Color::White());
    // The open button is the menu's first bottom slot; it slides with the row.
    Node* slot = Elem(menuRoot, "rtr_button_settings", {-240, -1300}, {170, 170});
    menu->rtr_button_settings = slot->GetComponent<ui::RectElement>();
    panel->tr_btn_open = slot;
    panel->btn_open = RoundButton(slot, "btn_settings", {}, 170, art.gear);
}

void BuildSocialPanel(Node* menuRoot, MenuManager* menu) {
    const UiArt& art = GetUiArt();
    auto* panel = menuRoot->CreateChild("SocialButtons")->AddComponent<SocialButtons>();
    Node* content = Stretch(menuRoot, "social_content");
    panel->obj_content = content;
    panel->img_fade = Dim(content, "btn_socialFade", true);
    panel->btn_fade = panel->img_fade->node()->AddComponent<ui::Button>();
    // The column rises from the social button in the lower right corner.
    Node* column = Stretch(content, "column");
    column->localPosition = {740, -130, 0};
    panel->itemStart = {-320, -730, 0};
    struct Link {
        const char* tr;
        const char* button;
        const char* letter;
        Color face;
        float y, delay;
        void (*open)();
    };
    const Link links[] = {
        {"tr_facebook", "btn_facebook", "f", Color::Hex(0x3b5bdb), -460, 0.3f, &Monetization_System::TO_FB_Quorbil},
        {"tr_twitter", "btn_twitter", "t", Color::Hex(0x1c9be6), -280, 0.2f, &Monetization_System::TO_TW_Quorbil},
        {"tr_instagram", "btn_instagram", "ig", Color::Hex(0xd6336c), -100, 0, &Monetization_System::TO_INSTAGRAM_Quorbil},
    };
    for (const Link& l : links) {
        Node* tr = Elem(column, l.tr, {}, {140, 140});
        tr->localPosition = panel->itemStart;
        auto* cg = tr->AddComponent<ui::GroupAlpha>();
        cg->alpha = 0;
        ui::Button* b = RoundButton(tr, l.button, {}, 140, nullptr, l.face, Color::White());
        auto* t = Txt(b->node(), "letter", {0, 4}, {140, 140}, l.letter, 70);
        t->shadowOffset = {};
        void (*open)() = l.open;
        b->onClick.Subscribe(b, [open] { open(); });
        panel->items.push_back({tr, cg, l.y, l.delay});
    }
    panel->btn_close = RoundButton(content, "btn_socialClose", {420, -860}, 130, art.close, kAccent, Color::White());
    Node* slot = Elem(menuRoot, "rtr_button_socials", {420, -860}, {130, 130});
    menu->rtr_button_socials = slot->GetComponent<ui::RectElement>();
    panel->tr_btn_open = slot;
    panel->btn_open = RoundButton(slot, "btn_social", {}, 130, art.share, Color::White().WithAlpha(0.9f));
}

void BuildStartMenu(Node* canvas) {
    const UiArt& art = GetUiArt();
    Node* root = Stretch(canvas, "MenuManager");
    auto* menu = root->AddComponent<MenuManager>();
    menu->cg_input = root->AddComponent<ui::GroupAlpha>();
    menu->img_background = Dim(root, "img_background", false);

    // The title and the rate star keep to the top edge on every screen shape: their holder
    // stands where the centre of a 1080 x 1920 screen would be, measured from the top, so
    // their places (shown and hidden) are the same distance from the top edge everywhere.
    Node* top = Elem(root, "top", {0, -960}, {0, 0}, kTop);
    // The title comes down from above the screen.
    Node* title = Elem(top, "tr_title", {}, {600, 200});
    title->localPosition = {0, 1450, 0};
    title->localScale = {1.61f, 1.61f, 1};
    // Lower inside its element, so that it keeps clear of a notch at the top edge.
    auto* name = Txt(title, "title", {0, kTitleDrop}, {600, 140}, "VANTREL", 96);
    name->outlineWidth = 4;
    name->outlineColor = kInk.WithAlpha(0.5f);
    Txt(title, "subtitle", {0, kTitleDrop - 82}, {600, 40}, "DROP THROUGH THE GLASS", 26, Color::White().WithAlpha(0.85f));
    menu->tr_title = title;

    Node* high = Elem(root, "tr_highScore", {}, {500, 200});
    high->localPosition = {0, 700, 0};
    menu->tr_highScore = high;
    menu->cg_highScore = high->AddComponent<ui::GroupAlpha>();
    ImgNode(high, "crown", {0, 78}, {64, 64}, art.trophy, kGold);
    Txt(high, "label", {0, 28}, {500, 40}, "BEST", 34, kGold);
    // The number and, under it, its darker twin that gives it depth.
    menu->txt_highScoreUnder = Txt(high, "txt_highScoreUnder", {0, -46}, {500, 110}, "", 100, kInk.WithAlpha(0.35f));
    menu->txt_highScoreUnder->node()->localPosition = {0, -7, 0};
    menu->txt_highScoreUnder->shadowOffset = {};
    menu->txt_highScore = Txt(high, "txt_highScore", {0, -46}, {500, 110}, "", 100);
    menu->txt_highScore->shadowOffset = {};

    // Play: the big button, with its breathing invitation under it.
    menu->btn_play = RoundButton(root, "btn_play", {0, -390}, 250, art.play, kButtonFace, kAccent);
    auto* tap = Txt(menu->btn_play->node(), "txt_tapToPlay", {0, -175}, {600, 60}, "TAP TO PLAY", 44);
    auto* breathe = tap->node()->AddComponent<PlayTextAnimation>();
    breathe->txt_text = tap;
    breathe->time = 0.6f;
    breathe->curve_animation = [](float t) { return vt::Evaluate(vt::Ease::InOutSine, t); };

    // Rate us, top right; it opens the store page, which is where a rating is left.
    Node* rate = Elem(top, "rtr_rateUs", {445, 1075}, {130, 130});
    menu->rtr_rateUs = rate->GetComponent<ui::RectElement>();
    ui::Button* rateButton = RoundButton(rate, "btn_rateUs", {}, 110, art.star, Color::White().WithAlpha(0.9f), kGold);
    rateButton->onClick.Subscribe(rateButton, [] {
        if (vt::IUrlOpener* urls = vt::W().services.urls) urls->Open(services::kStorePage);
    });

    // The two switches stay at hand in the top left corner; the settings panel repeats them.
    Node* switches = Elem(root, "switches", {-430, 500}, {140, 300});
    menu->tgl_sound = RoundToggle(switches, "tgl_sound", {0, 75}, 104, art.soundOn, art.soundOff);
    menu->tgl_vibrate = RoundToggle(switches, "tgl_vibrate", {0, -75}, 104, art.vibrateOn, art.vibrateOff);

    BuildSocialPanel(root, menu);

    Node* skins = Elem(root, "rtr_button_skins", {0, -1300}, {170, 170});
    menu->rtr_button_skins = skins->GetComponent<ui::RectElement>();
    menu->btn_skins = RoundButton(skins, "btn_skins", {}, 170, art.skins);
    menu->obj_skinsAttention = ImgNode(skins, "obj_skinsAttention", {58, 58}, {44, 44}, art.disc, kAccent)->node();
    menu->obj_skinsAttention->SetActive(false);
    menu->tr_skins = skins;

    Node* board = Elem(root, "rtr_button_leaderboard", {240, -1300}, {170, 170});
    menu->rtr_button_leaderboard = board->GetComponent<ui::RectElement>();
    // The leaderboard button (obj_leaderboard) opens the screen when the player is signed in.
    ui::Button* leaderboard = RoundButton(board, "btn_leaderboard", {}, 170, art.trophy);
    leaderboard->onClick.Subscribe(leaderboard, [] { Monetization_System::Show_LeaderBoard(); });
    menu->txt_signedOut = Txt(board, "txt_signedOut", {0, -112}, {260, 40}, "", 26, Color::White());

    // Last, so that an open settings panel dims everything else on the menu.
    BuildSettingsPanel(root, menu);
}

Node* BuildGameOver(Node* canvas, WorldRankLabel** worldRank) {
    const UiArt& art = GetUiArt();
    Node* root = Stretch(canvas, "GameOverMenu");
    auto* over = root->AddComponent<GameOverMenu>();
    over->cg_input = root->AddComponent<ui::GroupAlpha>();
    over->img_background = Dim(root, "img_background", true);

    Node* panel = Stretch(root, "cg_over");
    over->cg_over = panel->AddComponent<ui::GroupAlpha>();
    over->gr_over = panel->AddComponent<ui::PointerReceiver>();

    over->obj_shines = Shines(panel, over->tr_shines, kGold);
    over->obj_shines->GetComponent<ui::RectElement>()->anchoredPosition = {0, 370};

    over->txt_overTitle = Txt(panel, "txt_overTitle", {0, 700}, {800, 70}, "GAME OVER", 64, Color::White().WithAlpha(0.9f));
    over->txt_score = Txt(panel, "txt_score", {}, {700, 200}, "", 190);
    over->txt_score->node()->localPosition = {0, 524, 0};

    Node* high = Elem(panel, "tr_highScore", {}, {500, 160});
    high->localPosition = {0, 159.4f, 0};
    over->tr_highScore = high;
    // Trophy over the word over the number, all on one centre line.
    ImgNode(high, "crown", {0, 92}, {52, 52}, art.trophy, kGold);
    Txt(high, "label", {0, 38}, {300, 50}, "BEST", 42, kGold);
    over->txt_highScore = Txt(high, "txt_highScore", {0, -30}, {500, 90}, "", 80);

    Node* bar = Elem(panel, "rtr_gameoverProgressBar", {0, -90}, {760, 200});
    auto* bar2 = bar->AddComponent<ProgressBar2>();
    BarParts parts = LevelBar(bar, "progress", {0, 20}, kCentre, false);
    bar2->txt_progressFirstLevel = parts.first;
    bar2->txt_progressLastLevel = parts.last;
    bar2->slider_levelProgress = parts.slider;
    bar2->img_levelProgress2 = parts.bar2;
    bar2->img_levelProgress2Mask = parts.bar2Mask;
    bar2->txt_percent = Txt(bar, "txt_percent", {0, -60}, {600, 50}, "", 40, kGold);
    over->class_progressBar = bar2;

    // The world rank, once the score server has answered for this run.
    *worldRank = panel->AddComponent<WorldRankLabel>();
    (*worldRank)->txt_worldRank = Txt(panel, "txt_worldRank", {0, -235}, {800, 60}, "", 48, kGold);

    over->btn_replay = RoundButton(panel, "btn_replay", {0, -420}, 230, art.replay, kButtonFace, kAccent);
    over->txt_replay = Txt(over->btn_replay->node(), "txt_replay", {0, -165}, {500, 60}, "REPLAY", 46);
    // Share the best score: a phone's share sheet, the clipboard on a desktop.
    ui::Button* share = RoundButton(panel, "btn_share", {300, -420}, 130, art.share);
    share->onClick.Subscribe(share, [] { if (SocialManager::instance) SocialManager::instance->Share(); });

    // What the run unlocked, one at a time, over the replay button.
    Node* info = Elem(panel, "obj_unlockInfo", {0, -430}, {760, 500});
    over->obj_unlockInfo = info;
    auto* card = Img(info, art.panel, kCard, true);
    card->sliceScale = 1.2f;
    over->txt_unlockKind = Txt(info, "txt_unlockKind", {0, 190}, {700, 60}, "NEW UNLOCK!", 50, kGold);
    over->txt_unlockInfo = Txt(info, "txt_unlockInfo", {0, 120}, {700, 60}, "", 32);
    over->obj_unlockSkin = Elem(info, "obj_unlockSkin", {0, -20}, {170, 170});
    over->img_unlockSkin = Img(over->obj_unlockSkin, nullptr, Color::White());
    over->img_unlockSkin->preserveAspect = true;
    over->obj_unlockOrnament = Elem(info, "obj_unlockOrnament", {0, -20}, {170, 170});
    over->img_unlockOrnament = Img(over->obj_unlockOrnament, nullptr, Color::White());
    over->img_unlockOrnament->preserveAspect = true;
    over->btn_unlockInfoOk = PillButton(info, "btn_unlockInfoOk", {0, -180}, {300, 100}, "OK", kAccent, Color::White());
    info->SetActive(false);

    // The continue offer, beside the result panel so that it answers while the panel does not.
    Node* offer = Stretch(root, "obj_continueGame");
    over->obj_continueGame = offer;
    auto* cont = offer->AddComponent<GameContinue>();
    // The run's score stays in sight while the player decides.
    cont->txt_offerScore = Txt(offer, "txt_offerScore", {0, 720}, {700, 160}, "", 150);
    Txt(offer, "label", {0, 560}, {900, 90}, "CONTINUE?", 84);
    cont->txt_offerHint = Txt(offer, "txt_offerHint", {0, 470}, {900, 50}, "", 32, Color::White().WithAlpha(0.85f));
    Node* visual = Elem(offer, "tr_continue", {0, 120}, {360, 360});
    cont->tr_continue = visual;
    ImgNode(visual, "ring_track", {}, {360, 360}, art.ring, Color{1, 1, 1, 0.25f});
    cont->img_timer = ImgNode(visual, "img_timer", {}, {360, 360}, art.ring, kGold);
    cont->img_timer->type = ui::Image::Type::Filled;
    cont->img_timer->fillMethod = ui::Image::FillMethod::Radial360;
    cont->btn_continue = RoundButton(visual, "btn_continue", {}, 270, art.video, kAccent, Color::White());
    // A face of its own: over a pale sky or over bricks, the label reads the same.
    cont->btn_skip = PillButton(offer, "btn_skip", {0, -330}, {420, 110}, "NO THANKS", kInk, Color::White());
    // Quick out, then a settle: the button seems to lean toward the player.
    cont->curve_scale = [](float t) { return vt::Evaluate(vt::Ease::OutBack, t); };
    offer->SetActive(false);
    return bar;
}

void BuildLevelPassed(Node* canvas) {
    Node* root = Stretch(canvas, "LevelPassedMenu");
    auto* passed = root->AddComponent<LevelPassedMenu>();
    passed->cg_input = root->AddComponent<ui::GroupAlpha>();
    passed->img_background = Dim(root, "img_background", true);
    Node* panel = Stretch(root, "cg_passed");
    passed->cg_passed = panel->AddComponent<ui::GroupAlpha>();
    passed->obj_shines = Shines(panel, passed->tr_shines, kGold);
    // Low enough that the HUD's score, fading out above for a quarter of a second, stays clear.
    passed->obj_shines->GetComponent<ui::RectElement>()->anchoredPosition = {0, 190};
    Txt(panel, "label_level", {0, 450}, {800, 80}, "LEVEL", 72, kGold);
    passed->txt_level = Txt(panel, "txt_level", {0, 210}, {800, 300}, "", 280);
    passed->txt_level->outlineWidth = 5;
    passed->txt_level->outlineColor = kInk.WithAlpha(0.35f);
    Txt(panel, "label_completed", {0, -10}, {800, 80}, "COMPLETED!", 72);
    passed->btn_next = PillButton(panel, "btn_next", {0, -420}, {460, 150}, "NEXT", kAccent, Color::White(), GetUiArt().next);
}

void BuildResume(Node* canvas) {
    Node* root = Stretch(canvas, "ResumeManager");
    auto* resume = root->AddComponent<ResumeManager>();
    auto* t = Txt(root, "txt_counter", {0, 120}, {400, 300}, "", 260);
    t->node()->SetActive(false);
    t->outlineWidth = 5;
    t->outlineColor = kInk.WithAlpha(0.45f);
    resume->txt_counter = t;
}

void BuildHouseVideo(Node* canvas, HouseAds* ads) {
    const UiArt& art = GetUiArt();
    const Art& game = GetArt();
    Node* panel = Stretch(canvas, "house_video");
    ads->obj_panel = panel;
    // Opaque, over everything: a video owns the screen until it ends.
    auto* back = Img(panel, nullptr, Color::Hex(0x101320), true);
    back->node()->GetComponent<ui::RectElement>()->sizeDelta = {400, 1400};
    ads->img_palette = ImgNode(panel, "palette", {0, 140}, {760, 760}, art.glow, game.palettes[0].glass);
    for (const Palette& p : game.palettes) ads->palette.push_back(p.glass.WithAlpha(0.55f));
    Txt(panel, "title", {0, 700}, {900, 120}, "VANTREL", 110);
    Txt(panel, "tagline", {0, 600}, {900, 60}, "NINE BALLS. NINE WORLDS. ONE FINGER.", 34, Color::White().WithAlpha(0.8f));
    ads->img_showcase = ImgNode(panel, "img_showcase", {0, 140}, {360, 360}, game.skins.empty() ? nullptr : game.skins[0],
                                Color::White());
    ads->img_showcase->preserveAspect = true;
    ads->showcase = game.skins;
    // The palettes as a row of swatches.
    for (size_t i = 0; i < game.palettes.size(); ++i) {
        ImgNode(panel, "swatch_" + std::to_string(i), {(float(i) - 4) * 96, -260}, {76, 76}, art.disc,
                game.palettes[i].glass);
    }
    ads->txt_countdown = Txt(panel, "txt_countdown", {0, -450}, {900, 70}, "", 46, kGold);
    Txt(panel, "house_note", {0, -560}, {900, 50}, "A HOUSE VIDEO: NOTHING IS COLLECTED", 26, Color::White().WithAlpha(0.6f));
    ads->btn_close = RoundButton(panel, "btn_houseClose", {430, 850}, 110, art.close, Color::White().WithAlpha(0.85f));
}

void BuildLeaderboardScreen(Node* canvas, LocalLeaderboard* board, WorldTab* tab) {
    const UiArt& art = GetUiArt();
    Node* panel = Stretch(canvas, "leaderboard");
    board->obj_panel = panel;
    auto* dim = Img(panel, nullptr, kDim.WithAlpha(0.86f), true);
    dim->node()->GetComponent<ui::RectElement>()->sizeDelta = {400, 1400};
    Node* card = Elem(panel, "card", {0, -40}, {900, 1560});
    Img(card, art.panel, kCard)->sliceScale = 1.4f;
    ImgNode(card, "crown", {0, 650}, {90, 90}, art.trophy, kGold);
    Txt(card, "title", {0, 565}, {800, 80}, "LEADERBOARD", 70, kGold);
    board->btn_close = RoundButton(card, "btn_leaderboardClose", {360, 640}, 150, art.close, kAccent, Color::White());

    // The two tabs, shown only where a score server is set up.
    tab->obj_boardPanel = panel;
    Node* tabs = Elem(card, "obj_tabs", {0, 420}, {860, 140});
    tab->obj_tabs = tabs;
    tab->btn_tabDevice = PillButton(tabs, "btn_tabDevice", {-212, 0}, {410, 140}, world::kTabDevice, kAccent, Color::White());
    tab->btn_tabWorld = PillButton(tabs, "btn_tabWorld", {212, 0}, {410, 140}, world::kTabWorld, kAccent, Color::White());
    tab->img_tabDevice = tab->btn_tabDevice->node()->GetComponent<ui::Image>();
    tab->img_tabWorld = tab->btn_tabWorld->node()->GetComponent<ui::Image>();

    // This device: a table, places and scores right-aligned in their columns, dates left-aligned after.
    Node* device = Elem(card, "obj_devicePage", {0, 0}, {900, 1560});
    tab->obj_devicePage = device;
    for (size_t i = 0; i < LocalLeaderboard::kKept; ++i) {
        const std::string n = std::to_string(i);
        const float y = 290 - float(i) * 84;
        LocalLeaderboard::Row row;
        row.place = Txt(device, "txt_place_" + n, {-300, y}, {110, 70}, "", 46, kGold);
        row.place->align = vt::TextAlign::Right;
        row.score = Txt(device, "txt_score_" + n, {-100, y}, {220, 70}, "", 48);
        row.score->align = vt::TextAlign::Right;
        row.date = Txt(device, "txt_date_" + n, {215, y}, {300, 70}, "", 34, Color::White().WithAlpha(0.75f));
        row.date->align = vt::TextAlign::Left;
        // At the row's end, its run to watch; its target as tall as the row, so that no
        // neighbour's is hit instead.
        row.watch = RoundButton(device, "btn_watchRun_" + n, {345, y}, 70, art.play, kAccent, Color::White());
        for (auto& c : row.watch->node()->Components())
            if (auto* g = vt::As<vt::ui::Graphic>(c.get()); g && g->raycastTarget) g->minHitSize = {120, 84};
        row.watch->node()->SetActive(false);
        board->txt_rows.push_back(row);
    }
    board->txt_empty = Txt(device, "txt_empty", {0, 60}, {760, 60}, "PLAY A RUN TO GET ON THE BOARD", 34);
    // Under the table, inside the card: 600 x 150, a comfortable thumb's reach.
    board->btn_watchBest = PillButton(device, "btn_watchBest", {0, -620}, {600, 150}, "WATCH BEST RUN", kAccent, Color::White());

    // The world: the top ten, the player's own place, and the selected entry to watch.
    Node* worldPage = Elem(card, "obj_worldPage", {0, 0}, {900, 1560});
    tab->obj_worldPage = worldPage;
    for (int i = 0; i < world::kBoardTop; ++i) {
        const std::string n = std::to_string(i);
        const float y = 290 - float(i) * 76;
        WorldTab::Row row;
        row.place = Txt(worldPage, "txt_worldPlace_" + n, {-330, y}, {110, 64}, "", 42, kGold);
        row.place->align = vt::TextAlign::Right;
        row.name = Txt(worldPage, "txt_worldName_" + n, {-30, y}, {460, 64}, "", 42);
        row.name->align = vt::TextAlign::Left;
        row.score = Txt(worldPage, "txt_worldScore_" + n, {300, y}, {200, 64}, "", 44);
        row.score->align = vt::TextAlign::Right;
        tab->rows.push_back(row);
    }
    tab->txt_worldStatus = Txt(worldPage, "txt_worldStatus", {0, 60}, {800, 60}, "", 34);
    tab->txt_own = Txt(worldPage, "txt_own", {0, -480}, {820, 64}, "", 40, kGold);
    tab->btn_prev = RoundButton(worldPage, "btn_worldPrev", {-330, -640}, 150, art.next, kButtonFace, kInk);
    tab->btn_prev->node()->localScale = {-1, 1, 1};
    tab->btn_watch = PillButton(worldPage, "btn_worldWatch", {0, -640}, {420, 150}, "WATCH", kAccent, Color::White());
    tab->txt_watch = tab->btn_watch->node()->GetComponentInChildren<ui::Text>();
    tab->btn_next = RoundButton(worldPage, "btn_worldNext", {330, -640}, 150, art.next, kButtonFace, kInk);
    worldPage->SetActive(false);
}

void BuildNameScreen(Node* canvas, NameScreen* screen) {
    const UiArt& art = GetUiArt();
    Node* panel = Stretch(canvas, "world_name");
    screen->obj_panel = panel;
    auto* dim = Img(panel, nullptr, kDim.WithAlpha(0.92f), true);
    dim->node()->GetComponent<ui::RectElement>()->sizeDelta = {400, 1400};
    Node* card = Elem(panel, "card", {0, 0}, {1060, 1640});
    Img(card, art.panel, kCard)->sliceScale = 1.4f;
    screen->btn_close = RoundButton(card, "btn_nameClose", {430, 720}, 150, art.close, kAccent, Color::White());
    Txt(card, "title", {0, 610}, {900, 60}, world::kNameTitle, 44, kGold);
    screen->txt_name = Txt(card, "txt_name", {0, 505}, {940, 120}, "_", 90);
    screen->txt_nameStatus = Txt(card, "txt_nameStatus", {0, 405}, {940, 60}, world::kNameHint, 36, Color::White().WithAlpha(0.85f));
    // Seven keys a row, each 140 square: a thumb's target on a phone.
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (size_t i = 0; i < letters.size(); ++i) {
        const float x = (float(i % 7) - 3) * 148, y = 270 - float(i / 7) * 150;
        const std::string c(1, letters[i]);
        ui::Button* key = PillButton(card, "key_" + c, {x, y}, {140, 140}, c, kButtonFace, kInk);
        screen->keys.push_back({key, letters[i]});
    }
    // The last row: 9 is its first key, then the space bar and delete, three keys wide each.
    ui::Button* space = PillButton(card, "key_space", {-148, 270 - 5 * 150}, {436, 140}, "SPACE", kButtonFace, kInk);
    screen->keys.push_back({space, ' '});
    screen->btn_delete = PillButton(card, "key_delete", {296, 270 - 5 * 150}, {436, 140}, "DELETE", kButtonFace, kInk);
    screen->btn_ok = PillButton(card, "btn_nameOk", {0, -680}, {520, 150}, world::kNameOk, kAccent, Color::White());
}

}  // namespace

UiParts BuildUi(vt::World& w, vt::Node* field, vt::Node* ballField) {
    UiParts parts;
    Node* canvasNode = w.UiRoot().CreateChild("Canvas");
    canvasNode->AddComponent<ui::Canvas>();
    auto* display = canvasNode->AddComponent<DisplayManager>();
    display->cam_main = &w.camera;

    GameplayMenu* hudMenu = nullptr;
    display->rtr_gameplayUI = BuildHud(canvasNode, hudMenu);
    parts.hud = hudMenu;
    BuildStartMenu(canvasNode);
    display->tr_skinsMenus = BuildSkinsScreen(w, canvasNode, SkinsManager::instance);
    display->rtr_gameoverProgressBar = BuildGameOver(canvasNode, &parts.worldRank);
    BuildLevelPassed(canvasNode);
    BuildResume(canvasNode);

    // Services that draw screens of their own, over everything else.
    Node* top = w.UiRoot().CreateChild("ServicesCanvas");
    top->AddComponent<ui::Canvas>();
    Node* boardNode = Stretch(top, "LocalLeaderboard");
    parts.leaderboard = boardNode->AddComponent<LocalLeaderboard>();
    parts.worldTab = boardNode->AddComponent<WorldTab>();
    BuildLeaderboardScreen(boardNode, parts.leaderboard, parts.worldTab);
    // The name screen opens over the leaderboard.
    Node* nameNode = Stretch(top, "NameScreen");
    parts.nameScreen = nameNode->AddComponent<NameScreen>();
    BuildNameScreen(nameNode, parts.nameScreen);
    parts.worldTab->nameScreen = parts.nameScreen;
    // The notice line, over everything but a video.
    Node* toastNode = Elem(top, "Toast", {0, -700}, {900, 110});
    auto* toast = toastNode->AddComponent<Toast>();
    toast->cg_toast = toastNode->AddComponent<ui::GroupAlpha>();
    toast->cg_toast->blocksRaycasts = false;
    Img(toastNode, GetUiArt().pill, kCard)->sliceScale = 110.0f / 96;
    toast->txt_toast = Txt(toastNode, "txt_toast", {}, {860, 110}, "", 38);
    toast->txt_toast->shadowOffset = {};

    Node* adsNode = Stretch(top, "HouseAds");
    parts.houseAds = adsNode->AddComponent<HouseAds>();
    BuildHouseVideo(adsNode, parts.houseAds);

    // The in-field indicators: the perfect counter over the ball, the flag in the lanes.
    const UiArt& art = GetUiArt();
    Node* counterNode = ballField->CreateChild("PerfectCounter");
    auto* counter = counterNode->AddComponent<PerfectCounter>();
    Node* circle = counterNode->CreateChild("sr_halfCircle");
    circle->localPosition = {0, 0.2f, 0};
    counter->sr_halfCircle = AddSprite(circle, art.halfCircles[0], Color::White(), kPerfectCounterOrder);
    counter->sprite_halfCircles = art.halfCircles;
    counter->clr_colors = {Color::Hex(0xfff3b0), Color::Hex(0xffe066), Color::Hex(0xffc53d), Color::Hex(0xff9f1c),
                           Color::Hex(0xffffff)};

    Node* flagAnchor = field->CreateChild("FlagAnchor");
    flagAnchor->localPosition = {kFlagX, 0, 0};
    Node* flagNode = flagAnchor->CreateChild("FlagManager");
    auto* flag = flagNode->AddComponent<FlagManager>();
    flag->mat_flag = std::make_shared<vt::Material>();
    Node* flagPicture = flagNode->CreateChild("obj_flag");
    auto* sr = AddSprite(flagPicture, art.flag, Color::White(), kFlagOrder);
    sr->sharedMaterial = flag->mat_flag;
    flag->obj_flag = flagPicture;
    flagPicture->SetActive(false);
    return parts;
}

}  // namespace Vantrel::content
