// A multicast callback without arguments. A raise calls exactly the listeners that were
// subscribed when it began, in subscription order; changes made during a dispatch take
// effect from the next one. A listener bound to an owner is dropped once the owner dies.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Function.h"
#include "platform/scene/Object.h"

namespace vt {

class Subscription {
public:
    Subscription() = default;
    bool Active() const { return !id_.expired(); }

private:
    friend class Event;
    std::weak_ptr<void> id_;
};

class Event {
public:
    Event() = default;
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Subscription Subscribe(vt::Function<void()> listener);
    // The listener lives no longer than `owner`.
    Subscription Subscribe(const Object* owner, vt::Function<void()> listener);
    void Unsubscribe(Subscription& subscription);
    void Raise();
    bool HasListeners() const;
    // Room for `more` listeners beyond those it has (the lists, a raise's snapshot, the pool's
    // blocks), so that subscribing them takes nothing from the heap. The pool's blocks are
    // counted as a claim: asking again for as many or fewer adds none.
    void Reserve(size_t more);
    // Room for `count` listeners that subscribe later than the others (a component that
    // subscribes when it first comes to life, in play) with SubscribeClaimed, whoever
    // subscribes meanwhile: claims add up, and the room they hold is no one else's.
    void Claim(size_t count);
    // Subscribe into room claimed before (one claim each).
    Subscription SubscribeClaimed(const Object* owner, vt::Function<void()> listener);
    void Clear();
    // Hook for tracing: called at the start of every raise, before any listener.
    void SetRaiseObserver(vt::Function<void()> observer) { observer_ = std::move(observer); }

private:
    struct Listener {
        vt::Function<void()> fn;
        std::weak_ptr<char> owner;
        bool owned = false;
    };
    std::vector<std::shared_ptr<Listener>> listeners_;
    std::vector<std::shared_ptr<Listener>> spare_;  // a raise's snapshot, kept for the next
    // The raises under way, innermost first, so that destroying the event can tell them.
    struct RaiseFrame {
        bool eventDestroyed;
        RaiseFrame* outer;
    };
    RaiseFrame* raising_ = nullptr;
    size_t pooled_ = 0;  // the most listener blocks Reserve has added to the pool
    size_t claims_ = 0;  // listeners claimed (Claim) and not subscribed yet
    std::vector<void*> held_;  // their blocks, taken from the pool when they were claimed
    void Room(size_t count);
    template <class Alloc>
    Subscription Add(const Object* owner, vt::Function<void()> listener, Alloc alloc);
    vt::Function<void()> observer_;
};

}  // namespace vt
