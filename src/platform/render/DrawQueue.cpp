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

DrawList& DrawQueue::BeginItem(int sortingLayer, int sortingOrder) {
    CloseItem();
    Mark();
    DrawList& list = Target();
    // Items move independently when sorted: never let one extend another's command.
    list.BreakBatch();
    const uint32_t at = uint32_t(list.commands.size() - baseCommand_);
    items_.push_back({sortingLayer, sortingOrder, sequence_++, at, at, 0});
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
    auto before = [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        return a.sequence < b.sequence;
    };
    // Items come in submission order, and most of a frame's are already where their layer and
    // order put them (a lane's dozen items, a few moves apart), which an insertion sort puts
    // right in about one pass. Should the moves grow past a few per item, the sort that does
    // not depend on the input's order takes over. Sequences are unique, so either is stable
    // (and needs no buffer of its own, unlike stable_sort).
    const size_t n = items_.size() - from;
    size_t moves = 0;
    const size_t budget = 8 * n + 32;
    for (size_t i = from + 1; i < items_.size(); ++i) {
        const Item x = items_[i];
        size_t j = i;
        for (; j > from && before(x, items_[j - 1]); --j) {
            items_[j] = items_[j - 1];
            ++moves;
        }
        items_[j] = x;
        if (moves > budget) {
            std::sort(items_.begin() + long(from), items_.end(), before);
            return;
        }
    }
}

void DrawQueue::AddRange(Range r, size_t from) {
    if (ranges_.size() > from && ranges_.back().end == r.first)
        ranges_.back().end = r.end;
    else
        ranges_.push_back(r);
}

void DrawQueue::EndGroup() {
    CloseItem();
    if (groups_.empty()) return;
    const Group g = groups_.back();
    groups_.pop_back();
    if (items_.size() == g.firstItem) return;  // an empty group takes no place
    SortItems(g.firstItem);
    // The group's ranges in draw order, joined where one simply continues the last. A nested
    // group's ranges are read by index: adding to the list may move it.
    const size_t first = ranges_.size();
    for (size_t i = g.firstItem; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.rangeCount == 0) {
            AddRange({item.first, item.end}, first);
        } else {
            const uint32_t from = item.first, count = item.rangeCount;
            for (uint32_t k = 0; k < count; ++k) AddRange(ranges_[from + k], first);
        }
    }
    items_.resize(g.firstItem);
    items_.push_back({g.layer, g.order, g.sequence, uint32_t(first), 0, uint32_t(ranges_.size() - first)});
}

void DrawQueue::Emit(Range r, DrawList& out) {
    for (uint32_t c = r.first; c < r.end; ++c) {
        const DrawCommand& cmd = commandScratch_[c];
        const int* from = indexScratch_.data() + (size_t(cmd.firstIndex) - baseIndex_);
        const size_t count = size_t(cmd.indexCount);
        size_t first;
        if (inPlace_) {
            first = written_;
            std::copy(from, from + count, out.indices.data() + first);
            written_ += count;
        } else {
            first = out.indices.size();
            for (size_t i = 0; i < count; ++i) out.indices.push_back(from[i] + vertexOffset_);
        }
        if (!out.commands.empty()) {
            DrawCommand& last = out.commands.back();
            if (last.SameState(cmd) && size_t(last.firstIndex + last.indexCount) == first) {
                last.indexCount += cmd.indexCount;
                continue;
            }
        }
        DrawCommand merged = cmd;
        merged.firstIndex = int(first);
        out.commands.push_back(merged);
    }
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
    inPlace_ = &src == &out;
    if (inPlace_) {
        // The same indices come back, reordered, over the ones recorded.
        written_ = baseIndex_;
        vertexOffset_ = 0;
        out.commands.resize(baseCommand_);
    } else {
        vertexOffset_ = int(out.vertices.size());
        out.vertices.insert(out.vertices.end(), src.vertices.begin(), src.vertices.end());
        out.indices.reserve(out.indices.size() + indexScratch_.size());
    }
    for (const Item& item : items_) {
        if (item.rangeCount == 0) {
            Emit({item.first, item.end}, out);
        } else {
            for (uint32_t k = 0; k < item.rangeCount; ++k) Emit(ranges_[item.first + k], out);
        }
    }
    // Indices drawn outside every item are dropped, as their commands are.
    if (inPlace_) out.indices.resize(written_);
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
