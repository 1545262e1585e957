#include "platform/scene/Scene.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "platform/scene/World.h"

namespace vt {

// ---- Component --------------------------------------------------------------------------------

Component::~Component() = default;

World& Component::world() const { return node_->world(); }

bool Component::IsActiveAndEnabled() const { return Alive() && node_ && enabled_ && node_->ActiveInHierarchy(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    if (!node_ || !node_->world().Built() || !node_->ActiveInHierarchy() || !awoken_) return;
    if (value) {
        node_->world().Register(this);
        OnEnable();
    } else {
        node_->world().Unregister(this);
        OnDisable();
    }
}

void Component::StartSequence(Sequence sequence) {
    // Like a game engine's coroutines, sequences only run on active objects.
    if (!node_ || !node_->ActiveInHierarchy()) return;
    world().scheduler.Start(this, std::move(sequence));
}
void Component::StopAllSequences() { world().scheduler.StopAll(this); }
void Component::Invoke(std::string name, double delay, vt::Function<void()> fn) {
    world().scheduler.Invoke(this, std::move(name), delay, std::move(fn));
}
void Component::CancelInvoke(const std::string& name) { world().scheduler.CancelInvoke(this, name); }
bool Component::IsInvoking(const std::string& name) const { return world().scheduler.IsInvoking(this, name); }

// ---- Node ---------------------------------------------------------------------------------------

Node::Node(World& world, std::string n) : name(std::move(n)), world_(world) {}
Node::~Node() = default;

Node* Node::CreateChild(const char* childName) { return CreateChild(std::string(childName)); }

Node* Node::CreateChild(std::string childName) {
    auto child = std::make_unique<Node>(world_, std::move(childName));
    Node* raw = child.get();
    raw->parent_ = this;
    raw->destroying_ = destroying_;  // born into a dying subtree: dies with it
    children_.push_back(std::move(child));
    childView_.push_back(raw);
    ChildrenChanged();
    return raw;
}

void Node::RefreshActiveChildren() const {
    activeChildrenStale_ = false;
    activeChildren_.clear();
    for (Node* ch : childView_)
        if (ch->activeSelf_) activeChildren_.push_back(ch);
}

void Node::SetActiveSelf(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    if (parent_) parent_->ChildrenChanged();
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& v = parent_->childView_;
    return int(std::find(v.begin(), v.end(), this) - v.begin());
}

namespace {
// Moves the element at `from` to the front or the back, keeping the others' order.
template <class V>
void MoveTo(V& v, size_t from, bool last) {
    if (last) std::rotate(v.begin() + long(from), v.begin() + long(from) + 1, v.end());
    else std::rotate(v.begin(), v.begin() + long(from), v.begin() + long(from) + 1);
}
}  // namespace

void Node::SetAsLastSibling() {
    if (!parent_) return;
    size_t i = size_t(SiblingIndex());
    MoveTo(parent_->childView_, i, true);
    MoveTo(parent_->children_, i, true);
    parent_->ChildrenChanged();
}

void Node::SetAsFirstSibling() {
    if (!parent_) return;
    size_t i = size_t(SiblingIndex());
    MoveTo(parent_->childView_, i, false);
    MoveTo(parent_->children_, i, false);
    parent_->ChildrenChanged();
}

std::unique_ptr<Node> Node::DetachFromParent() {
    auto& from = parent_->children_;
    auto it = std::find_if(from.begin(), from.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<Node> self = std::move(*it);
    from.erase(it);
    std::erase(parent_->childView_, this);
    parent_->ChildrenChanged();
    return self;
}

bool Node::InSubtreeOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

namespace {
// The angle equal to `a` modulo 360 that lies nearest to `near`, so that re-parenting does not
// turn 370 degrees into 10 under an unrotated parent.
float NearestTurn(float a, float near) { return a + 360.0f * std::round((near - a) / 360.0f); }
}  // namespace

void Node::SetParent(Node* newParent, bool worldPositionStays) {
    if (!newParent) newParent = &world_.Root();
    // The root has no parent to leave, a dying node stays where it dies, and a node cannot
    // become a child of its own subtree.
    if (!parent_ || destroying_ || newParent == parent_ || newParent->InSubtreeOf(this)) return;
    bool wasActive = ActiveInHierarchy();
    Affine3 worldM = WorldMatrix();
    Vec3 worldScale = LossyScale();
    std::unique_ptr<Node> self = DetachFromParent();
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    newParent->childView_.push_back(this);
    newParent->ChildrenChanged();
    if (worldPositionStays) {
        Affine3 local = newParent->WorldMatrix().Inverse() * worldM;
        localPosition = local.t;
        Vec3 ps = newParent->LossyScale();
        Vec3 signs{worldScale.x * ps.x, worldScale.y * ps.y, worldScale.z * ps.z};
        Vec3 euler, scale;
        local.Decompose(euler, scale, signs);
        localEulerAngles = {NearestTurn(euler.x, localEulerAngles.x), NearestTurn(euler.y, localEulerAngles.y),
                            NearestTurn(euler.z, localEulerAngles.z)};
        localScale = scale;
    }
    bool nowActive = ActiveInHierarchy();
    if (wasActive != nowActive) PropagateActivation(nowActive);
}

Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (Node* ch : cur->childView_)
            if (ch->name == part) { next = ch; break; }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Node*>(cur);
}

void Node::RebuildLocal() const {
    local_.euler = localEulerAngles;
    local_.scale = localScale;
    local_.matrix = Affine3::TRS({}, localEulerAngles, localScale);
    local_.valid = true;
    ++local_.version;
    const auto& l = local_.matrix.m;
    local_.identity = l[0][0] == 1 && l[0][1] == 0 && l[0][2] == 0 && l[1][0] == 0 && l[1][1] == 1 && l[1][2] == 0 &&
                      l[2][0] == 0 && l[2][1] == 0 && l[2][2] == 1;
}

Affine3 Node::LocalMatrix() const {
    // The linear part depends on rotation and scale alone; the translation is the position.
    if (!LocalCurrent()) RebuildLocal();
    Affine3 m = local_.matrix;
    m.t = localPosition;
    return m;
}

Affine3 Node::WorldUnder(const Affine3& parentWorld) const {
    const Affine3 local = LocalMatrix();
    if (!local_.identity) return parentWorld * local;
    Affine3 world = parentWorld;
    world.t = parentWorld.Apply(localPosition);
    return world;
}

const Affine3& Node::WalkedWorld(const Affine3& parentWorld, uint64_t parentStamp) const {
    if (!LocalCurrent()) RebuildLocal();
    // Still the matrix made last time when that was made under the same parent matrix, from
    // the same position and the same build of the rotation and scale.
    if (walked_.parentStamp == parentStamp && walked_.localVersion == local_.version &&
        SameBits(walked_.position, localPosition))
        return walked_.matrix;
    // WorldUnder's products, made in place.
    if (local_.identity) {
        walked_.matrix = parentWorld;
        walked_.matrix.t = parentWorld.Apply(localPosition);
    } else {
        Affine3 local = local_.matrix;
        local.t = localPosition;
        walked_.matrix = parentWorld * local;
    }
    walked_.localVersion = local_.version;
    walked_.position = localPosition;
    walked_.parentStamp = parentStamp;
    walked_.stamp = NewWorldStamp();
    return walked_.matrix;
}

Affine3 Node::WorldMatrix() const {
    Affine3 m = LocalMatrix();
    for (const Node* p = parent_; p; p = p->parent_) m = p->LocalMatrix() * m;
    return m;
}

Vec3 Node::Position() const {
    return parent_ ? parent_->WorldMatrix().Apply(localPosition) : localPosition;
}

void Node::SetPosition(Vec3 world) {
    localPosition = parent_ ? parent_->WorldMatrix().Inverse().Apply(world) : world;
}

Vec3 Node::LossyScale() const {
    Vec3 s = localScale;
    for (const Node* p = parent_; p; p = p->parent_) s = {s.x * p->localScale.x, s.y * p->localScale.y, s.z * p->localScale.z};
    return s;
}

bool Node::ActiveInHierarchy() const {
    if (!Alive()) return false;
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

void Node::SetActive(bool value) {
    if (activeSelf_ == value || destroying_) return;
    bool before = ActiveInHierarchy();
    SetActiveSelf(value);
    bool after = ActiveInHierarchy();
    if (before != after) PropagateActivation(after);
}

void Node::PropagateActivation(bool nowActive) {
    if (!world_.Built()) return;
    // Components of this node first, then the children, in order: scene order. Callbacks may
    // add components, destroy or re-parent children, or flip our activity back: components are
    // walked by index (the list only grows) and children through handles to a copy. The copies
    // of every level of the walk share one stack kept by the world (no allocation once grown);
    // it is read by index, as deeper levels may grow it.
    std::vector<Ref<Node>>& stack = world_.activationStack_;
    const size_t base = stack.size();
    for (Node* ch : childView_) stack.emplace_back(ch);
    const size_t end = stack.size();
    struct Pop {
        std::vector<Ref<Node>>& stack;
        size_t base;
        ~Pop() { stack.resize(base); }
    } pop{stack, base};
    auto stillOurs = [this](const Ref<Node>& r) {
        Node* ch = r.Get();
        return ch && ch->parent_ == this && ch->activeSelf_ ? ch : nullptr;
    };
    if (nowActive) {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (!ActiveInHierarchy()) return;  // a callback deactivated us again
            Awaken(c);
        }
        for (size_t k = base; k < end; ++k) {
            if (!ActiveInHierarchy()) return;
            if (Node* ch = stillOurs(stack[k])) ch->PropagateActivation(true);
        }
    } else {
        for (size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (ActiveInHierarchy()) return;  // a callback activated us again
            if (c->registered_) {
                world_.Unregister(c);
                c->OnDisable();
            }
            world_.scheduler.StopAll(c);
        }
        for (size_t k = base; k < end; ++k) {
            if (ActiveInHierarchy()) return;
            if (Node* ch = stillOurs(stack[k])) ch->PropagateActivation(false);
        }
    }
}

void Node::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    if (raw->drawKind_ != DrawKind::None) drawables_.push_back(raw);
    components_.push_back(std::move(c));
    if (world_.Built() && ActiveInHierarchy()) Awaken(raw);
}

void Node::Awaken(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    // Awake may have disabled the component or switched the node off.
    if (c->enabled_ && !c->registered_ && c->Alive() && ActiveInHierarchy()) {
        world_.Register(c);
        c->OnEnable();
    }
}

const Object* CloneMap::Find(const Object* from) const {
    if (pairs_.empty()) return nullptr;
    const size_t mask = SlotsFor(pairs_.size()) - 1;
    auto home = [mask](const Object* p) {
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(p)) * 0x9e3779b97f4a7c15ull) >> 32) & mask;
    };
    if (!indexed_) {
        slots_.assign(mask + 1, 0);
        // Each object of a subtree is added once; were one added twice, its first copy holds.
        for (size_t i = 0; i < pairs_.size(); ++i) {
            size_t at = home(pairs_[i].first);
            while (slots_[at] != 0 && pairs_[slots_[at] - 1].first != pairs_[i].first) at = (at + 1) & mask;
            if (slots_[at] == 0) slots_[at] = uint32_t(i + 1);
        }
        indexed_ = true;
    }
    for (size_t at = home(from); slots_[at] != 0; at = (at + 1) & mask)
        if (pairs_[slots_[at] - 1].first == from) return pairs_[slots_[at] - 1].second;
    return nullptr;
}

