// Trigger contacts: a trigger hears a body once when their contact begins, and again only after
// they separated.
#include "platform/scene/Physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/World.h"

namespace {

using vt::Collider2D;

// Records the name of each body reported to it, so the tests can check both how often and for whom
// a contact was heard.
class Pickup : public vt::Component {
public:
    // Kept outside the component: a pickup that destroys itself is freed after the frame.
    std::vector<std::string>* hits = nullptr;
    // Destroys the node from inside the contact callback, while the physics step is still
    // delivering contacts.
    bool destroyOnHit = false;
    void OnTriggerEnter2D(Collider2D* other) override {
        hits->push_back(other->node()->name);
        if (destroyOnHit) node()->Destroy();
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    // Booster and Wall are left at the origin and the ball starts 5 away, so at first the only
    // overlap is between the trigger and the solid, which must give no hit.
    PhysicsTest() {
        trigger = world.CreateNode("Booster");
        auto* tc = trigger->AddComponent<Collider2D>();
        tc->isTrigger = true;
        pickup = trigger->AddComponent<Pickup>();
        pickup->hits = &hits;
        ball = world.CreateNode("Ball");
        ball->AddComponent<Collider2D>()->isBody = true;
        ball->localPosition = {5, 0, 0};
        vt::Node* wall = world.CreateNode("Wall");  // a static solid: never reported
        wall->AddComponent<Collider2D>();
        world.BuildScene();
    }
    void Frame() { world.Step(1.0 / 60); }

    vt::World world;
    vt::Node* trigger;
    vt::Node* ball;
    Pickup* pickup;
    std::vector<std::string> hits;
};

TEST_F(PhysicsTest, EnterFiresOncePerContactStartAndAgainAfterSeparation) {
    Frame();
    EXPECT_TRUE(hits.empty());
    // The half extents add up to 0.5 + 0.5 = 1, more than the offsets 0.9 and 0.5, so the boxes
    // meet on both axes. The three frames that follow are one lasting contact and give one hit.
    ball->localPosition = {0.9f, 0.5f, 0};  // boxes of 1 x 1 overlap
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(hits, std::vector<std::string>{"Ball"});
    // 1.5 is more than 1, so the boxes part; this frame must run for the next overlap to count as
    // a new contact.
    ball->localPosition = {1.5f, 0, 0};
    Frame();
    ball->localPosition = {0, 0, 0};
    Frame();
    EXPECT_EQ(hits, (std::vector<std::string>{"Ball", "Ball"}));
}

TEST_F(PhysicsTest, TheTriggersScaleSizesItsBox) {
    trigger->localScale = {0, 0, 0};
    // Unscaled boxes would not meet at 1.2, and a box of no size reaches only the ball's 0.5. At
    // scale 3 the reach is 1.5 + 0.5 = 2.
    ball->localPosition = {1.2f, 0, 0};
    Frame();
    EXPECT_TRUE(hits.empty());
    trigger->localScale = {3, 3, 1};  // half extent 1.5 reaches the ball's box
    Frame();
    EXPECT_EQ(hits.size(), 1u);
}

TEST_F(PhysicsTest, AnInactiveTriggerHearsNothingAndDestroyingItselfOnContactIsSafe) {
    trigger->SetActive(false);
    // The overlap exists while the trigger is off, yet counts as begun only in the first frame
    // with the trigger on.
    ball->localPosition = {0, 0, 0};
    Frame();
    EXPECT_TRUE(hits.empty());
    trigger->SetActive(true);
    pickup->destroyOnHit = true;
    // Lies on the trigger as the ball does, so two contacts are due in one step. The first
    // destroys the trigger and the second must then not be delivered.
    vt::Node* second = world.CreateNode("Second");
    second->AddComponent<Collider2D>()->isBody = true;
    Frame();
    EXPECT_EQ(hits, std::vector<std::string>{"Ball"}) << "the dead trigger hears no more contacts";
    Frame();
    EXPECT_EQ(world.Root().Find("Booster"), nullptr);
}

}  // namespace
