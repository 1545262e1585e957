// The backdrop behind the whole field: a two-colour gradient drawn by one line renderer,
// cross-faded to the gradient of the new colour index whenever the palette changes.
#pragma once
#include <utility>
#include <vector>

#include "platform/core/Gradient.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Tween.h"

namespace Vantrel {

class BackgroundManager : public vt::Component {
public:
    BackgroundManager() { instance = this; }
    ~BackgroundManager() override { if (instance == this) instance = nullptr; }
    static inline BackgroundManager* instance = nullptr;

    // Scene fields.
    vt::LineRenderer* lr_back = nullptr;
    std::vector<vt::Gradient> gr_colors;  // by colour index; the first two keys are used

    // Cross-fades the backdrop over 1 s to the gradient of `colorIndex`.
    static void ChangeColors(int colorIndex);

    int PrevIndex() const { return prevIndex; }
    static void ResetStatics() { instance = nullptr; }

protected:
    // The first cross-fade (from entry 0 to entry 8) is made at creation rather than at first
    // activation: the palette logic applies the menu palette when the menu first becomes
    // active, and that must come after it, whatever order the two are activated in.
    void Awake() override;

private:
    void BuildPairs();
    void _ChangeColors(int index);

    std::vector<std::pair<vt::Color, vt::Color>> clr2_colors;
    int prevIndex = 0;
    vt::TweenHandle fade_;
    // The running fade's ends, kept here so that its setter holds one pointer and takes no
    // memory to make (only one fade runs: a new one replaces it).
    std::pair<vt::Color, vt::Color> fadeFrom_, fadeTo_;
};

}  // namespace Vantrel
