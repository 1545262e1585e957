// The world board inside a real session, against the fake network: the session's gameplay
// starts from the ticket's seed, its first run is posted and replays from that seed, the
// game-over screen shows the rank once it is known, and the next session is asked for the
// moment the player goes on with a fresh ticket in hand. And the screens' look and targets.
#include "app/WorldLink.h"

#include <optional>

#include <gtest/gtest.h>

#include "app/Autoplay.h"
#include "app/Press.h"
#include "app/Replay.h"
#include "app/Screenshot.h"
#include "game/content/WorldValues.h"
#include "game/flow/GameManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/WorldScreens.h"
#include "platform/core/Base64.h"
#include "platform/ui/Widgets.h"

namespace Vantrel::app {
namespace {

constexpr uint32_t kTicketSeed = 3'141'592'653u;

std::string Field(const std::string& body, const std::string& key) {
    const std::string k = "\"" + key + "\":\"";
    const size_t at = body.find(k);
    return at == std::string::npos ? "" : body.substr(at + k.size(), body.find('"', at + k.size()) - at - k.size());
}

struct Linked {
    vt::FakeHttp* http = nullptr;
    std::unique_ptr<WorldLink> link;
    std::unique_ptr<GameSession> session;

    explicit Linked(bool withTicket, bool withServer = true, bool registered = true) {
        auto fake = std::make_unique<vt::FakeHttp>();
        http = fake.get();
        vt::Prefs::Map account;
        if (registered) account = {{"id", 7}, {"token", "k3y"}, {"name", "ADA 99"}};
        if (withTicket) {
            account.insert({"ticket", std::string("tk")});
            account.insert({"ticket_seed", std::to_string(kTicketSeed)});
            account.insert({"ticket_level", 1});
            account.insert({"ticket_issued", std::to_string(WallClockMs())});
            account.insert({"ticket_expires", std::to_string(WallClockMs() + 7'200'000)});
        }
        link = std::make_unique<WorldLink>(withServer ? std::move(fake) : nullptr, vt::Prefs(account),
                                           WorldBoard::QueueStore{}, WallClockMs);
        Options o;
        o.headless = true;
        o.seed = 7;
        session = std::make_unique<GameSession>(
            o, vt::Prefs({{"launched", 1}, {"tutorialComplete", 1}, {"level", 1}}));
        link->Prepare(*session);
    }
    void Step() {
        session->Step();
        session->AutostartAfterFrame();
    }
};

TEST(WorldLinkTest, TheFirstRunOfATicketsSessionIsPostedFromItsSeedAndItsRankShown) {
    Linked l(true);
    EXPECT_EQ(l.session->options.seed, kTicketSeed);
    EXPECT_FALSE(l.link->Board().HasTicket(1));  // used once
    ReplayRecorder recorder(*l.session);
    recorder.onRunEnded = [&](const RunRecord& r) { l.link->RunEnded(recorder, r); };
    l.session->Build();
    std::optional<Autoplay> bot;
    auto frame = [&] {
        if (bot) bot->BeforeFrame();
        recorder.BeforeStep(1.0 / 60);
        l.Step();
        recorder.AfterStep();
        bool autostart = false;
        return l.link->AfterFrame(*l.session, &recorder, &autostart);
    };
    // Before the run, a look at the world tab: a replay plays without the board, and these
    // presses must not change what it reproduces.
    vt::World& w = l.session->world;
    auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) frame();
    };
    steps(30);
    ASSERT_TRUE(Press(w, "btn_leaderboard"));
    steps(30);
    ASSERT_TRUE(Press(w, "btn_tabWorld"));
    steps(2);
    l.http->Answer(200,
                   "{\"top\":[{\"rank\":1,\"id\":3,\"name\":\"GRACE\",\"score\":900,\"level\":9,\"run\":31},"
                   "{\"rank\":2,\"id\":4,\"name\":\"ALAN\",\"score\":800,\"level\":8,\"run\":32}],\"players\":2}",
                   "/v1/board?limit=10&around=7");
    steps(3);
    ASSERT_TRUE(Press(w, "btn_worldNext"));
    steps(10);
    ASSERT_TRUE(Press(w, "btn_leaderboardClose"));
    steps(30);
    bot.emplace(AutoplayMode::LoseAt, 3, *l.session->scene, w);

    const vt::HttpRequest* post = nullptr;
    for (int i = 0; i < 60 * 120 && !post; ++i) {
        frame();
        for (const auto& c : l.http->Calls())
            if (c.request.path == "/v1/runs" && !c.answered) post = &c.request;
    }
    ASSERT_NE(post, nullptr) << "no run was posted";
    EXPECT_EQ(Field(post->body, "ticket"), "tk");
    auto bytes = vt::Base64Decode(Field(post->body, "replay"));
    ASSERT_TRUE(bytes);

