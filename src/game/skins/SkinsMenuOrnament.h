// The skins menu's picture of the ornament the blocks wear now: it follows every pick, and
// shows nothing while no ornament is worn.
#pragma once
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class SkinsMenuOrnament : public vt::Component {
public:
    vt::ui::Image* img_ornament = nullptr;
    vt::Node* obj_frame = nullptr;  // optional: what the picture sits on, shown with it

protected:
    void Start() override;

private:
    void Show();
};

}  // namespace Vantrel
