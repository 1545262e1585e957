#include "platform/core/Event.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <span>
#include <utility>

namespace vt {

namespace {
// Hands out the block set in `t_held` once, then the pool's: how a claimed listener is made in
// the block its claim took. Stateless, so the blocks it makes are of the pool allocator's size.
thread_local void* t_held = nullptr;
template <class T>
struct HeldFirst {
    using value_type = T;
    HeldFirst() = default;
    template <class U>
    HeldFirst(const HeldFirst<U>&) noexcept {}  // NOLINT: rebinding is implicit
    T* allocate(std::size_t n) {
        if (void* block = std::exchange(t_held, nullptr)) return static_cast<T*>(block);
        return static_cast<T*>(PoolAllocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { PoolRelease(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HeldFirst<U>&) const noexcept { return true; }
};
}  // namespace

template <class Alloc>
Subscription Event::Add(const Object* owner, vt::Function<void()> listener, Alloc alloc) {
    if (claims_ && listeners_.size() + claims_ >= listeners_.capacity())
        Room(std::max(2 * listeners_.capacity(), listeners_.size() + 1 + claims_));
    // Panes and blocks subscribe as each lane starts working: from the pool, not the heap.
    auto entry = owner ? std::allocate_shared<Listener>(alloc, Listener{std::move(listener), owner->Life(), true})
                       : std::allocate_shared<Listener>(alloc, Listener{std::move(listener), {}, false});
    listeners_.push_back(entry);
    Subscription s;
    s.id_ = entry;
    return s;
}

Subscription Event::Subscribe(vt::Function<void()> listener) {
    return Add(nullptr, std::move(listener), PoolAllocator<Listener>());
}

Subscription Event::Subscribe(const Object* owner, vt::Function<void()> listener) {
    return Add(owner, std::move(listener), PoolAllocator<Listener>());
}

Subscription Event::SubscribeClaimed(const Object* owner, vt::Function<void()> listener) {
    if (claims_ == 0) return Subscribe(owner, std::move(listener));
    --claims_;  // its room is in the list already, its block kept aside
    if (!held_.empty()) {
        t_held = held_.back();
        held_.pop_back();
    }
    Subscription s = Add(owner, std::move(listener), HeldFirst<Listener>());
    t_held = nullptr;
    return s;
}

void Event::Clear() {
    listeners_.clear();
    claims_ = 0;
    for (void* block : held_) PoolRelease(block, SharedBlockBytes<Listener>());
    held_.clear();
}

void Event::Unsubscribe(Subscription& subscription) {
    auto target = subscription.id_.lock();
    subscription.id_.reset();
    if (!target) return;
    auto it = std::find(listeners_.begin(), listeners_.end(), std::static_pointer_cast<Listener>(target));
    if (it != listeners_.end()) listeners_.erase(it);
}

void Event::Room(size_t count) {
    if (listeners_.capacity() < count) listeners_.reserve(count);
    if (spare_.capacity() < count) spare_.reserve(count);
}

void Event::Claim(size_t count) {
    claims_ += count;
    Room(listeners_.size() + claims_);
    // The blocks are held by the event rather than left in the pool, where anything else of
    // their size could take them first.
    held_.reserve(held_.size() + count);
    for (size_t i = 0; i < count; ++i) held_.push_back(PoolAllocate(SharedBlockBytes<Listener>()));
}

void Event::Reserve(size_t more) {
    Room(listeners_.size() + more);
    // The blocks given before are still the pool's (a listener dropped gives its block back),
    // so only a larger claim than any before adds to them.
    if (more > pooled_) {
        PoolAdd(SharedBlockBytes<Listener>(), more - pooled_);
        pooled_ = more;
    }
}

bool Event::HasListeners() const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [](const auto& l) { return !l->owned || !l->owner.expired(); });
}

void Event::Raise() {
    if (observer_) observer_();
    // Drop listeners whose owner died, then dispatch over a snapshot.
    std::erase_if(listeners_, [](const auto& l) { return l->owned && l->owner.expired(); });
    if (listeners_.empty()) return;
    // Most events have a few listeners: their snapshot is on the stack. A longer one's memory
    // is kept for the next raise; a raise nested in a listener of this event finds none and
    // takes its own.
    constexpr size_t kFew = 8;
    std::shared_ptr<Listener> few[kFew];
    std::vector<std::shared_ptr<Listener>> many;
    std::span<std::shared_ptr<Listener>> snapshot;
    if (listeners_.size() <= kFew) {
        std::copy(listeners_.begin(), listeners_.end(), few);
        snapshot = std::span(few, listeners_.size());
    } else {
        many = std::move(spare_);
        many.assign(listeners_.begin(), listeners_.end());
        snapshot = many;
    }
    // A listener may destroy the event itself (a button's click closing its screen): then
    // nothing of it may be touched after the dispatch.
    RaiseFrame frame{false, raising_};
    raising_ = &frame;
    for (auto& l : snapshot) {
        // The snapshot keeps a listener removed mid-dispatch, but never one whose owner is gone.
        if (l->owned && l->owner.expired()) continue;
        l->fn();
        if (frame.eventDestroyed) return;
    }
    raising_ = frame.outer;
    for (auto& l : snapshot) l.reset();
    if (many.capacity() > spare_.capacity()) spare_ = std::move(many);
}

Event::~Event() {
    for (RaiseFrame* f = raising_; f; f = f->outer) f->eventDestroyed = true;
    for (void* block : held_) PoolRelease(block, SharedBlockBytes<Listener>());
}

}  // namespace vt
