// The scene graph: lifecycle order, activity, transforms through the hierarchy, cloning a
// template subtree and destroying a subtree safely (also from the dying object's own callbacks).
#include "platform/scene/Scene.h"
#include "platform/core/Function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/World.h"
#include "platform/time/Tween.h"

namespace {

using vt::Node;
using vt::Vec3;
using Log = std::vector<std::string>;

// Appends every notification it receives to a shared list, so one assertion checks the order.
class Probe : public vt::Cloneable<Probe> {
public:
    // The tag goes in front of each entry, as in "a1:Awake", so several probes can share one log.
    Probe(Log* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
    // Called after the entry is written, so whatever a hook sets off appears in the log behind the
    // notification that caused it.
    vt::Function<void(Probe&)> onUpdate, onDisable, onDestroy;
    Log* LogOf() const { return log_; }
    // Points at a flag outside the probe that the destructor sets. It tells the freeing of the
    // memory apart from OnDestroy, which comes earlier.
    bool* destructed = nullptr;
    ~Probe() override {
        if (destructed) *destructed = true;
    }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override {
        Note("OnDisable");
        if (onDisable) onDisable(*this);
    }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnApplicationFocus(bool f) override { Note(f ? "Focus+" : "Focus-"); }
    void OnDestroy() override {
        Note("OnDestroy");
        if (onDestroy) onDestroy(*this);
    }

private:
    void Note(const char* what) { log_->push_back(tag_ + ":" + what); }
    Log* log_;
    std::string tag_;
};

class SceneTest : public ::testing::Test {
protected:
    // Hands over the log and leaves it empty, so each assertion sees only what happened since the
    // previous Take. Calls whose result is ignored drop the setup's entries.
    Log Take() {
        Log out;
        out.swap(log);
        return out;
    }
    Probe* Add(Node* n, std::string tag) { return n->AddComponent<Probe>(&log, std::move(tag)); }
    // A quarter of a second is exact in binary, so four frames make exactly one second.
    void Frame() { world.Step(0.25); }

    vt::World world;
    Log log;
};

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- lifecycle ----------------------------------------------------------------------------------

TEST_F(SceneTest, BuildCreatesInSceneOrderThenStartsOnceBeforeTheFirstUpdate) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B", a);
    Node* c = world.CreateNode("C");
    Add(a, "a1");
    Add(a, "a2");
    Add(b, "b");
    Add(c, "c");
    EXPECT_TRUE(Take().empty()) << "no lifecycle before the scene is built";

    world.BuildScene();
    // The walk goes depth first: a node's components in the order they were added, each woken and
    // enabled before the next, then its children, then its siblings.
    EXPECT_EQ(Take(), (Log{"a1:Awake", "a1:OnEnable", "a2:Awake", "a2:OnEnable", "b:Awake", "b:OnEnable", "c:Awake",
                           "c:OnEnable"}));
    world.BuildScene();
    EXPECT_TRUE(Take().empty()) << "creation runs once";

    Frame();
    // Every Start comes before the first Update, so an Update may rely on what any of these
    // components set up in Start.
    EXPECT_EQ(Take(), (Log{"a1:Start", "a2:Start", "b:Start", "c:Start", "a1:Update", "a2:Update", "b:Update",
                           "c:Update"}));
    Frame();
    EXPECT_EQ(Take(), (Log{"a1:Update", "a2:Update", "b:Update", "c:Update"}));
}

TEST_F(SceneTest, DeactivatingAParentDisablesTheSubtreeAndReactivationDoesNotCreateAgain) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B", a);
    Node* c = world.CreateNode("C");
    Add(a, "a");
    Probe* pb = Add(b, "b");
    Add(c, "c");
    world.BuildScene();
    Frame();
    int ticks = 0;
    // The counter is passed as a parameter, not captured: a coroutine keeps copies of its
    // parameters, while captures would live in the lambda, a temporary that is gone after this
    // statement.
    pb->StartSequence([](int* n) -> vt::Sequence {
        for (;;) {
            ++*n;
            co_await vt::NextFrame{};
        }
    }(&ticks));
    Take();

