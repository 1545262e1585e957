// Recording implementations of the service interfaces: each keeps its recent requests,
// forwards every one to an optional observer, and can be scripted from tests and the headless
// runner. The records have a one-line JSON form for the trace.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Function.h"
#include "platform/services/Services.h"

namespace vt {

// ---------------------------------------------------------------------------------------
// Records and their trace form
// ---------------------------------------------------------------------------------------

struct VibrationRecord {
    std::string kind;
    friend bool operator==(const VibrationRecord&, const VibrationRecord&) = default;
};

struct UrlRecord {
    std::string url;
    friend bool operator==(const UrlRecord&, const UrlRecord&) = default;
};

struct ShareRecord {
    std::string text;
    friend bool operator==(const ShareRecord&, const ShareRecord&) = default;
};

struct LeaderboardRecord {
    enum class Call { SignIn, ReportScore, ShowLeaderboard };
    Call call = Call::ReportScore;
    int64_t score = 0;  // ReportScore
    bool ok = false;    // SignIn: the outcome delivered
    friend bool operator==(const LeaderboardRecord&, const LeaderboardRecord&) = default;
};

struct AnalyticsRecord {
    enum class Kind { Progression, Design };
    Kind kind = Kind::Progression;
    ProgressionStatus status = ProgressionStatus::Start;  // Progression only
    std::string id;
    std::optional<int> score;  // Progression only
    friend bool operator==(const AnalyticsRecord&, const AnalyticsRecord&) = default;
};

// Requests made to the ads SDK and the notifications it delivered, in order.
struct AdsRecord {
    enum class What {
        Initialize, LoadRewarded, ShowRewarded, ShowConsentDialog,   // asked by the game
        Initialized, Loaded, Reward, Closed, Consent                 // delivered to it
    };
    What what = What::Initialize;
    bool ok = false;  // Loaded, Consent
    friend bool operator==(const AdsRecord&, const AdsRecord&) = default;
};

// One JSON object per record, keys in a fixed order:
//   {"ev":"vibrate","kind":"..."}            {"ev":"url","url":"..."}
//   {"ev":"share","text":"..."}
//   {"ev":"leaderboard","score":N}           (sign-in: {"ev":"leaderboard","call":"sign_in","ok":true},
//                                             screen: {"ev":"leaderboard","call":"show"})
//   {"ev":"analytics","kind":"progression","status":"start","id":"Level_1"} [,"score":N]
//   {"ev":"analytics","kind":"design","id":"tutorial_end"}
//   {"ev":"ads","what":"load_rewarded"}      ("loaded" and "consent" add ,"ok":true|false)
std::string ToJson(const VibrationRecord& r);
std::string ToJson(const UrlRecord& r);
std::string ToJson(const ShareRecord& r);
std::string ToJson(const LeaderboardRecord& r);
std::string ToJson(const AnalyticsRecord& r);
std::string ToJson(const AdsRecord& r);

// ---------------------------------------------------------------------------------------
// Recording implementations
// ---------------------------------------------------------------------------------------

// The most recent records of one recorder, oldest first: at most kCapacity are kept, so a
// game that runs for days holds a fixed amount however much it asks of its services. The
// observer (the trace, a file sink) is where every record goes; this is for looking back a
// little. Reads like a vector; Total() counts every record ever added.
template <class T>
class RecordWindow {
public:
    static constexpr std::size_t kCapacity = 256;
    using value_type = T;

    // The whole window's room at once, so that recording in play takes nothing from the heap
    // (the newest record takes the oldest one's place once it is full).
    RecordWindow() { items_.reserve(kCapacity); }

