#include "skins/SkinsMenuOrnament.h"

#include "skins/Container.h"
#include "skins/SkinsManager.h"

namespace Vantrel {

void SkinsMenuOrnament::Start() {
    SkinsManager::event_ornament_changed.Subscribe(this, [this] { Show(); });
    Show();
}

void SkinsMenuOrnament::Show() {
    if (!img_ornament) return;
    img_ornament->sprite = Container::GetOrnamentSprite(SkinsManager::selectedOrnament);
    // No picture is no ornament: the image's plain rectangle would read as one.
    img_ornament->node()->SetActive(img_ornament->sprite != nullptr);
}

}  // namespace Vantrel