    // The game-over screen says the rank once the answer is in, not before.
    auto* rank = l.session->scene->ui.worldRank->txt_worldRank;
    frame();
    EXPECT_EQ(rank->text, "");
    l.http->Answer(200, "{\"accepted\":true,\"score\":3,\"rank\":12}", "/v1/runs");
    frame();  // the answer comes in after the frame; the screen shows it in the next
    frame();
    EXPECT_EQ(rank->text, std::string(content::world::kRankPrefix) + "12");

    // A fresh ticket comes in; the session goes on until the player does (the bot presses
    // replay, back to the start menu), and only then is a new session asked for.
    l.http->Answer(200, "{\"ticket\":\"tk2\",\"seed\":5,\"level\":1,\"issued_at\":1,\"expires_at\":" +
                            std::to_string(WallClockMs() + 7'200'000) + "}",
                   "/v1/runs/start");
    bool asked = false;
    int framesUntil = 0;
    for (; framesUntil < 60 * 30 && !asked; ++framesUntil) {
        if (GameManager::inGame) ADD_FAILURE() << "a run started in the old session";
        asked = frame();
    }
    EXPECT_TRUE(asked);
    EXPECT_GT(framesUntil, 30) << "asked for before the player went on";

    // What the server checks: the replay starts from the ticket's seed and level, and plays.
    // (Last: playing a replay here builds a scene of its own over the session's.)
    l.session.reset();
    std::string error;
    auto setup = OpenReplay(*bytes, &error);
    ASSERT_TRUE(setup) << error;
    EXPECT_EQ(setup->options.seed, kTicketSeed);
    EXPECT_EQ(setup->level, 1);
    auto played = PlayReplay(*bytes, &error);
    ASSERT_TRUE(played) << error;
    EXPECT_TRUE(played->consistent);
}

TEST(WorldLinkTest, WithoutATicketTheSessionIsTheOptionsOwnAndNothingIsPosted) {
    Linked l(false);
    EXPECT_EQ(l.session->options.seed, 7u);
    EXPECT_FALSE(l.link->SessionPostable());
}

// The tabs and the name screen as they are drawn: the tab that shows is lit, the selected
// world entry stands out, and every button is a thumb's size and clear of the others.
TEST(WorldLinkTest, TheTabsShowWhichPageIsOpenAndEveryTargetIsAThumbsSize) {
    Linked l(false);
    l.session->Build();
    for (int i = 0; i < 30; ++i) l.Step();
    vt::World& w = l.session->world;
    ASSERT_TRUE(Press(w, "btn_leaderboard"));
    for (int i = 0; i < 30; ++i) l.Step();
    ASSERT_TRUE(CanPress(w, "btn_tabWorld"));
    ASSERT_TRUE(Press(w, "btn_tabWorld"));
    l.Step();
    l.http->Answer(200,
                   "{\"top\":[{\"rank\":1,\"id\":3,\"name\":\"GRACE\",\"score\":900,\"level\":9,\"run\":31},"
                   "{\"rank\":2,\"id\":7,\"name\":\"ADA 99\",\"score\":800,\"level\":8,\"run\":32}],"
                   "\"around\":[],\"players\":2}",
                   "/v1/board?limit=10&around=7");
    for (int i = 0; i < 5; ++i) l.link->AfterFrame(*l.session, nullptr, nullptr), l.Step();
    auto* tab = l.session->scene->ui.worldTab;
    ASSERT_TRUE(tab->OnWorld());
    EXPECT_EQ(tab->rows[0].name->text, "GRACE");
    EXPECT_EQ(tab->txt_own->text, std::string(content::world::kYouPrefix) + "2  ADA 99  800");
    ASSERT_TRUE(Press(w, "btn_worldNext"));
    for (int i = 0; i < 3; ++i) l.Step();
    EXPECT_EQ(tab->Selected(), 1);

    FrameCapture capture;
    vt::Image img;
    std::string error;
    ASSERT_TRUE(capture.Capture(w, img, &error)) << error;
    // The share of an element's pixels near `c`.
    auto share = [&](const char* name, vt::Rgba8 c) {
        auto r = ElementScreenRect(w, name);
        EXPECT_TRUE(r) << name;
        if (!r) return 0.0;
        size_t near = 0, all = 0;
        for (int y = std::max(0, int(r->y)); y < std::min(img.height, int(r->y + r->h)); ++y)
            for (int x = std::max(0, int(r->x)); x < std::min(img.width, int(r->x + r->w)); ++x, ++all) {
                vt::Rgba8 p = img.At(x, y);
                near += std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 60;
            }
        return all ? double(near) / double(all) : 0.0;
    };
    const vt::Rgba8 accent{0xff, 0x6b, 0x5b, 255}, gold{0xff, 0xd3, 0x4d, 255};
    EXPECT_GT(share("btn_tabWorld", accent), 0.4);
    EXPECT_LT(share("btn_tabDevice", accent), 0.05);
    EXPECT_GT(share("txt_worldName_1", gold), 0.02) << "the selected entry is not lit";
    EXPECT_LT(share("txt_worldName_0", gold), 0.005);

    auto targets = [&](std::vector<std::string> names) {
        std::vector<vt::RectF> rects;
        for (const std::string& n : names) {
            auto r = ElementScreenRect(w, n);
            ASSERT_TRUE(r) << n;
            // 44 CSS pixels on a 360-wide phone, on this 1080-wide screen.
            EXPECT_GE(std::min(r->w, r->h), 132) << n;
            for (const vt::RectF& o : rects)
                EXPECT_TRUE(r->x + r->w <= o.x || o.x + o.w <= r->x || r->y + r->h <= o.y || o.y + o.h <= r->y)
                    << n << " overlaps another button";
            rects.push_back(*r);
        }
    };
    targets({"btn_tabDevice", "btn_tabWorld", "btn_leaderboardClose", "btn_worldPrev", "btn_worldWatch", "btn_worldNext"});

    ASSERT_TRUE(Press(w, "btn_tabDevice"));
    l.Step();
    EXPECT_FALSE(tab->OnWorld());
}

