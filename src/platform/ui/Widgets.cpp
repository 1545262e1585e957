/*
 * Holds the state changes behind the widgets: canvas scaling, cached text layout, and the
 * reactions of buttons, toggles and sliders to input. Pointer events reach the handlers at the
 * bottom of the class chain, which first ask IsInteractable and then change the tint, raise the
 * click or flip the toggle. Sliders move by rewriting the anchors of their rectangles, so the new
 * value takes effect at the next layout.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>

#include "platform/core/Trace.h"

namespace vt::ui {

float Canvas::ScaleFor(int screenW, int screenH) const {
    // Falling back to 1 also keeps SizeFor from dividing by zero.
    if (screenW <= 0 || screenH <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // The smaller ratio makes the whole reference area fit: 720 x 1600 against 1080 x 1920 gives
    // min(0.667, 0.833), so SizeFor returns about 1080 x 2400.
    return std::min(float(screenW) / referenceResolution.x, float(screenH) / referenceResolution.y);
}

Vec2 Canvas::SizeFor(int screenW, int screenH) const {
    float s = ScaleFor(screenW, screenH);
    return {float(screenW) / s, float(screenH) / s};
}

void Text::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    if (Tracing() && node() && !node()->name.empty())
        Trace(TraceLine("text").Add("field", node()->name).Add("text", text));
}

void Text::ReserveMemory() {
    const size_t n = ReservedGlyphs();
    layout_.text.reserve(n);
    layout_.glyphs.reserve(n);
}

const std::vector<GlyphQuad>& Text::Glyphs(const Font& font, const TextStyle& style) const {
    LayoutCache& c = layout_;
    // The font is compared by address; a change of colour or outline alone keeps the glyphs.
    if (c.font != &font || c.text != text || c.scale != style.scale || c.align != style.align ||
        c.anchor != style.anchor) {
        c.font = &font;
        c.text = text;
        c.scale = style.scale;
        c.align = style.align;
        c.anchor = style.anchor;
        font.Layout(text, style, c.glyphs);
    }
    return c.glyphs;
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    // The walk starts at the widget's own node, and a disabled group blocks nothing.
    for (const Node* n = node(); n; n = n->Parent())
        if (auto* g = n->GetComponent<GroupAlpha>(); g && g->enabled() && !g->interactable) return false;
    return true;
}

void Selectable::SetPressed(bool value) {
    pressed_ = value;
    if (targetGraphic) targetGraphic->stateTint = value ? 0.82f : 1.0f;
}

void Selectable::OnPointerDown() {
    if (IsInteractable()) SetPressed(true);
}

// Unconditional, so a widget that stopped being interactable during the press still loses its
// tint.
void Selectable::OnPointerUp() { SetPressed(false); }

void Selectable::OnDisable() { SetPressed(false); }

void Button::OnPointerClick() {
    if (IsInteractable()) onClick.Raise();
}

void Toggle::Show() {
    if (graphicOn) graphicOn->SetActive(isOn);
    if (graphicOff) graphicOff->SetActive(!isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    Show();
}

void Toggle::SetIsOn(bool value) {
    if (value == isOn) return;
    // The state is stored before the listeners run, so one that sets the same value again returns
    // early instead of recursing.
    SetIsOnWithoutNotify(value);
    // A copy: a listener may add or remove listeners.
    auto listeners = onValueChanged;
    for (auto& fn : listeners)
        if (fn) fn(value);
}

void Toggle::OnPointerClick() {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Slider::SetValue(float v) {
    value = std::clamp(v, 0.0f, 1.0f);
    if (fillRect) {
        fillRect->anchorMin = {0, 0};
        fillRect->anchorMax = {value, 1};
        fillRect->sizeDelta = {};
        fillRect->anchoredPosition = {};
    }
    // Equal x anchors keep the handle's own width; its vertical offset is left alone.
    if (handleRect) {
        handleRect->anchorMin = {value, 0};
        handleRect->anchorMax = {value, 1};
        handleRect->anchoredPosition.x = 0;
    }
}

}  // namespace vt::ui
