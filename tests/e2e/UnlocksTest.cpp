// End to end through the real executable: challenges complete at the moment their goals are
// met (day boundaries on the runner's clock, mid-run scores, several at once in the table's
// order), counters saturate, a damaged first start is repaired, analytics follow the levels,
// and a long fresh career unlocks exactly what its counters earned, each notice shown once.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "e2e/Runner.h"
#include "e2e/Story.h"
#include "platform/storage/Prefs.h"

namespace {

using e2e::Num;
using RunResult = e2e::Run;

void WriteFile(const e2e::fs::path& p, const std::string& text) { std::ofstream(p) << text; }

vt::Prefs::Map Stored(const e2e::fs::path& file) {
    auto parsed = vt::Prefs::Parse(e2e::ReadFile(file));
    return parsed ? *parsed : vt::Prefs::Map{};
}

// A player past the tutorial at `level`, with `more` JSON members added.
void Returning(const e2e::fs::path& prefs, int level, const std::string& more = "") {
    WriteFile(prefs, "{\"launched\":1,\"tutorialComplete\":1,\"soundOn\":1,\"vibrateOn\":1,\"level\":" +
                         std::to_string(level) + ",\"menuColorIndex\":8,\"selectedOrnament\":-1" +
                         (more.empty() ? "" : "," + more) + "}");
}

std::string Ev(const e2e::JsonObject& o) { return std::get<std::string>(o.at("ev")); }

// The indices of the trace lines named `ev`, in order.
std::vector<int> Indices(const RunResult& r, const std::string& ev) {
    std::vector<int> out;
    for (auto* l : r.Of(ev)) out.push_back(int(Num(*l, "index")));
    return out;
}

// Position in the trace of the first line that satisfies `pred`, from `from` on; -1 if none.
template <class Pred>
int Find(const RunResult& r, Pred pred, int from = 0) {
    for (int i = from; i < int(r.trace.size()); ++i)
        if (pred(r.trace[size_t(i)])) return i;
    return -1;
}
int FindChallenge(const RunResult& r, int index) {
    return Find(r, [&](const e2e::JsonObject& o) { return Ev(o) == "challenge" && Num(o, "index") == index; });
}

TEST(UnlocksTest, DayChallengesCompleteAtTheFirstRunStartedOnceTheirDaysHavePassed) {
    e2e::Sandbox box("days");
    Returning(box.prefs, 3);
    // 10:00 on the first day: the first start is stored as it is.
    RunResult first = box.Play("--now 2026-03-01T10:00:00 --autostart --autoplay lose --duration 1.5");
    ASSERT_EQ(first.status, 0) << first.errors;
    auto stored = Stored(box.prefs);
    EXPECT_EQ(std::get<std::string>(stored.at("first_run")), "03/01/2026 10:00:00");

    // A second before a whole day: nothing.
    RunResult early = box.Play("--now 2026-03-02T09:59:59 --autostart --autoplay lose --duration 0.5");
    ASSERT_EQ(early.status, 0) << early.errors;
    ASSERT_EQ(early.Of("GameManager.StartGame").size(), 1u);
    EXPECT_TRUE(early.Of("challenge").empty());

    // 10:00 the next day: challenge 1 at that run's start.
    RunResult day = box.Play("--now 2026-03-02T10:00:00 --autostart --autoplay lose --duration 0.5");
    ASSERT_EQ(day.status, 0) << day.errors;
    EXPECT_EQ(Indices(day, "challenge"), std::vector<int>{1});
    EXPECT_EQ(Indices(day, "unlock_notice"), std::vector<int>{1});
    const int start = Find(day, [](const e2e::JsonObject& o) { return Ev(o) == "GameManager.StartGame"; });
    EXPECT_LT(start, FindChallenge(day, 1));

    // Two more days skipped in the middle of a session: the next run started completes 3 and
    // then 9 in the same call, and nothing before it.
    auto script = box.dir / "days.jsonl";
    WriteFile(script, "{\"t\":0.5,\"advance_days\":2}\n");
    RunResult later = box.Play("--now 2026-03-02T10:00:05 --script '" + script.string() +
                               "' --autostart --autoplay lose --duration 12");
    ASSERT_EQ(later.status, 0) << later.errors;
    ASSERT_GE(later.Of("GameManager.StartGame").size(), 2u) << "the bot replays";
    EXPECT_EQ(Indices(later, "challenge"), (std::vector<int>{3, 9}));
    EXPECT_EQ(Indices(later, "unlock_notice"), (std::vector<int>{3, 9}));
    const int three = FindChallenge(later, 3), nine = FindChallenge(later, 9);
    EXPECT_EQ(Num(later.trace[size_t(three)], "t"), Num(later.trace[size_t(nine)], "t"));
    auto starts = later.Of("GameManager.StartGame");
    EXPECT_GT(Num(later.trace[size_t(three)], "t"), Num(*starts[0], "t")) << "not at the run before the skip";
    stored = Stored(box.prefs);
    for (const char* key : {"challengeDone_1", "challengeDone_3", "challengeDone_9"}) EXPECT_EQ(std::get<int>(stored.at(key)), 1) << key;
    EXPECT_EQ(stored.count("challengeDone_2"), 0u);
}

TEST(UnlocksTest, AScoreOf150CompletesChallengeTwoMidRunWithTheNoticeAtOnce) {
    e2e::Sandbox box("mid-run");
    Returning(box.prefs, 30, "\"first_run\":\"03/01/2026 10:00:00\"");
    RunResult r = box.Play("--now 2026-03-01T11:00:00 --autostart --autoplay perfect --levels 1");
    ASSERT_EQ(r.status, 0) << r.errors;
    const int done = FindChallenge(r, 2);
    ASSERT_GE(done, 0);
    // The break just before it is the first to reach 150, and the run is still on.
    int lastBreak = -1;
    for (int i = 0; i < done; ++i)
        if (Ev(r.trace[size_t(i)]) == "GameManager.GlassBreaked") lastBreak = i;
    ASSERT_GE(lastBreak, 0);
    EXPECT_GE(Num(r.trace[size_t(lastBreak)], "score"), 150);
    EXPECT_LT(Num(r.trace[size_t(lastBreak)], "score") - Num(r.trace[size_t(lastBreak)], "points"), 150);
    EXPECT_EQ(Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "GameManager.GameOver" || Ev(o) == "GameManager.PlayerFinishComplete"; }, 0) > done, true);
    const int notice = Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "unlock_notice"; }, done);
    ASSERT_GE(notice, 0);
    EXPECT_EQ(Num(r.trace[size_t(notice)], "t"), Num(r.trace[size_t(done)], "t"));
    EXPECT_EQ(Num(r.trace[size_t(notice)], "index"), 2);
}

