// The breaker booster: when it may appear, where it rises, the claim by the ball, and its
// departure after four breaks or a loss.
#include <gtest/gtest.h>

#include "game/lanes/LaneRig.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::LaneRig;
using Vantrel::testing::PlayedPrefs;

// Highest draw (0..99) that lets the booster appear, by lost runs and boosters shown; -1 never.
int AllowedUpTo(int attempts, int shown) {
    if (shown >= 3) return -1;
    // The limit is inclusive, so 0 lets through one draw in a hundred and 4 lets through five.
    // Without a lost run only the first booster can come, at 1 %.
    if (attempts == 0) return shown == 0 ? 0 : -1;
    if (attempts == 1) return shown == 1 ? 4 : -1;
    if (attempts == 2 || attempts == 3) return shown == 0 ? 4 : shown == 1 ? 2 : -1;
    // From four lost runs on, the chance grows with each booster shown: 5 %, then 10 %, then 20 %,
    // until the cap of three above.
    return shown == 0 ? 4 : shown == 1 ? 9 : 19;
}

struct BoosterRig : LaneRig {
    explicit BoosterRig(vt::Prefs::Map stored = PlayedPrefs(5)) : LaneRig(std::move(stored)) { StartRun(); }
    Booster_Breaker* booster() { return scene().booster; }
    BoostersManager* manager() { return scene().boosters; }
    vt::Node* node() { return scene().booster->node(); }
    bool Showing() { return node()->ActiveSelf(); }
    // Switches the node off directly, with no departure motion. The created count stays as it is,
    // and the booster is free to appear again.
    void TakeAway() { node()->SetActive(false); }
    // Brings the run's count to `shown` through the most generous row of the table.
    void Reach(int shown) {
        // The count only climbs through appearances, so it starts again from zero; Reach(0) does
        // nothing more than this reset. The attempts value stays at 9 afterwards, so a caller
        // testing another row must set its own again.
        BoostersManager::ResetCounters();
        AttemptManager::attempts = 9;
        // The bound turns a booster that never comes into a failed assertion instead of an endless
        // loop.
        for (int i = 0; i < 10000 && manager()->CreatedCount() < shown; ++i) {
            BoostersManager::CreateBreakerBoosterIfcan();
            TakeAway();
        }
        ASSERT_EQ(manager()->CreatedCount(), shown);
    }
    // The draw the next appearance rule will make.
    int NextDraw() {
        // Works on a copy of the world's generator, so looking ahead does not use up the draw. The
        // result holds only until something else draws from that generator.
        vt::Random probe = w().random;
        return probe.Range(0, 100);
    }
    void Claim() {
        // Brings the booster to the ball rather than the ball to the booster, then steps so that
        // the contact is noticed. Afterwards the booster is no longer at the height it rose to.
        node()->SetPosition(scene().ball->Position());
        Step();
    }
};

TEST(BoosterTest, AppearanceFollowsLostRunsAndBoostersAlreadyShown) {
    BoosterRig rig;
    for (int attempts : {0, 1, 2, 3, 4, 9}) {
        for (int shown = 0; shown <= 3; ++shown) {
            SCOPED_TRACE("attempts " + std::to_string(attempts) + ", shown " + std::to_string(shown));
            const int limit = AllowedUpTo(attempts, shown);
            int appeared = 0;
            rig.Reach(shown);
            for (int draw = 0; draw < 600; ++draw) {
                // Set on every pass, because Reach() below leaves 9 behind.
                AttemptManager::attempts = attempts;
                // Must be read before the call, which uses up this very draw.
                const int a = rig.NextDraw();
                BoostersManager::CreateBreakerBoosterIfcan();
                const bool now = rig.manager()->CreatedCount() == shown + 1;
                // Checks both directions: a passing draw must bring a booster, and a failing one
                // must not.
                ASSERT_EQ(now, a <= limit) << "draw " << a;
                ASSERT_EQ(rig.Showing(), now);
                if (now) {
                    ++appeared;
                    rig.TakeAway();
                    // The appearance raised the count to shown + 1, which is another row of the
                    // table, so the count is rebuilt before the next draw.
                    rig.Reach(shown);
                }
            }
            // Guards against a run of draws that never passed, where the equality above would
            // prove little. Even at limit 0, about six of 600 draws should pass.
            if (limit >= 0) {
                EXPECT_GT(appeared, 0);
            }
        }
    }
}

