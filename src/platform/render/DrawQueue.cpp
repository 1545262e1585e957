#include "platform/render/DrawQueue.h"

#include <algorithm>

namespace vt {

void DrawQueue::DrawInto(DrawList* target) {
    Clear();
    target_ = target;
}

void DrawQueue::Mark() {
    if (marked_) return;
    marked_ = true;
    baseIndex_ = Target().indices.size();
    baseCommand_ = Target().commands.size();
}

void DrawQueue::CloseItem() {
    if (!open_) return;
    open_ = false;
    Range& r = ranges_[items_.back().firstRange];
    r.end = uint32_t(Target().commands.size() - baseCommand_);
    if (r.end == r.first) {  // drew nothing: nothing to sort
        items_.pop_back();
        ranges_.pop_back();
    }
}

DrawList& DrawQueue::Begin(int sortingLayer, int sortingOrder) {
    CloseItem();
    Mark();
    DrawList& list = Target();
    // Items move independently when sorted: never let one extend another's command.
    list.BreakBatch();
    const uint32_t at = uint32_t(list.commands.size() - baseCommand_);
    items_.push_back({sortingLayer, sortingOrder, sequence_++, uint32_t(ranges_.size()), 1});
    ranges_.push_back({at, at});
    open_ = true;
    return list;
}

void DrawQueue::Submit(int sortingLayer, int sortingOrder, const DrawList& list) {
    Begin(sortingLayer, sortingOrder).Append(list);
    CloseItem();
}

void DrawQueue::BeginGroup(int sortingLayer, int sortingOrder) {
    CloseItem();
    Mark();
    groups_.push_back({sortingLayer, sortingOrder, sequence_++, items_.size()});
}

void DrawQueue::SortItems(size_t from) {
    // Sequences are unique, so a plain sort is stable here (and, unlike stable_sort, needs no
    // buffer of its own).
    std::sort(items_.begin() + long(from), items_.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    });
}

void DrawQueue::EndGroup() {
    CloseItem();
    if (groups_.empty()) return;
    const Group g = groups_.back();
    groups_.pop_back();
    if (items_.size() == g.firstItem) return;  // an empty group takes no place
    SortItems(g.firstItem);
    // The group's ranges in draw order, joined where one simply continues the last.
    rangeScratch_.clear();
    for (size_t i = g.firstItem; i < items_.size(); ++i)
        for (uint32_t k = 0; k < items_[i].count; ++k) {
            const Range r = ranges_[items_[i].firstRange + k];
            if (!rangeScratch_.empty() && rangeScratch_.back().end == r.first)
                rangeScratch_.back().end = r.end;
            else
                rangeScratch_.push_back(r);
        }
    items_.resize(g.firstItem);
    items_.push_back({g.layer, g.order, g.sequence, uint32_t(ranges_.size()), uint32_t(rangeScratch_.size())});
    ranges_.insert(ranges_.end(), rangeScratch_.begin(), rangeScratch_.end());
}

void DrawQueue::Flatten(DrawList& out) {
    CloseItem();
    while (!groups_.empty()) EndGroup();
    if (!marked_) {
        Clear();
        return;
    }
    DrawList& src = Target();
    SortItems(0);
    // What was recorded, kept aside while it is written back in order. The copies take the
    // list's own room: assigning more than they hold would allocate just enough, again at
    // every new high-water mark of the list.
    if (indexScratch_.capacity() < src.indices.capacity()) indexScratch_.reserve(src.indices.capacity());
    if (commandScratch_.capacity() < src.commands.capacity()) commandScratch_.reserve(src.commands.capacity());
    indexScratch_.assign(src.indices.begin() + long(baseIndex_), src.indices.end());
    commandScratch_.assign(src.commands.begin() + long(baseCommand_), src.commands.end());
    int vertexOffset = 0;
    if (&src == &out) {
        out.indices.resize(baseIndex_);
        out.commands.resize(baseCommand_);
    } else {
        vertexOffset = int(out.vertices.size());
        out.vertices.insert(out.vertices.end(), src.vertices.begin(), src.vertices.end());
    }
    out.indices.reserve(out.indices.size() + indexScratch_.size());
    for (const Item& item : items_)
        for (uint32_t k = 0; k < item.count; ++k) {
            const Range r = ranges_[item.firstRange + k];
            for (uint32_t c = r.first; c < r.end; ++c) {
                const DrawCommand& cmd = commandScratch_[c];
                const size_t first = out.indices.size();
                const int* from = indexScratch_.data() + (size_t(cmd.firstIndex) - baseIndex_);
                if (vertexOffset == 0) {
                    out.indices.insert(out.indices.end(), from, from + cmd.indexCount);
                } else {
                    for (int i = 0; i < cmd.indexCount; ++i) out.indices.push_back(from[i] + vertexOffset);
                }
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
    if (!target_) own_.Clear();
    items_.clear();
    ranges_.clear();
    groups_.clear();
    open_ = false;
    marked_ = false;
    sequence_ = 0;
}

}  // namespace vt
