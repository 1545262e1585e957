// A copyable callable of a given signature, for the engine's and the game's stored callbacks.
// Compared with std::function it carries, per kind of callable, one call thunk and at most one
// manager (copy, move and destroy in a single function) instead of a table of virtual slots, and
// callables that copy as plain bytes (a lambda holding pointers, numbers or references) need no
// manager at all. The browser's download is mostly made of such per-callable code.
//
// Callables of up to 16 bytes that move without throwing are kept in place; larger ones go to
// the heap. A moved-from function is empty. Calling an empty one ends the program.
#pragma once
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace vt {

namespace function_detail {
[[noreturn]] void EmptyCall();
// Scalars travel to the thunk by value (in registers), everything else by reference.
template <class T>
using Pass = std::conditional_t<std::is_scalar_v<T>, T, T&&>;
}  // namespace function_detail

template <class Signature>
class Function;

template <class R, class... Args>
class Function<R(Args...)> {
    template <class F, class D = std::decay_t<F>>
    using Accepts = std::enable_if_t<!std::is_same_v<D, Function> && std::is_invocable_r_v<R, D&, Args...>>;

public:
    Function() noexcept = default;
    Function(std::nullptr_t) noexcept {}  // NOLINT: as std::function
    template <class F, class = Accepts<F>>
    Function(F&& f) {  // NOLINT: implicit, as std::function
        using D = std::decay_t<F>;
        if constexpr (std::is_function_v<std::remove_reference_t<F>>) {
            // a function itself, never null
        } else if constexpr (std::is_constructible_v<bool, const D&>) {
            if (!static_cast<bool>(f)) return;  // a null pointer or an empty std::function
        }
        if constexpr (kInPlace<D>) {
            ::new (static_cast<void*>(store_.bytes)) D(std::forward<F>(f));
            if constexpr (!kPlainBytes<D>) manage_ = &ManageInPlace<D>;
        } else {
            store_.heap = new D(std::forward<F>(f));
            manage_ = &ManageHeap<D>;
        }
        invoke_ = &Invoke<D>;
    }
    Function(const Function& o) { CopyFrom(o); }
    Function(Function&& o) noexcept { MoveFrom(o); }
    ~Function() { Reset(); }

    Function& operator=(const Function& o) {
        if (this != &o) {
            Function copy(o);
            Reset();
            MoveFrom(copy);
        }
        return *this;
    }
    Function& operator=(Function&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    Function& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    template <class F, class = Accepts<F>>
    Function& operator=(F&& f) {
        Function made(std::forward<F>(f));
        Reset();
        MoveFrom(made);
        return *this;
    }

    void swap(Function& o) noexcept {
        Function held(std::move(o));
        o = std::move(*this);
        *this = std::move(held);
    }

    explicit operator bool() const noexcept { return invoke_ != nullptr; }
    friend bool operator==(const Function& f, std::nullptr_t) noexcept { return !f; }

    R operator()(Args... args) const {
        if (!invoke_) function_detail::EmptyCall();
        return invoke_(&store_, std::forward<Args>(args)...);
    }

private:
    static constexpr std::size_t kInline = 16;
    union Store {
        void* heap;
        double alignment;
        unsigned char bytes[kInline];
    };
    enum class Op { Copy, Move, Destroy };
    // Copy and Move construct `to` from `from`; Move and Destroy end `from`.
    using Manager = void (*)(Op, Store* from, Store* to);
    using Invoker = R (*)(const Store*, function_detail::Pass<Args>...);

    template <class D>
    static constexpr bool kInPlace =
        sizeof(D) <= kInline && alignof(D) <= alignof(Store) && std::is_nothrow_move_constructible_v<D>;
    template <class D>
    static constexpr bool kPlainBytes = std::is_trivially_copyable_v<D> && std::is_trivially_destructible_v<D>;

    template <class D>
    static D& Held(const Store* s) {
        if constexpr (kInPlace<D>) return *std::launder(reinterpret_cast<D*>(const_cast<unsigned char*>(s->bytes)));
        else return *static_cast<D*>(s->heap);
    }
    template <class D>
    static R Invoke(const Store* s, function_detail::Pass<Args>... args) {
        if constexpr (std::is_void_v<R>) std::invoke(Held<D>(s), std::forward<Args>(args)...);
        else return std::invoke(Held<D>(s), std::forward<Args>(args)...);
    }
    template <class D>
    static void ManageInPlace(Op op, Store* from, Store* to) {
        D& held = Held<D>(from);
        if (op == Op::Copy) {
            ::new (static_cast<void*>(to->bytes)) D(held);
            return;
        }
        if (op == Op::Move) ::new (static_cast<void*>(to->bytes)) D(std::move(held));
        held.~D();
    }
    template <class D>
    static void ManageHeap(Op op, Store* from, Store* to) {
        if (op == Op::Copy) to->heap = new D(Held<D>(from));
        else if (op == Op::Move) to->heap = from->heap;
        else delete static_cast<D*>(from->heap);
    }

    void CopyFrom(const Function& o) {
        if (o.manage_) o.manage_(Op::Copy, const_cast<Store*>(&o.store_), &store_);
        else store_ = o.store_;
        manage_ = o.manage_;
        invoke_ = o.invoke_;
    }
    void MoveFrom(Function& o) noexcept {
        if (o.manage_) o.manage_(Op::Move, &o.store_, &store_);
        else store_ = o.store_;
        manage_ = o.manage_;
        invoke_ = o.invoke_;
        o.manage_ = nullptr;
        o.invoke_ = nullptr;
    }
    void Reset() noexcept {
        Manager manage = manage_;
        manage_ = nullptr;
        invoke_ = nullptr;
        if (manage) manage(Op::Destroy, &store_, nullptr);
    }

    Store store_{};
    Invoker invoke_ = nullptr;
    Manager manage_ = nullptr;
};

}  // namespace vt
