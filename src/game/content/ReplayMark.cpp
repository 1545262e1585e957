#include "game/content/ReplayMark.h"
#include "platform/core/Function.h"

#include "game/content/ArtUi.h"
#include "game/content/UiKit.h"

namespace Vantrel::content {

void AddReplayMark(vt::World& w, vt::Function<void()> onClose) {
    using namespace uikit;
    Node* canvas = w.UiRoot().CreateChild("ReplayCanvas");
    canvas->AddComponent<vt::ui::Canvas>();
    // Below the HUD's top row, in the accent colour, small: a watched run, not a played one.
    Node* mark = Elem(canvas, "ReplayMark", {0, -230}, {360, 70}, kTop);
    Img(mark, GetUiArt().pill, kCard)->sliceScale = 70.0f / 96;
    Txt(mark, "txt_replayMark", {}, {340, 70}, "REPLAY", 40, kAccent)->shadowOffset = {};
    // In the top corner, below the HUD's level badges so that it covers neither.
    Node* corner = Elem(canvas, "ReplayClose", {-400, -400}, {150, 150}, kTop);
    vt::ui::Button* close = RoundButton(corner, "btn_replayClose", {}, 150, GetUiArt().close, kAccent, Color::White());
    close->onClick.Subscribe(close, [onClose = std::move(onClose)] {
        if (onClose) onClose();
    });
}

}  // namespace Vantrel::content
