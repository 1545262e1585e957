#include "game/lanes/ScreenEdges.h"

#include <cstdint>
#include <cstring>

#include "platform/scene/World.h"

namespace Vantrel {

void PlaceAtScreenEdges(vt::Node* holder, vt::Node* left, vt::Node* right, float drop) {
    const vt::World& w = holder->world();
    const float edge = w.camera.orthographicSize * w.camera.Aspect(w.screen);
    const float y = holder->Position().y;
    holder->SetPosition({0, y, 0});
    if (left) left->SetPosition({-edge, y - drop, 0});
    if (right) right->SetPosition({edge, y - drop, 0});
}

void HoldAtScreenCentre(vt::Node* holder) {
    // This runs every frame for both decorations of every lane on screen. The stack's nodes
    // only ever translate, and then the parents' world offset is a plain sum of their local
    // offsets: no matrix, no inverse, and the local y (so the world y) stays exactly as it is.
    // Angles == 0 and scales == 1 as the floats compare, tested on their bits all at once: a
    // float equals 0 when all but its sign bit are clear (either zero, never a NaN), and 1 has
    // one pattern.
    auto turnedOrScaled = [](const vt::Node* p) {
        auto bits = [](float f) {  // memcpy: the browser's library has no std::bit_cast
            uint32_t u;
            std::memcpy(&u, &f, sizeof u);
            return u;
        };
        const vt::Vec3& e = p->localEulerAngles;
        const vt::Vec3& s = p->localScale;
        constexpr uint32_t kOne = 0x3f800000u;
        return (((bits(e.x) | bits(e.y) | bits(e.z)) & 0x7fffffffu) | (bits(s.x) ^ kOne) | (bits(s.y) ^ kOne) |
                (bits(s.z) ^ kOne)) != 0;
    };
    vt::Vec3 offset;
    for (const vt::Node* p = holder->Parent(); p; p = p->Parent()) {
        if (turnedOrScaled(p)) {
            // A turned or scaled ancestor: go through the parent's world matrix, once.
            const vt::Affine3 parent = holder->Parent()->WorldMatrix();
            const float y = parent.Apply(holder->localPosition).y;
            holder->localPosition = parent.Inverse().Apply({0, y, 0});
            return;
        }
        offset += p->localPosition;
    }
    holder->localPosition.x = -offset.x;
    holder->localPosition.z = -offset.z;
}

}  // namespace Vantrel