TEST(UnlocksTest, ScoreFirstReaching400CompletesTenThenEightAndQueuesThemInThatOrder) {
    e2e::Sandbox box("ten-then-eight");
    // Level 120 runs to 448 points; 150 was beaten long ago.
    Returning(box.prefs, 120, "\"first_run\":\"03/01/2026 10:00:00\",\"challenge_score\":180,\"challengeDone_2\":1");
    RunResult r = box.Play("--now 2026-03-01T11:00:00 --autostart --autoplay perfect --levels 1");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Indices(r, "challenge"), (std::vector<int>{10, 8}));
    EXPECT_EQ(Indices(r, "unlock_notice"), (std::vector<int>{10, 8}));
    EXPECT_EQ(Indices(r, "GameOverMenu.SkinUnlocked"), (std::vector<int>{10, 8}));
    ASSERT_EQ(r.Of("challenge").size(), 2u);
    EXPECT_EQ(Num(*r.Of("challenge")[0], "t"), Num(*r.Of("challenge")[1], "t")) << "one break completes both";
    EXPECT_EQ(std::get<int>(Stored(box.prefs).at("challenge_score")) >= 400, true);
}

TEST(UnlocksTest, ACounterAtTheTopOfItsRangeStaysThereAndStillCompletes) {
    e2e::Sandbox box("saturate");
    Returning(box.prefs, 5, "\"first_run\":\"03/01/2026 10:00:00\",\"crashed_platforms\":2147483647");
    RunResult r = box.Play("--now 2026-03-01T11:00:00 --autostart --autoplay perfect --duration 8");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<double> writes;
    for (auto* l : r.Of("prefs"))
        if (std::get<std::string>(l->at("key")) == "crashed_platforms") writes.push_back(Num(*l, "value"));
    EXPECT_EQ(writes, std::vector<double>{double(INT_MAX)}) << "counted once, then every platform challenge is done";
    EXPECT_EQ(Indices(r, "challenge"), (std::vector<int>{4, 11, 16}));
    EXPECT_GE(r.Of("GameManager.GlassBreaked").size(), 3u);
    EXPECT_EQ(std::get<int>(Stored(box.prefs).at("crashed_platforms")), INT_MAX);
}

