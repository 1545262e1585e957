// The skins menu's screen: three pages (skins, colours, ornaments) of three rows of three
// cells each, the page toggles and arrows, the close button and the challenge pop-up. The
// menu's logic lives in SkinsManager; this file lays the screen out, binds its buttons to that
// logic, shows the cells' state and runs the screen's animations from the logic's hooks.
// Positions are canvas units of the 1080 x 1920 reference canvas, y up, from the centre.
// Node names are the runner's press names (btn_skinsClose, cell_skin_3, tgl_page_2, ...).
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "game/content/Art.h"
#include "game/content/ArtUi.h"
#include "game/content/SceneParts.h"
#include "game/content/UiKit.h"
#include "platform/core/Function.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"
#include "platform/ui/Widgets.h"
#include "game/skins/Challenges.h"
#include "game/skins/SkinsManager.h"
#include "game/skins/SkinsMenuOrnament.h"
#include "game/screens/ButtonFeedback.h"
#include "game/screens/DisplayManager.h"

namespace Vantrel::content {

using vt::Color;
using vt::Node;
using vt::Vec2;
namespace ui = vt::ui;

namespace {

using namespace uikit;

// The start menu's look: white faces and ink on a dark translucent card, one warm accent.
const Color kSkinsCard{0.08f, 0.09f, 0.16f, 0.97f};
const Color kCellFace{1, 1, 1, 0.93f};
const Color kLockedFace{0.55f, 0.58f, 0.7f, 0.55f};
const Color kToggleOff{1, 1, 1, 0.2f};
// A locked item is its own outline in near-black: the shape teases, the look stays hidden.
const Color kSilhouette{0.07f, 0.08f, 0.14f, 1};

constexpr int kCells = 9;
constexpr float kCellSize = 270;
constexpr float kPitch = 300;  // between cell centres
// The three rows of a page, from the card's centre.
constexpr float kRowY[3] = {330, 30, -270};
// Off-screen to either side, where pages wait and whence they slide in.
constexpr float kPageOut = 1500;
constexpr float kSlide = 0.5f;
// Where the parts rest, and where they wait below the screen.
constexpr float kPartsOut = -2000;
// The current pick's pulse: slow enough to read as breathing, not as a warning.
constexpr float kPulseScale = 1.08f, kPulseTime = 0.9f;
constexpr float kLevitate = 14, kLevitateTime = 1.1f;


// One cell of a page: its face (what the finger hits), the ring of the current pick behind
// the picture, the picture, the locked silhouette with its padlock, and the attention dot.
struct CellView {
    Node* node = nullptr;
    ui::Image* face = nullptr;
    Node* mark = nullptr;
    Node* picture = nullptr;
    Node* silhouette = nullptr;
    Node* attention = nullptr;
    bool animating = false;
};

CellView MakeCell(Node* row, const std::string& name, float x, const vt::SpriteRef& picture,
                  const vt::SpriteRef& silhouette, float pictureSize) {
    const UiArt& art = GetUiArt();
    CellView c;
    c.node = Elem(row, name, {x, 0}, {kCellSize, kCellSize});
    c.face = Img(c.node, art.panel, kCellFace, true);
    c.face->sliceScale = 0.5f;  // whole-unit borders: no seams between the slices
    auto* b = c.node->AddComponent<ui::Button>();
    b->targetGraphic = c.face;
    Feedback(c.node, 0.94f);
    c.mark = ImgNode(c.node, "obj_mark", {}, {kCellSize - 18, kCellSize - 18}, art.ring, kGold)->node();
    auto* pic = ImgNode(c.node, "obj_item", {}, {pictureSize, pictureSize}, picture, Color::White());
    pic->preserveAspect = true;
    c.picture = pic->node();
    if (silhouette) {
        Node* locked = Elem(c.node, "obj_silhouet", {}, {kCellSize, kCellSize});
        auto* shape = ImgNode(locked, "shape", {}, {pictureSize, pictureSize}, silhouette, kSilhouette);
        shape->preserveAspect = true;
        // The padlock sits low and to the right, over the shape's edge, so the shape still reads.
        ImgNode(locked, "lock_disc", {72, -72}, {92, 92}, art.disc, kInk);
        ImgNode(locked, "lock", {72, -70}, {56, 56}, art.lock, Color::White());
        c.silhouette = locked;
    }
    c.attention = ImgNode(c.node, "obj_attention", {kCellSize * 0.5f - 26, kCellSize * 0.5f - 26}, {40, 40}, art.disc,
                          kAccent)->node();
    c.mark->SetActive(false);
    c.attention->SetActive(false);
    return c;
}

struct Screen {
    SkinsManager* menu = nullptr;
    Node* root = nullptr;
    ui::GroupAlpha* group = nullptr;
    ui::Image* dim = nullptr;
    std::array<Node*, 3> parts{};  // bottom bar, grid, top bar: they rise in one after another
    std::array<std::array<Node*, 3>, SkinsManager::kPageCount> rows{};
    std::array<CellView, kCells> skins, colors, ornaments;
    std::array<ui::Toggle*, SkinsManager::kPageCount> toggles{};
    Node* left = nullptr;
    Node* right = nullptr;
    // The pop-up.
    Node* info = nullptr;
    ui::Image* infoSkin = nullptr;
    ui::Image* infoOrnament = nullptr;
    ui::Text* infoText = nullptr;
    ui::Text* infoState = nullptr;
    ui::Slider* infoSlider = nullptr;