TEST(WorldLinkTest, TheNameScreenOpensOnFirstUseAndItsKeysAreThumbsToo) {
    Linked l(false, true, false);
    l.session->Build();
    vt::World& w = l.session->world;
    for (int i = 0; i < 30; ++i) l.Step();
    ASSERT_TRUE(Press(w, "btn_leaderboard"));
    for (int i = 0; i < 30; ++i) l.Step();
    ASSERT_TRUE(Press(w, "btn_tabWorld"));
    l.Step();
    ASSERT_TRUE(l.session->scene->ui.nameScreen->Showing());
    EXPECT_FALSE(l.session->scene->ui.worldTab->OnWorld());
    std::vector<vt::RectF> rects;
    std::vector<std::string> keys{"key_space", "key_delete", "btn_nameOk", "btn_nameClose"};
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) keys.push_back(std::string("key_") + c);
    for (const std::string& n : keys) {
        auto r = ElementScreenRect(w, n);
        ASSERT_TRUE(r) << n;
        EXPECT_GE(std::min(r->w, r->h), 132) << n;
        EXPECT_GE(r->x, 0) << n;
        EXPECT_LE(r->x + r->w, 1080) << n;
        for (const vt::RectF& o : rects)
            EXPECT_TRUE(r->x + r->w <= o.x || o.x + o.w <= r->x || r->y + r->h <= o.y || o.y + o.h <= r->y) << n;
        rects.push_back(*r);
    }
    // Typing: no leading space, no two in a row, at most sixteen; OK only for a name the
    // server takes. Delete takes the last one back.
    for (const char* k : {"key_space", "key_A", "key_D", "key_space", "key_space", "key_A"}) {
        ASSERT_TRUE(Press(w, k)) << k;
        l.Step();
    }
    EXPECT_EQ(l.session->scene->ui.nameScreen->Name(), "AD A");
    ASSERT_TRUE(Press(w, "key_delete"));
    l.Step();
    ASSERT_TRUE(Press(w, "key_delete"));
    l.Step();
    EXPECT_EQ(l.session->scene->ui.nameScreen->Name(), "AD");
    EXPECT_FALSE(CanPress(w, "btn_nameOk"));
    for (int i = 0; i < 20; ++i) {
        Press(w, "key_Z");
        l.Step();
    }
    EXPECT_EQ(l.session->scene->ui.nameScreen->Name().size(), 16u);
    ASSERT_TRUE(Press(w, "btn_nameOk"));
    l.Step();
    ASSERT_NE(l.http->Next(), nullptr);
    EXPECT_EQ(l.http->Next()->body, "{\"name\":\"ADZZZZZZZZZZZZZZ\"}");
    l.http->Answer(409, "{\"error\":\"name_taken\",\"message\":\"taken\"}");
    l.link->AfterFrame(*l.session, nullptr, nullptr);
    l.Step();
    EXPECT_EQ(l.session->scene->ui.nameScreen->txt_nameStatus->text, content::world::kNameTaken);
}

TEST(WorldLinkTest, WithoutAServerTheTabsAreHidden) {
    Linked l(false, false);
    l.session->Build();
    for (int i = 0; i < 30; ++i) l.Step();
    ASSERT_TRUE(Press(l.session->world, "btn_leaderboard"));
    for (int i = 0; i < 30; ++i) l.Step();
    EXPECT_FALSE(CanPress(l.session->world, "btn_tabWorld"));
    EXPECT_TRUE(CanPress(l.session->world, "btn_leaderboardClose"));
}

}  // namespace
}  // namespace Vantrel::app
