// Clones of templates made out of the memory of clones that were put away. Putting a clone
// away ends its life as Destroy does (disabled, destroyed, every handle to it expires) but
// keeps its nodes and components; the next clone of the same template is then copied into
// them. Every object of a recycled clone gets the new life and the place in creation order
// that a fresh clone would get, so a run plays the same with or without the pool. Memory put
// away is reused from the next frame on, so code still on the stack of the frame that put a
// clone away keeps seeing it as it was. A clone whose shape changed since it was made is freed.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/Scene.h"

namespace vt {

class ClonePool {
public:
    ClonePool() = default;
    ClonePool(const ClonePool&) = delete;
    ClonePool& operator=(const ClonePool&) = delete;

    // Like source.Instantiate(parent), from kept memory when there is some.
    Node* Instantiate(const Node& source, Node* parent);
    // Ends the life of `clone`, a live clone of `source`, and keeps its memory.
    void PutAway(Node* clone, const Node& source);

    size_t KeptCount() const;
    void Clear() { kept_.clear(); }

private:
    struct Kept {
        std::unique_ptr<Node> node;
        int64_t frame;  // when it was put away
    };
    struct Shelf {
        std::vector<Kept> cooling;  // put away in a frame that may not be over yet
        std::vector<std::unique_ptr<Node>> ready;
    };
    std::unordered_map<const Node*, Shelf> kept_;
    CloneMap map_;
    std::vector<Component*> components_;
};

}  // namespace vt