    a->SetActive(false);
    EXPECT_EQ(Take(), (Log{"a:OnDisable", "b:OnDisable"}));
    // A node is active only if it and all its ancestors are switched on. Here b's own switch stays
    // on, so switching a back on is enough to revive it.
    EXPECT_FALSE(b->ActiveInHierarchy());
    EXPECT_TRUE(b->ActiveSelf());
    // Kept for comparison at the end: the count must not grow while the node is off, nor after it
    // is switched on again.
    int ticksAtStop = ticks;
    Frame();
    Frame();
    EXPECT_EQ(Take(), (Log{"c:Update", "c:Update"})) << "inactive nodes are not updated";

    a->SetActive(true);
    EXPECT_EQ(Take(), (Log{"a:OnEnable", "b:OnEnable"}));
    Frame();
    EXPECT_EQ(Take(), (Log{"a:Update", "b:Update", "c:Update"})) << "Start already ran";
    EXPECT_EQ(ticks, ticksAtStop) << "deactivation stopped the sequence for good";
}

TEST_F(SceneTest, DisabledComponentsAreCreatedButNeitherEnabledNorUpdated) {
    Node* a = world.CreateNode("A");
    Probe* p = Add(a, "p");
    // Switched off before the build. Awake depends on the node being active and not on this
    // switch, so it still runs, while OnEnable and Start wait for the component to be enabled.
    p->SetEnabled(false);
    world.BuildScene();
    Frame();
    EXPECT_EQ(Take(), (Log{"p:Awake"}));
    EXPECT_FALSE(p->IsActiveAndEnabled());

    p->SetEnabled(true);
    Frame();
    EXPECT_EQ(Take(), (Log{"p:OnEnable", "p:Start", "p:Update"}));
    p->SetEnabled(false);
    Frame();
    EXPECT_EQ(Take(), (Log{"p:OnDisable"}));
}

TEST_F(SceneTest, ComponentsAddedAfterBuildRunTheirLifecycleAtOnceOrWhenFirstActive) {
    Node* on = world.CreateNode("On");
    Node* off = world.CreateNode("Off");
    off->SetActive(false);
    world.BuildScene();

    Add(on, "late");
    EXPECT_EQ(Take(), (Log{"late:Awake", "late:OnEnable"}));
    // The node is inactive, so even Awake is held back until it is first switched on.
    Add(off, "idle");
    Frame();
    EXPECT_EQ(Take(), (Log{"late:Start", "late:Update"}));

    off->SetActive(true);
    EXPECT_EQ(Take(), (Log{"idle:Awake", "idle:OnEnable"}));
    Frame();
    // The new component's Start comes ahead of the Update of one that has long been running: the
    // starts of a frame are done before its updates.
    EXPECT_EQ(Take(), (Log{"idle:Start", "late:Update", "idle:Update"}));
}

TEST_F(SceneTest, FocusChangesReachOnlyActiveComponentsBeforeTheFrameUpdates) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B");
    Add(a, "a");
    Add(b, "b");
    world.BuildScene();
    Frame();
    b->SetActive(false);
    Take();

    // Both changes are queued in one frame and must arrive separately and in order, not merged
    // into the final state. The inactive b hears neither.
    world.QueueFocus(false);
    world.QueueFocus(true);
    EXPECT_TRUE(Take().empty()) << "focus is delivered with the next frame";
    Frame();
    EXPECT_EQ(Take(), (Log{"a:Focus-", "a:Focus+", "a:Update"}));
}

// ---- transforms ---------------------------------------------------------------------------------

