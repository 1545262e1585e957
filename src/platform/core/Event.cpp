#include "platform/core/Event.h"
#include "platform/core/Function.h"

#include <algorithm>

namespace vt {

Subscription Event::Subscribe(vt::Function<void()> listener) {
    // Panes and blocks subscribe as each lane starts working: from the pool, not the heap.
    auto entry = std::allocate_shared<Listener>(PoolAllocator<Listener>(), Listener{std::move(listener), {}, false});
    listeners_.push_back(entry);
    Subscription s;
    s.id_ = entry;
    return s;
}

Subscription Event::Subscribe(const Object* owner, vt::Function<void()> listener) {
    if (!owner) return Subscribe(std::move(listener));
    auto entry = std::allocate_shared<Listener>(PoolAllocator<Listener>(), Listener{std::move(listener), owner->Life(), true});
    listeners_.push_back(entry);
    Subscription s;
    s.id_ = entry;
    return s;
}

void Event::Unsubscribe(Subscription& subscription) {
    auto target = subscription.id_.lock();
    subscription.id_.reset();
    if (!target) return;
    auto it = std::find(listeners_.begin(), listeners_.end(), std::static_pointer_cast<Listener>(target));
    if (it != listeners_.end()) listeners_.erase(it);
}

void Event::Reserve(size_t more) {
    const size_t count = listeners_.size() + more;
    if (listeners_.capacity() < count) listeners_.reserve(count);
    if (spare_.capacity() < count) spare_.reserve(count);
    PoolReserve(SharedBlockBytes<Listener>(), more);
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
    // The snapshot's memory is kept for the next raise; a raise nested in a listener of this
    // event finds none and takes its own.
    std::vector<std::shared_ptr<Listener>> snapshot = std::move(spare_);
    snapshot.assign(listeners_.begin(), listeners_.end());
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
    snapshot.clear();
    if (snapshot.capacity() > spare_.capacity()) spare_ = std::move(snapshot);
}

Event::~Event() {
    for (RaiseFrame* f = raising_; f; f = f->outer) f->eventDestroyed = true;
}

}  // namespace vt
