// Device and outside-service interfaces (vibration, links, sharing, rewarded ads,
// leaderboard, analytics) and recording implementations that keep the recent requests, forward
// every one to an optional observer and can be scripted from tests and the headless runner.
// Everything runs on the main thread; notifications are plain callbacks the game sets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Json.h"

namespace vt {

// ---------------------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------------------

// Kinds: "pulse" (the settings' demonstration), and where the device gives feedback for
// play, "break", "perfect" and "loss".
class IVibration {
public:
    virtual ~IVibration() = default;
    virtual void Vibrate(std::string_view kind) = 0;
    // Whether breaks and losses are felt here (a phone's browser); elsewhere only the settings'
    // pulse is given, as on the phone build the game follows.
    virtual bool FeelsPlay() const { return false; }
};

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual void Open(std::string_view url) = 0;
    // Whether an installed app can answer its app links (fb://...), as on a phone. Where none
    // can (a desktop, a browser), the game opens the page's web address instead.
    virtual bool OpensAppLinks() const { return false; }
};

// How the game configures an ad mediation SDK: the configuration's ad unit, the log level,
// the one mediated network with its key, and the rewarded-video unit whose plug-in is loaded.
struct AdsConfig {
    std::string configAdUnit;
    std::string rewardedAdUnit;
    std::string logLevel = "debug";
    std::string networkName;
    std::string networkKey;
    // Where the request gives no location, the SDK's own value for "not given".
    double latitude = 99999, longitude = 99999;
};

// Hands a ready-made message to whatever the platform shares with (a share sheet, the
// clipboard).
class IShare {
public:
    virtual ~IShare() = default;
    virtual void Share(std::string_view text) = 0;
};

// One rewarded-video unit and the consent dialog of an ad mediation SDK. The game sets the
// callbacks before Initialize(); unset callbacks are skipped.
class IAds {
public:
    virtual ~IAds() = default;
    // Called once before Initialize().
    virtual void Configure(const AdsConfig&) {}
    virtual void Initialize() = 0;
    // Asks the SDK to load its consent dialog; onConsentLoaded follows when it has.
    virtual void LoadConsentDialog() {
        if (onConsentLoaded) onConsentLoaded();
    }
    std::function<void()> onConsentLoaded;
    virtual void LoadRewarded() = 0;
    virtual bool IsRewardedReady() const = 0;
    virtual void ShowRewarded() = 0;
    virtual void ShowConsentDialog() = 0;

    std::function<void()> onInitialized;     // the SDK is ready for requests
    std::function<void(bool ok)> onLoaded;   // a requested video loaded or failed to
    std::function<void()> onReward;          // the video granted its reward (may precede close)
    std::function<void()> onClosed;          // the video was closed, rewarded or not
    std::function<void(bool ok)> onConsent;  // the consent dialog was answered
};

class ILeaderboard {
public:
    virtual ~ILeaderboard() = default;
    virtual void SignIn(std::function<void(bool ok)> done) = 0;
    virtual void ReportScore(int64_t score) = 0;
    virtual void ShowLeaderboard() = 0;
    virtual bool IsSignedIn() const = 0;
};

enum class ProgressionStatus { Start, Complete, Fail };
std::string_view ToString(ProgressionStatus status);  // "start", "complete", "fail"

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void Initialize() = 0;
    virtual void Progression(ProgressionStatus status, std::string id,
                             std::optional<int> score = std::nullopt) = 0;
    virtual void Design(std::string id) = 0;
};

// The set the game is handed; the owner of the implementations outlives it.
struct Services {
    IVibration* vibration = nullptr;
    IUrlOpener* urls = nullptr;
    IAds* ads = nullptr;
    ILeaderboard* leaderboard = nullptr;
    IAnalytics* analytics = nullptr;
    IShare* share = nullptr;
};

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
    using const_iterator = typename std::deque<T>::const_iterator;
    using iterator = const_iterator;

    void push_back(T record) {
        if (items_.size() == kCapacity) items_.pop_front();
        items_.push_back(std::move(record));
        ++total_;
    }
    void clear() { items_.clear(); }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t i) const { return items_[i]; }
    const T& front() const { return items_.front(); }
    const T& back() const { return items_.back(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::size_t Total() const { return total_; }

    friend bool operator==(const RecordWindow& a, const std::vector<T>& b) {
        return a.items_.size() == b.size() && std::equal(b.begin(), b.end(), a.items_.begin());
    }

private:
    std::deque<T> items_;
    std::size_t total_ = 0;
};

class RecordingVibration final : public IVibration {
public:
    void Vibrate(std::string_view kind) override;
    RecordWindow<VibrationRecord> records;
    std::function<void(const VibrationRecord&)> observer;
};

// Stands in for a phone's opener: app links are answered (the headless runner plays the phone).
class RecordingUrlOpener final : public IUrlOpener {
public:
    void Open(std::string_view url) override;
    bool OpensAppLinks() const override { return opensAppLinks; }
    bool opensAppLinks = true;
    RecordWindow<UrlRecord> records;
    std::function<void(const UrlRecord&)> observer;
};

class RecordingShare final : public IShare {
public:
    void Share(std::string_view text) override;
    std::vector<ShareRecord> records;
    std::function<void(const ShareRecord&)> observer;
};

// Sign-in succeeds or fails as configured and answers at once. Score reports and the
// screen are recorded whether or not signed in: checking that is the caller's business.
class RecordingLeaderboard final : public ILeaderboard {
public:
    void SignIn(std::function<void(bool ok)> done) override;
    void ReportScore(int64_t score) override;
    void ShowLeaderboard() override;
    bool IsSignedIn() const override { return signedIn_; }

    void SetSignInResult(bool ok) { signInResult_ = ok; }

    RecordWindow<LeaderboardRecord> records;
    std::function<void(const LeaderboardRecord&)> observer;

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
    std::function<void(const AnalyticsRecord&)> observer;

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
    std::function<void(const AdsRecord&)> observer;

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
