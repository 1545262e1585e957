// Pictures of the game without a display: --screenshot through the real executable, and the
// real scene drawn in-process where its objects are.
#include "app/Screenshot.h"

#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "game/content/GameScene.h"
#include "e2e/Runner.h"
#include "platform/render/Png.h"

namespace Vantrel::app {
namespace {

TEST(AppScreenshot, WritesEachShotAtItsTimeAtTheScreenSize) {
    e2e::Sandbox box("shots");
    std::string late = (box.dir / "late.png").string(), early = (box.dir / "early.png").string();
    e2e::Run run = box.Play("--screen 270x480 --duration 1.2 --screenshot 1:'" + late + "' --screenshot 0.5:'" + early + "'");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const std::string& file : {early, late}) {
        vt::Image img;
        std::string error;
        ASSERT_TRUE(vt::ReadPng(file, img, &error)) << error;
        EXPECT_EQ(img.width, 270);
        EXPECT_EQ(img.height, 480);
        // A picture of the screen is opaque everywhere, translucent drawing and all.
        size_t seeThrough = 0;
        for (const vt::Rgba8& p : img.pixels) seeThrough += p.a != 255;
        EXPECT_EQ(seeThrough, 0u) << file;
    }
    // Taken in time order, each in the first frame that reaches its time.
    auto shots = run.Of("screenshot");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(std::get<std::string>(shots[0]->at("file")), early);
    EXPECT_EQ(std::get<std::string>(shots[1]->at("file")), late);
    double t0 = e2e::Num(*shots[0], "t"), t1 = e2e::Num(*shots[1], "t");
    EXPECT_GE(t0, 0.5 - 1e-6);
    EXPECT_LT(t0, 0.5 + 1.0 / 60 + 1e-3);
    EXPECT_GE(t1, 1.0 - 1e-6);
    EXPECT_LT(t1, 1.0 + 1.0 / 60 + 1e-3);
}

TEST(AppScreenshot, ShotsThatCannotBeTakenFailTheRun) {
    e2e::Sandbox box("missed");
    std::string missed = (box.dir / "missed.png").string();
    e2e::Run run = box.Play("--screen 90x160 --duration 0.5 --screenshot 2:'" + missed + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(missed), std::string::npos) << run.errors;
    EXPECT_FALSE(e2e::fs::exists(missed));

    std::string nowhere = (box.dir / "no-such-folder" / "x.png").string();
    run = box.Play("--screen 90x160 --duration 0.5 --screenshot 0.1:'" + nowhere + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(nowhere), std::string::npos) << run.errors;
}

TEST(AppFrame, TheBallIsDrawnWhereItIs) {
    Options o;
    o.headless = true;
    o.screenW = 360;
    o.screenH = 640;
    GameSession session(o, vt::Prefs());
    session.Build();
    for (int i = 0; i < 3; ++i) session.Step();
    vt::World& world = session.world;
    vt::Node* ball = session.scene->ball;
    ASSERT_TRUE(ball && ball->ActiveInHierarchy());
    vt::Vec2 at = world.camera.WorldToScreen(ball->Position(), world.screen);
    ASSERT_TRUE(at.x >= 0 && at.x < 360 && at.y >= 0 && at.y < 640) << at.x << "," << at.y;

    FrameCapture capture;
    vt::Image with, without;
    std::string error;
    ASSERT_TRUE(capture.Capture(world, with, &error)) << error;
    EXPECT_EQ(with.width, 360);
    EXPECT_EQ(with.height, 640);
    ball->SetActive(false);
    ASSERT_TRUE(capture.Capture(world, without, &error)) << error;
    // Only the ball went away: its pixel changes, a corner far from it does not.
    EXPECT_FALSE(with.At(int(at.x), int(at.y)) == without.At(int(at.x), int(at.y)));
    EXPECT_EQ(with.At(2, 2), without.At(2, 2));
}

}  // namespace
}  // namespace Vantrel::app
