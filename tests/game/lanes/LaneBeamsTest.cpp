/*
 * Clones lanes from a rig's template and steps simulated time to check where the two edge beams
 * sit while a lane slides, and how their flashes play. Each test builds the rig, clones a lane and
 * steps once before it looks at the beams. Placement is then read after each step, while the flash
 * is judged by animator state and sprite alpha.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/lanes/LaneGearsRig.h"
#include "platform/time/Tween.h"

namespace Vantrel::testing {
namespace {

float Alpha(vt::Node* beam) { return beam->GetComponent<vt::SpriteRenderer>()->color.a; }

TEST(LaneBeams, BeamsSitJustBelowTheLaneAtTheScreenEdgesWhateverTheAspect) {
    struct Case {
        int width, height;
        float orthoSize;
    };
    for (Case c : {Case{1080, 1920, 12.5f}, Case{1080, 2400, 12.5f}, Case{1536, 2048, 10.0f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        LaneGearsRig rig(c.width, c.height, c.orthoSize);
        rig.Build();
        // Starts off centre, so beams that merely inherited the lane's x would miss the check at
        // 0.
        auto lane = rig.Clone({-3, 1.2f, 0});
        rig.Step();
        // The lane reverses to its mirrored offset; the beams do not follow it sideways.
        vt::Tweens::LocalMoveX(lane.lane, 3, 0.5f);
        for (int i = 0; i < 40; ++i) {
            rig.Step();
            const float y = lane.lane->Position().y;
            EXPECT_NEAR(lane.beams->node()->Position().x, 0, 1e-4f);
            EXPECT_NEAR(lane.beams->tr_left->Position().x, -rig.Edge(), 1e-4f);
            EXPECT_NEAR(lane.beams->tr_right->Position().x, rig.Edge(), 1e-4f);
            EXPECT_NEAR(lane.beams->tr_left->Position().y, y - 0.2f, 1e-4f);
            EXPECT_NEAR(lane.beams->tr_right->Position().y, y - 0.2f, 1e-4f);
            // Stops at the first bad step instead of repeating the same failure for the rest of
            // the slide.
            if (HasFailure()) return;
        }
    }
}

TEST(LaneBeams, ShortAndFullFlashBothBeamsAndAReplayRestartsThem) {
    LaneGearsRig rig;
    rig.Build();
    auto lane = rig.Clone({0, 0, 0});
    rig.Step();
    vt::Animator* beams[] = {lane.beams->animator_leftBeam, lane.beams->animator_rightBeam};

    for (const std::string state : {"Short", "Full"}) {
        SCOPED_TRACE(state);
        auto play = [&] { state == "Short" ? lane.beams->Animate() : lane.beams->AnimateFull(); };
        play();
        for (vt::Animator* a : beams) {
            EXPECT_EQ(a->CurrentState(), state);
            EXPECT_FLOAT_EQ(a->NormalizedTime(), 0);
        }
        // Moves the animation off 0; otherwise the replay check below could not tell a restart
        // from a call that did nothing.
        rig.StepFor(0.1);
        ASSERT_GT(beams[0]->NormalizedTime(), 0);
        play();  // already playing: starts over
        for (vt::Animator* a : beams) EXPECT_FLOAT_EQ(a->NormalizedTime(), 0);

        // The flash lights both beams and ends with them hidden again.
        float peakLeft = 0, peakRight = 0;
        // Keeps the highest alpha of each beam, so the test does not depend on which step the
        // flash peaks in.
        for (int i = 0; i < 120; ++i) {
            rig.Step();
            peakLeft = std::max(peakLeft, Alpha(lane.beams->tr_left));
            peakRight = std::max(peakRight, Alpha(lane.beams->tr_right));
        }
        EXPECT_GT(peakLeft, 0.8f);
        EXPECT_GT(peakRight, 0.8f);
        EXPECT_NEAR(Alpha(lane.beams->tr_left), 0, 1e-4f);
        EXPECT_NEAR(Alpha(lane.beams->tr_right), 0, 1e-4f);
    }
    // The template's beams were never touched.
    EXPECT_EQ(rig.templ.beams->animator_leftBeam->CurrentState(), "Idle");
}

}  // namespace
}  // namespace Vantrel::testing
