// Clones of templates made out of the memory of clones that were put away. Putting a clone
// away ends its life as Destroy does (disabled, destroyed, every handle to it expires) but
// keeps its nodes and components; the next clone of the same template, or of another template
// of the same shape (the same nodes with the same kinds of components), is then copied into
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
    // Makes sure that `count` clones of `source`'s shape can be taken and put away again
    // without the heap, counting the memory already kept: the rest is made now, as copies that
    // never lived (no lifecycle runs, nothing draws, each object is renewed when it is taken).
    // For the moment a scene knows what it will clone (a level being generated), so that the
    // frames after it allocate nothing.
    void Reserve(const Node& source, size_t count);

    size_t KeptCount() const;
    // Clones made from the heap since the pool was made: no kept memory of the shape was left.
    size_t FreshCount() const { return fresh_; }
    // The kept memory that can make clones of `source`: its own and that of its shape.
    size_t KeptCount(const Node& source) const;
    void Clear() {
        kept_.clear();
        shelves_.clear();
    }

private:
    struct Kept {
        std::unique_ptr<Node> node;
        int64_t frame;  // when it was put away
    };
    struct Shelf {
        const Node* source = nullptr;
        int shape = 0;  // shelves of the same shape lend each other memory
        std::vector<Kept> cooling;  // put away in a frame that may not be over yet
        std::vector<std::unique_ptr<Node>> ready;
    };
    Shelf& ShelfOf(const Node& source);
    // Kept memory of `shelf` that has cooled and still has `source`'s shape, or null.
    std::unique_ptr<Node> Take(Shelf& shelf, const Node& source);
    std::unordered_map<const Node*, Shelf> kept_;
    std::vector<Shelf*> shelves_;  // in the order they were made
    CloneMap map_;
    std::vector<Component*> components_;
    size_t fresh_ = 0;
};

}  // namespace vt
