// The background layers are world-space canvases: a centre-anchored rectangle element's
// anchored position is its local x and y, in the canvas units of its layer.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

inline vt::Vec2 AnchoredPosition(const vt::Node* n) { return {n->localPosition.x, n->localPosition.y}; }

inline void SetAnchoredPosition(vt::Node* n, vt::Vec2 p) {
    n->localPosition.x = p.x;
    n->localPosition.y = p.y;
}

}  // namespace Vantrel