TEST_F(SceneTest, WorldPositionReadsAndWritesThroughRotatedScaledParents) {
    Node* p = world.CreateNode("P");
    p->localPosition = {1, 2, 0};
    p->localEulerAngles = {0, 0, 90};
    p->localScale = {2, 2, 2};
    Node* q = world.CreateNode("Q", p);
    q->localPosition = {0, 1, 0};
    q->localEulerAngles = {0, 0, -90};
    Node* n = world.CreateNode("N", q);
    n->localPosition = {1, 0, 0};

    // P maps (x, y) to 2 * (-y, x) + (1, 2); Q turns back, so Q's axes are the world's, doubled.
    ExpectNear(q->Position(), {-1, 2, 0});
    ExpectNear(n->Position(), {1, 2, 0});

    // The local position is found by undoing the parents: (3, -1, 5) minus Q's position (-1, 2, 0)
    // is (4, -3, 5), and halved for P's scale it is (2, -1.5, 2.5).
    n->SetPosition({3, -1, 5});
    ExpectNear(n->Position(), {3, -1, 5});
    ExpectNear(n->localPosition, {2, -1.5f, 2.5f});
    EXPECT_NEAR(n->LossyScale().x, 2, 1e-5f);
}

// Nodes keep their last rotation-and-scale matrix: every later change, even one of a single
// axis or only the sign of a zero, must still give exactly what a fresh TRS gives.
TEST_F(SceneTest, MatricesFollowEveryChangeOfRotationAndScale) {
    Node* p = world.CreateNode("P");
    Node* n = world.CreateNode("N", p);
    n->localPosition = {1, 2, 3};
    // Compares bytes, because == takes 0.0 and -0.0 as equal and would let a stale matrix through
    // when only the sign of a zero changed.
    auto same = [](const vt::Affine3& a, const vt::Affine3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto fresh = [](const Node* x) { return vt::Affine3::TRS(x->localPosition, x->localEulerAngles, x->localScale); };
    struct Change {
        const char* what;
        vt::Function<void()> apply;
    } changes[] = {
        {"first read", [] {}},
        {"parent moves", [&] { p->localPosition = {4, -1, 0}; }},
        {"parent turns about z", [&] { p->localEulerAngles.z = 30; }},
        {"parent turns about x", [&] { p->localEulerAngles.x = 15; }},
        {"parent scales y", [&] { p->localScale.y = 2; }},
        {"parent mirrors x", [&] { p->localScale.x = -1; }},
        {"parent turns back to zero", [&] { p->localEulerAngles = {}; }},
        {"parent collapses y", [&] { p->localScale.y = 0.0f; }},
        {"y to negative zero", [&] { p->localScale.y = -0.0f; }},
        {"parent scales back", [&] { p->localScale.y = 1; }},
        {"child turns about y", [&] { n->localEulerAngles.y = 90; }},
        {"child scales z", [&] { n->localScale.z = 0.5f; }},
    };
    // The changes add up: each one starts from the state the last one left, so a matrix kept from
    // an earlier step would show.
    for (const Change& c : changes) {
        c.apply();
        EXPECT_TRUE(same(p->LocalMatrix(), fresh(p))) << c.what;
        EXPECT_TRUE(same(n->LocalMatrix(), fresh(n))) << c.what;
        // The brackets matter: float products grouped in another way can differ in the last bit,
        // and the comparison is exact.
        EXPECT_TRUE(same(n->WorldMatrix(), fresh(&world.Root()) * (fresh(p) * fresh(n)))) << c.what;
        ExpectNear(n->Position(), fresh(p).Apply(n->localPosition));
    }
}

TEST_F(SceneTest, SetParentKeepsTheWorldTransformOrTheLocalOneOnRequest) {
    Node* from = world.CreateNode("From");
    from->localPosition = {1, 2, 0};
    from->localEulerAngles = {0, 0, 30};
    from->localScale = {2, 2, 1};
    Node* to = world.CreateNode("To");
    to->localPosition = {-3, 0, 1};
    to->localEulerAngles = {0, 0, -45};
    to->localScale = {0.5f, 0.5f, 1};
    Node* n = world.CreateNode("N", from);
    n->localPosition = {1, 1, 0};
    n->localEulerAngles = {0, 0, 10};
    n->localScale = {1, -1, 1};

    vt::Affine3 before = n->WorldMatrix();
    n->SetParent(to);
    vt::Affine3 after = n->WorldMatrix();
    EXPECT_EQ(n->Parent(), to);
    // An affine map is fixed by where it sends the origin and one point on each axis, so these
    // four points compare the whole transform.
    for (Vec3 probe : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}})
        ExpectNear(after.Apply(probe), before.Apply(probe));
    // In the world n is turned by 30 + 10 = 40 degrees; under a parent turned by -45 that takes a
    // local angle of 85. The scale works out as 2 * 1 / 0.5 = 4, with y keeping its mirroring.
    EXPECT_NEAR(n->localEulerAngles.z, 10 + 30 + 45, 1e-3f);
    ExpectNear(n->localScale, {4, -4, 1});

    Vec3 local = n->localPosition;
    // With false the local values are kept as they are and n moves in the world along with its new
    // parent.
    n->SetParent(from, false);
    ExpectNear(n->localPosition, local);
    EXPECT_EQ(from->Children(), std::vector<Node*>{n});
    EXPECT_TRUE(to->Children().empty());
}

