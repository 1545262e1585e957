// The building blocks every screen of the scene is made of, and the screens' shared look:
// white text and icons with a soft shadow over the palettes' backdrops, one warm accent for
// what the player should press. Internal to src/game/content/*Scene.cpp.
#pragma once
#include <string>
#include <string_view>

#include "platform/render/Sprite.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel::content::uikit {

using vt::Color;
using vt::Node;
using vt::Vec2;

inline const Color kInk = Color::Hex(0x2b2f45);
inline const Color kAccent = Color::Hex(0xff6b5b);
inline const Color kGold = Color::Hex(0xffd34d);
inline const Color kButtonFace = Color::White();
inline const Color kDim{0.04f, 0.05f, 0.1f, 1};  // dimming layers fade this in by alpha
// Opaque: a card that covers buttons must not let them show through as if pressable.
inline const Color kCard{0.08f, 0.09f, 0.16f, 1};
inline constexpr Vec2 kTextShadow{0, -5};
// The smallest target of anything pressable, both ways, in canvas units: about 48 dp on a
// phone, and 44 CSS pixels on a 360-wide one.
inline constexpr float kMinHit = 140;  // at a font size of 80, scaled with the size

inline const Vec2 kCentre{0.5f, 0.5f};
inline const Vec2 kTop{0.5f, 1};
inline const Vec2 kLeft{0, 0.5f};

Node* Elem(Node* parent, std::string_view name, Vec2 pos, Vec2 size, Vec2 anchor = kCentre);
Node* Stretch(Node* parent, std::string_view name);
vt::ui::Image* Img(Node* n, const vt::SpriteRef& sprite, Color color, bool raycast = false);
vt::ui::Image* ImgNode(Node* parent, std::string_view name, Vec2 pos, Vec2 size, const vt::SpriteRef& sprite, Color color);
vt::ui::Text* Txt(Node* parent, std::string_view name, Vec2 pos, Vec2 size, std::string_view text, float fontSize,
                  Color color = Color::White());
// A full-screen dimming layer, transparent until a screen fades it in.
vt::ui::Image* Dim(Node* parent, std::string_view name, bool blocks);
// The pressed scale, the click sound and the thumb-sized target every button has (its face
// must be made first).
void Feedback(Node* n, float pressedScale);
// A round button: a face, an icon, the feedback.
vt::ui::Button* RoundButton(Node* parent, std::string_view name, Vec2 pos, float diameter, const vt::SpriteRef& icon,
                            Color face = kButtonFace, Color iconColor = kInk);
// A wide pill button with a label (and an optional icon before it).
vt::ui::Button* PillButton(Node* parent, std::string_view name, Vec2 pos, Vec2 size, std::string_view label,
                           Color face, Color labelColor, const vt::SpriteRef& icon = nullptr);
// A toggle on a round face: one icon while on, another while off.
vt::ui::Toggle* RoundToggle(Node* parent, std::string_view name, Vec2 pos, float diameter, const vt::SpriteRef& on,
                            const vt::SpriteRef& off);

}  // namespace Vantrel::content::uikit