TEST(BoosterTest, ABoosterStillShowingIsNeitherShownAgainNorCounted) {
    BoosterRig rig;
    AttemptManager::attempts = 9;  // the second may come at 10 %
    for (int i = 0; i < 10000 && !rig.Showing(); ++i) BoostersManager::CreateBreakerBoosterIfcan();
    ASSERT_EQ(rig.manager()->CreatedCount(), 1);
    const vt::Vec3 at = rig.node()->localPosition;
    int passing = 0;
    for (int i = 0; i < 300; ++i) {
        // Counts the draws that would have brought the second booster had the first been gone, so
        // the unchanged count below means something.
        passing += rig.NextDraw() <= 9;
        BoostersManager::CreateBreakerBoosterIfcan();
    }
    ASSERT_GT(passing, 0);
    EXPECT_EQ(rig.manager()->CreatedCount(), 1);
    // No time is stepped in the loop, so only a fresh appearance could have moved the node.
    EXPECT_EQ(rig.node()->localPosition, at);
}

TEST(BoosterTest, RisesBesideTheBallInThePalettesAura) {
    BoosterRig rig;
    const float bx = 1.0f;
    rig.BallAt(bx);
    bool left = false, right = false;
    // The side varies between appearances; 30 tries give both a chance to turn up, as the last
    // check of the loop's flags requires.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        rig.booster()->Appear();
        const vt::Vec3 start = rig.node()->localPosition;
        EXPECT_EQ(start.y, -2.0f);
        EXPECT_EQ(rig.node()->localScale.x, 0.0f);
        if (start.x < bx) {
            left = true;
            EXPECT_GE(start.x, -4.5f);
            // With the ball at 1, the left range is -4.5 to -1 and the right one 3 to 4.5, so the
            // booster rises at least 2 away from the ball.
            EXPECT_LE(start.x, bx - 2);
        } else {
            right = true;
            EXPECT_GE(start.x, bx + 2);
            EXPECT_LE(start.x, 4.5f);
        }
        EXPECT_TRUE(rig.booster()->obj_visualBooster->ActiveSelf());
        EXPECT_EQ(rig.booster()->sr_aura->color, rig.booster()->clr_aura[size_t(LanesManager::GetColorIndex())]);
        rig.StepFor(0.55);
        EXPECT_NEAR(rig.node()->localPosition.y, 3.0f, 1e-4);
        EXPECT_NEAR(rig.node()->localScale.x, 1.0f, 1e-4);
        rig.TakeAway();
    }
    EXPECT_TRUE(left && right);

    rig.booster()->Appear();
    // A palette change while the booster is showing must recolour its aura as well.
    rig.lm().NewColors();
    EXPECT_EQ(rig.booster()->sr_aura->color, rig.booster()->clr_aura[size_t(LanesManager::GetColorIndex())]);
}

TEST(BoosterTest, OnlyTheBallClaimsIt) {
    BoosterRig rig;
    rig.Listen(BoostersManager::event_claimed_breaker, "BoostersManager.event_claimed_breaker");
    rig.booster()->Appear();
    rig.StepFor(0.6);

    // A moving body like the ball, under another name.
    vt::Node* stone = rig.w().CreateNode("Stone");
    // Kept inactive until its collider and position are set, so it enters the scene complete and
    // already on the booster.
    stone->SetActive(false);
    stone->AddComponent<vt::Collider2D>()->isBody = true;
    stone->SetPosition(rig.node()->Position());
    stone->SetActive(true);
    rig.Step(3);
    EXPECT_EQ(rig.Count("BoostersManager.event_claimed_breaker"), 0);
    EXPECT_TRUE(rig.booster()->obj_visualBooster->ActiveSelf());
    EXPECT_FALSE(GameManager::perfectMode);
    // Removed before the claim, so the single event counted next can only come from the ball.
    stone->SetActive(false);

    rig.Claim();
    EXPECT_EQ(rig.Count("BoostersManager.event_claimed_breaker"), 1);
    EXPECT_FALSE(rig.booster()->obj_visualBooster->ActiveSelf());
    // A claim hides only the visual; the node stays active until its departure.
    EXPECT_TRUE(rig.Showing());
    EXPECT_TRUE(GameManager::perfectMode);
    EXPECT_TRUE(rig.scene().player->InPerfectMode());
    EXPECT_TRUE(rig.booster()->ps_particles->IsPlaying());
    rig.StepFor(0.35);
    EXPECT_NEAR(rig.booster()->sr_circle->node()->localScale.x, 4.0f, 1e-3);
    EXPECT_NEAR(rig.booster()->sr_circle->color.a, 0.0f, 1e-3);
}

