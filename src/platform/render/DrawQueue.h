// Draw order for the scene: items are recorded with a sorting layer and order, then sorted by
// (layer, order, submission) and flattened into one DrawList, where neighbouring commands
// with equal state batch again. A sorting group (BeginGroup .. EndGroup) sorts its own items
// among themselves and then takes one place in the order around it, at the group's layer and
// order; groups nest.
//
// Items are drawn into one list, the queue's own or a target set with DrawInto: flattening
// into that same list only reorders its indices and commands, so vertices are never copied
// on the way up. Every buffer is kept between frames: a steady frame allocates nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/render/DrawList.h"

namespace vt {

class DrawQueue {
public:
    // Items from now on are drawn straight into `target` (null: the queue's own list), which
    // keeps what it already holds; Flatten(*target) then sorts them in place.
    void DrawInto(DrawList* target);
    // Starts an item; draw into the returned list until the next Begin, Submit, group or Flatten.
    DrawList& Begin(int sortingLayer, int sortingOrder);
    // Submits a finished list (e.g. one drawn elsewhere) as one item.
    void Submit(int sortingLayer, int sortingOrder, const DrawList& list);
    // Items until the matching EndGroup draw as one unit at (sortingLayer, sortingOrder).
    void BeginGroup(int sortingLayer, int sortingOrder);
    void EndGroup();
    // Puts every item, in sorted order, after what `out` held before (groups left open are
    // closed), and leaves the queue empty.
    void Flatten(DrawList& out);
    void Clear();
    size_t ItemCount() const { return items_.size(); }

private:
    // Commands [first, end) of the list drawn into, in the order they were recorded.
    struct Range {
        uint32_t first, end;
    };
    // An item's commands are `count` ranges from `firstRange` in ranges_; a closed group's
    // ranges are its items' ranges in their sorted order.
    struct Item {
        int layer, order;
        uint32_t sequence;
        uint32_t firstRange, count;
    };
    struct Group {
        int layer, order;
        uint32_t sequence;
        size_t firstItem;
    };
    DrawList& Target() { return target_ ? *target_ : own_; }
    void CloseItem();
    void SortItems(size_t from);
    void Mark();

    DrawList own_;
    DrawList* target_ = nullptr;
    std::vector<Item> items_;
    std::vector<Range> ranges_;
    std::vector<Group> groups_;
    bool open_ = false;
    uint32_t sequence_ = 0;
    // Where this queue's drawing began in the target, and copies of the recorded indices and
    // commands while they are written back in order.
    bool marked_ = false;
    size_t baseIndex_ = 0, baseCommand_ = 0;
    std::vector<int> indexScratch_;
    std::vector<DrawCommand> commandScratch_;
    std::vector<Range> rangeScratch_;
};

}  // namespace vt
