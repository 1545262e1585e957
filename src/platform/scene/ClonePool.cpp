#include "platform/scene/ClonePool.h"

#include "platform/scene/World.h"

namespace vt {

Node* ClonePool::Instantiate(const Node& source, Node* parent) {
    auto it = kept_.find(&source);
    if (it == kept_.end()) return source.Instantiate(parent);
    Shelf& shelf = it->second;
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
        if (!holder->SameShapeAs(source)) continue;
        map_.Clear();
        holder->RecloneFrom(source, map_);
        components_.clear();
        holder->GetComponentsInChildren(components_, true);
        for (Component* c : components_) c->RemapReferences(map_);
        return source.AdoptClone(std::move(holder), parent);
    }
    return source.Instantiate(parent);
}

void ClonePool::PutAway(Node* clone, const Node& source) {
    if (!clone) return;
    std::unique_ptr<Node> kept = clone->DestroyAndKeep();
    if (!kept) return;
    kept_[&source].cooling.push_back({std::move(kept), source.world().clock.frameCount});
}

size_t ClonePool::KeptCount() const {
    size_t n = 0;
    for (auto& [source, shelf] : kept_) n += shelf.cooling.size() + shelf.ready.size();
    return n;
}

}  // namespace vt
