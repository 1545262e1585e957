// The drag control: relative drag scaled and eased toward the target, clamped to a band of
// world x, and its gates (off, the pause gate, the tutorial's delay and lower-screen rule).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/content/GameScene.h"
#include "platform/scene/World.h"
#include "game/player/Controller.h"
#include "game/tutorial/TutorialController.h"

namespace {

using namespace Vantrel;

// The carrier sits under a holder shifted right, so the band is seen to hold world x.
struct DragRig {
    static constexpr float kHolderX = 0.5f;

    vt::World w;
    vt::Node* carrier = nullptr;
    Controller* ctl = nullptr;

    explicit DragRig(float moveSpeed = 1.0f) {
        content::ResetAllStatics();
        TutorialController::isTutorial = false;
        vt::Node* holder = w.CreateNode("Holder");
        holder->localPosition = {kHolderX, 0, 0};
        carrier = holder->CreateChild("Carrier");
        ctl = w.CreateNode("Controller")->AddComponent<Controller>();
        ctl->obj_drag = carrier;
        ctl->deltaRate = 1.25f;
        ctl->moveSpeed = moveSpeed;
        ctl->minX = -5.9f;
        ctl->maxX = 5.9f;
        ctl->screenPoint = {0, 0, 10};
        ctl->SetEnabled(false);
        w.BuildScene();
        w.Step(1.0 / 60);
    }
    ~DragRig() { content::ResetAllStatics(); }

