// The flag raised in the lane field where the best lost attempt of this level ended: it rides
// up one lane with each break while it fades out over six seconds.
#pragma once
#include <memory>

#include "platform/core/Event.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class FlagManager : public vt::Component {
public:
    FlagManager() { instance = this; }
    ~FlagManager() override { if (instance == this) instance = nullptr; }
    static inline FlagManager* instance = nullptr;

    std::shared_ptr<vt::Material> mat_flag;
    vt::Node* obj_flag = nullptr;

    static void SetFlag();
    static void ResetStatics() { instance = nullptr; }
    int MoveCount() const { return moveCount; }

protected:
    void Update() override;  // the Z key raises the flag, for checking it by eye

private:
    void _SetFlag();
    void GlassBreaked();
    void Disable();
    void MoveTo(int count);

    int moveCount = 0;
    vt::Subscription breaks_;
};

}  // namespace Vantrel
