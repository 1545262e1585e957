// A callback without arguments that keeps callables of up to 48 bytes in place: a lambda that
// holds a couple of weak handles (a Ref is 24 bytes, beyond what std::function keeps in place)
// then costs no allocation. Larger callables go to the heap. Move-only; callers that pass a
// lambda or a std::function convert implicitly.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vt {

class Callback {
public:
    Callback() noexcept = default;
    Callback(std::nullptr_t) noexcept {}  // NOLINT: as std::function
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, Callback> && std::is_invocable_r_v<void, D&>>>
    Callback(F&& f) {  // NOLINT: implicit, as std::function
        if constexpr (std::is_constructible_v<bool, const D&>) {
            if (!static_cast<bool>(f)) return;  // an empty std::function or a null pointer
        }
        if constexpr (sizeof(D) <= kInline && alignof(D) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<D>) {
            ::new (static_cast<void*>(buffer_)) D(std::forward<F>(f));
            ops_ = &InlineOps<D>::ops;
        } else {
            *reinterpret_cast<D**>(buffer_) = new D(std::forward<F>(f));
            ops_ = &HeapOps<D>::ops;
        }
    }
    Callback(Callback&& o) noexcept { MoveFrom(o); }
    Callback& operator=(Callback&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    Callback& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    void operator()() const { ops_->call(const_cast<unsigned char*>(buffer_)); }

private:
    static constexpr std::size_t kInline = 48;
    struct Ops {
        void (*call)(void*);
        void (*move)(void* from, void* to) noexcept;  // to raw memory; `from` is destroyed
        void (*destroy)(void*) noexcept;
    };
    template <class D>
    struct InlineOps {
        static D& At(void* p) { return *std::launder(static_cast<D*>(p)); }
        static constexpr Ops ops{
            [](void* p) { At(p)(); },
            [](void* from, void* to) noexcept {
                ::new (to) D(std::move(At(from)));
                At(from).~D();
            },
            [](void* p) noexcept { At(p).~D(); },
        };
    };
    template <class D>
    struct HeapOps {
        static D*& At(void* p) { return *static_cast<D**>(p); }
        static constexpr Ops ops{
            [](void* p) { (*At(p))(); },
            [](void* from, void* to) noexcept { *static_cast<D**>(to) = At(from); },
            [](void* p) noexcept { delete At(p); },
        };
    };

    void MoveFrom(Callback& o) noexcept {
        if (!o.ops_) return;
        o.ops_->move(o.buffer_, buffer_);
        ops_ = o.ops_;
        o.ops_ = nullptr;
    }
    void Reset() noexcept {
        if (!ops_) return;
        const Ops* ops = ops_;
        ops_ = nullptr;
        ops->destroy(buffer_);
    }

    alignas(std::max_align_t) unsigned char buffer_[kInline];
    const Ops* ops_ = nullptr;
};

}  // namespace vt
