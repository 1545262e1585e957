// Memory reserved in a clone pool when a level is generated is what the level's clones are
// made of: taking them, putting them away and taking them again allocates nothing, for every
// template of the shape, and the copies made ahead never lived. Counted by the shared
// allocation counter (a replaced global operator new, hence a binary of its own).
#include <gtest/gtest.h>

#include <vector>

#include "bench/AllocationCounter.h"
#include "platform/core/Pool.h"
#include "platform/scene/ClonePool.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"

namespace {

using vt::Node;

using vt::kPooled;

class Counted : public vt::Cloneable<Counted> {
public:
    explicit Counted(int* awoken) : awoken_(awoken) {}
    Node* child = nullptr;
    void RemapReferences(const vt::CloneMap& map) override { map.RemapInPlace(child); }

protected:
    void Awake() override { ++*awoken_; }

private:
    int* awoken_;
};

class ClonePoolAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kPooled) GTEST_SKIP() << "under the address sanitizer every pooled block comes from the heap";
        templates = world.CreateNode("Templates");
        templates->SetActive(false);
        // Two templates of one shape (a lane of two difficulties), with a burst to emit.
        for (Node*& t : lanes) {
            t = world.CreateNode("Lane", templates);
            Node* kid = world.CreateNode("Kid", t);
            t->AddComponent<Counted>(&awoken)->child = kid;
            auto* ps = kid->AddComponent<vt::ParticleSystem>();
            ps->burstCount = ps->maxParticles = 30;
        }
        host = world.CreateNode("Host");
        world.BuildScene();
        // The world's own lists reach the size a stack of lanes needs, from clones of a pool
        // that is then dropped.
        vt::ClonePool warm;
        std::vector<Node*> made;
        for (int i = 0; i < kStack; ++i) made.push_back(warm.Instantiate(*lanes[0], host));
        for (Node* n : made) n->Destroy();
        world.Step(1.0 / 60);
        awoken = 0;
    }

    // Takes a stack of clones alternating the templates, each emitting its burst, and puts
    // them away again; the frame then ends.
    unsigned long long Round(vt::ClonePool& pool) {
        const bench::Allocs before = bench::Allocs::Now();
        Node* made[kStack];
        for (int i = 0; i < kStack; ++i) {
            made[i] = pool.Instantiate(*lanes[i % 2], host);
            made[i]->Find("Kid")->GetComponent<vt::ParticleSystem>()->Play();
        }
        for (int i = 0; i < kStack; ++i) pool.PutAway(made[i], *lanes[i % 2]);
        const unsigned long long used = (bench::Allocs::Now() - before).count;
        world.Step(1.0 / 60);
        return used;
    }

    static constexpr int kStack = 6;
    vt::World world;
    Node* templates = nullptr;
    Node* lanes[2] = {};
    Node* host = nullptr;
    int awoken = 0;
};

TEST_F(ClonePoolAllocationTest, ClonesOfReservedMemoryAllocateNothingFromTheFirstOne) {
    vt::ClonePool pool;
    pool.Reserve(*lanes[0], kStack);
    pool.Reserve(*lanes[1], kStack);
    EXPECT_EQ(pool.KeptCount(*lanes[1]), size_t(kStack)) << "templates of one shape share their memory";
    EXPECT_EQ(awoken, 0) << "a copy made ahead lives only once it is taken";

    EXPECT_EQ(Round(pool), 0u) << "the first stack, from the reserved memory";
    EXPECT_EQ(awoken, kStack);
    EXPECT_EQ(Round(pool), 0u) << "the next stack, from the memory put away";
    EXPECT_EQ(pool.FreshCount(), 0u);
}

TEST_F(ClonePoolAllocationTest, WithoutAReserveTheFirstStackComesFromTheHeap) {
    // What the test above would see if reserving did nothing.
    vt::ClonePool pool;
    EXPECT_GT(Round(pool), 0u);
    EXPECT_EQ(pool.FreshCount(), size_t(kStack));
}

}  // namespace