TEST_F(SceneTest, SetParentRefusesToMakeACycle) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B", a);
    // A node placed under its own descendant would cut both off from the root. The call does
    // nothing and leaves the tree as it was.
    a->SetParent(b);
    EXPECT_EQ(a->Parent(), &world.Root());
    EXPECT_EQ(b->Parent(), a);
    // All nodes hang below the root, so any parent for it would close a cycle.
    world.Root().SetParent(a);
    EXPECT_EQ(world.Root().Parent(), nullptr);
}

TEST_F(SceneTest, FindFollowsAPathOfNames) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B", a);
    Node* c = world.CreateNode("C", b);
    // A second C directly under A: the path A/B/C must lead to the deeper one, and C/B must fail
    // because this C has no children.
    world.CreateNode("C", a);
    EXPECT_EQ(world.Root().Find("A/B/C"), c);
    EXPECT_EQ(a->Find("B"), b);
    EXPECT_EQ(a->Find("B/X"), nullptr);
    EXPECT_EQ(a->Find("C/B"), nullptr);
}

// ---- cloning ------------------------------------------------------------------------------------

// Holds references inside and outside its template; the inside ones must follow the copy.
class Holder : public vt::Cloneable<Holder> {
public:
    VT_KIND(Holder, vt::Component)
    Holder(Log* log) : log_(log) {}
    Node* child = nullptr;
    // A reference to a component, which is remapped as node references are.
    Holder* peer = nullptr;
    Node* outside = nullptr;
    void RemapReferences(const vt::CloneMap& map) override {
        map.RemapInPlace(child);
        map.RemapInPlace(peer);
        // This node is not part of the copied subtree, so the map has no entry for it and the
        // pointer stays as it is.
        map.RemapInPlace(outside);
    }

protected:
    // Whether `child` lies in this copy, i.e. references were remapped before creation.
    void Awake() override { log_->push_back(child == node() || child->Parent() == node() ? "own" : "foreign"); }

private:
    Log* log_;
};

TEST_F(SceneTest, InstantiateClonesTheSubtreeAndRemapsReferencesIntoTheCopy) {
    Node* outside = world.CreateNode("Outside");
    Node* tpl = world.CreateNode("Template");
    tpl->localPosition = {1, 2, 3};
    Node* kid = world.CreateNode("Kid", tpl);
    kid->localEulerAngles = {0, 0, 45};
    Holder* h = tpl->AddComponent<Holder>(&log);
    Holder* hk = kid->AddComponent<Holder>(&log);
    h->child = kid;
    h->peer = hk;
    h->outside = outside;
    // The kid's child is its own node, the case for which Awake also accepts child == node().
    hk->child = kid;
    // The two holders point at each other, so whichever is copied first refers to one not yet
    // copied. Remapping can only be right once the whole subtree exists.
    hk->peer = h;
    world.BuildScene();
    Take();

    Node* host = world.CreateNode("Host");
    Node* copy = tpl->Instantiate(host);
    ASSERT_NE(copy, tpl);
    EXPECT_EQ(copy->Parent(), host);
    ExpectNear(copy->localPosition, {1, 2, 3});
    Node* copyKid = copy->Find("Kid");
    ASSERT_NE(copyKid, nullptr);
    EXPECT_NE(copyKid, kid);
    EXPECT_NEAR(copyKid->localEulerAngles.z, 45, 1e-6f);

    auto* ch = copy->GetComponent<Holder>();
    auto* chk = copyKid->GetComponent<Holder>();
    ASSERT_TRUE(ch && chk);
    EXPECT_NE(ch, h);
    EXPECT_EQ(ch->child, copyKid);
    EXPECT_EQ(ch->peer, chk);
    EXPECT_EQ(ch->outside, outside) << "references out of the template stay";
    EXPECT_EQ(chk->peer, ch);
    EXPECT_EQ(h->child, kid) << "the template is untouched";
    EXPECT_EQ(Take(), (Log{"own", "own"})) << "each copy was created once, after remapping";
}

