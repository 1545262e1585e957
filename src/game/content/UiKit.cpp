/*
 * Builds interface nodes in layers: Elem and Stretch create a node under a parent, Img and Txt put
 * a graphic on it, and the button and toggle builders combine these with shared pictures from
 * GetUiArt(). The builders above the node level return the component, so a caller can wire it up
 * and still reach its node through node(). Nothing is remembered between calls. In each pressable
 * control the face comes first, because Feedback works on graphics already present.
 */
#include "game/content/UiKit.h"

#include "game/content/ArtUi.h"
#include "game/screens/ButtonFeedback.h"

namespace Vantrel::content::uikit {

namespace ui = vt::ui;

// Visits only the components on n itself, not its children. A caller that needs another target
// size must set minHitSize afterwards, as the leaderboard's rows do: they are 84 apart, so 140
// would overlap.
void Feedback(Node* n, float pressedScale) {
    // A thumb's target, whatever the picture's size.
    for (auto& c : n->Components())
        if (auto* g = vt::As<ui::Graphic>(c.get()); g && g->raycastTarget) g->minHitSize = {kMinHit, kMinHit};
    auto* scale = n->AddComponent<OnButtonClickScale>();
    scale->_object = n;
    scale->pressedSize = {pressedScale, pressedScale, 1};
    n->AddComponent<OnButtonClickSound>();
}

Node* Elem(Node* parent, std::string_view name, Vec2 pos, Vec2 size, Vec2 anchor) {
    Node* n = parent->CreateChild(std::string(name));
    auto* r = n->AddComponent<ui::RectElement>();
    r->SetAnchor(anchor);
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return n;
}

Node* Stretch(Node* parent, std::string_view name) {
    Node* n = parent->CreateChild(std::string(name));
    n->AddComponent<ui::RectElement>()->Stretch();
    return n;
}

ui::Image* Img(Node* n, const vt::SpriteRef& sprite, Color color, bool raycast) {
    auto* img = n->AddComponent<ui::Image>();
    img->sprite = sprite;
    img->color = color;
    img->raycastTarget = raycast;
    // A null sprite skips this test and keeps the default type. Callers may still replace the type
    // afterwards, as the level bar does with Filled.
    if (sprite && sprite->borders.Any()) img->type = ui::Image::Type::Sliced;
    return img;
}

ui::Image* ImgNode(Node* parent, std::string_view name, Vec2 pos, Vec2 size, const vt::SpriteRef& sprite, Color color) {
    // Raycast stays at its default of false, so an icon laid over a button is no press target of
    // its own.
    return Img(Elem(parent, name, pos, size), sprite, color);
}

ui::Text* Txt(Node* parent, std::string_view name, Vec2 pos, Vec2 size, std::string_view text, float fontSize,
              Color color) {
    auto* t = Elem(parent, name, pos, size)->AddComponent<ui::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    // Worked out once, here: size 40 gives {0, -2.5}, and a later change of fontSize leaves the
    // shadow as it was.
    t->shadowOffset = kTextShadow * (fontSize / 80);
    return t;
}

ui::Image* Dim(Node* parent, std::string_view name, bool blocks) {
    Node* n = Stretch(parent, name);
    // Larger than any screen, so a tall phone's extra height is covered too.
    n->GetComponent<ui::RectElement>()->sizeDelta = {400, 1400};
    // Alpha starts at 0 whatever blocks says; blocks sets only the raycast flag.
    auto* img = Img(n, nullptr, kDim.WithAlpha(0), blocks);
    return img;
}

ui::Button* RoundButton(Node* parent, std::string_view name, Vec2 pos, float diameter, const vt::SpriteRef& icon,
                        Color face, Color iconColor) {
    const UiArt& art = GetUiArt();
    Node* n = Elem(parent, name, pos, {diameter, diameter});
    auto* faceImg = Img(n, art.disc, face, true);
    // Without an icon no child is made, which leaves the face free for a caller's own letter.
    if (icon) ImgNode(n, "icon", {}, {diameter * 0.56f, diameter * 0.56f}, icon, iconColor);
    auto* b = n->AddComponent<ui::Button>();
    b->targetGraphic = faceImg;
    Feedback(n, 0.92f);
    return b;
}

ui::Button* PillButton(Node* parent, std::string_view name, Vec2 pos, Vec2 size, std::string_view label,
                       Color face, Color labelColor, const vt::SpriteRef& icon) {
    const UiArt& art = GetUiArt();
    Node* n = Elem(parent, name, pos, size);
    auto* faceImg = Img(n, art.pill, face, true);
    faceImg->sliceScale = size.y / 96;
    const float iconSize = size.y * 0.5f;
    float textX = 0;
    if (icon) {
        // For a 460 x 150 pill the icon is 75 wide and centred at -147.5, leaving 45 before it;
        // the label moves right by 37.5.
        ImgNode(n, "icon", {-size.x * 0.5f + size.y * 0.55f, 0}, {iconSize, iconSize}, icon, labelColor);
        textX = size.y * 0.25f;
    }
    auto* t = Txt(n, "label", {textX, 0}, {size.x, size.y}, label, size.y * 0.42f, labelColor);
    t->shadowOffset = {};
    auto* b = n->AddComponent<ui::Button>();
    b->targetGraphic = faceImg;
    Feedback(n, 0.94f);
    return b;
}

ui::Toggle* RoundToggle(Node* parent, std::string_view name, Vec2 pos, float diameter, const vt::SpriteRef& on,
                        const vt::SpriteRef& off) {
    const UiArt& art = GetUiArt();
    Node* n = Elem(parent, name, pos, {diameter, diameter});
    auto* face = Img(n, art.disc, kButtonFace, true);
    auto* onImg = ImgNode(n, "on", {}, {diameter * 0.6f, diameter * 0.6f}, on, kInk);
    auto* offImg = ImgNode(n, "off", {}, {diameter * 0.6f, diameter * 0.6f}, off, kInk.WithAlpha(0.55f));
    auto* t = n->AddComponent<ui::Toggle>();
    t->targetGraphic = face;
    t->graphicOn = onImg->node();
    t->graphicOff = offImg->node();
    Feedback(n, 0.92f);
    return t;
}

}  // namespace Vantrel::content::uikit
