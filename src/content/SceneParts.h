// Pieces of the scene built in their own files, so that each subsystem's objects, pools and
// values sit beside one another. GameScene calls them in its creation order.
#pragma once
#include <vector>

#include "platform/Scene.h"

namespace Vantrel {
class Background;
}

namespace Vantrel::content {

// The explosion pool, the praise texts and the score pop-ups, under the systems node.
void BuildEffects(vt::Node* systems);

// The backdrop and the nine backgrounds (one per colour index, in colour order).
std::vector<Background*> BuildBackgrounds(vt::Node* root);

}  // namespace Vantrel::content
