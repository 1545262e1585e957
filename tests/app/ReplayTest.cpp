// Runs recorded in-process by the bot (and a scripted focus loss) and played back from their
// replay: the same score, result and digest, the same digest after every single frame, and a
// recording of the playback that is the same file byte for byte. The recording plays in a
// world that would be drawn and the playback in one that is not (what only shows is skipped
// there), so this also holds that skipping it never changes a run.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "app/Press.h"
#include "app/Replay.h"
#include "game/effects/PerfectTextManager.h"
#include "game/flow/GameManager.h"
#include "platform/core/Function.h"
#include "platform/replay/ReplayFile.h"
#include "game/settings/SoundManager.h"

namespace Vantrel::app {
namespace {

vt::Prefs::Map Returning(int level, int high = 0) {
    return {{"launched", 1}, {"tutorialComplete", 1}, {"soundOn", 1},         {"vibrateOn", 1},
            {"level", level}, {"highScore", high},    {"attempts", 0},        {"menuColorIndex", 8},
            {"selectedOrnament", -1}};
}

// A run's end as the recorder reported it, with its replay file.
struct Ended {
    std::string bytes;
    int score = 0, level = 0;
    bool finished = false;
};

struct Recorded {
    std::optional<Ended> run;
    std::vector<uint64_t> digests;  // after every frame up to the run's end
};

struct Case {
    const char* name;
    AutoplayMode mode;
    int loseAt;
    vt::Prefs::Map prefs;
    bool pressContinue = false;
    uint64_t seed = 3;
    // Focus lost at these frames and given back 90 frames later.
    std::vector<int> focusLosses = {};
    // Extra looks at these frames: a break sound and a praise word that nothing asked for.
    std::vector<int> extraLooks = {};
    // The screen takes these sizes at these frames (a page that changed shape).
    std::vector<std::pair<int, vt::Screen>> resizes = {};
};

// Plays one session headless with the bot, as the runner does, until its first run ends
// (or its `runs`-th: `run` is then that one).
Recorded Record(const Case& c, int runs = 1) {
    Options o;
    o.headless = true;
    o.seed = c.seed;
    o.autostart = true;
    o.autoplay = c.mode;
    o.loseAt = c.loseAt;
    o.continueOffer = c.pressContinue;
    o.now = vt::ParseIso("2026-03-01T10:00:00");
    GameSession session(o, vt::Prefs(c.prefs));
    Autoplay bot(o.autoplay, o.loseAt, *session.scene, session.world, o.continueOffer);
    ReplayRecorder recorder(session);
    Recorded out;
    int ended = 0;
    recorder.onRunEnded = [&](const RunRecord& r) {
        if (++ended == runs) out.run = Ended{recorder.Replay(r), r.score, r.level, r.finished};
    };
    session.Build();
    const double dt = 1.0 / 60.0;
    for (int frame = 0; !out.run && frame < 60 * 900; ++frame) {
        for (int f : c.focusLosses) {
            if (frame == f) session.world.QueueFocus(false);
            if (frame == f + 90) session.world.QueueFocus(true);
        }
        for (const auto& [f, size] : c.resizes)
            if (frame == f) session.world.screen = size;
        for (int f : c.extraLooks)
            if (frame == f) {
                SoundManager::PlayBreakSound();
                PerfectTextManager::CreateText();
            }
        bot.BeforeFrame();
        recorder.BeforeStep(dt);
        session.Step(dt);
        recorder.AfterStep();
        out.digests.push_back(SimulationDigest(session.world));
        session.AutostartAfterFrame();
    }
    recorder.Close();
    return out;
}

TEST(ReplayTest, EveryKindOfRunPlaysBackFrameForFrame) {
    const Case cases[] = {
        {"perfect bot", AutoplayMode::Perfect, 0, Returning(1)},
        {"plain bot", AutoplayMode::Plain, 0, Returning(2)},
        {"lose", AutoplayMode::Lose, 0, Returning(3)},
        // 60 of a best 90 passes the continue rule; the bot watches the video and plays on.
        {"a continue", AutoplayMode::LoseAt, 60, Returning(20, 90), true},
        {"tutorial", AutoplayMode::LoseAt, 15, {}},
        {"level 1000", AutoplayMode::LoseAt, 80, Returning(1000)},
        {"focus losses", AutoplayMode::LoseAt, 40, Returning(4), false, 5, {400, 900, 1500}},
        {"a page that changed shape", AutoplayMode::LoseAt, 40, Returning(4), false, 6, {}, {},
         {{300, {1170, 2532}}, {700, {720, 1280}}}},
        // Read into range on loading: the replay holds the level the run was played on.
        {"a stored level beyond any", AutoplayMode::LoseAt, 10, Returning(5000000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded rec = Record(c);
        ASSERT_TRUE(rec.run) << "the run never ended";
        const Ended& run = *rec.run;

        std::vector<uint64_t> played;
        std::optional<std::string> again;
        std::string error;
        auto r = PlayReplay(run.bytes, &error, &again, [&](uint64_t d) { played.push_back(d); });
        ASSERT_TRUE(r) << error;
        EXPECT_TRUE(r->consistent) << r->reason;
        EXPECT_EQ(r->score, run.score);
        EXPECT_EQ(r->finished, run.finished);
        EXPECT_EQ(r->level, run.level);
        ASSERT_EQ(played.size(), r->frames);
        ASSERT_LE(played.size(), rec.digests.size());
        // Frame by frame: the first frame that differs, if any, is the one reported.
        size_t firstDiff = played.size();
        for (size_t i = 0; i < played.size() && firstDiff == played.size(); ++i)
            if (played[i] != rec.digests[i]) firstDiff = i;
        EXPECT_EQ(firstDiff, played.size()) << "the playback departs from the recording at frame " << firstDiff;
        ASSERT_TRUE(again);
        EXPECT_TRUE(*again == run.bytes) << "recording the playback gives another file";
    }
}

// What the table above relies on: the cases really are what their names say.
TEST(ReplayTest, TheTableCoversFinishesContinuesTutorialsAndDeepLevels) {
    Recorded perfect = Record({"perfect", AutoplayMode::Perfect, 0, Returning(1)});
    ASSERT_TRUE(perfect.run);
    EXPECT_TRUE(perfect.run->finished);
    Recorded tutorial = Record({"tutorial", AutoplayMode::LoseAt, 15, {}});
    ASSERT_TRUE(tutorial.run);
    auto header = vt::replay::Reader::Open(tutorial.run->bytes, ReplayLimits(), nullptr);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->GetHeader().String("prefs").value_or("?").find("tutorialComplete"), std::string::npos)
        << "a first launch";
    Recorded cont = Record({"continue", AutoplayMode::LoseAt, 60, Returning(20, 90), true});
    ASSERT_TRUE(cont.run);
    EXPECT_FALSE(cont.run->finished);
    std::string error;
    auto reader = vt::replay::Reader::Open(cont.run->bytes, ReplayLimits(), &error);
    ASSERT_TRUE(reader) << error;
    int rewards = 0;
    for (vt::replay::Frame f; reader->Next(f);)
        for (const auto& e : f.events) rewards += e.kind == vt::replay::Event::Kind::Reward;
    EXPECT_GE(rewards, 1) << "the video's reward is part of the run";
    EXPECT_GT(cont.run->score, 60) << "the run went on after the continue";
    Recorded deep = Record({"level 1000", AutoplayMode::LoseAt, 80, Returning(1000)});
    ASSERT_TRUE(deep.run);
    EXPECT_EQ(deep.run->level, 1000);
}

// The third run of a session: its replay holds the session from its start, and the frames
// played after that run ended are not part of it.
TEST(ReplayTest, ALaterRunOfASessionReplaysToItsOwnEnd) {
    Recorded rec = Record({"third", AutoplayMode::LoseAt, 12, Returning(6)}, 3);
    ASSERT_TRUE(rec.run);
    std::string error;
    auto r = PlayReplay(rec.run->bytes, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->consistent) << r->reason;
    EXPECT_EQ(r->score, rec.run->score);
    EXPECT_LT(r->frames, rec.digests.size()) << "the frames up to the next run's start are left out";
}

// Particles, backgrounds, coins, praise words and sound picks draw as much as they like: the
// run stays the same frame for frame.
TEST(ReplayTest, WhatOnlyShowsDoesNotChangeTheRun) {
    Case c{"plain", AutoplayMode::LoseAt, 60, Returning(12)};
    Recorded a = Record(c);
    c.extraLooks = {300, 600, 601, 602, 900};
    Recorded b = Record(c);
    ASSERT_TRUE(a.run && b.run);
    EXPECT_EQ(a.run->score, b.run->score);
    EXPECT_TRUE(a.digests == b.digests);
    EXPECT_TRUE(a.run->bytes == b.run->bytes);
}

// A replay changed in a way its checks can see plays to "inconsistent", never to a wrong
// verdict: another stored high score, a pointer moved, a frame's step changed.
TEST(ReplayTest, AReplayWhoseRunWasChangedIsInconsistent) {
    Recorded rec = Record({"lose", AutoplayMode::LoseAt, 30, Returning(5)});
    ASSERT_TRUE(rec.run);
    std::string error;
    auto reader = vt::replay::Reader::Open(rec.run->bytes, ReplayLimits(), &error);
    ASSERT_TRUE(reader) << error;
    auto rewrite = [&](auto change) {
        auto r = vt::replay::Reader::Open(rec.run->bytes, ReplayLimits(), &error);
        vt::replay::Header h = r->GetHeader();
        vt::replay::Writer w;
        vt::replay::Frame f;
        for (uint64_t i = 0; r->Next(f); ++i) {
            change(h, f, i);
            w.Add(f);
        }
        return w.Finish(h);
    };
    struct Change {
        const char* name;
        vt::Function<void(vt::replay::Header&, vt::replay::Frame&, uint64_t)> apply;
    };
    const Change changes[] = {
        {"a pointer moved", [](auto&, vt::replay::Frame& f, uint64_t) {
             for (auto& e : f.events)
                 if (e.kind == vt::replay::Event::Kind::PointerMove) e.x += 40;
         }},
        {"one step longer", [](auto&, vt::replay::Frame& f, uint64_t i) {
             if (i == 200) f.dt *= 2;
         }},
        {"the claimed score", [&](vt::replay::Header& h, auto&, uint64_t) { h.Set("score", int64_t(rec.run->score + 1)); }},
        {"the level", [](vt::replay::Header& h, auto&, uint64_t) { h.Set("level", int64_t(6)); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        auto r = PlayReplay(rewrite(c.apply), &error);
        ASSERT_TRUE(r) << error;
        EXPECT_FALSE(r->consistent);
    }
}

// What a replay may ask for depends on its level and on how many times its runs ended: a
// level-1 run padded with an hour and more of frames is refused before it is played, the same
// frames claimed for level 1000 are within bounds (and play to a verdict), and a header whose
// count of ends is impossible or wrong is refused or found inconsistent.
TEST(ReplayTest, WhatAReplayMayAskForDependsOnItsLevel) {
    Recorded rec = Record({"level 1", AutoplayMode::LoseAt, 10, Returning(1)});
    ASSERT_TRUE(rec.run);
    std::string error;
    ASSERT_TRUE(vt::replay::Reader::Open(rec.run->bytes, ReplayLimits(), &error)) << error;
    // The frames as recorded, then `padSeconds` more of one-second steps without input.
    auto rewrite = [&](int64_t padSeconds, vt::Function<void(vt::replay::Header&)> change) {
        auto r = vt::replay::Reader::Open(rec.run->bytes, ReplayLimits(), &error);
        vt::replay::Header h = r->GetHeader();
        vt::replay::Writer w;
        vt::replay::Frame f;
        while (r->Next(f)) w.Add(f);
        for (int64_t i = 0; i < padSeconds; ++i) w.Add({1.0, {}, {}});
        h.Set("frames", int64_t(w.Frames()));
        if (change) change(h);
        return w.Finish(h);
    };
    const double level1 = ReplayLimitsFor(1, 1).maxSeconds;
    ASSERT_LT(level1, ReplayLimits().maxSeconds / 2) << "a level's bound is tighter than the global one";
    const int64_t beyond = int64_t(level1) + 10;
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
        const char* says;
    };
    const Case cases[] = {
        {"padded beyond level 1", rewrite(beyond, {}), true, "longer than a run can last"},
        {"the same frames claimed for level 1000", rewrite(beyond, [](auto& h) { h.Set("level", int64_t(1000)); }),
         false, "level"},
        {"no ends", rewrite(0, [](auto& h) { h.Set("ends", int64_t(0)); }), true, "impossible values"},
        {"one end more than the run has", rewrite(0, [](auto& h) { h.Set("ends", *h.Int("ends") + 1); }), false,
         "the runs end"},
        {"a million ends", rewrite(0, [](auto& h) { h.Set("ends", int64_t(1000000)); }), false, "the runs end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        auto r = PlayReplay(c.bytes, &error);
        if (c.refused) {
            EXPECT_FALSE(r);
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        } else {
            ASSERT_TRUE(r) << error;
            EXPECT_FALSE(r->consistent);
            EXPECT_NE(r->reason.find(c.says), std::string::npos) << r->reason;
        }
    }
}

// A session that idled at the start menu for longer than a replay may spend beside its runs
// has no replay for its first run (it would be refused); each run leaves room, and a later
// run's replay is kept again and plays back.
TEST(ReplayTest, ARunAfterTooLongBesideTheRunsIsNotKeptUntilThereIsRoom) {
    Options o;
    o.headless = true;
    o.seed = 8;
    o.autoplay = AutoplayMode::LoseAt;
    o.loseAt = 5;
    o.now = vt::ParseIso("2026-03-01T10:00:00");
    GameSession session(o, vt::Prefs(Returning(1)));
    Autoplay bot(o.autoplay, o.loseAt, *session.scene, session.world);
    ReplayRecorder recorder(session);
    std::vector<RunRecord> kept;
    recorder.onRunEnded = [&](const RunRecord& r) { kept.push_back(r); };
    session.Build();
    const double idle = ReplayLimitsFor(1, 1).maxSeconds + 5;
    int deaths = 0;
    vt::Subscription died = GameManager::event_player_dead.Subscribe([&] { ++deaths; });
    for (int frame = 0; frame < 60 * 3600 && kept.empty(); ++frame) {
        // Idle in whole seconds first, then played at 60 frames a second.
        const double dt = session.world.clock.realtimeSinceStartup < idle ? 1.0 : 1.0 / 60.0;
        if (dt < 1.0) bot.BeforeFrame();
        recorder.BeforeStep(dt);
        session.Step(dt);
        recorder.AfterStep();
        if (CanPress(session.world, "btn_skip")) Press(session.world, "btn_skip");
    }
    recorder.Close();
    GameManager::event_player_dead.Unsubscribe(died);
    ASSERT_FALSE(kept.empty()) << "no run was kept again";
    EXPECT_GT(kept.front().ends, 1) << "the first run, after the long idle, was kept: " << kept.front().seconds << " s, " << kept.front().frames << " frames";
    EXPECT_GE(deaths, kept.front().ends);
    std::string error;
    auto r = PlayReplay(recorder.Replay(kept.front()), &error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->consistent) << r->reason;
}

// A session in real time (no fixed start), as the desktop and the browser play one, whose
// machine clock runs ahead of its frames across midnight: the calendar's move is part of the
// replay, and the playback, reading no clock, sees the same date in every frame.
TEST(ReplayTest, TheDateIsInputNotAClockReading) {
    Options o;
    o.headless = true;
    o.seed = 4;
    o.autostart = true;
    o.autoplay = AutoplayMode::LoseAt;
    o.loseAt = 30;
    GameSession session(o, vt::Prefs(Returning(3)));
    Autoplay bot(o.autoplay, o.loseAt, *session.scene, session.world);
    ReplayRecorder recorder(session);
    std::optional<std::string> bytes;
    recorder.onRunEnded = [&](const RunRecord& r) {
        if (!bytes) bytes = recorder.Replay(r);
    };
    session.Build();
    const vt::LocalDateTime start = session.world.Now();
    const int64_t toMidnight = 86400 - (start.hour * 3600 + start.minute * 60 + start.second) + 30;
    std::vector<int64_t> dates;
    const double dt = 1.0 / 60.0;
    for (int frame = 0; !bytes && frame < 60 * 900; ++frame) {
        // The machine's clock: with the frames, then (the machine slept) past midnight.
        const int64_t machine = vt::ToEpochSeconds(start) + int64_t(session.world.clock.realtimeSinceStartup) +
                                (frame >= 600 ? toMidnight : 0);
        session.FollowClock(vt::FromEpochSeconds(machine));
        bot.BeforeFrame();
        recorder.BeforeStep(dt);
        session.Step(dt);
        recorder.AfterStep();
        dates.push_back(vt::ToEpochSeconds(session.world.Now()));
        session.AutostartAfterFrame();
    }
    recorder.Close();
    ASSERT_TRUE(bytes) << "the run never ended";
    ASSERT_GT(dates.size(), 600u);
    EXPECT_NE(vt::FromEpochSeconds(dates.front()).day, vt::FromEpochSeconds(dates.back()).day) << "midnight was crossed";

    std::string error;
    auto setup = OpenReplay(*bytes, &error);
    ASSERT_TRUE(setup) << error;
    auto played = ReplaySession(*setup);
    played->Build();
    size_t frame = 0, firstDiff = SIZE_MAX;
    for (vt::replay::Frame f; setup->reader->Next(f); ++frame) {
        QueueFrame(played->world, f);
        played->Step(f.dt);
        if (firstDiff == SIZE_MAX && (frame >= dates.size() || vt::ToEpochSeconds(played->world.Now()) != dates[frame]))
            firstDiff = frame;
    }
    EXPECT_EQ(firstDiff, SIZE_MAX) << "the playback's date differs from the recording's at frame " << firstDiff;
    auto r = PlayReplay(*bytes, &error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->consistent) << r->reason;
}

// A real replay with bytes changed (and its checksum made to match, so that the header's and
// the frames' meaning is what is tested): refused with a reason, or played to a verdict.
TEST(ReplayTest, MutatedReplaysArePlayedOrRefusedNeverCrash) {
    Recorded rec = Record({"lose", AutoplayMode::LoseAt, 20, Returning(7)});
    ASSERT_TRUE(rec.run);
    vt::Random rng(2026);
    int refused = 0, played = 0;
    for (int i = 0; i < 30; ++i) {
        std::string f = rec.run->bytes;
        f[size_t(rng.Range(4, int(f.size()) - 8))] = char(rng.Range(0, 256));
        vt::replay::Reseal(f);
        std::string error;
        auto r = PlayReplay(f, &error);
        if (!r) {
            ++refused;
            EXPECT_EQ(error.find('\n'), std::string::npos);
        } else {
            ++played;
            EXPECT_LE(r->frames, rec.digests.size() * 2 + 64);
        }
    }
    EXPECT_GT(refused + played, 0);
}

}  // namespace
}  // namespace Vantrel::app
