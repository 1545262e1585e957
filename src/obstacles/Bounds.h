// An axis-aligned box for the contact tests; faces count as inside.
#pragma once
#include "platform/Math.h"

namespace Vantrel {

struct Bounds {
    vt::Vec3 center;
    vt::Vec3 size;
    bool Contains(vt::Vec3 p) const {
        vt::Vec3 h = size * 0.5f;
        return p.x >= center.x - h.x && p.x <= center.x + h.x && p.y >= center.y - h.y && p.y <= center.y + h.y &&
               p.z >= center.z - h.z && p.z <= center.z + h.z;
    }
};

}  // namespace Vantrel
