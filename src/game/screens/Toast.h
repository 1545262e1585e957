// A one-line notice over every screen that shows for a moment and fades: what a desktop says
// where a phone would show its share sheet ("copied to the clipboard").
#pragma once
#include <string>

#include "platform/scene/Scene.h"
#include "platform/ui/Widgets.h"

namespace Vantrel {

class Toast : public vt::Component {
public:
    Toast() { instance = this; }
    ~Toast() override { if (instance == this) instance = nullptr; }

    vt::ui::GroupAlpha* cg_toast = nullptr;
    vt::ui::Text* txt_toast = nullptr;
    static constexpr float kShown = 2.2f;

    static void Show(const std::string& text);
    static void ResetStatics() { instance = nullptr; }

protected:
    void Awake() override;

private:
    static inline Toast* instance = nullptr;
};

}  // namespace Vantrel
