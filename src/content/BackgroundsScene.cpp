/*
 * Adds one node carrying the BackgroundManager and nine Background nodes beneath it, returned so
 * that a background's place in the list equals its colorIndex.
 */
#include <string>

#include "backgrounds/Backgrounds.h"
#include "content/SceneParts.h"

namespace Vantrel::content {

std::vector<Background*> BuildBackgrounds(vt::Node* root) {
    std::vector<Background*> out;
    vt::Node* bgRoot = root->CreateChild("Backgrounds");
    bgRoot->AddComponent<BackgroundManager>();
    for (int c = 0; c < 9; ++c) {
        auto* bg = bgRoot->CreateChild("Background_" + std::to_string(c))->AddComponent<Background>();
        bg->colorIndex = c;
        out.push_back(bg);
    }
    return out;
}

}  // namespace Vantrel::content
