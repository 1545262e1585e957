#include "app/scores/RateLimiter.h"

#include <algorithm>

namespace Vantrel::app::scores {

bool RateLimiter::Allow(const std::string& address, double now) {
    if (rate_ <= 0) return true;
    std::lock_guard lock(mutex_);
    // Buckets that have filled up again are the same as none: dropped now and then, so that
    // many addresses seen once do not pile up.
    const double refill = burst_ / rate_;
    if (now - lastSweep_ > std::max(refill, 1.0) && buckets_.size() > 1024) {
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = now - it->second.at >= refill ? buckets_.erase(it) : std::next(it);
        lastSweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + (now - b.at) * rate_);
        b.at = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace Vantrel::app::scores
