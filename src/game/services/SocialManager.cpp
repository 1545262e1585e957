#include "game/services/SocialManager.h"

#include "game/flow/ScoreManager.h"
#include "platform/core/Trace.h"
#include "platform/core/Url.h"
#include "platform/scene/World.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kSocialManagerStatics{&SocialManager::ResetStatics, "SocialManager"};

namespace {
constexpr const char* kWebFallback = "OpenFBWEB";
constexpr double kWebFallbackDelay = 1.0;  // game seconds
}  // namespace

void SocialManager::Open(const std::string& url) {
    if (auto* urls = vt::W().services.urls) urls->Open(url);
}

void SocialManager::OpenPage_Facebook() {
    vt::IUrlOpener* urls = vt::W().services.urls;
    if (urls && !urls->OpensAppLinks()) {
        // No app can answer here (a desktop, a browser): straight to the page.
        OpenFBWEB();
        return;
    }
    Open("fb://page/" + links.facebookPageId);
    // If the app opens, the game loses focus and the fallback is cancelled; without the app
    // the game keeps focus and the web page opens instead.
    CancelInvoke(kWebFallback);
    Invoke(kWebFallback, kWebFallbackDelay, [this] { OpenFBWEB(); });
}

void SocialManager::OpenFBWEB() { Open(links.facebookWeb); }
void SocialManager::OpenPage_Twitter() { Open(links.twitterWeb); }
void SocialManager::OpenPage_Instagram() { Open(links.instagramWeb); }

void SocialManager::OnApplicationFocus(bool focused) {
    if (!focused) CancelInvoke(kWebFallback);
}

void SocialManager::Leaderboard() {
    if (auto* board = vt::W().services.leaderboard) board->ShowLeaderboard();
}

void SocialManager::SubmitLeaderboardScore() {
    if (!vt::World::HasCurrent()) return;
    if (auto* board = vt::W().services.leaderboard) board->ReportScore(int64_t(ScoreManager::highScore));
}

std::string SocialManager::ShareMessage(int highScore, std::string_view storeLink) {
    return "OMG%21%20I%20scored%20" + std::to_string(highScore) +
           "%20points%20in%20%23Vantrel%20%21%20Can%20you%20beat%20my%20score%3F%20" + vt::PercentEncode(storeLink);
}

void SocialManager::Share() {
    const std::string message = ShareMessage(ScoreManager::highScore, links.storeLink);
    // A platform with a share service (a share sheet, the desktop's clipboard) takes the
    // message; one without hands it to the link opener.
    if (auto* share = vt::W().services.share) share->Share(message);
    else Open(message);
}

}  // namespace Vantrel
