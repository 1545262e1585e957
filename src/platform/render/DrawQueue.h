// Draw order for the scene: items are recorded with a sorting layer and order, then
// stable-sorted by (layer, order, submission) and flattened into one DrawList, where
// neighbouring commands with equal state batch again. A sorting group is drawn by
// flattening its own queue and submitting the result as one item of the outer queue.
#pragma once
#include <vector>

#include "platform/render/DrawList.h"

namespace vt {

class DrawQueue {
public:
    // Starts an item; draw into the returned list until the next Begin, Submit or Flatten.
    DrawList& Begin(int sortingLayer, int sortingOrder);
    // Submits a finished list (e.g. a flattened sorting group) as one item.
    void Submit(int sortingLayer, int sortingOrder, const DrawList& list);
    // Appends every item in sorted order to `out` and leaves the queue empty.
    void Flatten(DrawList& out);
    void Clear();
    size_t ItemCount() const { return items_.size(); }

private:
    struct Item {
        int layer, order;
        size_t sequence;
        size_t firstCommand, endCommand;
    };
    void CloseItem();

    DrawList scratch_;
    std::vector<Item> items_;
    bool open_ = false;
};

}  // namespace vt
