// Pointer and keys as "this frame" flags, and the orthographic camera's screen mapping
// (screen pixels with the origin at the top left).
#include "platform/scene/Input.h"

#include <gtest/gtest.h>

namespace {

using vt::PointerPhase;
using vt::Vec2;
using vt::Vec3;

TEST(InputTest, PointerAndKeysAreReportedForTheFrameTheyHappenIn) {
    vt::Input in;
    in.QueuePointer(PointerPhase::Down, {10, 20});
    // Queued in lower case but found under both cases below: letter keys are compared without
    // regard to case.
    in.QueueKey('r');
    in.BeginFrame();
    EXPECT_TRUE(in.PointerDown());
    EXPECT_FALSE(in.PointerUp());
    EXPECT_TRUE(in.PointerHeld());
    EXPECT_TRUE(in.KeyDown('R'));
    EXPECT_TRUE(in.KeyDown('r'));
    EXPECT_FALSE(in.KeyDown('t'));

    // With only a move queued, the down and key flags of the last frame are gone, while held
    // carries over because no up has come.
    in.QueuePointer(PointerPhase::Move, {30, 40});
    in.BeginFrame();
    EXPECT_FALSE(in.PointerDown());
    EXPECT_TRUE(in.PointerHeld());
    EXPECT_FALSE(in.KeyDown('r'));
    EXPECT_EQ(in.PointerPosition(), (Vec2{30, 40}));

    // A release and a whole tap fall into one frame. Both flags are set, since each happened,
    // while held and the position follow the last event.
    in.QueuePointer(PointerPhase::Up, {31, 41});
    in.QueuePointer(PointerPhase::Down, {50, 60});
    in.QueuePointer(PointerPhase::Up, {50, 60});
    in.BeginFrame();
    EXPECT_TRUE(in.PointerDown());
    EXPECT_TRUE(in.PointerUp());
    EXPECT_FALSE(in.PointerHeld());
    EXPECT_EQ(in.PointerPosition(), (Vec2{50, 60}));
}

TEST(CameraTest, TheScreensTopLeftIsTheViewsTopLeftCorner) {
    vt::Camera cam;
    cam.position = {3, -2, -10};
    cam.orthographicSize = 12.5f;
    vt::Screen screen{1080, 1920};
    // The orthographic size is half the view's height; the width follows from the screen's shape,
    // here 12.5 * 1080 / 1920 = 7.03125.
    float halfW = 12.5f * 1080.0f / 1920.0f;
    struct Case {
        Vec2 screen;
        Vec3 world;
    } cases[] = {
        {{0, 0}, {3 - halfW, -2 + 12.5f, -10}},
        {{1080, 1920}, {3 + halfW, -2 - 12.5f, -10}},
        {{540, 960}, {3, -2, -10}},
        {{1080, 0}, {3 + halfW, 10.5f, -10}},
        {{270, 1440}, {3 - halfW / 2, -2 - 6.25f, -10}},
    };
    // Each point goes to the world and back. For (270, 1440), a quarter across and three quarters
    // down, the world point is (-0.515625, -8.25). One unit is 1920 / 25 = 76.8 pixels, which is
    // why the way back gets the wider tolerance.
    for (const Case& c : cases) {
        Vec3 w = cam.ScreenToWorld({c.screen.x, c.screen.y, 0}, screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4f);
        EXPECT_NEAR(w.y, c.world.y, 1e-4f);
        EXPECT_NEAR(w.z, c.world.z, 1e-4f);
        Vec2 back = cam.WorldToScreen(w, screen);
        EXPECT_NEAR(back.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(back.y, c.screen.y, 1e-2f);
    }
    // The camera stands at z = -10, so a depth of 10 lands on 0.
    EXPECT_NEAR(cam.ScreenToWorld({540, 960, 10}, screen).z, 0, 1e-6f) << "z is the depth from the camera";
}

}  // namespace
