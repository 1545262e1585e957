#include "platform/render/DrawQueue.h"

#include <algorithm>

namespace vt {

void DrawQueue::CloseItem() {
    if (!open_) return;
    items_.back().endCommand = scratch_.commands.size();
    open_ = false;
}

DrawList& DrawQueue::Begin(int sortingLayer, int sortingOrder) {
    CloseItem();
    // Items move independently when sorted: never let one extend another's command.
    scratch_.BreakBatch();
    items_.push_back({sortingLayer, sortingOrder, items_.size(), scratch_.commands.size(), scratch_.commands.size()});
    open_ = true;
    return scratch_;
}

void DrawQueue::Submit(int sortingLayer, int sortingOrder, const DrawList& list) {
    Begin(sortingLayer, sortingOrder).Append(list);
    CloseItem();
}

void DrawQueue::Flatten(DrawList& out) {
    CloseItem();
    std::vector<const Item*> order;
    order.reserve(items_.size());
    for (const Item& item : items_) order.push_back(&item);
    std::stable_sort(order.begin(), order.end(), [](const Item* a, const Item* b) {
        if (a->layer != b->layer) return a->layer < b->layer;
        if (a->order != b->order) return a->order < b->order;
        return a->sequence < b->sequence;
    });
    int base = int(out.vertices.size());
    out.vertices.insert(out.vertices.end(), scratch_.vertices.begin(), scratch_.vertices.end());
    for (const Item* item : order) {
        for (size_t c = item->firstCommand; c < item->endCommand; ++c) {
            const DrawCommand& cmd = scratch_.commands[c];
            size_t first = out.indices.size();
            for (int i = 0; i < cmd.indexCount; ++i)
                out.indices.push_back(base + scratch_.indices[size_t(cmd.firstIndex + i)]);
            DrawCommand merged = cmd;
            merged.firstIndex = int(first);
            if (!out.commands.empty()) {
                DrawCommand& last = out.commands.back();
                if (last.SameState(merged) && size_t(last.firstIndex + last.indexCount) == first) {
                    last.indexCount += cmd.indexCount;
                    continue;
                }
            }
            out.commands.push_back(merged);
        }
    }
    Clear();
}

void DrawQueue::Clear() {
    scratch_.Clear();
    items_.clear();
    open_ = false;
}

}  // namespace vt