TEST(UnlocksTest, ADamagedFirstStartIsKeptAsideAndDaysCountFromNow) {
    e2e::Sandbox box("first-run");
    Returning(box.prefs, 3, "\"first_run\":\"2026-01-01 10:00\"");
    auto script = box.dir / "day.jsonl";
    WriteFile(script, "{\"t\":0.5,\"advance_days\":1}\n");
    RunResult r = box.Play("--now 2026-03-01T10:00:00 --script '" + script.string() +
                           "' --autostart --autoplay lose --duration 12");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_NE(r.errors.find("first_run_damaged"), std::string::npos) << r.errors;
    auto stored = Stored(box.prefs);
    EXPECT_EQ(std::get<std::string>(stored.at("first_run_damaged")), "2026-01-01 10:00");
    EXPECT_EQ(std::get<std::string>(stored.at("first_run")), "03/01/2026 10:00:00");
    // The old text would have counted two months: only the day skipped counts.
    EXPECT_EQ(Indices(r, "challenge"), std::vector<int>{1});
}

TEST(UnlocksTest, FinishingLevelThreeCompletesItThenTheNextRunStartsLevelFour) {
    e2e::Sandbox box("analytics");
    Returning(box.prefs, 3);
    RunResult r = box.Play("--autostart --autoplay perfect --levels 2");
    ASSERT_EQ(r.status, 0) << r.errors;
    std::vector<std::string> events;
    for (auto* l : r.Of("analytics"))
        events.push_back(std::get<std::string>(l->at("status")) + " " + std::get<std::string>(l->at("id")));
    EXPECT_EQ(events, (std::vector<std::string>{"start Level_3", "complete Level_3", "start Level_4", "complete Level_4"}));
}

