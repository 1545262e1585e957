// The facade between the game and its outside services: the ad SDK's rewarded video (and
// its consent dialog), the leaderboard (sign-in, score reports, the leaderboard screen) and
// the link opener (the maker's pages). It keeps a rewarded video ready and turns the SDK's
// notifications into two plain signals: reward granted, or reward failed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/services/Services.h"
#include "platform/core/Event.h"
#include "platform/scene/Scene.h"

namespace Vantrel {

class Monetization_System : public vt::Component {
public:
    Monetization_System() { instance = this; }
    ~Monetization_System() override { if (instance == this) instance = nullptr; }
    static inline Monetization_System* instance = nullptr;
    static inline vt::Event OnReward;
    static inline vt::Event OnRewardFail;

    // Settings of this build, set by the scene.
    vt::AdsConfig adsConfig;
    std::string leaderboardId;
    std::string facebookAppLink, twitterAppLink, instagramAppLink, websiteLink, privacyLink;
    // What the three app links stand for where no app answers them (a desktop, a browser).
    std::string facebookWebLink, twitterWebLink, instagramWebLink;

    static void Show_RewardVideo();
    static bool Is_RewardReady();
    static void Auth_GameCenter();
    static void Show_LeaderBoard();
    // Whether the leaderboard's player is signed in now (the start menu says when not).
    static bool Is_SignedIn();
    static void Report_Score(int64_t score);
    static void TO_FB_Quorbil();
    static void TO_TW_Quorbil();
    static void TO_INSTAGRAM_Quorbil();
    static void TO_WEB_Quorbil();
    static void Privacy();
    static void ResetStatics() { instance = nullptr; OnReward.Clear(); OnRewardFail.Clear(); }

protected:
    void Start() override;  // sign-in, then the ad SDK

private:
    void InitAdSdk();
    void RequestRewarded();
    static void Open(const std::string& url);
    static void OpenApp(const std::string& appLink, const std::string& webLink);

    bool rewardedVideoLoaded = false;
    bool rewardRecieved = false;
};

}  // namespace Vantrel
