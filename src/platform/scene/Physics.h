// Box colliders and trigger contacts. The game needs only axis-aligned boxes and the
// start of a contact between a trigger and a moving body (the ball passing a pickup).
#pragma once
#include <set>
#include <utility>
#include <vector>

#include "platform/scene/Scene.h"

namespace vt {

class Collider2D : public Cloneable<Collider2D> {
public:
    Vec2 size{1, 1};
    Vec2 offset;
    bool isTrigger = false;
    bool isBody = false;  // moves and reports contacts with triggers (a rigid body's collider)

    // World-space box: centre and half extents, scaled by the node's scale.
    void WorldBox(Vec2& centre, Vec2& half) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

class Physics2D {
public:
    void Add(Collider2D* c);
    void Remove(Collider2D* c);
    void Step();

private:
    std::vector<Collider2D*> triggers_, bodies_;
    std::vector<Collider2D*> triggerScratch_, bodyScratch_;  // a step's snapshots, reused
    std::set<std::pair<uint64_t, uint64_t>> touching_;
};

}  // namespace vt
