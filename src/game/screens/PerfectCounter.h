// The half-circle in the play field that grows a stage with each perfect hit of the combo,
// flashes out when perfect mode is reached, and winds back down when the combo breaks.
#pragma once
#include <vector>

#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Sequence.h"

namespace Vantrel {

class PerfectCounter : public vt::Component {
public:
    VT_KIND(PerfectCounter, vt::Component)
    PerfectCounter() { instance = this; }
    ~PerfectCounter() override { if (instance == this) instance = nullptr; }

    vt::SpriteRenderer* sr_halfCircle = nullptr;
    std::vector<vt::SpriteRef> sprite_halfCircles;  // stages 1..4, then the final flash
    std::vector<vt::Color> clr_colors;

    static void Refresh();
    static void ResetStatics() { instance = nullptr; }
    int Counter() const { return counter; }

protected:
    void Awake() override;  // listens to the game's events
    void ReserveMemory() override;  // claims the sequences it runs
    void Start() override;

private:
    static inline PerfectCounter* instance = nullptr;
    void UpdateCircle();
    void FinalCircle();
    void ZeroCircle();
    void Show(int entry);
    void DisappearComplete();
    vt::Sequence ClosingIE();

    int counter = 0;
};

}  // namespace Vantrel
