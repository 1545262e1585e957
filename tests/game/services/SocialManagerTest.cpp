// The social buttons: pages through the link opener, the Facebook app with its web fallback on
// the game clock (cancelled when the app takes the focus), the leaderboard, and the share
// message with its percent-encoding.
#include <gtest/gtest.h>

#include "game/flow/FlowProbe.h"
#include "platform/core/Url.h"
#include "game/services/SocialManager.h"

namespace {

using namespace Vantrel;
using flowtest::FlowWorld;

struct SocialRig {
    SocialRig() {
        social = f.Add<SocialManager>("social");
        social->links = {"123456789012345", "https://fb.example/page", "https://tw.example/me",
                         "https://ig.example/me", "https://store.example/app?id=a.b&x=1"};
        f.Build();
    }
    std::vector<std::string> Urls() const {
        std::vector<std::string> out;
        for (const auto& r : f.services.urls.records) out.push_back(r.url);
        return out;
    }
    void Run(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) f.w.Step(1.0 / 60);
    }
    FlowWorld f;
    SocialManager* social = nullptr;
};

TEST(SocialManagerTest, PagesOpenThroughTheLinkOpener) {
    SocialRig rig;
    rig.social->OpenPage_Twitter();
    rig.social->OpenPage_Instagram();
    rig.social->OpenFBWEB();
    EXPECT_EQ(rig.Urls(), (std::vector<std::string>{"https://tw.example/me", "https://ig.example/me", "https://fb.example/page"}));
}

TEST(SocialManagerTest, FacebookFallsBackToTheWebAfterOneGameSecondUnlessTheAppTookTheFocus) {
    {
        SocialRig noApp;  // the game keeps the focus
        noApp.social->OpenPage_Facebook();
        EXPECT_EQ(noApp.Urls(), std::vector<std::string>{"fb://page/123456789012345"});
        noApp.Run(0.9);
        EXPECT_EQ(noApp.Urls().size(), 1u);
        noApp.Run(0.2);
        EXPECT_EQ(noApp.Urls(), (std::vector<std::string>{"fb://page/123456789012345", "https://fb.example/page"}));
        noApp.Run(3);
        EXPECT_EQ(noApp.Urls().size(), 2u) << "once only";
    }
    {
        SocialRig app;  // the app opens: the game loses the focus
        app.social->OpenPage_Facebook();
        app.Run(0.5);
        app.f.w.QueueFocus(false);
        app.Run(0.1);
        app.f.w.QueueFocus(true);
        app.Run(3);
        EXPECT_EQ(app.Urls(), std::vector<std::string>{"fb://page/123456789012345"});
    }
    {
        SocialRig desktop;  // no app answers fb:// here: the page opens at once, once
        desktop.f.services.urls.opensAppLinks = false;
        desktop.social->OpenPage_Facebook();
        EXPECT_EQ(desktop.Urls(), std::vector<std::string>{"https://fb.example/page"});
        desktop.Run(3);
        EXPECT_EQ(desktop.Urls().size(), 1u);
    }
    {
        SocialRig frozen;  // the fallback waits on the game clock, not on real time
        frozen.f.w.clock.timeScale = 0;
        frozen.social->OpenPage_Facebook();
        frozen.Run(3);
        EXPECT_EQ(frozen.Urls().size(), 1u);
        frozen.f.w.clock.timeScale = 1;
        frozen.Run(1.1);
        EXPECT_EQ(frozen.Urls().size(), 2u);
    }
}

TEST(SocialManagerTest, LeaderboardOpensAndTheHighScoreIsReportedWithoutASignInTest) {
    SocialRig rig;
    rig.f.services.leaderboard.SetSignInResult(false);
    ScoreManager::highScore = 321;
    rig.social->Leaderboard();
    SocialManager::SubmitLeaderboardScore();
    using Call = vt::LeaderboardRecord::Call;
    const auto& records = rig.f.services.leaderboard.records;
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2].call, Call::ShowLeaderboard);
    EXPECT_EQ(records.back().call, Call::ReportScore);
    EXPECT_EQ(records.back().score, 321);
}

TEST(SocialManagerTest, ShareHandsOutThePercentEncodedMessageWithTheHighScore) {
    const std::string tail = "%20points%20in%20%23Vantrel%20%21%20Can%20you%20beat%20my%20score%3F%20"
                             "https%3A%2F%2Fstore.example%2Fapp%3Fid%3Da.b%26x%3D1";
    for (int high : {0, 4321}) {
        SocialRig rig;
        ScoreManager::highScore = high;
        rig.social->Share();
        ASSERT_EQ(rig.f.services.share.records.size(), 1u);
        EXPECT_EQ(rig.f.services.share.records[0].text, "OMG%21%20I%20scored%20" + std::to_string(high) + tail);
        EXPECT_TRUE(rig.Urls().empty());
    }
    // A platform without a share service hands the message to the link opener.
    SocialRig bare;
    bare.f.w.services.share = nullptr;
    ScoreManager::highScore = 7;
    bare.social->Share();
    EXPECT_EQ(bare.Urls(), std::vector<std::string>{"OMG%21%20I%20scored%207" + tail});
}

TEST(SocialManagerTest, PercentEncodingKeepsOnlyUnreservedBytes) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b+c/d?e=f&g#h", "a%20b%2Bc%2Fd%3Fe%3Df%26g%23h"},
        {"100%", "100%25"},
        {"\xc3\xa9", "%C3%A9"},
        {"\x01\x7f\xff", "%01%7F%FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vt::PercentEncode(c.in), c.out) << c.in;
        // What the desktop puts on the clipboard reads as the message itself.
        EXPECT_EQ(vt::PercentDecode(c.out), c.in) << c.out;
    }
    // A '%' without two hex digits after it is kept as it is.
    EXPECT_EQ(vt::PercentDecode("100% 5%4 %zz %"), "100% 5%4 %zz %");
    EXPECT_EQ(vt::PercentDecode("a%2fb"), "a/b");
}

}  // namespace
