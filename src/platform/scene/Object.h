// Identity and lifetime for everything that lives in the scene. An Object carries a life
// token; Ref<T> is a weak handle that resolves to null once its object has been destroyed,
// which is what lets tweens, sequences, delayed calls and events never touch freed memory.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/Pool.h"

namespace vt {

// The engine's own type identity, so that nothing asks the compiler's RTTI (the browser build
// is made without it): one address per type, of a variable that is not constant, so that no
// linker folds two of them into one.
using TypeId = const void*;
namespace type_detail {
template <class T>
inline char tag = 0;
}
template <class T>
constexpr TypeId TypeIdOf() {
    return &type_detail::tag<std::remove_cv_t<T>>;
}

class Object {
public:
    // Kinds that are looked up by a base or an interface declare themselves with VT_KIND; an
    // object answers for its declared kinds and their bases, with the matching part of itself.
    using VtKind = Object;
    virtual void* CastTo(TypeId t) { return t == TypeIdOf<Object>() ? this : nullptr; }

    Object() : life_(NewLife()), serial_(NextSerial()) {}
    Object(const Object&) : Object() {}  // a copy is a new object with its own life
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    bool Alive() const { return life_ != nullptr; }
    std::weak_ptr<char> Life() const { return life_; }
    // Creation order: stable across runs, used wherever "scene order" must be reproducible.
    uint64_t Serial() const { return serial_; }

protected:
    // Ends the object's life for every weak handle; memory is reclaimed separately.
    void EndLife() { life_.reset(); }
    // Makes kept memory a new object: a new life (old handles stay expired) and a new place in
    // creation order, as if it had just been constructed.
    void Renew() {
        life_.reset();  // first, so that its block (when no handle holds it) makes the new one
        life_ = NewLife();
        serial_ = NextSerial();
    }

private:
    // From the pool: lanes recycled all through play renew dozens of objects each.
    static std::shared_ptr<char> NewLife() { return std::allocate_shared<char>(PoolAllocator<char>(), 0); }
    static uint64_t NextSerial() {
        static uint64_t next = 0;
        return ++next;
    }
    std::shared_ptr<char> life_;
    uint64_t serial_;
};

namespace type_detail {
template <class Self, class Base>
void* CastPart(Self* self, TypeId t) {
    if constexpr (std::is_base_of_v<Object, Base>)
        return self->Base::CastTo(t);
    else  // an interface, which is no object: it is only ever asked for by its own kind
        return t == TypeIdOf<Base>() ? static_cast<Base*>(self) : nullptr;
}
template <class T>
constexpr bool Declared() {
    if constexpr (std::is_base_of_v<Object, T>)
        return std::is_same_v<typename T::VtKind, T>;
    else
        return true;
}
template <class Self, class... Bases>
void* CastBases(Self* self, TypeId t) {
    void* p = nullptr;
    ((p = CastPart<Self, Bases>(self, t)) || ...);
    return p;
}
}  // namespace type_detail

// `o` as a T when it is one (a declared kind, or a base of one), else null.
template <class T>
T* As(Object* o) {
    static_assert(type_detail::Declared<T>(), "As<T> needs T to declare itself with VT_KIND");
    return o ? static_cast<T*>(o->CastTo(TypeIdOf<T>())) : nullptr;
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : ptr_(p), life_(p ? p->Life() : std::weak_ptr<char>()) {}  // NOLINT: implicit on purpose
    T* Get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when it once pointed at something that has since died.
    bool Expired() const { return ptr_ && life_.expired(); }
    T* Raw() const { return ptr_; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<char> life_;
};

// Lists of objects kept sorted by creation order, the order every per-frame loop walks.
namespace serial_order {
template <class T>
auto Find(const std::vector<T*>& list, const Object* p) {
    return std::lower_bound(list.begin(), list.end(), p,
                            [](const Object* a, const Object* b) { return a->Serial() < b->Serial(); });
}
template <class T>
bool Contains(const std::vector<T*>& list, const Object* p) {
    auto it = Find(list, p);
    return it != list.end() && *it == p;
}
template <class T>
void Insert(std::vector<T*>& list, T* p) {
    // Most objects registered are the newest (a recycled lane's take new serials): they go
    // at the end, with no search and nothing moved.
    if (list.empty() || list.back()->Serial() < p->Serial()) {
        list.push_back(p);
        return;
    }
    auto it = Find(list, p);
    if (it == list.end() || *it != p) list.insert(it, p);
}
template <class T>
void Erase(std::vector<T*>& list, const Object* p) {
    if (!list.empty() && list.back() == p) {
        list.pop_back();
        return;
    }
    auto it = Find(list, p);
    if (it != list.end() && *it == p) list.erase(it);
}
}  // namespace serial_order

}  // namespace vt

// Declares a kind that can be looked up, with its direct bases (interfaces included). Put it
// at the top of the class's public part.
#define VT_KIND(Self, ...)                                                                   \
    using VtKind = Self;                                                                     \
    void* CastTo(::vt::TypeId t) override {                                                  \
        if (t == ::vt::TypeIdOf<Self>()) return this;                                        \
        return ::vt::type_detail::CastBases<Self, __VA_ARGS__>(this, t);                     \
    }
