// A map from addresses to small numbers, for a hot path that looks objects up by pointer (the
// tweens find a target's own list this way): open addressing with linear probing into one
// array kept at most half full, and deletion by backward shift (no tombstones), so a lookup is
// a few probes and steady use allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

class PointerTable {
public:
    static constexpr uint32_t kNone = 0xffffffffu;

    // Room for half of `capacity` (rounded up to a power of two) before the first growth.
    explicit PointerTable(std::size_t capacity = 64);

    // The value `key` maps to, or kNone.
    uint32_t Find(const void* key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            const Entry& e = slots_[i];
            if (e.key == key) return e.value;
            if (!e.key) return kNone;
        }
    }
    // Maps `key` (not null, not in the table yet) to `value`.
    void Insert(const void* key, uint32_t value);
    // Room for `count` entries without growing again.
    void Reserve(std::size_t count);
    // Takes `key` out; false when it was not in the table.
    bool Erase(const void* key);
    std::size_t Size() const { return size_; }

private:
    struct Entry {
        const void* key = nullptr;
        uint32_t value = 0;
    };
    static std::size_t Hash(const void* p) {
        uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(p));
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdull;
        x ^= x >> 33;
        return std::size_t(x);
    }
    void Place(const Entry& e);
    void Grow(std::size_t slots);

    std::vector<Entry> slots_;
    std::size_t size_ = 0;
};

}  // namespace vt