    // Pages wait off-screen on their own side: skins and colours on the left, ornaments on
    // the right (so an arrow to the right brings the ornaments in from the right).
    static float OutX(int page) { return page == SkinsManager::kOrnamentsPage ? kPageOut : -kPageOut; }

    void PlacePages() {
        for (int p = 0; p < SkinsManager::kPageCount; ++p) {
            const bool shown = p == menu->SelectedPage();
            for (Node* row : rows[size_t(p)]) {
                vt::Tweens::Kill(row);
                row->localPosition.x = shown ? 0 : OutX(p);
                row->SetActive(shown);
            }
        }
    }

    void SlidePages(int from, int to) {
        for (Node* row : rows[size_t(from)]) {
            vt::Tweens::Kill(row);
            vt::Tweens::LocalMoveX(row, OutX(from), kSlide).OnComplete([row] { row->SetActive(false); });
        }
        // Staggered by row, so the page reads as three rows rather than one slab.
        for (size_t r = 0; r < 3; ++r) {
            Node* row = rows[size_t(to)][r];
            vt::Tweens::Kill(row);
            row->SetActive(true);
            row->localPosition.x = OutX(to);
            vt::Tweens::LocalMoveX(row, 0, kSlide).SetDelay(0.04f * float(r));
        }
    }

    void ShowControls() {
        for (int p = 0; p < SkinsManager::kPageCount; ++p)
            if (toggles[size_t(p)]) toggles[size_t(p)]->SetIsOnWithoutNotify(menu->PageToggle(p));
        left->SetActive(menu->LeftArrowShown());
        right->SetActive(menu->RightArrowShown());
    }

    static void Animate(CellView& c, bool on, bool levitate) {
        if (on == c.animating) return;
        c.animating = on;
        Node* pic = c.picture;
        vt::Tweens::Kill(pic);
        if (on) {
            if (levitate) {
                vt::Tweens::LocalMoveY(pic, kLevitate, kLevitateTime).SetEase(vt::Ease::InOutSine).SetLoops(-1, vt::LoopType::Yoyo);
            } else {
                vt::Tweens::Scale(pic, kPulseScale, kPulseTime).SetEase(vt::Ease::InOutSine).SetLoops(-1, vt::LoopType::Yoyo);
            }
        } else if (levitate) {
            vt::Tweens::LocalMoveY(pic, 0, 1);
        } else {
            vt::Tweens::Scale(pic, 1, 0.3f);
        }
    }

    static void Show(CellView& c, const SkinsManager::Cell& s, bool levitate) {
        c.picture->SetActive(s.unlocked);
        if (c.silhouette) c.silhouette->SetActive(!s.unlocked);
        c.face->color = s.unlocked ? kCellFace : kLockedFace;
        c.mark->SetActive(s.marked);
        c.attention->SetActive(s.attention);
        Animate(c, s.marked, levitate);
    }

    void ShowCells() {
        for (int i = 0; i < kCells; ++i) {
            Show(skins[size_t(i)], menu->SkinCell(i), false);
            Show(ornaments[size_t(i)], menu->OrnamentCell(i), true);
        }
    }

    void OpenInfo(int challengeIndex) {
        const Challenges::Description d = Challenges::Describe(challengeIndex);
        const bool ornament = d.type == Challenges::ChallengeType::ornament;
        const Art& art = GetArt();
        infoSkin->node()->SetActive(!ornament);
        infoOrnament->node()->SetActive(ornament);
        if (ornament && d.localIndex >= 0 && size_t(d.localIndex) < art.ornaments.size())
            infoOrnament->sprite = art.ornaments[size_t(d.localIndex)];
        if (!ornament) infoSkin->sprite = GetUiArt().disc;
        infoText->SetText(d.text);
        infoState->SetText(d.stateText);
        infoSlider->SetValue(d.progress);
        info->SetActive(true);
    }