// A fresh install played by the bot for 40 levels while the clock steps across five days
// unlocks exactly what its counters earned, and each unlock is announced once everywhere.
TEST(UnlocksTest, AFreshCareerUnlocksExactlyWhatItsCountersEarned) {
    e2e::Sandbox box("career");
    auto script = box.dir / "days.jsonl";
    WriteFile(script,
              "{\"t\":300,\"advance_days\":1}\n{\"t\":600,\"advance_days\":1}\n{\"t\":900,\"advance_days\":1}\n"
              "{\"t\":1200,\"advance_days\":1}\n");
    RunResult r = box.Play("--now 2026-03-01T10:00:00 --script '" + script.string() +
                           "' --autostart --autoplay perfect --levels 40 --duration 100000");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(Num(r.Summary(), "levelsFinished"), 40);
    auto stored = Stored(box.prefs);
    auto counter = [&](const char* key) { return stored.count(key) ? std::get<int>(stored.at(key)) : 0; };

    // Days at the last run start: one per skip before it.
    const double lastStart = Num(*r.Of("GameManager.StartGame").back(), "t");
    const int days = (lastStart >= 300) + (lastStart >= 600) + (lastStart >= 900) + (lastStart >= 1200);
    const std::map<int, std::pair<int, int>> goals = {
        {1, {days, 1}},   {2, {counter("challenge_score"), 150}},   {3, {days, 3}},
        {4, {counter("crashed_platforms"), 500}}, {5, {counter("sessions"), 70}},
        {6, {counter("color_changed"), 100}},     {7, {counter("perfect_modes"), 200}},
        {8, {counter("challenge_score"), 400}},   {9, {days, 3}},
        {10, {counter("challenge_score"), 400}},  {11, {counter("crashed_platforms"), 700}},
        {12, {counter("sessions"), 100}},         {13, {counter("color_changed"), 200}},
        {14, {counter("perfect_modes"), 200}},    {15, {counter("challenge_score"), 500}},
        {16, {counter("crashed_platforms"), 1000}}, {17, {counter("sessions"), 200}},
    };
    std::set<int> earned;
    for (auto& [index, cg] : goals) {
        const bool done = stored.count("challengeDone_" + std::to_string(index)) > 0;
        EXPECT_EQ(done, cg.first >= cg.second) << "challenge " << index << ": " << cg.first << " of " << cg.second;
        if (done) earned.insert(index);
    }
    EXPECT_GE(earned.size(), 5u) << "a 40-level career earns something";
    EXPECT_EQ(days, 4);

    // Each completion once in the trace, with one banner and one game-over queue entry.
    for (const char* ev : {"challenge", "unlock_notice", "GameOverMenu.SkinUnlocked"}) {
        auto seen = Indices(r, ev);
        std::multiset<int> counted(seen.begin(), seen.end());
        EXPECT_EQ(std::set<int>(seen.begin(), seen.end()), earned) << ev;
        EXPECT_EQ(counted.size(), earned.size()) << ev << ": a notice shown twice";
    }
}

}  // namespace

namespace {

TEST(UnlocksTest, TwoUnlocksOfOneRunShowOneAfterTheOtherAndTheLastOkOpensTheSkinsMenuUntilClosed) {
    e2e::Sandbox box("two-unlocks");
    // Reaching 400 completes 10 and 8 in one break; the bot then loses at 405, short of the
    // level's finish, and presses OK on each unlock as a player would.
    Returning(box.prefs, 120, "\"first_run\":\"03/01/2026 10:00:00\",\"challenge_score\":180,\"challengeDone_2\":1");
    RunResult r = box.Play("--now 2026-03-01T11:00:00 --autostart --autoplay lose-at=405 --duration 80");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Indices(r, "unlock_info"), (std::vector<int>{10, 8}));
    // One goal, two panels: each says what it unlocks.
    EXPECT_TRUE(e2e::ExpectInOrder(e2e::Story(r), {"txt_unlockKind=NEW ORNAMENT!", "press btn_unlockInfoOk",
                                                   "txt_unlockKind=NEW SKIN!", "press btn_unlockInfoOk"}));
    const int over = Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "GameOverMenu.Appear"; }, 0);
    const int first = Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "unlock_info"; }, 0);
    ASSERT_GE(over, 0);
    EXPECT_GT(first, over) << "the first unlock shows with the result";
    auto oks = r.Of("press");
    int okPresses = 0;
    for (const e2e::JsonObject* p : oks)
        if (std::get<std::string>(p->at("name")) == "btn_unlockInfoOk" && std::get<bool>(p->at("hit"))) ++okPresses;
    EXPECT_EQ(okPresses, 2) << "one OK per unlock";
    const int out = Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "MenuManager.OutGameOverMenu"; }, 0);
    ASSERT_GE(out, 0);
    EXPECT_TRUE(std::get<bool>(r.trace[size_t(out)].at("goSkins"))) << "the last OK leads to the skins menu";
    const int skins = Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "SkinsManager.OpenSkins"; }, out);
    ASSERT_GT(skins, out);
    // The bot looks at the skins menu, closes it as a player would, and plays on.
    const int close = Find(r, [](const e2e::JsonObject& o) {
        return Ev(o) == "press" && std::get<std::string>(o.at("name")) == "btn_skinsClose" && std::get<bool>(o.at("hit"));
    }, skins);
    ASSERT_GT(close, skins);
    EXPECT_GT(Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "GameManager.StartGame"; }, close), close);
}

}  // namespace

