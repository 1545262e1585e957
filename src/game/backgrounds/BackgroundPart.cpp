/*
 * Places scenery from two lists per group: the elements and the homes that Awake records for them.
 * Awake has to run before Generate, since without homes nothing is placed. Each placement starts
 * from a recorded home, not from the current position, so offsets do not pile up over repeated
 * calls.
 */
#include "game/backgrounds/BackgroundPart.h"

#include <algorithm>

#include "game/backgrounds/CanvasRect.h"
#include "platform/scene/World.h"

namespace Vantrel {

void BackgroundPart::Awake() {
    for (Group& g : Groups())
        for (vt::Node* e : *g.elements) {
            if (g.anchored) {
                vt::Vec2 a = AnchoredPosition(e);
                g.homes->push_back({a.x, a.y, 0});
            } else {
                g.homes->push_back(e->localPosition);
            }
        }
}

void BackgroundPart::Shuffle(std::vector<vt::Vec3>& list) {
    vt::Random& rng = vt::W().looks;
    // Each pick moves to the end in place: no spare slot, so a part cloned with its lists
    // exactly full shuffles them without growing them.
    for (int k = int(list.size()); k >= 1; --k) {
        // Picks among the first k places, those not yet moved. For A, B, C: k=3, j=0 gives B, C,
        // A, then k=2, j=1 gives B, A, C.
        int j = rng.Range(0, k);
        std::rotate(list.begin() + j, list.begin() + j + 1, list.end());
    }
}

void BackgroundPart::Generate() {
    GroupList groups = Groups();
    for (Group& g : groups) Shuffle(*g.homes);
    vt::Random& rng = vt::W().looks;
    // An empty range takes no number from the generator, so filling one in shifts the draws that
    // follow.
    auto draw = [&rng](Range r) { return r.Empty() ? 0.0f : float(rng.Range(r.min, r.max)); };
    for (Group& g : groups) {
        const size_t n = std::min(g.elements->size(), g.homes->size());
        for (size_t i = 0; i < n; ++i) {
            vt::Node* e = (*g.elements)[i];
            const vt::Vec3 home = (*g.homes)[i];
            const float dx = draw(g.x);
            const float dy = draw(g.y);
            if (g.anchored)
                SetAnchoredPosition(e, {home.x + dx, home.y + dy});
            else
                e->localPosition = {home.x + dx, home.y + dy, home.z};
            if (g.rotates) e->localEulerAngles = {0, 0, draw(g.angle)};
        }
    }
}

}  // namespace Vantrel
