// The scene graph: nodes with a name, a parent, children, a transform, activity and
// components. Components get the lifecycle the game is written against: creation (Awake),
// enable/disable, first activation (Start), per-frame Update and LateUpdate, focus, destroy.
// Nodes are owned by their parent; Destroy ends their life at once and frees them after the frame.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/Function.h"
#include "platform/core/Math.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"
#include "platform/time/Sequence.h"

namespace vt {

class Node;
class World;

// Maps objects of a template subtree to their copies while cloning. A flat list with an
// open-addressing index over it, built on the first lookup: a map that is cleared and refilled
// for every clone of a lane then keeps its memory instead of allocating a node per object, and
// a lookup is a hash and a probe or two, not a sort of the list and a binary search.
class CloneMap {
public:
    template <class T>
    T* Remap(T* p) const {
        if (!p) return p;
        const Object* to = Find(static_cast<const Object*>(p));
        return to ? static_cast<T*>(const_cast<Object*>(to)) : p;
    }
    template <class T>
    void RemapInPlace(T*& p) const { p = Remap(p); }
    template <class T>
    void RemapInPlace(std::vector<T*>& v) const {
        for (auto& p : v) p = Remap(p);
    }
    void Add(const Object* from, const Object* to) {
        const size_t room = pairs_.capacity();
        pairs_.push_back({from, to});
        indexed_ = false;
        // The index takes its room when the list does, so that refilling allocates neither.
        if (pairs_.capacity() != room) slots_.reserve(SlotsFor(pairs_.capacity()));
    }
    // Empties the map and keeps its memory.
    void Clear() {
        pairs_.clear();
        indexed_ = false;
    }

private:
    // A power of two at least twice the pairs: probes stay short.
    static size_t SlotsFor(size_t pairs) {
        size_t n = 16;
        while (n < 2 * pairs) n *= 2;
        return n;
    }
    const Object* Find(const Object* from) const;
    std::vector<std::pair<const Object*, const Object*>> pairs_;
    // 1 + the index in pairs_ of the pair hashed there, 0 for none.
    mutable std::vector<uint32_t> slots_;
    mutable bool indexed_ = false;
};

// What the scene renderer draws a component as, so that it finds the renderers of a node
// without asking each component for its type. Only the renderer classes set it.
enum class DrawKind : uint8_t { None, Sprite, Particles, Trail, Line, Text, SortingGroup };
// The same for the screens' walk, which reads every node's widgets in every frame drawn.
// Only the widget classes set it.
enum class UiKind : uint8_t { None, Graphic, Rect, Group, Receiver, Canvas };

class Component : public Object {
public:
    VT_KIND(Component, Object)
    Component() = default;
    Component(const Component& o) : Object(o), enabled_(o.enabled_), drawKind_(o.drawKind_), uiKind_(o.uiKind_) {}
    // Copies the settings, never the identity: the node, the lifecycle flags and the life stay.
    Component& operator=(const Component& o) {
        Object::operator=(o);
        enabled_ = o.enabled_;
        drawKind_ = o.drawKind_;
        uiKind_ = o.uiKind_;
        return *this;
    }
    ~Component() override;

