// The two expanding button panels of the start menu: settings (sound, vibration) and social
// (Facebook, Twitter, Instagram). The open button fans the items out upwards over a dimmed
// screen; the close button or a tap on the dimmed area folds them back.
#pragma once
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class ExpandingPanel : public vt::Component {
public:
    VT_KIND(ExpandingPanel, vt::Component)
    struct Item {
        vt::Node* tr = nullptr;
        vt::ui::GroupAlpha* cgroup = nullptr;
        float targetY = 0;
        float delay = 0;
    };

    vt::Node* obj_content = nullptr;
    vt::Node* tr_btn_open = nullptr;
    vt::ui::Button* btn_open = nullptr;
    vt::ui::Button* btn_close = nullptr;
    vt::ui::Button* btn_fade = nullptr;
    vt::ui::Image* img_fade = nullptr;
    std::vector<Item> items;
    vt::Vec3 itemStart;

    void OnOpenButton() { Appear(); }
    void OnCloseButton() { Disappear(); }
    void Appear();
    void Disappear();
    bool IsOpen() const { return open_; }

protected:
    // The trace name of the panel.
    virtual const char* PanelName() const = 0;
    void Awake() override;  // wires the buttons
    void Start() override;

private:
    void DisappearComplete();
    bool open_ = false;
};

class SettingButtons : public ExpandingPanel {
public:
    VT_KIND(SettingButtons, ExpandingPanel)

protected:
    const char* PanelName() const override { return "settings"; }
};

class SocialButtons : public ExpandingPanel {
public:
    VT_KIND(SocialButtons, ExpandingPanel)

protected:
    const char* PanelName() const override { return "social"; }
};

}  // namespace Vantrel
