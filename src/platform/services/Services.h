// Device and outside-service interfaces (vibration, links, sharing, rewarded ads,
// leaderboard, analytics); the recording implementations are in Recording.h.
// Everything runs on the main thread; notifications are plain callbacks the game sets.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Function.h"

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
    vt::Function<void()> onConsentLoaded;
    virtual void LoadRewarded() = 0;
    virtual bool IsRewardedReady() const = 0;
    virtual void ShowRewarded() = 0;
    virtual void ShowConsentDialog() = 0;

    vt::Function<void()> onInitialized;     // the SDK is ready for requests
    vt::Function<void(bool ok)> onLoaded;   // a requested video loaded or failed to
    vt::Function<void()> onReward;          // the video granted its reward (may precede close)
    vt::Function<void()> onClosed;          // the video was closed, rewarded or not
    vt::Function<void(bool ok)> onConsent;  // the consent dialog was answered
};

class ILeaderboard {
public:
    virtual ~ILeaderboard() = default;
    virtual void SignIn(vt::Function<void(bool ok)> done) = 0;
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

}  // namespace vt
