// End to end through the real executable, with real presses: the screens around a run (start
// menu, HUD, game over, level passed, the resume countdown after a focus loss), the switches
// kept across a restart, presses of hidden elements, the leaderboard and the outward links.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/Runner.h"
#include "e2e/Story.h"
#include "platform/storage/Prefs.h"

namespace {

using e2e::Contains;
using e2e::ExpectInOrder;
using e2e::Num;
using e2e::Story;

int StoredInt(const e2e::fs::path& file, const std::string& key) {
    auto parsed = vt::Prefs::Parse(e2e::ReadFile(file));
    if (!parsed) return -1;
    auto it = parsed->find(key);
    return it == parsed->end() ? -1 : std::get<int>(it->second);
}

std::string Script(const e2e::Sandbox& box, const std::string& lines) {
    e2e::fs::path p = box.dir / "script.jsonl";
    e2e::WriteFile(p, lines);
    return " --script '" + p.string() + "'";
}

bool IsNumber(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

TEST(ScreensTest, FreshInstallPlaysLosesToTheNewBestScreenAndReplaysToTheMenu) {
    e2e::Sandbox box("fresh");  // no preferences file: a first launch
    e2e::Run r = box.Play("--autostart --autoplay lose --duration 8");
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    auto replayed = ExpectInOrder(
        s, {"+start_menu", "txt_highScore=0", "txt_highScoreUnder=0", "press btn_play", "GameManager.StartGame",
            "-start_menu", "+hud", "GameManager.GameOver", "-hud", "MenuManager.GameOver", "+game_over",
            "txt_highScore=0", "press btn_replay", "-game_over", "MenuManager.OutGameOverMenu", "+start_menu",
            "press btn_play", "GameManager.StartGame"});
    ASSERT_TRUE(replayed);
    // 0 against 0 is a new best: no offer, no score text, the high score alone.
    size_t over = *s.Find("+game_over");
    for (const std::string& tok : s.Slice(over, *s.Find("press btn_replay", over))) {
        EXPECT_NE(tok, "+continue_offer");
        EXPECT_FALSE(tok.rfind("txt_score=", 0) == 0 && IsNumber(tok.substr(10))) << tok;
    }
    // The HUD goes as soon as the run ends, before the result screen.
    EXPECT_LT(s.TimeOf("-hud"), s.TimeOf("+game_over"));
}

TEST(ScreensTest, LevelPassedShowsTheLevelJustFinishedAndNextPressedTwiceStartsOneLevel) {
    e2e::Sandbox box("passed");
    e2e::Returning(box.prefs, 3, 0);
    // First find when the screen comes in, then press next on it twice in consecutive frames,
    // well before the bot would look at it.
    e2e::Run first = box.Play("--autostart --autoplay perfect --until LevelPassedMenu.Appear");
    ASSERT_EQ(first.status, 0) << first.errors;
    ASSERT_FALSE(first.Of("LevelPassedMenu.Appear").empty()) << "set-up: level 3 was never finished";
    const double shown = Num(*first.Of("LevelPassedMenu.Appear").back(), "t");

    e2e::Returning(box.prefs, 3, 0);
    char lines[160];
    std::snprintf(lines, sizeof lines, "{\"t\":%.3f,\"press\":\"btn_next\"}\n{\"t\":%.3f,\"press\":\"btn_next\"}\n",
                  shown + 0.4, shown + 0.42);
    e2e::Run r = box.Play("--autostart --autoplay perfect --duration " + std::to_string(shown + 6) + Script(box, lines));
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    auto next = ExpectInOrder(s, {"GameManager.PlayerFinishComplete", "-hud", "+level_passed", "txt_level=3",
                                  "press btn_next", "-level_passed", "GameManager.NextLevel", "+hud",
                                  "txt_progressFirstLevel=4", "GameManager.GlassBreaked"});
    ASSERT_TRUE(next);
    // The second press, a frame after the first, finds the button already switched off.
    EXPECT_EQ(s.Count("press btn_next miss"), 1u);
    EXPECT_EQ(s.Count("press btn_next"), 1u);
    EXPECT_EQ(s.Count("GameManager.NextLevel"), 1u) << s.Text();
    EXPECT_EQ(s.Count("+level_passed"), 1u);
    EXPECT_FALSE(s.Find("+start_menu", *s.Find("+level_passed")).has_value()) << "no start menu between the levels";
    EXPECT_EQ(StoredInt(box.prefs, "level"), 4);
}

TEST(ScreensTest, FocusLostInARunFreezesItAndFocusBackCountsThreeTwoOneBeforePlayGoesOn) {
    e2e::Sandbox box("focus");
    e2e::Returning(box.prefs, 3, 0);
    constexpr double kAway = 5.0, kBack = 8.0;
    e2e::Run r = box.Play("--autostart --autoplay perfect --duration 16" +
                          Script(box, "{\"t\":5.0,\"focus\":false}\n{\"t\":8.0,\"focus\":true}\n"));
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    auto counted = ExpectInOrder(s, {"+resume", "txt_counter=3", "txt_counter=2", "txt_counter=1", "-resume"});
    ASSERT_TRUE(counted);
    const double appear = s.TimeOf("+resume"), three = s.TimeOf("txt_counter=3"), two = s.TimeOf("txt_counter=2"),
                 one = s.TimeOf("txt_counter=1"), gone = s.TimeOf("-resume");
    EXPECT_NEAR(appear, kBack, 0.05);
    EXPECT_NEAR(three, kBack, 0.05);
    EXPECT_NEAR(two - three, 0.5, 0.02);
    EXPECT_NEAR(one - two, 0.5, 0.02);
    EXPECT_NEAR(gone - one, 0.5, 0.02);

    // Play before, nothing while away or counting, play again after.
    int before = 0, frozen = 0, after = 0;
    for (size_t i = 0; i < s.tok.size(); ++i) {
        if (s.tok[i] != "GameManager.GlassBreaked" && s.tok[i] != "PlayerManager.event_on_collision") continue;
        if (s.t[i] < kAway) ++before;
        else if (s.t[i] > kAway + 0.02 && s.t[i] <= gone) ++frozen;
        else if (s.t[i] > gone) ++after;
    }
    EXPECT_GT(before, 0);
    EXPECT_EQ(frozen, 0) << s.Text();
    EXPECT_GT(after, 0);
    EXPECT_EQ(s.Count("GameManager.GameOver"), 0u);
}

TEST(ScreensTest, TheSwitchesAreStoredAndShownAgainAfterARestart) {
    e2e::Sandbox box("toggles");
    e2e::Returning(box.prefs, 2, 0);
    e2e::Run off = box.Play("--autoplay none --duration 2.5" +
                            Script(box, "{\"t\":1.0,\"toggle\":\"tgl_sound\"}\n{\"t\":1.5,\"toggle\":\"tgl_vibrate\"}\n"));
    ASSERT_EQ(off.status, 0) << off.errors;
    Story a(off);
    EXPECT_TRUE(ExpectInOrder(a, {"press tgl_sound", "SoundManager.TurnSounds", "prefs", "press tgl_vibrate", "prefs"}));
    EXPECT_EQ(a.Count("vibrate"), 0u) << "turning vibration off plays no pulse";
    EXPECT_EQ(StoredInt(box.prefs, "soundOn"), 0);
    EXPECT_EQ(StoredInt(box.prefs, "vibrateOn"), 0);

    // After a restart the switches show the stored states: the same taps now turn both back on
    // (a switch still showing "on" would turn off again).
    e2e::Run on = box.Play("--autoplay none --duration 2.5" +
                           Script(box, "{\"t\":1.0,\"toggle\":\"tgl_sound\"}\n{\"t\":1.5,\"toggle\":\"tgl_vibrate\"}\n"));
    ASSERT_EQ(on.status, 0) << on.errors;
    Story b(on);
    ASSERT_FALSE(on.Of("MenuManager.SetToggles").empty());
    const auto& shown = *on.Of("MenuManager.SetToggles").front();
    EXPECT_FALSE(e2e::Flag(shown, "soundOn"));
    EXPECT_FALSE(e2e::Flag(shown, "vibrateOn"));
    // Turning vibration on plays one demonstration pulse before the setting is stored.
    EXPECT_TRUE(ExpectInOrder(b, {"press tgl_vibrate", "vibrate", "prefs"}));
    EXPECT_EQ(b.Count("vibrate"), 1u);
    EXPECT_EQ(StoredInt(box.prefs, "soundOn"), 1);
    EXPECT_EQ(StoredInt(box.prefs, "vibrateOn"), 1);
}

TEST(ScreensTest, PressingAHiddenElementTracesAMissAndDoesNothing) {
    e2e::Sandbox box("hidden");
    e2e::Returning(box.prefs, 2, 0);
    // On the start menu nothing of the other screens can be pressed, nor the insides of the
    // closed panels; once the run has started, neither can the menu's own buttons.
    const char* onMenu[] = {"btn_replay", "btn_next",       "btn_continue",         "btn_skip",
                            "btn_unlockInfoOk", "btn_houseClose", "btn_leaderboardClose", "btn_settingsClose",
                            "btn_facebook", "tgl_soundPanel"};
    const char* inRun[] = {"btn_play", "btn_settings", "btn_leaderboard", "tgl_sound"};
    std::string lines;
    char line[96];
    double t = 1.0;
    for (const char* b : onMenu) {
        std::snprintf(line, sizeof line, "{\"t\":%.2f,\"press\":\"%s\"}\n", t, b);
        lines += line;
        t += 0.1;
    }
    lines += "{\"t\":2.50,\"press\":\"btn_play\"}\n";
    t = 3.5;
    for (const char* b : inRun) {
        std::snprintf(line, sizeof line, "{\"t\":%.2f,\"press\":\"%s\"}\n", t, b);
        lines += line;
        t += 0.1;
    }
    e2e::Run r = box.Play("--autoplay none --duration 4.2" + Script(box, lines));
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    for (const char* b : onMenu) EXPECT_EQ(s.Count(std::string("press ") + b + " miss"), 1u) << b;
    for (const char* b : inRun) EXPECT_EQ(s.Count(std::string("press ") + b + " miss"), 1u) << b;
    EXPECT_EQ(s.Count("press btn_play"), 1u);
    EXPECT_EQ(s.Count("GameManager.StartGame"), 1u);
    // The misses changed nothing: the only screens that came or went are the menu and the HUD,
    // and nothing was stored by the switches.
    for (const std::string& tok : s.tok) {
        if (tok[0] != '+' && tok[0] != '-') continue;
        EXPECT_TRUE(tok.substr(1) == "start_menu" || tok.substr(1) == "hud") << tok;
    }
    EXPECT_EQ(StoredInt(box.prefs, "soundOn"), 1);
    EXPECT_EQ(s.Count("url"), 0u);
}

TEST(ScreensTest, TheLeaderboardButtonOpensTheBoardOnlyWhenSignedIn) {
    struct Case {
        const char* args;
        bool opens;
    } cases[] = {{"", true}, {"--signed-out", false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        e2e::Sandbox box("board-" + std::to_string(n++));
        e2e::Returning(box.prefs, 2, 0);
        e2e::Run r = box.Play(std::string("--autoplay none --duration 3 ") + c.args +
                              Script(box, "{\"t\":1.0,\"press\":\"btn_leaderboard\"}\n"
                                          "{\"t\":2.0,\"press\":\"btn_leaderboardClose\"}\n"));
        ASSERT_EQ(r.status, 0) << r.errors;
        Story s(r);
        EXPECT_EQ(s.Count("press btn_leaderboard"), 1u) << "the button itself takes the press";
        if (c.opens) {
            EXPECT_TRUE(ExpectInOrder(s, {"press btn_leaderboard", "+leaderboard", "press btn_leaderboardClose",
                                          "-leaderboard"}));
        } else {
            EXPECT_EQ(s.Count("+leaderboard"), 0u) << s.Text();
            EXPECT_EQ(s.Count("press btn_leaderboardClose miss"), 1u);
        }
        // Signed out, the button says why it opens nothing.
        EXPECT_EQ(Contains(s.tok, "txt_signedOut=NOT SIGNED IN"), !c.opens) << s.Text();
    }
}

TEST(ScreensTest, PanelsOpenAndCloseAndTheLinkButtonsOpenTheirAddresses) {
    e2e::Sandbox box("links");
    e2e::Returning(box.prefs, 2, 0);
    e2e::Run r = box.Play("--autoplay none --duration 7" +
                          Script(box,
                                 "{\"t\":1.0,\"press\":\"btn_rateUs\"}\n"
                                 "{\"t\":1.5,\"press\":\"btn_settings\"}\n"
                                 "{\"t\":2.5,\"press\":\"btn_settingsClose\"}\n"
                                 "{\"t\":3.5,\"press\":\"btn_social\"}\n"
                                 "{\"t\":4.5,\"press\":\"btn_facebook\"}\n"
                                 "{\"t\":5.0,\"press\":\"btn_twitter\"}\n"
                                 "{\"t\":5.5,\"press\":\"btn_instagram\"}\n"
                                 "{\"t\":6.0,\"press\":\"btn_socialClose\"}\n"));
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    ASSERT_TRUE(ExpectInOrder(s, {"press btn_rateUs", "press btn_settings", "+settings", "press btn_settingsClose",
                                  "-settings", "press btn_social", "+social", "press btn_facebook", "press btn_twitter",
                                  "press btn_instagram", "press btn_socialClose", "-social"}));
    // Each link button opens one address of its own, right after its press.
    std::vector<std::string> urls;
    for (const char* b : {"btn_rateUs", "btn_facebook", "btn_twitter", "btn_instagram"}) {
        size_t at = *s.Find(std::string("press ") + b);
        size_t i = at + 1;
        while (i < s.tok.size() && s.tok[i].rfind("url ", 0) != 0 && s.tok[i].rfind("press ", 0) != 0) ++i;
        ASSERT_TRUE(i < s.tok.size() && s.tok[i].rfind("url ", 0) == 0) << b << " opened nothing\n" << s.Text();
        const std::string& next = s.tok[i];
        EXPECT_FALSE(Contains(urls, next)) << next;
        urls.push_back(next);
    }
    EXPECT_EQ(urls[0].rfind("url https://", 0), 0u) << urls[0];
}

}  // namespace

namespace {

TEST(ScreensTest, TheGameOverScreensShareButtonSendsTheBestScoreOut) {
    e2e::Sandbox box("share");
    e2e::Returning(box.prefs, 3, 0);
    e2e::Run first = box.Play("--autostart --autoplay lose --until MenuManager.GameOver");
    ASSERT_EQ(first.status, 0) << first.errors;
    const double shown = Num(*first.Of("MenuManager.GameOver").back(), "t");
    e2e::Returning(box.prefs, 3, 0);
    char line[96];
    std::snprintf(line, sizeof line, "{\"t\":%.3f,\"press\":\"btn_share\"}\n", shown + 0.4);
    e2e::Run r = box.Play("--autostart --autoplay lose --duration " + std::to_string(shown + 1) + Script(box, line));
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.Of("share").size(), 1u) << r.traceText;
    const std::string text = std::get<std::string>(r.Of("share")[0]->at("text"));
    const int best = int(Num(r.Summary(), "highScore"));
    EXPECT_EQ(text.rfind("OMG%21%20I%20scored%20" + std::to_string(best) + "%20points", 0), 0u) << text;
}

}  // namespace
