// An axis-aligned box for the contact tests; faces count as inside.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Physics.h"

namespace Vantrel {

struct Bounds {
    vt::Vec3 center;
    vt::Vec3 size;

    // The extent of a pane or a block: the collider's width and height as they are (not
    // scaled by the object), one unit deep, centred on `at`.
    static Bounds Around(vt::Vec3 at, const vt::Collider2D* collider) {
        return {at, {collider ? collider->size.x : 0, collider ? collider->size.y : 0, 1}};
    }

    bool Contains(vt::Vec3 p) const {
        vt::Vec3 h = size * 0.5f;
        return p.x >= center.x - h.x && p.x <= center.x + h.x && p.y >= center.y - h.y && p.y <= center.y + h.y &&
               p.z >= center.z - h.z && p.z <= center.z + h.z;
    }

    // A touch-down: moves the box to where its object is now (the lane may have slid or risen
    // since the box was built) and asks whether the ball's x lies within it. The ball's height
    // plays no part.
    bool ContainsBallAt(vt::Vec3 at, float ballX) {
        center = at;
        return Contains({ballX, at.y, 0});
    }
};

}  // namespace Vantrel