void Node::CloneInto(Node* target, CloneMap& map) const {
    target->localPosition = localPosition;
    target->localEulerAngles = localEulerAngles;
    target->localScale = localScale;
    target->SetActiveSelf(activeSelf_);
    map.Add(this, target);
    // The copy's lists take their final size at once rather than growing one push at a time:
    // a level's lane pool is hundreds of these nodes, made as the scene starts.
    target->components_.reserve(components_.size());
    target->drawables_.reserve(drawables_.size());
    target->ReserveChildren(childView_.size());
    for (auto& c : components_) {
        auto copy = c->Clone();
        if (!copy) continue;
        copy->node_ = target;
        copy->exactType_ = c->exactType_;
        copy->awoken_ = copy->started_ = copy->registered_ = false;
        map.Add(c.get(), copy.get());
        if (copy->drawKind_ != DrawKind::None) target->drawables_.push_back(copy.get());
        target->components_.push_back(std::move(copy));
    }
    for (Node* ch : childView_) ch->CloneInto(target->CreateChild(ch->name), map);
}

Node* Node::Instantiate(Node* parent) const {
    // Build the copy detached and inactive, so that no lifecycle runs before references are
    // remapped and the copy never shows up inside the subtree being copied.
    auto holder = std::make_unique<Node>(world_, name);
    CloneMap map;
    CloneInto(holder.get(), map);
    std::vector<Component*> all;
    holder->AllComponentsInSubtree(all);
    for (Component* c : all) c->RemapReferences(map);
    return AdoptClone(std::move(holder), parent);
}

