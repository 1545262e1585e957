// The skins menu through the real executable, pressed the way a finger would: the arrows pass
// over the colours page, locked cells open the challenge pop-up with its text and progress,
// unlocked cells pick, the skin is stored on close (not when the app simply ends), the close
// hands back to the start menu, and the ornament cell toggles between its ornament and none.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/Runner.h"
#include "e2e/Story.h"
#include "platform/storage/Prefs.h"

namespace {

using e2e::ExpectInOrder;
using e2e::Num;
using e2e::Story;

// A returning player who has earned everything but the challenges in `locked`, wearing skin
// `skin` and ornament `ornament`; `more` adds JSON members.
void Player(const e2e::fs::path& prefs, int skin, int ornament, const std::vector<int>& locked,
            const std::string& more = "") {
    std::string json = "{\"launched\":1,\"tutorialComplete\":1,\"soundOn\":1,\"vibrateOn\":1,\"level\":5,"
                       "\"highScore\":120,\"menuColorIndex\":8,\"first_run\":\"03/01/2026 10:00:00\",\"selectedSkin\":" +
                       std::to_string(skin) + ",\"selectedOrnament\":" + std::to_string(ornament);
    for (int i = 1; i <= 17; ++i)
        if (std::find(locked.begin(), locked.end(), i) == locked.end())
            json += ",\"challengeDone_" + std::to_string(i) + "\":1";
    if (!more.empty()) json += "," + more;
    e2e::WriteFile(prefs, json + "}");
}

// One press per line, at the given times.
std::string Presses(const std::vector<std::pair<double, std::string>>& presses) {
    std::string s;
    for (auto& [t, name] : presses) s += "{\"t\":" + std::to_string(t) + ",\"press\":\"" + name + "\"}\n";
    return s;
}

e2e::Run PlayScript(const e2e::Sandbox& box, const std::string& script, double duration) {
    e2e::WriteFile(box.dir / "script.jsonl", script);
    return box.Play("--now 2026-03-10T12:00:00 --autoplay none --script '" + (box.dir / "script.jsonl").string() +
                    "' --duration " + std::to_string(duration));
}

int StoredInt(const e2e::fs::path& file, const std::string& key) {
    auto parsed = vt::Prefs::Parse(e2e::ReadFile(file));
    if (!parsed) return -100;
    auto it = parsed->find(key);
    return it == parsed->end() ? -100 : std::get<int>(it->second);
}

// The {"ev":"skin"} lines as (skin, ornament) pairs.
std::vector<std::pair<int, int>> Shown(const e2e::Run& r) {
    std::vector<std::pair<int, int>> out;
    for (auto* l : r.Of("skin")) out.push_back({int(Num(*l, "skin")), int(Num(*l, "ornament"))});
    return out;
}

// Position in the trace of the first `ev` line whose `key` is `value`; -1 if none.
int TraceIndex(const e2e::Run& r, const std::string& ev, const std::string& key, const std::string& value) {
    for (size_t i = 0; i < r.trace.size(); ++i) {
        const auto& o = r.trace[i];
        auto k = o.find(key);
        if (std::get<std::string>(o.at("ev")) == ev && k != o.end() && std::get<std::string>(k->second) == value)
            return int(i);
    }
    return -1;
}

// The prefs lines written for `key`, in order.
std::vector<int> Writes(const e2e::Run& r, const std::string& key) {
    std::vector<int> out;
    for (auto* l : r.Of("prefs"))
        if (std::get<std::string>(l->at("key")) == key) out.push_back(int(Num(*l, "value")));
    return out;
}

TEST(SkinsScreenTest, ArrowsPassOverTheColoursPageWhichOnlyItsToggleReaches) {
    e2e::Sandbox box("skins-pages");
    Player(box.prefs, 0, -1, {});
    e2e::Run r = PlayScript(box, Presses({{1, "btn_skins"},
                                          {2, "btn_skinsLeft"},      // hidden on the first page
                                          {2.2, "btn_skinsRight"},   // straight to the ornaments
                                          {3, "cell_color_4"},       // never shown on the way
                                          {3.2, "cell_ornament_4"},
                                          {3.4, "btn_skinsRight"},   // hidden on the last page
                                          {3.6, "btn_skinsLeft"},    // straight back to the skins
                                          {4.5, "cell_ornament_5"},  // gone with its page
                                          {4.7, "cell_skin_6"},
                                          {5, "tgl_page_1"},
                                          {6, "cell_color_2"},
                                          {6.2, "cell_skin_7"}}),
                            7);
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    EXPECT_TRUE(ExpectInOrder(s, {"+skins", "press btn_skinsLeft miss", "press btn_skinsRight",
                                  "press cell_color_4 miss", "press cell_ornament_4", "press btn_skinsRight miss",
                                  "press btn_skinsLeft", "press cell_ornament_5 miss", "press cell_skin_6",
                                  "press tgl_page_1", "press cell_color_2", "press cell_skin_7 miss"}));
    // The ornament and skin picks on the pages reached; a colour pick changes nothing.
    EXPECT_EQ(Shown(r), (std::vector<std::pair<int, int>>{{0, 4}, {6, 4}}));
}

TEST(SkinsScreenTest, ALockedCellOpensTheChallengePopUpWithItsTextAndProgress) {
    e2e::Sandbox box("skins-locked");
    Player(box.prefs, 0, -1, {4, 16}, "\"crashed_platforms\":120");
    e2e::Run r = PlayScript(box, Presses({{1, "btn_skins"},
                                          {2, "cell_skin_4"},
                                          {2.5, "cell_skin_5"},  // covered by the pop-up
                                          {3, "btn_challengeInfoClose"},
                                          {3.5, "btn_skinsRight"},
                                          {4.5, "cell_ornament_7"},
                                          {5, "btn_challengeInfoClose"},
                                          {5.2, "btn_skinsLeft"},
                                          {6, "cell_skin_5"}}),
                            7);
    ASSERT_EQ(r.status, 0) << r.errors;
    Story s(r);
    EXPECT_TRUE(ExpectInOrder(s, {"press cell_skin_4", "txt_challengeInfo=Crash 500 platforms",
                                  "txt_challengeState=120/500", "press cell_skin_5 miss",
                                  "press btn_challengeInfoClose", "press cell_ornament_7",
                                  "txt_challengeInfo=Crash 1000 platforms", "txt_challengeState=120/1000",
                                  "press btn_challengeInfoClose"}));
    // A locked cell picks nothing; once the pop-up is closed the grid answers again.
    EXPECT_EQ(Shown(r), (std::vector<std::pair<int, int>>{{5, -1}}));
}

TEST(SkinsScreenTest, TheSkinPickIsStoredOnCloseAndNotWhenTheAppEnds) {
    {
        SCOPED_TRACE("closed");
        e2e::Sandbox box("skins-close");
        Player(box.prefs, 3, -1, {});
        e2e::Run r = PlayScript(
            box, Presses({{1, "btn_skins"}, {2, "cell_skin_1"}, {3, "btn_skinsClose"}, {4, "btn_play"}}), 5);
        ASSERT_EQ(r.status, 0) << r.errors;
        Story s(r);
        auto closed = ExpectInOrder(s, {"+skins", "press cell_skin_1", "press btn_skinsClose", "-skins"});
        ASSERT_TRUE(closed);
        // Stored only by the close, and the start menu is back: play starts a run.
        EXPECT_EQ(Writes(r, "selectedSkin"), std::vector<int>{1});
        EXPECT_LT(TraceIndex(r, "press", "name", "btn_skinsClose"), TraceIndex(r, "prefs", "key", "selectedSkin"));
        EXPECT_TRUE(ExpectInOrder(s, {"press btn_play", "GameManager.StartGame"}, *closed));
        EXPECT_EQ(Shown(r).front(), (std::pair<int, int>{1, -1}));
        EXPECT_EQ(StoredInt(box.prefs, "selectedSkin"), 1);
    }
    {
        SCOPED_TRACE("left open");
        e2e::Sandbox box("skins-quit");
        Player(box.prefs, 3, -1, {});
        e2e::Run r = PlayScript(box, Presses({{1, "btn_skins"}, {2, "cell_skin_1"}}), 3);
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Shown(r), (std::vector<std::pair<int, int>>{{1, -1}})) << "the ball wears the pick at once";
        EXPECT_TRUE(Writes(r, "selectedSkin").empty());
        EXPECT_EQ(StoredInt(box.prefs, "selectedSkin"), 3);
    }
}

