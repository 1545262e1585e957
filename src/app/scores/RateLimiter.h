// A token bucket per client address: each address may send `burst` requests at once and
// `perSecond` a second after that. One address flooding the server is refused while the
// others are served as usual.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Vantrel::app::scores {

class RateLimiter {
public:
    // perSecond <= 0: no limit.
    RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}
    // Takes one request's token for `address` at `nowSeconds` (any steady clock); false when
    // its bucket is empty.
    bool Allow(const std::string& address, double nowSeconds);

private:
    struct Bucket {
        double tokens = 0, at = 0;
    };
    double rate_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    double lastSweep_ = 0;
};

}  // namespace Vantrel::app::scores