// Perfect and ordinary landings in turn (no combo builds up) until a booster appears.
bool PerfectUntilABoosterAppears(BoosterRig& rig) {
    for (int i = 0; i < 60; ++i) {
        rig.BreakWorking(0.0f);
        // Checked straight after the perfect landing, so the caller sees the break count before
        // any further break adds to it.
        if (rig.Showing()) return true;
        rig.BreakWorking();
    }
    return false;
}

// The first booster of a session and every later one alike: the break that made it appear
// is not one of its four, and the fourth break after it sends it away.
TEST(BoosterTest, EveryAppearanceLeavesAtTheFourthBreakAfterItsOwn) {
    BoosterRig b(PlayedPrefs(60, 9));  // a long level, generous boosters, no reversals or moving lanes
    BoosterRig& rig = b;
    for (int appearance = 1; appearance <= 2; ++appearance) {
        SCOPED_TRACE(appearance);
        ASSERT_TRUE(PerfectUntilABoosterAppears(b));
        EXPECT_EQ(b.booster()->GlassBreakCount(), 0);
        // Boosters rise no further right than 4.5, so a ball at 6.5 cannot claim one by accident.
        rig.BallAt(6.5f);
        rig.StepFor(0.6);
        for (int i = 1; i <= 3; ++i) {
            rig.BreakWorking();
            rig.BallAt(6.5f);  // clear of the booster while time runs
            rig.StepFor(0.2);
            EXPECT_TRUE(b.Showing()) << "break " << i;
        }
        EXPECT_EQ(b.booster()->GlassBreakCount(), 3);
        rig.BreakWorking();
        rig.BallAt(6.5f);
        rig.StepFor(1.1);
        EXPECT_FALSE(b.Showing());
    }
    EXPECT_EQ(b.manager()->CreatedCount(), 2);
}

enum class Departure { FourBreaks, ClaimedThenFourBreaks, Loss };

class BoosterDepartureTest : public ::testing::TestWithParam<Departure> {};

TEST_P(BoosterDepartureTest, LeavesUpwardAndGoes) {
    BoosterRig rig;
    rig.booster()->Appear();
    rig.StepFor(0.6);
    if (GetParam() == Departure::ClaimedThenFourBreaks) {
        // The claim must neither hasten nor prevent the departure: four breaks are still needed.
        rig.Claim();
        ASSERT_FALSE(rig.booster()->obj_visualBooster->ActiveSelf());
    }
    if (GetParam() == Departure::Loss) {
        rig.LandOnLeftBlock();
    } else {
        for (int i = 0; i < 3; ++i) rig.BreakWorking();
        rig.BallAt(6.5f);  // clear of the booster while time runs
        // Longer than a whole departure, so one wrongly begun at the third break would have ended
        // by now and failed the next check.
        rig.StepFor(1.2);
        EXPECT_TRUE(rig.Showing());
        EXPECT_EQ(rig.booster()->GlassBreakCount(), 3);
        rig.BreakWorking();
    }
    rig.BallAt(6.5f);
    // Measured here rather than taken as 3, because Claim() has moved the booster to the ball.
    // Left unclaimed, it goes from 3 to 15.5.
    const float y = rig.node()->localPosition.y;
    rig.StepFor(0.5);
    EXPECT_TRUE(rig.Showing());
    EXPECT_GT(rig.node()->localPosition.y, y);
    rig.StepFor(0.55);
    // By 1.05 seconds the node is switched off, yet it keeps its final position, which the next
    // line reads.
    EXPECT_FALSE(rig.Showing());
    EXPECT_NEAR(rig.node()->localPosition.y, y + 12.5f, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ways, BoosterDepartureTest,
                         ::testing::Values(Departure::FourBreaks, Departure::ClaimedThenFourBreaks, Departure::Loss));

}  // namespace
