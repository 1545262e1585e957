/*
 * Answers the ad SDK's notifications and forwards leaderboard and link requests, each through a
 * service pointer that may be null. Start signs the player in, then InitAdSdk installs the
 * handlers and starts the SDK. From there the video moves in a circle: requested, loaded, shown,
 * closed, requested again. Two flags on the live instance carry that state, and the handlers reach
 * them through the static instance pointer.
 */
#include "game/services/Monetization_System.h"

#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kMonetization_SystemStatics{&Monetization_System::ResetStatics, "Monetization_System"};

namespace {
void TraceAd(const char* step) {
    if (vt::Tracing()) vt::Trace(vt::TraceLine("ad").Add("step", step));
}
vt::IAds* Ads() { return vt::W().services.ads; }
vt::ILeaderboard* Board() { return vt::W().services.leaderboard; }
}  // namespace

void Monetization_System::Start() {
    Auth_GameCenter();
    InitAdSdk();
}

void Monetization_System::InitAdSdk() {
    vt::IAds* ads = Ads();
    if (!ads) return;
    // Notifications arrive on the main thread; a facade gone before its SDK is ignored.
    ads->onInitialized = [] {
        if (!instance) return;
        instance->RequestRewarded();
        if (vt::IAds* a = Ads()) {
            // Set before LoadConsentDialog, so an answer that comes at once is not lost.
            a->onConsentLoaded = [] {
                TraceAd("consent");
                if (vt::IAds* a2 = Ads()) a2->ShowConsentDialog();
            };
            a->LoadConsentDialog();
        }
    };
    ads->onLoaded = [](bool ok) {
        if (!instance || !ok) return;  // a failed load leaves the continue without a video
        TraceAd("loaded");
        instance->rewardedVideoLoaded = true;
    };
    ads->onReward = [] {
        if (!instance) return;
        TraceAd("reward");
        instance->rewardRecieved = true;
        OnReward.Raise();
    };
    ads->onClosed = [] {
        if (!instance) return;
        TraceAd("closed");
        instance->RequestRewarded();
        // The flag tells whether this showing earned its reward, so onReward has to come before
        // onClosed. It is cleared afterwards, or the next video closed early would raise no
        // failure.
        if (!instance->rewardRecieved) OnRewardFail.Raise();
        instance->rewardRecieved = false;
    };
    // The handlers are set before the SDK starts, so a notification sent during Initialize already
    // finds them.
    ads->Configure(adsConfig);
    ads->Initialize();
}

void Monetization_System::RequestRewarded() {
    TraceAd("request");
    if (vt::IAds* ads = Ads()) ads->LoadRewarded();
}

void Monetization_System::Show_RewardVideo() {
    if (!instance || !instance->rewardedVideoLoaded) return;
    // Cleared before the showing, so a second press does nothing until onLoaded sets it again.
    instance->rewardedVideoLoaded = false;
    TraceAd("show");
    if (vt::IAds* ads = Ads()) ads->ShowRewarded();
}

bool Monetization_System::Is_RewardReady() { return instance && instance->rewardedVideoLoaded; }

void Monetization_System::Auth_GameCenter() {
    // The result is ignored: score reports and the screen test the sign-in when they run.
    if (vt::ILeaderboard* board = Board()) board->SignIn([](bool) {});
}

bool Monetization_System::Is_SignedIn() {
    vt::ILeaderboard* board = Board();
    return board && board->IsSignedIn();
}

void Monetization_System::Show_LeaderBoard() {
    vt::ILeaderboard* board = Board();
    if (board && board->IsSignedIn()) board->ShowLeaderboard();
}

// A score reported while signed out is dropped here, not kept for later.
void Monetization_System::Report_Score(int64_t score) {
    if (!instance) return;
    vt::ILeaderboard* board = Board();
    if (board && board->IsSignedIn()) board->ReportScore(score);
}

void Monetization_System::Open(const std::string& url) {
    if (url.empty()) return;
    if (vt::IUrlOpener* urls = vt::W().services.urls) urls->Open(url);
}

void Monetization_System::OpenApp(const std::string& appLink, const std::string& webLink) {
    vt::IUrlOpener* urls = vt::W().services.urls;
    if (!urls) return;
    // The || binds tighter than the ?:, so the app link wins when apps can answer or no web link
    // is set. Without app links and with both addresses set, the web link is opened.
    const std::string& url = urls->OpensAppLinks() || webLink.empty() ? appLink : webLink;
    if (!url.empty()) urls->Open(url);
}

void Monetization_System::TO_FB_Quorbil() { if (instance) OpenApp(instance->facebookAppLink, instance->facebookWebLink); }
void Monetization_System::TO_TW_Quorbil() { if (instance) OpenApp(instance->twitterAppLink, instance->twitterWebLink); }
void Monetization_System::TO_INSTAGRAM_Quorbil() {
    if (instance) OpenApp(instance->instagramAppLink, instance->instagramWebLink);
}
void Monetization_System::TO_WEB_Quorbil() { if (instance) Open(instance->websiteLink); }
void Monetization_System::Privacy() { if (instance) Open(instance->privacyLink); }

}  // namespace Vantrel
