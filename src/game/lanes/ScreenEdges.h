// Gears and beams stand at the left and right screen edges at their lane's height, whatever
// the lane's sideways offset: their holder sits at world x = 0 and the two sides at the edges.
#pragma once
#include "platform/scene/Scene.h"

namespace Vantrel {

// Puts `holder` at world (0, y, 0), y being its world y now, and `left` and `right` at the
// screen's left and right edges, `drop` below y. Either side may be missing.
void PlaceAtScreenEdges(vt::Node* holder, vt::Node* left, vt::Node* right, float drop);

// Puts `holder` back at world (0, y, 0) with its current world y: it rises with its lane but
// does not follow it sideways.
void HoldAtScreenCentre(vt::Node* holder);

}  // namespace Vantrel
