// A material several renderers draw with: the break, block and perfect-hit effects share a
// few of them, and every sprite of a background shares one, so that one change of colour,
// alpha or texture reaches all of them at once — particles already in flight and copies of
// a template included. It is an object of its own so that its fades can be stopped as one.
#pragma once
#include <memory>

#include "platform/core/Math.h"
#include "platform/scene/Object.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class SharedMaterial : public vt::Object {
public:
    explicit SharedMaterial(vt::Color color = vt::Color::White());

    vt::Color GetColor() const { return material_->color; }
    void SetColor(vt::Color color) { material_->color = color; }
    float GetAlpha() const { return material_->color.a; }
    void SetAlpha(float alpha) { material_->color.a = alpha; }
    // The "_MainTex" the renderers draw with instead of their own picture's texture.
    vt::TextureRef GetMainTexture() const { return material_->GetTexture("_MainTex"); }
    void SetMainTexture(vt::TextureRef texture) { material_->SetTexture("_MainTex", std::move(texture)); }

    // What the renderers point at.
    const std::shared_ptr<vt::Material>& Material() const { return material_; }

private:
    std::shared_ptr<vt::Material> material_;
};

// Has the sprite renderer and the particle system of `node` draw with `material`.
void UseSharedMaterial(vt::Node* node, const SharedMaterial& material);

}  // namespace Vantrel