Node* Node::AdoptClone(std::unique_ptr<Node> holder, Node* parent) const {
    if (!parent) parent = &world_.Root();
    Node* copy = holder.get();
    bool wantActive = copy->activeSelf_;
    copy->SetActiveSelf(false);
    copy->parent_ = parent;
    if (parent->destroying_) copy->MarkDestroying();
    parent->children_.push_back(std::move(holder));
    parent->childView_.push_back(copy);
    parent->ChildrenChanged();
    if (wantActive) copy->SetActive(true);
    return copy;
}

bool Node::SameShapeAs(const Node& source) const {
    if (childView_.size() != source.childView_.size()) return false;
    size_t j = 0;
    for (auto& c : source.components_) {
        if (!c->IsCloneable()) continue;
        if (j >= components_.size() || components_[j]->exactType_ != c->exactType_) return false;
        ++j;
    }
    if (j != components_.size()) return false;
    for (size_t i = 0; i < childView_.size(); ++i)
        if (!childView_[i]->SameShapeAs(*source.childView_[i])) return false;
    return true;
}

void Node::RecloneFrom(const Node& source, CloneMap& map) {
    // The same walk as CloneInto, so every object takes its creation order where a fresh copy
    // would have taken it.
    Renew();
    name = source.name;
    localPosition = source.localPosition;
    localEulerAngles = source.localEulerAngles;
    localScale = source.localScale;
    SetActiveSelf(source.activeSelf_);
    ChildrenChanged();
    destroying_ = false;
    local_.valid = false;
    map.Add(&source, this);
    size_t j = 0;
    for (auto& c : source.components_) {
        if (!c->IsCloneable()) continue;
        Component* copy = components_[j++].get();
        copy->Renew();
        copy->CopyFrom(*c);
        copy->node_ = this;
        copy->awoken_ = copy->started_ = copy->registered_ = false;
        map.Add(c.get(), copy);
    }
    for (size_t i = 0; i < childView_.size(); ++i) childView_[i]->RecloneFrom(*source.childView_[i], map);
}

