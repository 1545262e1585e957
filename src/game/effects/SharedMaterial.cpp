/*
 * Creates one material and points a node's sprite renderer and particle system at it, skipping
 * whichever of the two the node lacks.
 */
#include "game/effects/SharedMaterial.h"

namespace Vantrel {

SharedMaterial::SharedMaterial(vt::Color color) : material_(std::make_shared<vt::Material>()) {
    material_->color = color;
}

void UseSharedMaterial(vt::Node* node, const SharedMaterial& material) {
    if (auto* sr = node->GetComponent<vt::SpriteRenderer>()) sr->sharedMaterial = material.Material();
    if (auto* ps = node->GetComponent<vt::ParticleSystem>()) ps->sharedMaterial = material.Material();
}

}  // namespace Vantrel
