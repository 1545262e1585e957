// The widgets the screens are made of: rectangle elements laid out against their parent by
// anchors and a pivot, images (sliced, filled horizontally or radially), texts, group alpha,
// pointer-input receivers, buttons, toggles and sliders. They only hold state and react to
// the pointer; UiSystem lays them out, hit-tests them and draws them. Units are canvas units
// of a canvas (Canvas), y up, as on a 1080 x 1920 reference screen.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Function.h"
#include "platform/core/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/Font.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Scene.h"

namespace vt::ui {

// The root of one screen-space tree. The canvas keeps its reference resolution's shape
// inside any screen and grows along the screen's longer side, so a taller phone shows the
// same layout with more room between the top and the bottom rows.
class Canvas : public Component {
public:
    VT_KIND(Canvas, Component)
    Canvas() : Component(UiKind::Canvas) {}
    Vec2 referenceResolution{1080, 1920};
    // Pixels per canvas unit on a screen.
    float ScaleFor(int screenW, int screenH) const;
    // The canvas size in canvas units on a screen.
    Vec2 SizeFor(int screenW, int screenH) const;
};

// A rectangle laid out in its parent's rectangle. The anchors are fractions of the parent's
// rectangle; the pivot is a fraction of this one. With both anchors equal the element keeps
// `sizeDelta` as its size and sits `anchoredPosition` away from the anchor; with them apart,
// the element stretches and `sizeDelta` is added to the anchored span. The node's local
// position adds to the anchored position, its scale and z rotation turn about the pivot.
class RectElement : public Component {
public:
    VT_KIND(RectElement, Component)
    RectElement() : Component(UiKind::Rect) {}
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};

    // Fills the parent exactly.
    void Stretch() {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {};
        anchoredPosition = {};
    }
    void SetAnchor(Vec2 anchor) { anchorMin = anchorMax = anchor; }
};

// Something drawn in a rectangle. A raycast target takes the pointer where it is hit.
class Graphic : public Component {
public:
    VT_KIND(Graphic, Component)
    Graphic() : Component(UiKind::Graphic) {}
    Color color = Color::White();
    bool raycastTarget = false;
    // The smallest area, in the element's own units and centred on its rectangle, that the
    // pointer hits: a small picture can have a target a thumb finds. Zero: the rectangle.
    Vec2 minHitSize{};
    // A multiplier on the colour the widget logic sets (a pressed button darkens).
    float stateTint = 1;
};

class Image : public Graphic {
public:
    VT_KIND(Image, Graphic)
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Radial360 };
    SpriteRef sprite;  // none: a plain rectangle in the colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;     // 0..1
    bool fillClockwise = true;  // radial: from the top, clockwise
    bool fillFromRight = false; // horizontal: keeps the right part
    // Slice borders in canvas units (the sprite's own border pixels are mapped onto these).
    float sliceScale = 1;
    bool preserveAspect = false;
};

class Text : public Graphic {
public:
    VT_KIND(Text, Graphic)
    enum class VAlign { Top, Middle, Bottom };
    std::string text;
    float fontSize = 60;  // canvas units from ascent to descent of a line
    TextAlign align = TextAlign::Center;
    VAlign valign = VAlign::Middle;
    // Legibility over busy art: an outline of `outlineWidth` units, or a drop shadow.
    float outlineWidth = 0;
    Color outlineColor{0, 0, 0, 0.6f};
    Vec2 shadowOffset;  // zero: no shadow
    Color shadowColor{0, 0, 0, 0.45f};

    // Changes the text; a change of a named text field shows in the trace as
    // {"ev":"text","field":<node name>,"text":...}.
    void SetText(std::string value);

    // The glyphs of the last layout, kept until the text, its font or its style changes, so
    // a steady frame lays out nothing.
    struct LayoutCache {
        std::string text;
        const Font* font = nullptr;
        float scale = 0;
        TextAlign align = TextAlign::Center;
        TextAnchor anchor = TextAnchor::Middle;
        std::vector<GlyphQuad> glyphs;
    };
    const std::vector<GlyphQuad>& Glyphs(const Font& font, const TextStyle& style) const;
    // Room for a line of text when the scene is built: most texts are set later, as the
    // screens that show them open (a score, a level's result).
    void ReserveMemory() override;
    // The characters that room is for: more than a phone screen's line of large text.
    static constexpr size_t kReservedGlyphs = 32;
    size_t ReservedGlyphs() const { return std::max(text.size(), kReservedGlyphs); }

private:
    mutable LayoutCache layout_;
};

// Fades a subtree and decides whether the pointer reaches it.
class GroupAlpha : public Component {
public:
    VT_KIND(GroupAlpha, Component)
    GroupAlpha() : Component(UiKind::Group) {}
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// A screen's pointer input: while this component is disabled, nothing beneath its node is
// hit by the pointer (the press goes through to whatever lies below, or to the game).
class PointerReceiver : public Component {
public:
    VT_KIND(PointerReceiver, Component)
    PointerReceiver() : Component(UiKind::Receiver) {}
};

// Components that want the pointer on their node.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}
    virtual void OnPointerClick() {}
};

// Shared by buttons and toggles: interactable state and pressed feedback on its graphic.
class Selectable : public Component, public PointerHandler {
public:
    VT_KIND(Selectable, Component, PointerHandler)
    bool interactable = true;
    Graphic* targetGraphic = nullptr;
    // Its own state and every group above it.
    bool IsInteractable() const;
    bool Pressed() const { return pressed_; }

    void OnPointerDown() override;
    void OnPointerUp() override;

protected:
    void OnDisable() override;

private:
    void SetPressed(bool value);
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    VT_KIND(Button, Selectable)
    Event onClick;
    void OnPointerClick() override;
};

class Toggle : public Selectable {
public:
    VT_KIND(Toggle, Selectable)
    bool isOn = true;
    // Shown while on, and while off (either may be null).
    Node* graphicOn = nullptr;
    Node* graphicOff = nullptr;
    std::vector<vt::Function<void(bool)>> onValueChanged;

    void SetIsOn(bool value);               // notifies when the value changes
    void SetIsOnWithoutNotify(bool value);  // only shows it
    void OnPointerClick() override;

protected:
    void Awake() override { Show(); }

private:
    void Show();
};

// A value from 0 to 1 shown by a fill rectangle (stretched from the left to the value) and a
// handle (standing at the value). Either may be null.
class Slider : public Component {
public:
    float value = 0;
    RectElement* fillRect = nullptr;
    RectElement* handleRect = nullptr;
    void SetValue(float v);
};

}  // namespace vt::ui
