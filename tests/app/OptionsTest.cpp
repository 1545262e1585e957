// The script's advance_days line: whole days from 1 on, alone on its line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/Options.h"

namespace {

using namespace Vantrel::app;

TEST(OptionsTest, AdvanceDaysLinesMoveTheClockByWholeDays) {
    std::string error;
    auto events = ParseScript("{\"t\":1.5,\"advance_days\":3}\n{\"t\":2,\"advance_days\":36500}\n", &error);
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::AdvanceDays);
    EXPECT_EQ((*events)[0].days, 3);
    EXPECT_EQ((*events)[0].t, 1.5);
    EXPECT_EQ((*events)[1].days, 36500);

    for (const char* bad : {"{\"t\":1,\"advance_days\":0}", "{\"t\":1,\"advance_days\":-2}",
                            "{\"t\":1,\"advance_days\":1.5}", "{\"t\":1,\"advance_days\":\"2\"}",
                            "{\"t\":1,\"advance_days\":36501}", "{\"t\":1,\"advance_days\":2,\"x\":1}"}) {
        error.clear();
        EXPECT_FALSE(ParseScript(std::string("{\"t\":0,\"focus\":true}\n") + bad + "\n", &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_NE(error.find("advance_days"), std::string::npos) << error;
    }
}

// The desktop window plays a stack of its own at each launch unless --seed names one; the
// headless runner keeps its fixed default, so a trace can be made again.
TEST(OptionsTest, OnlyTheDesktopWithoutASeedTakesTheClocks) {
    struct Case {
        std::vector<std::string> args;
        std::optional<uint64_t> fixed;  // none: from the clock
    } cases[] = {
        {{"--headless"}, 1}, {{"--headless", "--seed", "9"}, 9}, {{"--seed", "9"}, 9}, {{"--seed", "1"}, 1}, {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error, what;
        for (const auto& a : c.args) what += a + " ";
        auto o = ParseOptions(c.args, &error);
        ASSERT_TRUE(o) << error;
        const uint64_t a = SeedToPlay(*o), b = SeedToPlay(*o);
        if (c.fixed) {
            EXPECT_EQ(a, *c.fixed) << what;
            EXPECT_EQ(b, *c.fixed) << what;
        } else {
            EXPECT_NE(a, b) << "two launches, two stacks: " << what;
        }
    }
}

// A replay holds everything its run depends on: only where it goes to and what is shot of it
// may be added to --replay.
TEST(OptionsTest, NothingThatChangesARunGoesWithReplay) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--headless", "--replay", "r"}, true},
        {{"--headless", "--replay", "r", "--record", "again"}, true},
        {{"--replay", "r"}, true},  // watched in the window
        {{"--replay", "r", "--screenshot", "2:s.png"}, true},
        {{"--replay", "r", "--record", "again"}, false},
        {{"--headless", "--replay", "r", "--seed", "2"}, false},
        {{"--headless", "--replay", "r", "--prefs", "p.json"}, false},
        {{"--headless", "--replay", "r", "--script", "s"}, false},
        {{"--headless", "--replay", "r", "--autoplay", "perfect"}, false},
        {{"--headless", "--replay", "r", "--screen", "720x1280"}, false},
        {{"--headless", "--replay", "r", "--fps", "30"}, false},
        {{"--headless", "--replay"}, false},
        {{"--headless", "--record"}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto o = ParseOptions(c.args, &error);
        EXPECT_EQ(bool(o), c.ok) << c.args.back() << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace

namespace {

using namespace Vantrel::app;

// A script's strings decode as the preferences' do: an escaped pair is one character in
// valid UTF-8, a surrogate with no partner stands as U+FFFD.
TEST(OptionsTest, ScriptStringsDecodeEscapesToValidUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* escaped;
        std::string text;
    } cases[] = {
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
        {R"(\u00e9\u20ac)", "\xC3\xA9\xE2\x82\xAC"},
        {R"(a\ud800b)", "a" + fffd + "b"},
        {R"(\udfb2)", fffd},
        {R"(\ud83c\u0041)", fffd + "A"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto events = ParseScript(std::string("{\"t\":0,\"press\":\"") + c.escaped + "\"}\n", &error);
        ASSERT_TRUE(events) << c.escaped << ": " << error;
        ASSERT_EQ(events->size(), 1u);
        EXPECT_EQ((*events)[0].text, c.text) << c.escaped;
    }
}

// Only JSON's own white space separates tokens; anything else is a bad line, named.
TEST(OptionsTest, ScriptTakesOnlyJsonWhiteSpace) {
    std::string error;
    ASSERT_TRUE(ParseScript("{ \"t\" :\t0 ,\r\"focus\": true }\n", &error)) << error;
    for (const char* bad : {"{\"t\":0,\v\"focus\":true}", "\v{\"t\":0,\"focus\":true}", "{\"t\":0,\"focus\":true}\f"}) {
        error.clear();
        EXPECT_FALSE(ParseScript(std::string("{\"t\":0,\"focus\":true}\n") + bad + "\n", &error)) << bad;
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
}


// A score server's address: a scheme, a host and a port, nothing else (a path or a user
// would be sent somewhere the player did not name).
TEST(OptionsTest, TheScoreServersAddressIsCheckedBeforeAnythingIsSent) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8090", true},    {"https://scores.example.org", true}, {"http://[::1]:8090/", true},
        {"127.0.0.1:8090", false},          {"ftp://host", false},                {"http://host:0", false},
        {"http://host:65536", false},       {"http://host:80x", false},           {"http://user@host", false},
        {"http://host/v1/board", false},    {"http://", false},                   {"http://ho st", false},
        {"http://host:", false},            {"http://[::1", false},
    };
    for (auto [url, ok] : cases) {
        std::string error;
        auto o = ParseOptions({"--headless", "--scores", url}, &error);
        EXPECT_EQ(bool(o), ok) << url << ": " << error;
        if (o) EXPECT_EQ(o->scores, std::string(url));
        else EXPECT_NE(error.find("--scores"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(ParseOptions({"--headless", "--replay", "r", "--scores", "http://h:1"}, &error));
}

}  // namespace