    void CloseInfo() {
        menu->CloseChallengeInfo();
        info->SetActive(false);
    }

    void Opened() {
        for (Node* p : parts) vt::Tweens::Kill(p);
        vt::Tweens::Kill(dim);
        root->SetActive(true);
        group->blocksRaycasts = true;
        info->SetActive(false);
        PlacePages();
        ShowControls();
        ShowCells();
        // The top bar leads and the bottom bar follows, so the menu unrolls from the top down.
        const float delays[3] = {0.1f, 0.04f, 0};
        for (size_t i = 0; i < 3; ++i) {
            parts[i]->localPosition.y = kPartsOut;
            vt::Tweens::LocalMoveY(parts[i], 0, 0.5f).SetDelay(delays[i]);
        }
        vt::Tweens::Fade(dim, 0.45f, 0.4f);
    }

    void Closed() {
        // The start menu takes presses again at once, while the parts are still falling.
        group->blocksRaycasts = false;
        info->SetActive(false);
        for (Node* p : parts) vt::Tweens::Kill(p);
        vt::Tweens::Kill(dim);
        const float delays[3] = {0.12f, 0.04f, 0};
        Node* rootNode = root;
        for (size_t i = 0; i < 3; ++i) {
            auto tween = vt::Tweens::LocalMoveY(parts[i], kPartsOut, 0.5f).SetDelay(delays[i]).SetEase(vt::Ease::Linear);
            if (i == 0) tween.OnComplete([rootNode] { rootNode->SetActive(false); });
        }
        vt::Tweens::Fade(dim, 0, 0.4f);
    }
};

}  // namespace

std::vector<vt::Node*> BuildSkinsScreen(vt::World&, vt::Node* canvas, SkinsManager* menu) {
    if (!menu) return {};
    const UiArt& art = GetUiArt();
    const Art& game = GetArt();
    auto s = std::make_shared<Screen>();
    s->menu = menu;

    Node* root = Stretch(canvas, "SkinsMenu");
    s->root = root;
    s->group = root->AddComponent<ui::GroupAlpha>();
    // The dim takes every press that misses the menu, so the start menu beneath stays still.
    Node* dimNode = Stretch(root, "img_skinsFade");
    dimNode->GetComponent<ui::RectElement>()->sizeDelta = {400, 1400};
    s->dim = Img(dimNode, nullptr, Color{0.04f, 0.05f, 0.1f, 0}, true);

    // The card under the grid sits a little low, clear of the title that stays at the top.
    Node* body = Elem(root, "body", {0, -70}, {1000, 1420});
    // The grid's card first, so the bars draw over its edges.
    Node* partGrid = Stretch(body, "tr_part_2");
    Node* partTop = Stretch(body, "tr_part_3");
    Node* partBottom = Stretch(body, "tr_part_1");
    s->parts = {partBottom, partGrid, partTop};

    auto* card = ImgNode(partGrid, "card", {0, 10}, {1000, 1420}, art.panel, kSkinsCard);
    card->sliceScale = 1.5f;

    // ---- The page toggles -------------------------------------------------------------------
    const char* pageNames[3] = {"SKINS", "COLORS", "ORNAMENTS"};
    for (int p = 0; p < SkinsManager::kPageCount; ++p) {
        Node* n = Elem(partTop, "tgl_page_" + std::to_string(p), {float(p - 1) * 310, 600}, {290, 104});
        auto* faceOff = Img(n, art.pill, kToggleOff, true);
        faceOff->sliceScale = 104.0f / 96;
        auto* on = ImgNode(n, "obj_pinkBackground", {}, {290, 104}, art.pill, kAccent);
        on->sliceScale = 104.0f / 96;
        auto* label = Txt(n, "label", {0, 2}, {290, 104}, pageNames[p], 36);
        label->shadowOffset = {};
        auto* t = n->AddComponent<ui::Toggle>();
        t->targetGraphic = faceOff;
        t->graphicOn = on->node();
        t->isOn = p == 0;
        Feedback(n, 0.95f);
        Screen* raw = s.get();
        // The toggles work as a group: whatever the press did to this one, the logic decides
        // which page is on, and every toggle then shows that.
        t->onValueChanged.push_back([raw, p](bool) {
            raw->menu->OnPageToggle(p);
            raw->ShowControls();
        });
        s->toggles[size_t(p)] = t;
    }

    // ---- The pages ----------------------------------------------------------------------------
    Node* pages = Stretch(partGrid, "pages");
    for (int p = 0; p < SkinsManager::kPageCount; ++p) {
        for (int r = 0; r < 3; ++r) {
            static const char* kRowNames[3] = {"rtr_skins_", "rtr_colors_", "rtr_ornaments_"};
            Node* row = Elem(pages, kRowNames[p] + std::to_string(r), {0, kRowY[r]}, {900, kCellSize});
            s->rows[size_t(p)][size_t(r)] = row;
        }
    }
    Screen* raw = s.get();
    for (int i = 0; i < kCells; ++i) {
        const float x = float(i % 3 - 1) * kPitch;
        const size_t r = size_t(i / 3);
        const size_t k = size_t(i);
        // Every skin is a ball: locked, it is a flat dark disc, as flat as a locked ornament.
        CellView skin = MakeCell(s->rows[0][r], "cell_skin_" + std::to_string(i), x,
                                 k < game.skins.size() ? game.skins[k] : nullptr, art.disc, 200);
        skin.node->GetComponent<ui::Button>()->onClick.Subscribe(skin.node, [raw, i] { raw->menu->PressSkinCell(i); });
        s->skins[k] = skin;

        // The colours page shows the nine palettes: the pane's colour on the block's colour.
        CellView color = MakeCell(s->rows[1][r], "cell_color_" + std::to_string(i), x, nullptr, nullptr, 0);
        if (k < game.palettes.size()) {
            const Palette& pal = game.palettes[k];
            color.picture->SetActive(false);
            ImgNode(color.node, "swatch", {}, {190, 190}, art.disc, pal.brick);
            ImgNode(color.node, "swatch_glass", {0, 0}, {130, 130}, art.disc, pal.glass);
            ImgNode(color.node, "swatch_top", {-22, 26}, {44, 44}, art.disc, pal.backdropTop.WithAlpha(0.9f));
        }
        color.node->GetComponent<ui::Button>()->onClick.Subscribe(color.node, [raw, i] { raw->menu->SelectColor(i); });
        s->colors[k] = color;

        // Unlocked ornaments show their box picture; locked ones the bare shape in the dark.
        CellView orn = MakeCell(s->rows[2][r], "cell_ornament_" + std::to_string(i), x,
                                k < game.ornamentBoxes.size() ? game.ornamentBoxes[k] : nullptr,
                                k < game.ornaments.size() ? game.ornaments[k] : nullptr, 210);
        orn.node->GetComponent<ui::Button>()->onClick.Subscribe(orn.node, [raw, i] { raw->menu->PressOrnamentCell(i); });
        s->ornaments[k] = orn;
    }

    // The colours page is not a choice: it shows the palettes the levels cycle through.
    auto* caption = Txt(s->rows[1][2], "txt_palettes", {0, -172}, {900, 44}, "THE PALETTES YOUR LEVELS CYCLE THROUGH", 30,
                        Color::White().WithAlpha(0.8f));
    caption->shadowOffset = {};

    // ---- The bottom bar: arrows and the close button -----------------------------------------
    ui::Button* leftArrow = RoundButton(partBottom, "btn_skinsLeft", {-360, -560}, 150, art.next, Color::White(), kInk);
    leftArrow->node()->localScale = {-1, 1, 1};
    leftArrow->onClick.Subscribe(leftArrow, [raw] {
        raw->menu->OnArrowButton(false);
        raw->ShowControls();
    });
    ui::Button* rightArrow = RoundButton(partBottom, "btn_skinsRight", {360, -560}, 150, art.next, Color::White(), kInk);
    rightArrow->onClick.Subscribe(rightArrow, [raw] {
        raw->menu->OnArrowButton(true);
        raw->ShowControls();
    });
    s->left = leftArrow->node();
    s->right = rightArrow->node();
    ui::Button* close = RoundButton(partBottom, "btn_skinsClose", {0, -560}, 170, art.close, kAccent, Color::White());
    // What the blocks wear now, beside the close button.
    Node* worn = Elem(partBottom, "SkinsMenuOrnament", {195, -560}, {120, 120});
    auto* wornFrame = ImgNode(worn, "disc", {}, {120, 120}, art.disc, kInk.WithAlpha(0.55f));
    auto* wornPicture = ImgNode(worn, "img_menuOrnament", {}, {92, 92}, nullptr, Color::White());
    wornPicture->preserveAspect = true;
    auto* wornShown = worn->AddComponent<SkinsMenuOrnament>();
    wornShown->img_ornament = wornPicture;
    wornShown->obj_frame = wornFrame->node();
    close->onClick.Subscribe(close, [raw] { raw->menu->OnCloseButton(); });

    // ---- The challenge pop-up -----------------------------------------------------------------
    Node* info = Stretch(root, "ChallengeInfo");
    s->info = info;
    Node* infoFade = Stretch(info, "btn_infoFade");
    infoFade->GetComponent<ui::RectElement>()->sizeDelta = {400, 1400};
    auto* fadeImg = Img(infoFade, nullptr, Color{0.04f, 0.05f, 0.1f, 0.6f}, true);
    auto* fadeButton = infoFade->AddComponent<ui::Button>();
    fadeButton->targetGraphic = fadeImg;
    fadeButton->onClick.Subscribe(fadeButton, [raw] { raw->CloseInfo(); });
    Node* infoCard = Elem(info, "card", {0, 0}, {800, 860});
    Img(infoCard, art.panel, Color::Hex(0x1b1e33), true)->sliceScale = 1;
    Txt(infoCard, "label", {0, 350}, {760, 70}, "LOCKED", 56, kGold);
    // A pale glow behind the shape, so a dark silhouette still reads on the dark card.
    ImgNode(infoCard, "glow", {0, 150}, {400, 400}, art.glow, Color{1, 1, 1, 0.45f});
    auto* skinShape = ImgNode(infoCard, "img_infoSilhouet", {0, 150}, {260, 260}, nullptr, kSilhouette);
    skinShape->preserveAspect = true;
    s->infoSkin = skinShape;
    auto* ornShape = ImgNode(infoCard, "img_infoSilhouet_ornament", {0, 150}, {300, 300}, nullptr, kSilhouette);
    ornShape->preserveAspect = true;
    s->infoOrnament = ornShape;
    ImgNode(infoCard, "lock_disc", {100, 60}, {100, 100}, art.disc, Color::White());
    ImgNode(infoCard, "lock", {100, 62}, {60, 60}, art.lock, kInk);
    s->infoText = Txt(infoCard, "txt_challengeInfo", {0, -50}, {760, 80}, "", 58);
    const float barW = 560, barH = 40;
    auto* track = ImgNode(infoCard, "track", {0, -150}, {barW, barH}, art.pill, Color{1, 1, 1, 0.18f});
    track->sliceScale = barH / 96;
    Node* sliderNode = Elem(infoCard, "slider_challengeState", {0, -150}, {barW, barH});
    s->infoSlider = sliderNode->AddComponent<ui::Slider>();
    Node* fill = sliderNode->CreateChild("fill");
    fill->AddComponent<ui::RectElement>();
    Img(fill, art.pill, kGold)->sliceScale = barH / 96;
    s->infoSlider->fillRect = fill->GetComponent<ui::RectElement>();
    s->infoState = Txt(infoCard, "txt_challengeState", {0, -215}, {560, 60}, "", 44);
    auto* ok = Elem(infoCard, "btn_challengeInfoClose", {0, -330}, {300, 110});
    auto* okFace = Img(ok, art.pill, kAccent, true);
    okFace->sliceScale = 110.0f / 96;
    auto* okLabel = Txt(ok, "label", {0, 2}, {300, 110}, "OK", 48);
    okLabel->shadowOffset = {};
    auto* okButton = ok->AddComponent<ui::Button>();
    okButton->targetGraphic = okFace;
    Feedback(ok, 0.94f);
    okButton->onClick.Subscribe(okButton, [raw] { raw->CloseInfo(); });
    info->SetActive(false);

    // ---- The logic's hooks ------------------------------------------------------------------
    menu->hooks.opened = [s] { s->Opened(); };
    menu->hooks.closed = [s] { s->Closed(); };
    menu->hooks.pageChanged = [s](int from, int to) { s->SlidePages(from, to); };
    menu->hooks.cellsChanged = [s] { s->ShowCells(); };
    menu->hooks.challengeInfoOpened = [s](int index) { s->OpenInfo(index); };

    // The cells are shown at each opening: asking for their state now would load the
    // challenges before the scene has started.
    s->PlacePages();
    s->ShowControls();
    root->SetActive(false);
    // Tall screens draw the pages smaller; their targets grow to match, so that a thumb's
    // target stays a thumb's target there too.
    vt::Function<void(Node*)> grow = [&grow](Node* n) {
        for (auto& c : n->Components())
            if (auto* g = vt::As<ui::Graphic>(c.get()); g && g->minHitSize.x > 0)
                g->minHitSize = {kMinHit / DisplayManager::kTallPageScale, kMinHit / DisplayManager::kTallPageScale};
        for (Node* child : n->Children()) grow(child);
    };
    for (Node* part : s->parts) grow(part);
    return {partBottom, partGrid, partTop};
}

}  // namespace Vantrel::content