TEST_F(SceneTest, EveryComponentOfANodeHasItsReferencesRemappedNotOnlyTheFirst) {
    // A node of a lane carries a particle system and, after it, what drives that system.
    Node* tpl = world.CreateNode("Template");
    Node* kid = world.CreateNode("Kid", tpl);
    Add(tpl, "first");
    Holder* second = tpl->AddComponent<Holder>(&log);
    second->child = kid;
    // Switched off before the build, so neither the template nor the copy runs Awake; the test
    // looks at the pointers alone.
    tpl->SetActive(false);
    world.BuildScene();

    Node* copy = tpl->Instantiate(nullptr);
    ASSERT_EQ(copy->Components().size(), 2u);
    // Components are listed in the order they were added, so index 1 is the Holder behind the
    // Probe.
    auto* copied = dynamic_cast<Holder*>(copy->Components()[1].get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->child, copy->Find("Kid")) << "the second component still points into the template";
}

TEST_F(SceneTest, InstantiatingAnInactiveTemplateGivesAnInactiveCopyAndIntoItselfIsSafe) {
    Node* tpl = world.CreateNode("T");
    world.CreateNode("K", tpl);
    Add(tpl, "t");
    tpl->SetActive(false);
    world.BuildScene();

    Node* copy = tpl->Instantiate(nullptr);
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_TRUE(Take().empty());
    // The copy of a template that was never active has not been created either, so it gets its own
    // Awake now.
    copy->SetActive(true);
    EXPECT_EQ(Take(), (Log{"t:Awake", "t:OnEnable"}));

    // The copy is placed inside the very subtree being cloned. The new node holds only K, and the
    // source ends up with two children, K and the new node.
    Node* inner = copy->Instantiate(copy);
    EXPECT_EQ(inner->Parent(), copy);
    EXPECT_EQ(inner->Children().size(), 1u) << "the copy does not contain itself";
    EXPECT_EQ(copy->Children().size(), 2u);
}

// ---- destruction --------------------------------------------------------------------------------

