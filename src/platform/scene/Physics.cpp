#include "platform/scene/Physics.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/World.h"

namespace vt {

void Collider2D::WorldBox(Vec2& centre, Vec2& half) const {
    Vec3 s = node()->LossyScale();
    Vec3 p = node()->Position();
    centre = {p.x + offset.x * s.x, p.y + offset.y * s.y};
    half = {std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f};
}

void Collider2D::ReserveMemory() {
    if (isTrigger) world().physics().ReserveContactListeners(node()->Components().size());
}

void Collider2D::OnEnable() { world().physics().Add(this); }
void Collider2D::OnDisable() { world().physics().Remove(this); }

void Physics2D::Add(Collider2D* c) {
    // Static solids take part in no contact; a moving trigger is both a trigger and a body.
    auto add = [c](std::vector<Collider2D*>& list) {
        if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    };
    if (c->isTrigger) add(triggers_);
    if (c->isBody) add(bodies_);
}

void Physics2D::Remove(Collider2D* c) {
    std::erase(triggers_, c);
    std::erase(bodies_, c);
    std::erase_if(touching_, [&](auto& p) { return p.first == c->Serial() || p.second == c->Serial(); });
}

void Physics2D::Step() {
    // Snapshots (callbacks may add or remove colliders), in buffers kept from frame to frame.
    std::vector<Collider2D*>& triggers = triggerScratch_;
    std::vector<Collider2D*>& bodies = bodyScratch_;
    for (auto* list : {&triggers, &bodies})
        if (list->capacity() < scratchRoom_) list->reserve(scratchRoom_);
    scratchRoom_ = 0;
    triggers.assign(triggers_.begin(), triggers_.end());
    bodies.assign(bodies_.begin(), bodies_.end());
    for (Collider2D* t : triggers) {
        for (Collider2D* b : bodies) {
            if (!t->Alive() || !b->Alive() || t->node() == b->node()) continue;
            if (std::find(triggers_.begin(), triggers_.end(), t) == triggers_.end()) break;
            if (std::find(bodies_.begin(), bodies_.end(), b) == bodies_.end()) continue;
            Vec2 ct, ht, cb, hb;
            t->WorldBox(ct, ht);
            b->WorldBox(cb, hb);
            bool overlap = std::fabs(ct.x - cb.x) <= ht.x + hb.x && std::fabs(ct.y - cb.y) <= ht.y + hb.y;
            auto key = std::make_pair(t->Serial(), b->Serial());
            auto at = std::lower_bound(touching_.begin(), touching_.end(), key);
            const bool was = at != touching_.end() && *at == key;
            if (!overlap) {
                if (was) touching_.erase(at);
                continue;
            }
            if (was) continue;
            touching_.insert(at, key);
            // A callback may add or remove the node's components: told from a copy. A trigger
            // callback never steps the physics, so one buffer serves every contact.
            entered_.clear();
            for (auto& c : t->node()->Components()) entered_.push_back(c.get());
            for (Component* c : entered_)
                if (c->Alive() && c->IsActiveAndEnabled()) c->OnTriggerEnter2D(b);
        }
    }
}

}  // namespace vt