namespace {

TEST(UnlocksTest, ALostRunContinuedAndLostAgainReportsOneStartAndTwoFailsWithTheirScores) {
    e2e::Sandbox box("analytics-continue");
    // Close to a best of 90: the loss at 60 is offered the continue, the bot takes it, the
    // reward continues the run, and the next loss (at once: 60 is past 60) ends it again.
    Returning(box.prefs, 3, "\"highScore\":90");
    RunResult r = box.Play("--autostart --autoplay lose-at=60 --continue --ads reward --duration 80");
    ASSERT_EQ(r.status, 0) << r.errors;
    ASSERT_FALSE(r.Of("GameManager.ContinueGame").empty()) << "set-up: no continue";
    const int cont = Find(r, [](const e2e::JsonObject& o) { return Ev(o) == "GameManager.ContinueGame"; }, 0);
    std::vector<std::string> events;
    std::vector<int> failScores;
    for (const auto* l : r.Of("analytics")) {
        if (std::get<std::string>(l->at("kind")) != "progression") continue;
        const std::string status = std::get<std::string>(l->at("status"));
        events.push_back(status + " " + std::get<std::string>(l->at("id")));
        if (status == "fail") failScores.push_back(int(Num(*l, "score")));
        if (events.size() == 3) break;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start Level_3", "fail Level_3", "fail Level_3"}));
    ASSERT_EQ(failScores.size(), 2u);
    EXPECT_GE(failScores[0], 60);
    EXPECT_GE(failScores[1], failScores[0]) << "the continued run keeps its score";
    EXPECT_GT(cont, 0);
}

}  // namespace

namespace {

// An unlock earned in a run that ends at the level-passed screen, and then the game is quit:
// the next start marks the skins button, the next game over shows the unlock, and the mark
// it leads to in the skins menu is still there after another restart.
TEST(UnlocksTest, AnUnlockNotYetShownOutlivesARestart) {
    e2e::Sandbox box("unseen-unlock");
    // The seventieth run start completes challenge 5.
    Returning(box.prefs, 3, "\"first_run\":\"03/01/2026 10:00:00\",\"sessions\":69");
    RunResult won = box.Play("--now 2026-03-01T11:00:00 --autostart --autoplay perfect --levels 1");
    ASSERT_EQ(won.status, 0) << won.errors;
    ASSERT_EQ(Indices(won, "challenge"), std::vector<int>{5});
    ASSERT_TRUE(won.Of("unlock_info").empty()) << "set-up: the run was lost";

    RunResult next = box.Play("--now 2026-03-01T11:10:00 --autostart --autoplay lose --duration 20");
    ASSERT_EQ(next.status, 0) << next.errors;
    e2e::Story s(next);
    auto news = s.Find("+skins_news");
    ASSERT_TRUE(news) << "the start menu's skins button is not marked\n" << s.Text();
    EXPECT_LT(*news, *s.Find("GameManager.StartGame"));
    EXPECT_EQ(Indices(next, "unlock_info"), std::vector<int>{5});
    // Its OK opens the skins menu, which shows the news: the button's mark goes.
    EXPECT_TRUE(e2e::ExpectInOrder(s, {"unlock_info", "press btn_unlockInfoOk", "+skins", "-skins_news"}));

    RunResult again = box.Play("--now 2026-03-01T11:20:00 --autostart --autoplay lose --duration 20");
    ASSERT_EQ(again.status, 0) << again.errors;
    e2e::Story a(again);
    EXPECT_FALSE(a.Find("+skins_news")) << "news shown twice";
    EXPECT_TRUE(again.Of("unlock_info").empty()) << "news shown twice";
    auto stored = Stored(box.prefs);
    ASSERT_TRUE(stored.count("attentionMarks"));
    EXPECT_EQ(std::get<std::string>(stored.at("attentionMarks")), "5") << "the skin's mark stays until it is picked";
}

}  // namespace
