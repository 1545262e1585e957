/*
 * Keeps the slots searchable as entries come and go. Inserting grows the array first if it would
 * pass half full, so an empty slot always remains to end a probe. Growing places every entry
 * again, because its home slot depends on the array's size.
 */
#include "platform/core/PointerTable.h"

namespace vt {

PointerTable::PointerTable(std::size_t capacity) {
    std::size_t n = 2;
    while (n < capacity) n *= 2;
    slots_.assign(n, Entry{});
}

void PointerTable::Place(const Entry& e) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Hash(e.key) & mask;
    while (slots_[i].key) i = (i + 1) & mask;
    slots_[i] = e;
}

void PointerTable::Grow(std::size_t slots) {
    std::vector<Entry> old(slots);
    old.swap(slots_);
    for (const Entry& e : old)
        if (e.key) Place(e);
}

void PointerTable::Reserve(std::size_t count) {
    std::size_t n = slots_.size();
    while (count * 2 > n) n *= 2;
    if (n != slots_.size()) Grow(n);
}

void PointerTable::Insert(const void* key, uint32_t value) {
    // With 64 slots the 33rd entry doubles the array, since 66 > 64.
    if ((size_ + 1) * 2 > slots_.size()) Grow(slots_.size() * 2);
    Place({key, value});
    ++size_;
}

bool PointerTable::Erase(const void* key) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Hash(key) & mask;
    for (; slots_[i].key != key; i = (i + 1) & mask)
        if (!slots_[i].key) return false;
    // Every entry after the gap that would no longer be found from its home slot moves into it.
    for (std::size_t j = (i + 1) & mask; slots_[j].key; j = (j + 1) & mask) {
        const std::size_t home = Hash(slots_[j].key) & mask;
        // Distances wrap around the array. With the gap at 2, an entry at 4 whose home is 2 moves
        // (2 >= 2), while one at 3 whose home is 3 stays (0 < 1).
        if (((j - home) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Entry{};
    --size_;
    return true;
}

}  // namespace vt
