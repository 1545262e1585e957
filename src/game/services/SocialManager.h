// The start menu's outward links: the maker's Facebook, Twitter and Instagram pages, the
// leaderboard screen, a direct high-score report, and sharing the high score as a message.
// The Facebook button tries the app first and falls back to the web page after 1 s of game
// time, unless the app took the focus away in the meantime.
#pragma once
#include <string>
#include <string_view>

#include "platform/scene/Scene.h"

namespace Vantrel {

class SocialManager : public vt::Component {
public:
    // Addresses (the scene's, from src/game/content/ServiceSettings.h).
    struct Links {
        std::string facebookPageId;  // numeric, 15 digits: the app's page link
        std::string facebookWeb;
        std::string twitterWeb;
        std::string instagramWeb;
        std::string storeLink;       // the game's store page, at the end of the share message
    };
    Links links;

    SocialManager() { instance = this; }
    ~SocialManager() override { if (instance == this) instance = nullptr; }
    static inline SocialManager* instance = nullptr;
    static void ResetStatics() { instance = nullptr; }

    // Bound to the buttons.
    void OpenPage_Facebook();
    void OpenFBWEB();
    void OpenPage_Twitter();
    void OpenPage_Instagram();
    void Leaderboard();
    void Share();
    static void SubmitLeaderboardScore();

    // The share text, percent-encoded throughout, with the high score and the store link.
    static std::string ShareMessage(int highScore, std::string_view storeLink);

protected:
    void OnApplicationFocus(bool focused) override;

private:
    static void Open(const std::string& url);
};

}  // namespace Vantrel
