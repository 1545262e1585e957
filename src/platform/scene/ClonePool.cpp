#include "platform/scene/ClonePool.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/Pool.h"
#include "platform/scene/World.h"

namespace vt {

namespace {

// Whether a clone of `a` can be copied over into a clone of `b`: the same children, each with
// the same kinds of cloned components in the same order.
bool SameShape(const Node& a, const Node& b) {
    if (a.Children().size() != b.Children().size()) return false;
    size_t i = 0, j = 0;
    const auto& ca = a.Components();
    const auto& cb = b.Components();
    for (;;) {
        while (i < ca.size() && !ca[i]->IsCloneable()) ++i;
        while (j < cb.size() && !cb[j]->IsCloneable()) ++j;
        if (i == ca.size() || j == cb.size()) break;
        if (ca[i]->ExactType() != cb[j]->ExactType()) return false;
        ++i;
        ++j;
    }
    if (i != ca.size() || j != cb.size()) return false;
    for (size_t k = 0; k < a.Children().size(); ++k)
        if (!SameShape(*a.Children()[k], *b.Children()[k])) return false;
    return true;
}

// The list of active children each walk of the scene asks for, sized for all of them.
void ReserveWalks(Node& n) {
    n.ReserveChildren(n.Children().size());
    for (Node* ch : n.Children()) ReserveWalks(*ch);
}

}  // namespace

ClonePool::Shelf& ClonePool::ShelfOf(const Node& source) {
    auto [it, made] = kept_.try_emplace(&source);
    Shelf& shelf = it->second;
    if (!made) return shelf;
    shelf.source = &source;
    shelf.shape = int(shelves_.size());
    for (Shelf* other : shelves_)
        if (SameShape(*other->source, source)) {
            shelf.shape = other->shape;
            break;
        }
    shelves_.push_back(&shelf);
    return shelf;
}

std::unique_ptr<Node> ClonePool::Take(Shelf& shelf, const Node& source) {
    const int64_t now = source.world().clock.frameCount;
    size_t cooled = 0;
    while (cooled < shelf.cooling.size() && shelf.cooling[cooled].frame < now) {
        shelf.ready.push_back(std::move(shelf.cooling[cooled].node));
        ++cooled;
    }
    shelf.cooling.erase(shelf.cooling.begin(), shelf.cooling.begin() + std::ptrdiff_t(cooled));
    while (!shelf.ready.empty()) {
        std::unique_ptr<Node> holder = std::move(shelf.ready.back());
        shelf.ready.pop_back();
        // Something was added to it while it lived: let it go as a destroyed clone would.
        if (holder->SameShapeAs(source)) return holder;
    }
    return nullptr;
}

Node* ClonePool::Instantiate(const Node& source, Node* parent) {
    auto it = kept_.find(&source);
    if (it == kept_.end()) {
        ++fresh_;
        return source.Instantiate(parent);
    }
    Shelf& own = it->second;
    std::unique_ptr<Node> holder = Take(own, source);
    for (size_t i = 0; !holder && i < shelves_.size(); ++i)
        if (shelves_[i] != &own && shelves_[i]->shape == own.shape) holder = Take(*shelves_[i], source);
    if (!holder) {
        ++fresh_;
        return source.Instantiate(parent);
    }
    map_.Clear();
    holder->RecloneFrom(source, map_);
    components_.clear();
    holder->AllComponentsInSubtree(components_);
    for (Component* c : components_) c->RemapReferences(map_);
    return source.AdoptClone(std::move(holder), parent);
}

void ClonePool::PutAway(Node* clone, const Node& source) {
    if (!clone) return;
    std::unique_ptr<Node> kept = clone->DestroyAndKeep();
    if (!kept) return;
    ShelfOf(source).cooling.push_back({std::move(kept), source.world().clock.frameCount});
}

namespace {
size_t NodesIn(const Node& n) {
    size_t count = 1;
    for (const Node* child : n.Children()) count += NodesIn(*child);
    return count;
}

void RoomForNames(Node& copy, const Node& source) {
    if (copy.name.capacity() < source.name.size()) copy.name.reserve(source.name.size());
    const size_t n = std::min(copy.Children().size(), source.Children().size());
    for (size_t i = 0; i < n; ++i) RoomForNames(*copy.Children()[i], *source.Children()[i]);
}
}  // namespace

void ClonePool::Reserve(const Node& source, size_t count) {
    Shelf& own = ShelfOf(source);
    // Every clone of the shape may come back to this shelf: room for all of them, so that
    // putting one away takes nothing either.
    own.cooling.reserve(count);
    own.ready.reserve(count);
    for (size_t have = KeptCount(source); have < count; ++have) {
        auto holder = std::make_unique<Node>(source.world(), source.name);
        map_.Clear();
        source.CloneInto(holder.get(), map_);
        ReserveWalks(*holder);
        components_.clear();
        holder->AllComponentsInSubtree(components_);
        for (Component* c : components_) c->ReserveMemory();
        own.ready.push_back(std::move(holder));
    }
    // Taking a copy gives each of its objects a new life; the old one's block stays held while
    // any handle to the object it ended lingers (a tween's target, a listener not yet dropped),
    // so as many blocks again are kept free for the lives of the copies' next use.
    components_.clear();
    source.AllComponentsInSubtree(components_);
    PoolReserve(SharedBlockBytes<char>(), count * (components_.size() + NodesIn(source)));
    // Any copy kept for the shape may be taken for this template: its names take the room
    // this template's need (the templates of a shape differ in little but their names).
    for (Shelf* shelf : shelves_)
        if (shelf->shape == own.shape) {
            for (Kept& k : shelf->cooling) RoomForNames(*k.node, source);
            for (std::unique_ptr<Node>& n : shelf->ready) RoomForNames(*n, source);
        }
}

size_t ClonePool::KeptCount(const Node& source) const {
    auto it = kept_.find(&source);
    if (it == kept_.end()) return 0;
    size_t n = 0;
    for (const Shelf* shelf : shelves_)
        if (shelf->shape == it->second.shape) n += shelf->cooling.size() + shelf->ready.size();
    return n;
}

size_t ClonePool::KeptCount() const {
    size_t n = 0;
    for (const Shelf* shelf : shelves_) n += shelf->cooling.size() + shelf->ready.size();
    return n;
}

}  // namespace vt
