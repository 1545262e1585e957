#include "game/skins/SkinsMenuOrnament.h"

#include "game/skins/Container.h"
#include "game/skins/SkinsManager.h"

namespace Vantrel {

void SkinsMenuOrnament::Start() {
    SkinsManager::event_ornament_changed.Subscribe(this, [this] { Show(); });
    Show();
}

void SkinsMenuOrnament::Show() {
    if (!img_ornament) return;
    img_ornament->sprite = Container::GetOrnamentSprite(SkinsManager::selectedOrnament);
    // No picture is no ornament: the image's plain rectangle would read as one.
    const bool worn = img_ornament->sprite != nullptr;
    img_ornament->node()->SetActive(worn);
    if (obj_frame) obj_frame->SetActive(worn);
}

}  // namespace Vantrel