std::unique_ptr<Node> Node::DestroyAndKeep() {
    if (!Alive() || destroying_ || !parent_) return nullptr;
    MarkDestroying();
    if (ActiveInHierarchy()) {
        SetActiveSelf(false);
        PropagateActivation(false);
    }
    CollectForDestroy();
    std::unique_ptr<Node> self = DetachFromParent();
    parent_ = nullptr;
    return self;
}

void Node::MarkDestroying() {
    destroying_ = true;
    for (Node* ch : childView_) ch->MarkDestroying();
}

void Node::CollectForDestroy() {
    // Nothing in the subtree can leave it now (SetParent and Destroy refuse dying nodes), but
    // callbacks may still add children or components: both lists are walked by index, and
    // children added by our own components' OnDestroy are collected after them.
    size_t next = 0;
    auto collectChildren = [&] {
        for (; next < childView_.size(); ++next) childView_[next]->CollectForDestroy();
    };
    collectChildren();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->Alive()) continue;
        if (c->awoken_) c->OnDestroy();
        world_.Forget(c);
        c->EndLife();
    }
    collectChildren();
    EndLife();
}

void Node::Destroy() {
    if (std::unique_ptr<Node> self = DestroyAndKeep()) world_.Bury(std::move(self));
}

}  // namespace vt
