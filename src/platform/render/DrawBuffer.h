// The growable array the draw list keeps its vertices and indices in: std::vector's interface
// as far as the backends and the tests use it (size, data, indexing, iteration, push_back,
// insert, resize, reserve), plus Extend, which hands out room for n more elements without
// first clearing it. A quad is four vertices and six indices written once each; through a
// vector they were written twice (resize) or copied through a general range insert, in the
// loop every sprite, glyph and particle of every frame goes through.
//
// Only for trivially copyable elements; its memory comes from operator new, like a vector's.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

namespace vt {

template <class T>
class DrawBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    DrawBuffer() = default;
    DrawBuffer(const DrawBuffer& o) { assign(o.begin(), o.end()); }
    DrawBuffer(DrawBuffer&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
        o.data_ = nullptr;
        o.size_ = o.capacity_ = 0;
    }
    DrawBuffer& operator=(const DrawBuffer& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    DrawBuffer& operator=(DrawBuffer&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
        return *this;
    }
    ~DrawBuffer() { Free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void clear() { size_ = 0; }
    void reserve(size_t n) {
        if (n > capacity_) Reallocate(n);
    }
    // New elements are value-initialised, as a vector's are.
    void resize(size_t n) {
        if (n > size_) {
            T* p = Extend(n - size_);
            std::fill(p, data_ + n, T{});
        } else {
            size_ = n;
        }
    }
    void push_back(const T& v) {
        if (size_ == capacity_) Grow(1);
        data_[size_++] = v;
    }
    // Room for `n` more elements at the end, to be written by the caller before anything
    // reads them: their contents are whatever the memory held.
    T* Extend(size_t n) {
        if (capacity_ - size_ < n) Grow(n);
        T* p = data_ + size_;
        size_ += n;
        return p;
    }
    template <class It>
    void assign(It first, It last) {
        size_ = 0;
        insert(end(), first, last);
    }
    // Inserts [first, last) (which must not lie in this buffer) before `at`.
    template <class It>
    T* insert(const T* at, It first, It last) {
        const size_t offset = size_t(at - data_), n = size_t(std::distance(first, last));
        if (n == 0) return data_ + offset;
        Extend(n);
        T* pos = data_ + offset;
        if (offset + n < size_) std::memmove(pos + n, pos, (size_ - n - offset) * sizeof(T));
        std::copy(first, last, pos);
        return pos;
    }

private:
    void Grow(size_t more) { Reallocate(std::max({size_ + more, capacity_ * 2, size_t(64)})); }
    void Reallocate(size_t capacity) {
        T* p = static_cast<T*>(::operator new(capacity * sizeof(T)));
        if (size_) std::memcpy(static_cast<void*>(p), data_, size_ * sizeof(T));
        Free(data_);
        data_ = p;
        capacity_ = capacity;
    }
    static void Free(T* p) {
        if (p) ::operator delete(p);
    }

    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

}  // namespace vt
