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
    DrawList& Begin(int sortingLayer, int sortingOrder) {
        // Straight after an item of the same layer and order, that item goes on: the two would
        // sort side by side all the same (a lane's bricks, a burst's shards one after another),
        // and their commands may batch at once.
        if (open_ && items_.back().layer == sortingLayer && items_.back().order == sortingOrder) return Target();
        return BeginItem(sortingLayer, sortingOrder);
    }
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
    // A plain item's commands are [first, end) (rangeCount 0); a closed group's are the
    // rangeCount ranges from `first` in ranges_, its items' in their sorted order.
    struct Item {
        int layer, order;
        uint32_t sequence;
        uint32_t first, end, rangeCount;
    };
    struct Group {
        int layer, order;
        uint32_t sequence;
        size_t firstItem;
    };
    DrawList& Target() { return target_ ? *target_ : own_; }
    DrawList& BeginItem(int sortingLayer, int sortingOrder);
    void CloseItem() {
        if (!open_) return;
        open_ = false;
        Item& item = items_.back();
        item.end = uint32_t(Target().commands.size() - baseCommand_);
        if (item.end == item.first) items_.pop_back();  // drew nothing: nothing to sort
    }
    void SortItems(size_t from);
    void Mark();
    // Appends `r` to ranges_, joined to the last one from `from` on when it simply continues it.
    void AddRange(Range r, size_t from);
    // Writes the commands of `r` (and their indices) to `out` in order.
    void Emit(Range r, DrawList& out);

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
    // Flatten's writing: into the list drawn into (indices written over from baseIndex_ on,
    // at `written_`) or appended to another list, shifted by its vertices before ours.
    bool inPlace_ = false;
    size_t written_ = 0;
    int vertexOffset_ = 0;
};

}  // namespace vt