TEST_F(SceneTest, DestroyEndsEverythingTheSubtreeOwnedAndFreesItAfterTheFrame) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B", a);
    Probe* pa = Add(a, "a");
    Probe* pb = Add(b, "b");
    bool freed = false;
    // Set by the destructor, so the test can see that the memory is freed after OnDestroy and not
    // together with it.
    pb->destructed = &freed;
    world.BuildScene();
    Frame();

    float value = 0;
    // One counter for everything tied to pb: the listener, the tween's setter, its kill callback,
    // the delayed call and the sequence. A single late call from any of them makes it non-zero.
    int calls = 0;
    vt::Event ev;
    ev.Subscribe(pb, [&] { ++calls; });
    // The kill callback counts too, so a tween that ends because its owner died must end without
    // calling it.
    vt::Tweens::Float(pb, [&] { return value; }, [&](float v) { value = v; ++calls; }, 1, 1).OnKill([&] { ++calls; });
    pb->Invoke("Later", 0.1, [&] { ++calls; });
    // Counts only after its first wait, so starting it leaves the counter at 0.
    pb->StartSequence([](int* n) -> vt::Sequence {
        for (;;) {
            co_await vt::NextFrame{};
            ++*n;
        }
    }(&calls));
    vt::Ref<Probe> ref = pb;
    vt::Ref<Node> nodeRef = b;
    Take();

    a->Destroy();
    // The whole subtree is disabled from the top down before anything in it is destroyed, and then
    // OnDestroy runs from the children up. A child's OnDestroy therefore still comes before its
    // parent's.
    EXPECT_EQ(Take(), (Log{"a:OnDisable", "b:OnDisable", "b:OnDestroy", "a:OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref.Expired());
    EXPECT_FALSE(nodeRef);
    // The raw pointer can still be read here because the memory is kept until the frame is over;
    // after the next Frame it must not be followed.
    EXPECT_FALSE(pa->Alive());
    EXPECT_TRUE(world.Root().Children().empty());
    EXPECT_FALSE(freed) << "memory outlives the frame in which it was destroyed";
    EXPECT_FALSE(world.scheduler.IsInvoking(pb, "Later"));

    Frame();
    EXPECT_TRUE(freed);
    // Eight frames of 0.25 are two seconds, well past the 0.1 of the delayed call and the one
    // second of the tween.
    for (int i = 0; i < 8; ++i) {
        ev.Raise();
        Frame();
    }
    EXPECT_EQ(calls, 0) << "no tween, delayed call, sequence or listener of the dead ran";
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(world.tweens.Count(), 0);
}

TEST_F(SceneTest, DestroyingFromTheDyingObjectsOwnCallbacksIsSafe) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B", a);
    Node* c = world.CreateNode("C", a);
    Node* d = world.CreateNode("D");
    Probe* pa = Add(a, "a");
    Probe* pb = Add(b, "b");
    Probe* pc = Add(c, "c");
    Add(d, "d");
    world.BuildScene();
    Frame();
    Take();

    // Every callback of the dying subtree destroys something in it again, or the subtree's root,
    // or adds to it; one of them destroys a node outside.
    pa->onUpdate = [](Probe& p) { p.node()->Destroy(); };
    // Runs while the subtree is still being disabled and asks again for the destruction already
    // under way; the log shows that nothing is notified twice.
    pb->onDisable = [a](Probe& p) { p.node()->Destroy(); a->Destroy(); };
    // Destroys a sibling whose turn is still to come and adds a child to a node already dying. The
    // log below has no entry tagged "late", so that child's component never comes to life.
    pb->onDestroy = [c](Probe& p) {
        c->Destroy();
        p.node()->Destroy();
        p.node()->CreateChild("Late")->AddComponent<Probe>(p.LogOf(), "late");
    };
    // The node d lies outside the dying subtree, so this starts a separate destruction that runs
    // to its end inside the callback. That is why both of d's entries stand before a:OnDestroy.
    pc->onDestroy = [a, d](Probe&) { a->Destroy(); d->Destroy(); };
    Frame();
    EXPECT_EQ(Take(), (Log{"a:Update", "a:OnDisable", "b:OnDisable", "c:OnDisable", "b:OnDestroy", "c:OnDestroy",
                           "d:OnDisable", "d:OnDestroy", "a:OnDestroy"}));
    EXPECT_TRUE(world.Root().Children().empty());
    Frame();
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneTest, DestroyFromAnUpdateSkipsTheVictimsUpdateInThatFrame) {
    Node* a = world.CreateNode("A");
    Node* b = world.CreateNode("B");
    Probe* pa = Add(a, "a");
    Add(b, "b");
    world.BuildScene();
    Frame();
    Take();
    // b comes after a in the update order, so it dies in the same frame just before its own Update
    // would have run.
    pa->onUpdate = [b](Probe&) { b->Destroy(); };
    Frame();
    EXPECT_EQ(Take(), (Log{"a:Update", "b:OnDisable", "b:OnDestroy"}));
}

TEST_F(SceneTest, ActiveChildrenFollowEveryChangeInSiblingOrder) {
    // What a draw walks: the children whose own switch is on, in sibling order, through
    // switching, creating, re-parenting, cloning and destroying.
    Node* parent = world.CreateNode("parent");
    std::vector<Node*> kids;
    for (int i = 0; i < 5; ++i) kids.push_back(parent->CreateChild("k" + std::to_string(i)));
    Node* other = world.CreateNode("other");
    world.BuildScene();
    // Checks the kept list against one worked out afresh from Children() and the switches, then
    // returns the names so the caller can also compare them with a fixed text.
    auto names = [](const Node* n) {
        std::string out;
        for (const Node* ch : n->ActiveChildren()) out += ch->name + " ";
        // Always the children with their switch on, in the order of Children().
        std::string want;
        for (const Node* ch : n->Children())
            if (ch->ActiveSelf()) want += ch->name + " ";
        EXPECT_EQ(out, want);
        return out;
    };
    EXPECT_EQ(names(parent), "k0 k1 k2 k3 k4 ");
    kids[1]->SetActive(false);
    kids[3]->SetActive(false);
    EXPECT_EQ(names(parent), "k0 k2 k4 ");
    kids[3]->SetActive(true);
    EXPECT_EQ(names(parent), "k0 k2 k3 k4 ");
    // Switching the parent off leaves its children's own switches, and so its list, alone.
    parent->SetActive(false);
    EXPECT_EQ(names(parent), "k0 k2 k3 k4 ");
    parent->SetActive(true);
    // Moving a node has to take it out of the old parent's list and put it into the new one's,
    // with its switch unchanged.
    kids[2]->SetParent(other);
    EXPECT_EQ(names(parent), "k0 k3 k4 ");
    EXPECT_EQ(names(other), "k2 ");
    Node* copy = kids[0]->Instantiate(parent);
    // A copy takes its template's name, so it is renamed to tell it from k0.
    copy->name = "copy";
    // k1 was switched off above, so its copy is off as well. It sits among the children between
    // "copy" and "new" but must not appear in the list.
    Node* hiddenCopy = kids[1]->Instantiate(parent);
    EXPECT_FALSE(hiddenCopy->ActiveSelf());
    EXPECT_EQ(names(parent), "k0 k3 k4 copy ");
    // The node must leave the list at once, although its memory is freed only when the frame ends.
    kids[3]->Destroy();
    EXPECT_EQ(names(parent), "k0 k4 copy ");
    parent->CreateChild("new");
    EXPECT_EQ(names(parent), "k0 k4 copy new ");
    // Runs a frame so that the destroyed node is really freed, which must not disturb the list.
    Frame();
    EXPECT_EQ(names(parent), "k0 k4 copy new ");
}

}  // namespace

