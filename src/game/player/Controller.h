// One finger to the ball's sideways position: touching down anchors a drag, the carrier then
// follows the finger's horizontal displacement (scaled, eased at the same pace at every frame
// rate, clamped).
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Controller : public vt::Component {
public:
    Controller() { instance = this; }
    ~Controller() override { if (instance == this) instance = nullptr; }

    static inline Controller* instance = nullptr;

    vt::Node* obj_drag = nullptr;              // scene: the ball's carrier
    vt::Vec3 screenPoint{0, 0, 10};            // added to the pointer's screen position
    float deltaRate = 1;
    float moveSpeed = 0.5f;                    // share of the way per 60 Hz frame
    float minX = -4, maxX = 4;

    static void StartControll(bool isTutorial);
    static void StopControll();
    static void StopControll2();
    static void StartControll2();
    static void OutTutorial();
    // Puts the carrier back over the middle, where every run starts.
    static void CentreDrag();

    bool Working() const { return working; }
    bool Working2() const { return working2; }
    bool Dragging() const { return dragging; }
    bool TutorialProcess() const { return isTutorialProcess; }

    static void ResetStatics() { instance = nullptr; }

protected:
    void ReserveMemory() override;  // claims the sequences it runs
    void Update() override;

private:
    void _StartControll(bool isTutorial);
    vt::Vec3 PointerWorld() const;
    void TouchDown();
    void Follow();
    void Release();
    vt::Sequence TutorialDelayIE();

    bool working = false;
    bool working2 = true;
    vt::Vec3 dragPos, oldPos, newPos, oldObjectPos;
    bool dragging = false;
    bool isTutorialProcess = false;
};

}  // namespace Vantrel