    // Scenes make thousands of these as they start (every part of every lane kept ready, every
    // widget of every screen) and drop them all at the end: their memory comes from the block
    // pool, as their life tokens' does. Over-aligned kinds take the heap's aligned blocks.
    static void* operator new(std::size_t bytes) { return PoolAllocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { PoolRelease(p, bytes); }
    static void* operator new(std::size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
    static void operator delete(void* p, std::size_t bytes, std::align_val_t a) noexcept { ::operator delete(p, bytes, a); }

    Node* node() const { return node_; }
    World& world() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;

    // Timed sequences and delayed calls owned by this component; they end with it.
    void StartSequence(Sequence sequence);
    void StopAllSequences();
    void Invoke(std::string name, double delaySeconds, vt::Function<void()> fn);
    void CancelInvoke(const std::string& name);
    bool IsInvoking(const std::string& name) const;

    // Cloning: copy-construct, then point references into the template at the copies.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    // Cloning into kept memory: copy-assign from `source`, a component of the same type.
    virtual bool IsCloneable() const { return false; }
    virtual void CopyFrom(const Component&) {}
    virtual void RemapReferences(const CloneMap&) {}
    // Takes now the memory the component's play can need (lists sized for their caps): called
    // on copies made ahead of their use, so that the frames that bring them to life allocate
    // nothing. The memory stays through recycling, as copy-assignment keeps it.
    virtual void ReserveMemory() {}

    // Messages from the engine's systems: a clip event without a bound function, and the
    // start of a trigger contact.
    virtual void OnAnimationEvent(const std::string&) {}
    virtual void OnTriggerEnter2D(class Collider2D*) {}

    DrawKind drawKind() const { return drawKind_; }
    // The type it was made as (by AddComponent, or cloned from one that was).
    TypeId ExactType() const { return exactType_; }
    UiKind uiKind() const { return uiKind_; }

protected:
    explicit Component(DrawKind kind) : drawKind_(kind) {}
    explicit Component(UiKind kind) : uiKind_(kind) {}

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The defaults do nothing, and say so: the world then stops calling them for this component.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnApplicationFocus(bool) {}
    virtual void OnDestroy() {}

private:
    friend class Node;
    friend class World;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool registered_ = false;  // in the world's per-frame list
    // Whether Update / LateUpdate may do something: true until the default one has run.
    bool updates_ = true, lateUpdates_ = true;
    DrawKind drawKind_ = DrawKind::None;
    TypeId exactType_ = nullptr;
    UiKind uiKind_ = UiKind::None;
};

class ClonePool;

// Gives a component a Clone() by copy construction.
template <class Derived, class Base = Component>
class Cloneable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
    bool IsCloneable() const override { return true; }
    void CopyFrom(const Component& source) override {
        static_cast<Derived&>(*this) = static_cast<const Derived&>(source);
    }
};

class Node : public Object {
public:
    Node(World& world, std::string name);
    ~Node() override;
    Node(const Node&) = delete;
    // From the block pool, like components (see there).
    static void* operator new(std::size_t bytes) { return PoolAllocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { PoolRelease(p, bytes); }

    std::string name;
    World& world() const { return world_; }

    // Hierarchy.
    Node* Parent() const { return parent_; }
    const std::vector<Node*>& Children() const { return childView_; }
    // The children whose own activity is on, in sibling order: what a walk over the active
    // scene visits, however many switched-off children (broken lanes) a node keeps.
    const std::vector<Node*>& ActiveChildren() const {
        if (activeChildrenStale_) RefreshActiveChildren();
        return activeChildren_;
    }
    Node* CreateChild(std::string childName);
    // A literal name costs each call only its pointer: scenes are built from hundreds of them.
    Node* CreateChild(const char* childName);
    // Room for `count` children in the node's lists (a container that holds a level's lanes).
    void ReserveChildren(size_t count) {
        children_.reserve(count);
        childView_.reserve(count);
        activeChildren_.reserve(count);
    }
    // Re-parents; with worldPositionStays the world position, rotation and scale are kept.
    void SetParent(Node* newParent, bool worldPositionStays = true);
    // Finds a descendant by a path of names separated by '/'.
    Node* Find(std::string_view path) const;
    int SiblingIndex() const;
    // Moves this node to the end (drawn last, on top) or the start of its parent's children.
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // Transform.
    Vec3 localPosition;
    Vec3 localEulerAngles;
    Vec3 localScale{1, 1, 1};
    // The rotation and scale part is kept from the last call while those fields stay bit for
    // bit the same, as they do for most nodes: world matrices rebuild every ancestor's.
    Affine3 LocalMatrix() const;
    // parentWorld * LocalMatrix(), without the product of the linear parts when this node's
    // is the identity (no turn, unit scale: most nodes drawn): the same values, but for the
    // sign of a zero.
    Affine3 WorldUnder(const Affine3& parentWorld) const;
    // WorldUnder(parentWorld) for a walk that goes down the tree every frame (the draw): kept
    // from the last call while this node's transform fields stay bit for bit the same and the
    // parent's matrix is the one stamped `parentStamp`. Every matrix this makes gets a stamp of
    // its own (WorldStamp(), never used for another), which its children are then asked with.
    // A stamp of kNoParentStamp stands for the identity, above the top of a tree.
    static constexpr uint64_t kNoParentStamp = 1;
    const Affine3& WalkedWorld(const Affine3& parentWorld, uint64_t parentStamp) const;
    uint64_t WorldStamp() const { return walked_.stamp; }
    // A stamp no matrix has had yet: for a parent matrix made afresh by the caller.
    static uint64_t NewWorldStamp() { return ++lastWorldStamp_; }
    Affine3 WorldMatrix() const;
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Vec3 LossyScale() const;

    // Activity.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        raw->exactType_ = TypeIdOf<T>();
        Attach(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (c->exactType_ == TypeIdOf<T>()) return static_cast<T*>(c.get());
            if (auto* p = As<T>(c.get())) return p;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* p = GetComponent<T>(); p && (includeInactive || ActiveInHierarchy())) return p;
        for (Node* ch : childView_)
            if (includeInactive || ch->ActiveSelf())
                if (auto* p = ch->GetComponentInChildren<T>(includeInactive)) return p;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) const {
        if (auto* p = GetComponent<T>()) out.push_back(p);
        for (Node* ch : childView_)
            if (includeInactive || ch->ActiveSelf()) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Every component of the subtree, each node's in order, inactive ones included (where
    // GetComponentsInChildren<Component> gives only each node's first).
    void AllComponentsInSubtree(std::vector<Component*>& out) const {
        for (auto& c : components_) out.push_back(c.get());
        for (Node* ch : childView_) ch->AllComponentsInSubtree(out);
    }
    // The components that draw (DrawKind other than None), in component order.
    const std::vector<Component*>& Drawables() const { return drawables_; }

    // Clones this subtree with its components under `parent` (components must be Cloneable).
    Node* Instantiate(Node* parent) const;
    // Ends the subtree's life now (disable, OnDestroy, every handle expires); memory is freed
    // after the current frame so that code still on the stack stays valid.
    void Destroy();

private:
    friend class World;
    friend class Component;
    friend class ClonePool;
    void Attach(std::unique_ptr<Component> c);
    // Creation of a component on an active node: Awake once, then OnEnable if still enabled.
    void Awaken(Component* c);
    void PropagateActivation(bool nowActive);
    void CloneInto(Node* target, CloneMap& map) const;
    // Instantiate's two halves: link a detached, inactive copy under `parent` and switch it on.
    Node* AdoptClone(std::unique_ptr<Node> holder, Node* parent) const;
    // True when this subtree was cloned from `source` and still has its shape.
    bool SameShapeAs(const Node& source) const;
    // CloneInto over the kept memory of a clone of the same shape.
    void RecloneFrom(const Node& source, CloneMap& map);
    // Destroy without freeing: the subtree dies and is handed to the caller.
    std::unique_ptr<Node> DestroyAndKeep();
    void MarkDestroying();
    void CollectForDestroy();
    bool InSubtreeOf(const Node* ancestor) const;
    // Takes this node out of its parent's lists and hands over its ownership; parent_ stays.
    std::unique_ptr<Node> DetachFromParent();
    // Every change of activeSelf_ goes through here, so the parent's active list stays true.
    void SetActiveSelf(bool value);
    // Bitwise, so that -0 and +0 (or two NaNs) never share a matrix that TRS would build
    // differently.
    static bool SameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }
    // Whether local_ was built from the rotation and scale as they are now.
    bool LocalCurrent() const {
        return local_.valid && SameBits(local_.euler, localEulerAngles) && SameBits(local_.scale, localScale);
    }
    void RebuildLocal() const;
    void RefreshActiveChildren() const;
    void ChildrenChanged() {
        activeChildrenStale_ = true;
        // The walks' list keeps room for every child: it grows when a child is added, never
        // in the frame that first walks a node that was built switched off.
        if (activeChildren_.capacity() < childView_.capacity()) activeChildren_.reserve(childView_.capacity());
    }

    World& world_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<Node*> childView_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Component*> drawables_;
    // Rebuilt on demand after a child came, went or switched: changes are rare, walks per frame.
    mutable std::vector<Node*> activeChildren_;
    mutable bool activeChildrenStale_ = false;
    bool activeSelf_ = true;
    bool destroying_ = false;  // Destroy has begun: re-entrant destroys and re-parenting are ignored
    // LocalMatrix()'s rotation and scale part and the fields it was built from.
    struct LocalCache {
        Vec3 euler, scale;
        Affine3 matrix;
        bool valid = false;
        bool identity = false;  // the linear part is the identity
        uint32_t version = 0;   // counts the rebuilds
    };
    mutable LocalCache local_;
    // WalkedWorld()'s matrix and what it was made from.
    struct WalkedCache {
        Affine3 matrix;
        Vec3 position;
        uint32_t localVersion = 0;  // local_'s, for the rotation and scale
        uint64_t parentStamp = 0;  // 0: never made
        uint64_t stamp = 0;
    };
    mutable WalkedCache walked_;
    // Stamps are handed out by one counter for every tree: the draw runs on one thread.
    static inline uint64_t lastWorldStamp_ = kNoParentStamp;
};

}  // namespace vt