    vt::Vec2 Screen(float x, float y) const { return w.camera.WorldToScreen({x, y, 0}, w.screen); }
    // Finger events at world points, each followed by one frame.
    void Down(float x, float y = -5) { Frame(vt::PointerPhase::Down, x, y); }
    void Move(float x, float y = -5) { Frame(vt::PointerPhase::Move, x, y); }
    void Up(float x, float y = -5) { Frame(vt::PointerPhase::Up, x, y); }
    void Frame(vt::PointerPhase phase, float x, float y) {
        w.input.QueuePointer(phase, Screen(x, y));
        w.Step(1.0 / 60);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w.Step(1.0 / 60);
    }
    float X() const { return carrier->Position().x; }
};

TEST(DragTest, CarrierFollowsTheFingersSidewaysDisplacementScaled) {
    DragRig r;
    Controller::StartControll(false);
    r.Down(1.0f);
    const float startX = r.X();
    r.Move(2.0f);
    EXPECT_NEAR(r.X(), startX + 1.25f, 1e-4);
    r.Move(2.0f, 3.0f);  // vertical movement alone moves nothing
    EXPECT_NEAR(r.X(), startX + 1.25f, 1e-4);
    EXPECT_FLOAT_EQ(r.carrier->localPosition.y, 0);
    r.Move(0.0f, -8.0f);
    EXPECT_NEAR(r.X(), startX - 1.25f, 1e-4);
    r.Up(0.0f);
    r.Move(3.0f);  // no finger, no drag
    EXPECT_NEAR(r.X(), startX - 1.25f, 1e-4);
}

TEST(DragTest, SmoothingCoversAFixedFractionOfTheWayEachFrame) {
    DragRig r(0.35f);
    Controller::StartControll(false);
    r.Down(0.0f);
    r.Move(2.0f);  // target: 2.5 to the right of where the drag began
    float remaining = 2.5f * 0.65f;
    EXPECT_NEAR(r.X(), DragRig::kHolderX + 2.5f - remaining, 1e-4);
    for (int i = 0; i < 5; ++i) {
        r.Step();
        remaining *= 0.65f;
        EXPECT_NEAR(r.X(), DragRig::kHolderX + 2.5f - remaining, 1e-4) << i;
    }
}

// The same finger must feel the same on a 30 Hz and a 120 Hz screen as on a 60 Hz one: the
// time the carrier takes to cover 90 % of a step is the same within one frame.
TEST(DragTest, ResponseTimeIsTheSameAtEveryFrameRate) {
    auto responseTime = [](int fps) {
        DragRig r(0.35f);
        Controller::StartControll(false);
        r.Down(0.0f);
        r.w.input.QueuePointer(vt::PointerPhase::Move, r.Screen(2.0f, -5));  // target 2.5 to the right
        const float goal = DragRig::kHolderX + 0.9f * 2.5f;
        for (int frame = 1; frame <= 4 * fps; ++frame) {
            r.w.Step(1.0 / fps);
            if (r.X() >= goal) return double(frame) / fps;
        }
        return 1e9;
    };
    const double at60 = responseTime(60);
    EXPECT_NEAR(at60, 0.1, 1e-9);  // six frames of 35 % each
    for (int fps : {30, 120}) {
        const double slowerFrame = 1.0 / std::min(fps, 60);
        EXPECT_NEAR(responseTime(fps), at60, slowerFrame + 1e-9) << fps << " frames a second";
    }
}

TEST(DragTest, TheBandHoldsTheCarriersWorldX) {
    // Finger positions of one drag begun at x = 0, and the carrier's world x after each.
    struct Case {
        float finger, x;
    };
    const Case cases[] = {
        {8.0f, 5.9f},                        // overshoot: exactly at maxX
        {4.5f, 5.9f},                        // target 0.5 + 5.625 is still out of the band
        {4.3f, DragRig::kHolderX + 5.375f},  // back in: the target comes from the anchor
        {-8.0f, -5.9f},
        {-5.2f, -5.9f},
        {-4.0f, DragRig::kHolderX - 5.0f},
    };
    DragRig r;
    Controller::StartControll(false);
    r.Down(0.0f);
    for (const Case& c : cases) {
        r.Move(c.finger);
        EXPECT_NEAR(r.X(), c.x, 1e-4) << "finger at " << c.finger;
    }
}

TEST(DragTest, GatesThatHoldTheCarrier) {
    struct Case {
        const char* name;
        void (*gate)();
        bool moves;
    };
    const Case cases[] = {
        {"StopControll", [] { Controller::StopControll(); }, false},
        {"StopControll2", [] { Controller::StopControll2(); }, false},
        {"OutTutorial", [] { Controller::OutTutorial(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragRig r;
        Controller::StartControll(false);
        r.Down(0.0f);
        c.gate();
        r.Move(2.0f);
        EXPECT_NEAR(r.X(), DragRig::kHolderX + (c.moves ? 2.5f : 0.0f), 1e-4);
    }
}

TEST(DragTest, ThePauseGateResumesTheSameDragWithoutReanchoring) {
    DragRig r;
    Controller::StartControll(false);
    r.Down(0.0f);
    Controller::StopControll2();
    r.Move(2.0f);
    EXPECT_NEAR(r.X(), DragRig::kHolderX, 1e-4);
    Controller::StartControll2();
    r.Step();
    EXPECT_NEAR(r.X(), DragRig::kHolderX + 2.5f, 1e-4);
}

TEST(DragTest, StartingTheControlAnchorsAtTheFingerSoNothingJumps) {
    DragRig r;
    Controller::StartControll(false);
    r.Down(0.0f);
    r.Move(1.0f);
    Controller::StopControll();  // ends the drag
    EXPECT_FALSE(r.ctl->Dragging());
    EXPECT_FALSE(r.ctl->Working());
    EXPECT_FALSE(r.ctl->enabled());
    r.Move(3.0f);
    const float x = r.X();
    Controller::StartControll(false);  // the finger is still down at 3
    r.Step();
    EXPECT_NEAR(r.X(), x, 1e-4);
    r.Move(4.0f);
    EXPECT_NEAR(r.X(), x + 1.25f, 1e-4);
}

TEST(DragTest, TutorialDelayKeepsTheControlOffForOnePointNineSeconds) {
    DragRig r;
    TutorialController::isTutorial = true;
    Controller::StartControll(true);
    EXPECT_FALSE(r.ctl->Working());
    EXPECT_TRUE(r.ctl->TutorialProcess());
    r.Down(0.0f);
    EXPECT_TRUE(r.ctl->Dragging());
    r.Move(2.0f);
    r.Step(int(1.85 * 60));
    EXPECT_FALSE(r.ctl->Working());
    EXPECT_NEAR(r.X(), DragRig::kHolderX, 1e-4);
    r.Step(6);
    EXPECT_TRUE(r.ctl->Working());
    EXPECT_NEAR(r.X(), DragRig::kHolderX, 1e-4);  // re-anchored where the finger is
    r.Move(3.0f);
    EXPECT_NEAR(r.X(), DragRig::kHolderX + 1.25f, 1e-4);
}

TEST(DragTest, DuringTheTutorialOnlyATouchLowOnTheScreenStartsADrag) {
    struct Case {
        float touchY;
        bool tutorial;
        bool drags;
    };
    const Case cases[] = {
        {-1.4f, true, true}, {-1.2f, true, false}, {3.0f, true, false}, {3.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "touch at y " << c.touchY << (c.tutorial ? " in the tutorial" : ""));
        DragRig r;
        TutorialController::isTutorial = c.tutorial;
        r.Move(0.0f, c.touchY);
        Controller::StartControll(false);  // takes up the rule; its own anchoring used the old one
        r.Up(0.0f, c.touchY);
        r.Down(0.0f, c.touchY);
        EXPECT_EQ(r.ctl->Dragging(), c.drags);
        r.Move(2.0f, c.touchY);
        EXPECT_NEAR(r.X(), DragRig::kHolderX + (c.drags ? 2.5f : 0.0f), 1e-4);
    }
}

TEST(DragTest, LeavingTheTutorialLiftsTheLowerScreenRule) {
    DragRig r;
    TutorialController::isTutorial = true;
    Controller::StartControll(false);
    r.Up(0.0f, 3.0f);
    r.Down(0.0f, 3.0f);
    EXPECT_FALSE(r.ctl->Dragging());
    r.Up(0.0f, 3.0f);
    Controller::OutTutorial();
    r.Down(0.0f, 3.0f);
    EXPECT_TRUE(r.ctl->Dragging());
}

TEST(DragTest, StartingTheControlAnchorsUnderThePreviousRestriction) {
    // Control returns while the tutorial flag has just been set: the anchoring still uses the
    // rule that held before, and the new rule applies from the next touch.
    DragRig r;
    Controller::StartControll(false);
    Controller::StopControll();
    r.Down(0.0f, 3.0f);
    TutorialController::isTutorial = true;
    Controller::StartControll(false);
    EXPECT_TRUE(r.ctl->Dragging());
    EXPECT_TRUE(r.ctl->TutorialProcess());
    r.Up(0.0f, 3.0f);
    r.Down(0.0f, 3.0f);
    EXPECT_FALSE(r.ctl->Dragging());
}

// A position that is no number (an overflowed coordinate) is ignored whatever its source:
// the carrier stays put, and the next real move steers again.
TEST(DragTest, NonFinitePositionsAreIgnored) {
    DragRig r;
    Controller::StartControll(false);
    r.Down(1.0f);
    r.Move(2.0f);
    const float before = r.X();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (vt::Vec2 p : {vt::Vec2{inf, 800}, vt::Vec2{-inf, 800}, vt::Vec2{nan, 800}, vt::Vec2{540, nan}}) {
        r.w.input.QueuePointer(vt::PointerPhase::Move, p);
        r.Step();
        ASSERT_TRUE(std::isfinite(r.X())) << p.x << "," << p.y;
        EXPECT_FLOAT_EQ(r.X(), before) << p.x << "," << p.y;
    }
    r.Move(1.0f);
    EXPECT_NEAR(r.X(), before - 1.25f, 1e-4) << "steering goes on from where it was";

    // A touch-down at no number starts nothing, and leaves the carrier where it is.
    r.Up(1.0f);
    r.w.input.QueuePointer(vt::PointerPhase::Down, {nan, nan});
    r.Step();
    EXPECT_FALSE(r.ctl->Dragging());
    ASSERT_TRUE(std::isfinite(r.X()));
}

}  // namespace
