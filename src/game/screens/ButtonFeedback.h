// Two behaviours a button can carry: a pressed scale while the finger is down, and the
// click sound on release.
#pragma once
#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class OnButtonClickScale : public vt::Component, public vt::ui::PointerHandler {
public:
    VT_KIND(OnButtonClickScale, vt::Component, vt::ui::PointerHandler)
    vt::Node* _object = nullptr;
    vt::Vec3 pressedSize{0.92f, 0.92f, 1};

    void OnPointerDown() override;
    void OnPointerUp() override;

protected:
    void Start() override;

private:
    vt::Vec3 startSize{1, 1, 1};
    bool started_ = false;
};

class OnButtonClickSound : public vt::Component, public vt::ui::PointerHandler {
public:
    VT_KIND(OnButtonClickSound, vt::Component, vt::ui::PointerHandler)
    void OnPointerUp() override;
};

}  // namespace Vantrel
