// The gear housings at the screen edges beside a moving lane: they turn while the lane
// slides and slide off when it stops.
#pragma once
#include <vector>

#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class LaneGears : public vt::Cloneable<LaneGears> {
public:
    VT_KIND(LaneGears, vt::Component)
    vt::Node* tr_left = nullptr;
    vt::Node* tr_right = nullptr;
    vt::Node* tr_leftBigGear = nullptr;
    vt::Node* tr_leftSmallGear = nullptr;
    vt::Node* tr_rightBigGear = nullptr;
    vt::Node* tr_rightSmallGear = nullptr;
    vt::Node* tr_leftBigGearShadow = nullptr;
    vt::Node* tr_leftSmallGearShadow = nullptr;
    vt::Node* tr_rightBigGearShadow = nullptr;
    vt::Node* tr_rightSmallGearShadow = nullptr;
    std::vector<vt::SpriteRenderer*> mat_gears;  // their material's "_MainTex" follows the palette
    std::vector<vt::SpriteRenderer*> sr_shadows;
    vt::Node* obj_gears = nullptr;  // the object shown only on moving lanes

    void StartAnimation();
    void RemoveGears();
    void SetColor(int index);

    void RemapReferences(const vt::CloneMap& map) override;

protected:
    void Start() override;
    void LateUpdate() override;

private:
    // Puts the housings at the screen edges the first time anything needs them there.
    void PlaceOnce();
    bool placed = false;  // in this life: a recycled lane copies the template's false
};

}  // namespace Vantrel
