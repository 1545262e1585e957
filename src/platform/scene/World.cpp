#include "platform/scene/World.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "platform/core/Trace.h"
#include "platform/scene/Physics.h"
#include "platform/time/Animation.h"
#include "platform/ui/UiSystem.h"

namespace vt {

namespace {
World* g_current = nullptr;
}

World::World()
    : root_(std::make_unique<Node>(*this, "")),
      uiRoot_(std::make_unique<Node>(*this, "")),
      ui_(std::make_unique<ui::UiSystem>()),
      animation_(std::make_unique<AnimationSystem>()),
      physics_(std::make_unique<Physics2D>()) {
    previous_ = g_current;
    g_current = this;
    audio.onClipStarted = [](const std::string& clip) {
        if (Tracing()) Trace(TraceLine("sound").Add("clip", clip));
    };
}

World::~World() {
    // Sequences and tweens may hold callbacks into components: end them before the scene.
    scheduler.Clear();
    tweens.KillAll();
    uiRoot_.reset();
    root_.reset();
    graveyard_.clear();
    g_current = previous_;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no world is running");
    return *g_current;
}
bool World::HasCurrent() { return g_current != nullptr; }

Node* World::CreateNode(const char* name, Node* parent) { return CreateNode(std::string(name), parent); }

Node* World::CreateNode(std::string name, Node* parent) {
    Node* p = parent ? parent : root_.get();
    Node* n = p->CreateChild(std::move(name));
    if (built_ && n->ActiveInHierarchy()) n->PropagateActivation(true);
    return n;
}

void World::BuildScene() {
    while (!BuildSceneSome()) {}
}

bool World::BuildSceneSome() {
    switch (partsBuilt_) {
        case 0: {
            built_ = true;
            // Every component of the scene, switched on or not, takes the memory its play can
            // need now rather than in the frame that first shows it.
            std::vector<Component*> all;
            root_->AllComponentsInSubtree(all);
            uiRoot_->AllComponentsInSubtree(all);
            for (Component* c : all) c->ReserveMemory();
            sceneComponents_ = all.size();
            for (Component* c : all) {
                if (As<Animated>(c)) ++sceneAnimated_;
                if (As<Collider2D>(c)) ++sceneColliders_;
            }
            break;
        }
        case 1: root_->PropagateActivation(true); break;
        case 2:
            uiRoot_->PropagateActivation(true);
            drawRoomVersion_ = NewDrawRoomVersion();
            break;
        default: return true;
    }
    return ++partsBuilt_ > 2;
}

namespace {
template <class V>
void Room(V& list, size_t count) {
    if (list.capacity() < count) list.reserve(count);
}
}  // namespace

void World::ReserveComponents(size_t more) {
    // Beyond every component the scene was built with, switched on or not: the screens that
    // come and go would otherwise make the room asked for at each level a different one.
    const size_t count = std::max(active_.size(), sceneComponents_) + more;
    for (auto* list : {&active_, &unstarted_, &updaters_, &lateUpdaters_}) Room(*list, count);
    // A step may be walking its snapshots now (a level is generated from a Start or an
    // Update): they take their room before the next step copies into them.
    snapshotRoom_ = std::max(snapshotRoom_, count);
    animation_->Reserve(sceneAnimated_ + more);
    physics_->Reserve(sceneColliders_ + more);
    if (!stepping_) {  // nothing walks the snapshots now: they take their room at once
        TakeSnapshotRoom();
        animation_->TakeSnapshotRoom();
        physics_->TakeSnapshotRoom();
    }
}

// Unique across worlds, so that a drawer that served another world before never takes this
// one's for the room it reserved.
uint64_t NewDrawRoomVersion() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

void World::ExpectClones(const void* owner, std::span<const Node* const> sources, size_t count) {
    for (ExpectedClones& e : expected_)
        if (e.owner == owner) {
            if (e.count == count && std::equal(e.sources.begin(), e.sources.end(), sources.begin(), sources.end())) return;
            e.sources.assign(sources.begin(), sources.end());
            e.count = count;
            drawRoomVersion_ = NewDrawRoomVersion();
            return;
        }
    expected_.push_back({owner, {sources.begin(), sources.end()}, count});
    drawRoomVersion_ = NewDrawRoomVersion();
}

void World::TakeSnapshotRoom() {
    if (!snapshotRoom_) return;
    Room(snapshot_, snapshotRoom_);
    Room(startSnapshot_, snapshotRoom_);
    snapshotRoom_ = 0;
}

void World::Register(Component* c) {
    c->registered_ = true;
    serial_order::Insert(active_, c);
    if (!c->started_) serial_order::Insert(unstarted_, c);
    if (c->updates_) serial_order::Insert(updaters_, c);
    if (c->lateUpdates_) serial_order::Insert(lateUpdaters_, c);
}

void World::Unregister(Component* c) {
    c->registered_ = false;
    serial_order::Erase(active_, c);
    serial_order::Erase(unstarted_, c);
    serial_order::Erase(updaters_, c);
    serial_order::Erase(lateUpdaters_, c);
}

void Component::Update() {
    updates_ = false;
    ++world().droppedUpdaters_;
}

void Component::LateUpdate() {
    lateUpdates_ = false;
    ++world().droppedLateUpdaters_;
}

void World::Forget(Component* c) {
    if (c->registered_) Unregister(c);
    scheduler.StopAll(c);
    scheduler.CancelAllInvokes(c);
    animation_->Remove(c);
    if (auto* col = As<Collider2D>(c)) physics_->Remove(col);
}

void World::Bury(std::unique_ptr<Node> node) { graveyard_.push_back(std::move(node)); }

void World::QueueFocus(bool focused) { focusQueue_.push_back(focused); }

void World::Step(double realDelta) {
    TakeSnapshotRoom();
    struct Stepping {
        bool& flag;
        explicit Stepping(bool& f) : flag(f) { flag = true; }
        ~Stepping() { flag = false; }
    } stepping(stepping_);
    clock.Advance(realDelta);
    input.BeginFrame();
    ui_->ProcessPointer(*this);

    // Destruction is deferred, so raw pointers in these snapshots stay valid for the frame.
    // The buffer is kept from frame to frame: a steady frame allocates nothing for it.
    std::vector<Component*>& snapshot = snapshot_;
    auto takeSnapshot = [&] { snapshot.assign(active_.begin(), active_.end()); };

    if (!focusQueue_.empty()) {
        auto focus = std::move(focusQueue_);
        focusQueue_.clear();
        for (bool f : focus) {
            focused_ = f;
            // Losing focus may be the last moment a phone gives the game: save what changed.
            if (!f) prefs->SaveSoon();
            takeSnapshot();
            for (Component* c : snapshot)
                if (c->registered_ && c->Alive()) c->OnApplicationFocus(f);
        }
    }

    // What this frame starts and updates is what was registered as it began.
    startSnapshot_.assign(unstarted_.begin(), unstarted_.end());
    snapshot.assign(updaters_.begin(), updaters_.end());
    if (!startSnapshot_.empty()) {
        for (Component* c : startSnapshot_)
            if (c->registered_ && c->Alive() && !c->started_) {
                c->started_ = true;
                c->Start();
            }
        std::erase_if(unstarted_, [](const Component* c) { return c->started_; });
    }
    for (Component* c : snapshot)
        if (c->registered_ && c->Alive() && c->started_) c->Update();
    if (droppedUpdaters_ > 0) {
        droppedUpdaters_ = 0;
        std::erase_if(updaters_, [](const Component* c) { return !c->updates_; });
    }

    scheduler.Run();
    animation_->Step(clock, drawn);
    tweens.Step(false);
    tweens.Step(true);
    physics_->Step();

    snapshot.assign(lateUpdaters_.begin(), lateUpdaters_.end());
    for (Component* c : snapshot)
        if (c->registered_ && c->Alive() && c->started_) c->LateUpdate();
    if (droppedLateUpdaters_ > 0) {
        droppedLateUpdaters_ = 0;
        std::erase_if(lateUpdaters_, [](const Component* c) { return !c->lateUpdates_; });
    }

    if (onFrameEnd) onFrameEnd();
    graveyard_.clear();
    // What changed this frame goes to the store's writer (never the disk on this thread).
    prefs->EndFrame();
}

}  // namespace vt