TEST(SkinsScreenTest, PressingTheCurrentOrnamentRemovesItAndPressingAgainRestoresIt) {
    e2e::Sandbox box("skins-ornament");
    Player(box.prefs, 0, 2, {});
    e2e::Run r = PlayScript(box, Presses({{1, "btn_skins"},
                                          {2, "btn_skinsRight"},
                                          {3, "cell_ornament_2"},
                                          {3.5, "cell_ornament_2"},
                                          {4, "cell_ornament_6"}}),
                            5);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Shown(r), (std::vector<std::pair<int, int>>{{0, -1}, {0, 2}, {0, 6}}));
    // Each ornament pick is stored at once, menu still open.
    EXPECT_EQ(Writes(r, "selectedOrnament"), (std::vector<int>{-1, 2, 6}));
    EXPECT_EQ(StoredInt(box.prefs, "selectedOrnament"), 6);
}

TEST(SkinsScreenTest, AStoredPickOutsideTheCatalogueIsOneWarningAndTheDefault) {
    e2e::Sandbox box("pick-out-of-range");
    Player(box.prefs, 12, 40, {});
    e2e::Run r = PlayScript(box, Presses({{1, "btn_skins"}}), 2.5);
    ASSERT_EQ(r.status, 0) << r.errors;
    auto lines = [&](const std::string& key) {
        int n = 0;
        for (size_t at = r.errors.find(key); at != std::string::npos; at = r.errors.find(key, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(lines("selectedSkin"), 1) << r.errors;
    EXPECT_EQ(lines("selectedOrnament"), 1) << r.errors;
    // Nothing stored is changed by reading it.
    EXPECT_EQ(StoredInt(box.prefs, "selectedSkin"), 12);
}

}  // namespace
