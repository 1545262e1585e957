// Clones made out of kept memory: they must be indistinguishable from fresh clones (state,
// references, lifecycle, creation order), old handles to the clone put away stay dead, and
// memory put away is not reused in the frame that put it away.
#include "platform/scene/ClonePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace {

using vt::Node;
using Log = std::vector<std::string>;

// Writes its lifecycle calls to a log that the template and its clones share, so a test can assert
// how a clone is brought to life and ended. It also carries a plain number, a container and a node
// pointer, three kinds of state that recycled memory must get back from the template.
class Part : public vt::Cloneable<Part> {
public:
    VT_KIND(Part, vt::Component)
    explicit Part(Log* log) : log_(log) {}
    int hits = 0;                 // changed while a clone lives
    std::vector<int> history;     // likewise
    Node* child = nullptr;        // a reference into the subtree
    // A copied component starts with the template's pointer; this turns it to the matching node of
    // the copy.
    void RemapReferences(const vt::CloneMap& map) override { map.RemapInPlace(child); }

protected:
    void Awake() override { log_->push_back("Awake"); }
    void OnEnable() override { log_->push_back("OnEnable"); }
    void OnDisable() override { log_->push_back("OnDisable"); }
    void OnDestroy() override { log_->push_back("OnDestroy"); }

private:
    Log* log_;
};

class ClonePoolTest : public ::testing::Test {
protected:
    ClonePoolTest() {
        templates = world.CreateNode("Templates");
        // With the parent switched off, the template's own parts never wake, so what the log shows
        // comes from clones placed under the active host.
        templates->SetActive(false);
        tpl = world.CreateNode("Lane", templates);
        tpl->localPosition = {1, 2, 0};
        Node* kid = world.CreateNode("Kid", tpl);
        part = tpl->AddComponent<Part>(&log);
        part->child = kid;
        // This part points up at its parent, while the one on the Lane points down at its child,
        // so remapping is tried in both directions.
        world.CreateNode("Other", kid)->AddComponent<Part>(&log)->child = kid;
        host = world.CreateNode("Host");
        world.BuildScene();
    }
    // Puts a used clone away and lets the frame end.
    Node* UsedClone() {
        // Each kind of state is moved away from the template's: a position, a child's own switch,
        // component fields and a running tween. The clone is returned still alive; the tests call
        // PutAway and step the world themselves.
        Node* c = pool.Instantiate(*tpl, host);
        c->localPosition = {5, 5, 5};
        c->Find("Kid")->SetActive(false);
        Part* p = c->GetComponent<Part>();
        p->hits = 7;
        p->history = {1, 2, 3};
        vt::Tweens::LocalMoveX(c, 9, 1);
        return c;
    }

    vt::World world;
    Log log;
    Node* templates = nullptr;
    Node* tpl = nullptr;
    Node* host = nullptr;
    Part* part = nullptr;
    // Declared after the world, so it is destroyed before it.
    vt::ClonePool pool;
};