    void push_back(T record) {
        if (items_.size() < kCapacity) {
            items_.push_back(std::move(record));
        } else {
            items_[oldest_] = std::move(record);
            oldest_ = (oldest_ + 1) % kCapacity;
        }
        ++total_;
    }
    void clear() {
        items_.clear();
        oldest_ = 0;
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t i) const { return items_[(oldest_ + i) % items_.size()]; }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    std::size_t Total() const { return total_; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const_iterator(const RecordWindow* w, std::size_t i) : w_(w), i_(i) {}
        reference operator*() const { return (*w_)[i_]; }
        pointer operator->() const { return &(*w_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++i_;
            return was;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return {it.w_, it.i_ + std::size_t(n)}; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.i_ == b.i_ && a.w_ == b.w_; }

    private:
        const RecordWindow* w_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const RecordWindow& a, const std::vector<T>& b) {
        return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
    }

private:
    std::vector<T> items_;
    std::size_t oldest_ = 0;  // where the oldest record is, once the window is full
    std::size_t total_ = 0;
};

class RecordingVibration final : public IVibration {
public:
    void Vibrate(std::string_view kind) override;
    RecordWindow<VibrationRecord> records;
    vt::Function<void(const VibrationRecord&)> observer;
};

// Stands in for a phone's opener: app links are answered (the headless runner plays the phone).
class RecordingUrlOpener final : public IUrlOpener {
public:
    void Open(std::string_view url) override;
    bool OpensAppLinks() const override { return opensAppLinks; }
    bool opensAppLinks = true;
    RecordWindow<UrlRecord> records;
    vt::Function<void(const UrlRecord&)> observer;
};

class RecordingShare final : public IShare {
public:
    void Share(std::string_view text) override;
    std::vector<ShareRecord> records;
    vt::Function<void(const ShareRecord&)> observer;
};

// Sign-in succeeds or fails as configured and answers at once. Score reports and the
// screen are recorded whether or not signed in: checking that is the caller's business.
class RecordingLeaderboard final : public ILeaderboard {
public:
    void SignIn(vt::Function<void(bool ok)> done) override;
    void ReportScore(int64_t score) override;
    void ShowLeaderboard() override;
    bool IsSignedIn() const override { return signedIn_; }

    void SetSignInResult(bool ok) { signInResult_ = ok; }

    RecordWindow<LeaderboardRecord> records;
    vt::Function<void(const LeaderboardRecord&)> observer;

private:
    void Add(LeaderboardRecord r);
    bool signInResult_ = true;
    bool signedIn_ = false;
};

class RecordingAnalytics final : public IAnalytics {
public:
    void Initialize() override { ++initializeCount; }
    void Progression(ProgressionStatus status, std::string id,
                     std::optional<int> score = std::nullopt) override;
    void Design(std::string id) override;

    int initializeCount = 0;
    RecordWindow<AnalyticsRecord> records;
    vt::Function<void(const AnalyticsRecord&)> observer;

private:
    void Add(AnalyticsRecord r);
};

// A scriptable stand-in for the ads SDK. Initialize() reports readiness at once. Each
// LoadRewarded() either answers at once (LoadMode::Succeed / Fail) or waits for
// FinishLoad(ok) (LoadMode::Manual). ShowRewarded() starts showing a loaded video; the
// script then ends it with CompleteRewarded() (reward, then close) or SkipRewarded()
// (close only). The consent dialog answers at once with the configured answer.
class RecordingAds final : public IAds {
public:
    enum class LoadMode { Succeed, Fail, Manual };

    void Initialize() override;
    void LoadRewarded() override;
    bool IsRewardedReady() const override { return ready_; }
    void ShowRewarded() override;
    void ShowConsentDialog() override;

    void SetLoadMode(LoadMode mode) { loadMode_ = mode; }
    void SetConsentAnswer(bool ok) { consentAnswer_ = ok; }

    // Each returns false, and does nothing, when there is nothing to finish.
    bool FinishLoad(bool ok);   // answers the oldest load still pending
    bool CompleteRewarded();    // the video showing is watched to the end
    bool SkipRewarded();        // the video showing is closed early

    bool IsShowing() const { return showing_; }
    int PendingLoads() const { return pendingLoads_; }

    RecordWindow<AdsRecord> records;
    vt::Function<void(const AdsRecord&)> observer;

private:
    void Add(AdsRecord::What what, bool ok = false);
    void DeliverLoad(bool ok);

    LoadMode loadMode_ = LoadMode::Succeed;
    bool consentAnswer_ = true;
    bool ready_ = false;
    bool showing_ = false;
    int pendingLoads_ = 0;
};

// One of each recording implementation, and the Services view over them.
struct RecordingServices {
    RecordingVibration vibration;
    RecordingUrlOpener urls;
    RecordingAds ads;
    RecordingLeaderboard leaderboard;
    RecordingAnalytics analytics;
    RecordingShare share;

    RecordingServices() = default;
    RecordingServices(const RecordingServices&) = delete;  // View() points into this object
    RecordingServices& operator=(const RecordingServices&) = delete;

    Services View() { return {&vibration, &urls, &ads, &leaderboard, &analytics, &share}; }
};

}  // namespace vt