namespace {

TEST(NodeTransformTest, AWorldMatrixUnderAParentIsTheProductOfTheTwo) {
    // The drawing takes a shortcut for nodes that neither turn nor scale; it must give what
    // the full product gives, and notice when a node starts or stops turning.
    vt::World world;
    // One node serves all the cases, so anything it keeps from one case is still there in the
    // next. The last case repeats the first after a turned and scaled one.
    Node* n = world.CreateNode("N");
    // The parent turns about all three axes, scales unevenly and mirrors y, so a shortcut that
    // left out any part of it would give different numbers.
    const vt::Affine3 parent = vt::Affine3::TRS({1, -2, 3}, {10, 20, -30}, {2, -0.5f, 1.5f});
    struct Case {
        Vec3 euler, scale;
    } cases[] = {{{0, 0, 0}, {1, 1, 1}},  {{0, 0, 45}, {1, 1, 1}},  {{0, 0, 0}, {2, 1, 1}},  {{-0.0f, 0, 0}, {1, 1, 1}},
                 {{0, 0, 0}, {-1, 1, 1}}, {{30, 60, 90}, {1, 2, 3}}, {{0, 0, 0}, {1, 1, 1}}};
    for (const Case& c : cases) {
        n->localPosition = {4, 5, -6};
        n->localEulerAngles = c.euler;
        n->localScale = c.scale;
        // The results are compared exactly, without a tolerance: whichever way WorldUnder takes,
        // it must give the same floats as the full product.
        const vt::Affine3 want = parent * n->LocalMatrix(), got = n->WorldUnder(parent);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(got.m[i][j], want.m[i][j]) << c.euler.z << " " << c.scale.x;
        EXPECT_EQ(got.t.x, want.t.x);
        EXPECT_EQ(got.t.y, want.t.y);
        EXPECT_EQ(got.t.z, want.t.z);
    }
}

}  // namespace