TEST_F(ClonePoolTest, ARecycledCloneStartsAsAFreshCloneWouldAndOldHandlesStayDead) {
    Node* used = UsedClone();
    // These handles must go false although the memory stays in the pool and later holds a new
    // clone at the same address. The raw pointer cannot tell the two lives apart.
    vt::Ref<Node> oldHandle = used;
    vt::Ref<Part> oldPart = used->GetComponent<Part>();
    log.clear();
    pool.PutAway(used, *tpl);
    // There are two parts but one OnDisable: UsedClone switched Kid off, so the part on Other was
    // disabled before the log was cleared. Both still get OnDestroy.
    EXPECT_EQ(log, (Log{"OnDisable", "OnDestroy", "OnDestroy"})) << "put away is a destroy";
    EXPECT_FALSE(oldHandle) << "handles to a clone put away expire";
    EXPECT_TRUE(host->Children().empty());
    EXPECT_EQ(pool.KeptCount(), 1u);

    // Ends the frame of the PutAway; until then the pool would make a new clone instead of using
    // the kept one.
    world.Step(1.0 / 60);
    log.clear();
    Node* again = pool.Instantiate(*tpl, host);
    EXPECT_EQ(again, used) << "the kept memory is used";
    EXPECT_EQ(pool.KeptCount(), 0u);
    EXPECT_FALSE(oldHandle) << "a recycled clone is a new object";
    EXPECT_FALSE(oldPart);
    EXPECT_EQ(log, (Log{"Awake", "OnEnable", "Awake", "OnEnable"})) << "created again, in scene order";
    EXPECT_EQ(again->Parent(), host);
    EXPECT_FLOAT_EQ(again->localPosition.x, 1);
    ASSERT_NE(again->Find("Kid"), nullptr);
    EXPECT_TRUE(again->Find("Kid")->ActiveSelf());
    Part* p = again->GetComponent<Part>();
    EXPECT_EQ(p->hits, 0);
    EXPECT_TRUE(p->history.empty());
    EXPECT_EQ(p->child, again->Find("Kid")) << "references point into the recycled clone";
    EXPECT_EQ(again->Find("Kid/Other")->GetComponent<Part>()->child, again->Find("Kid"));

    // One second is the whole length of the tween started in UsedClone, so had it survived, x
    // would now be 9.
    world.Step(1.0);
    EXPECT_FLOAT_EQ(again->localPosition.x, 1) << "a tween of the old life does not reach the new one";
}

TEST_F(ClonePoolTest, ARecycledCloneTakesTheCreationOrderOfAFreshOne) {
    Node* used = UsedClone();
    pool.PutAway(used, *tpl);
    world.Step(1.0 / 60);
    Node* before = world.CreateNode("Before");
    // Recycled and fresh are made back to back between two plain nodes. If Before has serial s,
    // the recycled clone takes s+1 to s+5, the fresh one s+6 to s+10, and After s+11.
    Node* recycled = pool.Instantiate(*tpl, host);
    Node* fresh = tpl->Instantiate(host);
    Node* after = world.CreateNode("After");
    // A fresh clone's objects come right after what was made before it, node before its
    // components before its children; the recycled one is numbered the same way.
    auto serials = [](Node* n) {
        std::vector<uint64_t> s{n->Serial(), n->GetComponent<Part>()->Serial()};
        Node* kid = n->Find("Kid");
        s.push_back(kid->Serial());
        Node* other = n->Find("Kid/Other");
        s.push_back(other->Serial());
        s.push_back(other->GetComponent<Part>()->Serial());
        return s;
    };
    std::vector<uint64_t> r = serials(recycled), f = serials(fresh);
    EXPECT_EQ(r.front(), before->Serial() + 1);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i], r.front() + i) << i;
        EXPECT_EQ(f[i], f.front() + i) << i;
    }
    EXPECT_EQ(f.front(), r.back() + 1);
    EXPECT_EQ(after->Serial(), f.back() + 1);
}

TEST_F(ClonePoolTest, MemoryPutAwayIsOnlyReusedOnceItsFrameIsOverAndAChangedShapeIsFreed) {
    Node* used = UsedClone();
    pool.PutAway(used, *tpl);
    // The kept memory was put away in this very frame, so the pool passes over it and makes a new
    // clone; the count stays at 1.
    Node* sameFrame = pool.Instantiate(*tpl, host);
    EXPECT_NE(sameFrame, used) << "code of this frame may still look at what was put away";
    EXPECT_EQ(pool.KeptCount(), 1u);

    // The template's Lane has one child, and this gives the clone a second, so its memory no
    // longer matches what a new clone needs.
    world.CreateNode("Extra", sameFrame);  // grown while it lived
    pool.PutAway(sameFrame, *tpl);
    world.Step(1.0 / 60);
    // Two clones were put away, but one call leaves nothing kept: the grown one is freed and the
    // unchanged one is handed out.
    Node* first = pool.Instantiate(*tpl, host);
    EXPECT_NE(first, sameFrame) << "a clone that changed shape is not reused";
    EXPECT_EQ(first->Children().size(), 1u);
    EXPECT_EQ(pool.KeptCount(), 0u) << "it was let go";
    EXPECT_EQ(first, used);
}

}  // namespace
