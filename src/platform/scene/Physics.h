// Box colliders and trigger contacts. The game needs only axis-aligned boxes and the
// start of a contact between a trigger and a moving body (the ball passing a pickup).
#pragma once
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/scene/Scene.h"

namespace vt {

class Collider2D : public Cloneable<Collider2D> {
public:
    VT_KIND(Collider2D, Component)
    Vec2 size{1, 1};
    Vec2 offset;
    bool isTrigger = false;
    bool isBody = false;  // moves and reports contacts with triggers (a rigid body's collider)

    // World-space box: centre and half extents, scaled by the node's scale.
    void WorldBox(Vec2& centre, Vec2& half) const;
    // Room for its node's components to be told of a contact.
    void ReserveMemory() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class Physics2D {
public:
    void Add(Collider2D* c);
    void Remove(Collider2D* c);
    void Step();
    // Room for `count` colliders of each kind. The snapshots take their room at the next
    // step: this one may be walking them now.
    void Reserve(size_t count) {
        for (auto* list : {&triggers_, &bodies_})
            if (list->capacity() < count) list->reserve(count);
        scratchRoom_ = std::max(scratchRoom_, count);
        if (touching_.capacity() < count) touching_.reserve(count);  // a contact for each at once
    }
    // Room to tell a trigger's `components` of a contact.
    void ReserveContactListeners(size_t components) {
        if (entered_.capacity() < components) entered_.reserve(components);
    }
    // Outside a step: the room asked for, at once.
    void TakeSnapshotRoom() {
        for (auto* list : {&triggerScratch_, &bodyScratch_})
            if (list->capacity() < scratchRoom_) list->reserve(scratchRoom_);
        scratchRoom_ = 0;
    }

private:
    std::vector<Collider2D*> triggers_, bodies_;
    std::vector<Collider2D*> triggerScratch_, bodyScratch_;  // a step's snapshots, reused
    size_t scratchRoom_ = 0;
    // The pairs (trigger, body) touching now, sorted: room kept, unlike a tree's nodes.
    std::vector<std::pair<uint64_t, uint64_t>> touching_;
    std::vector<Component*> entered_;  // a trigger's components told of a contact, reused
};

}  // namespace vt
