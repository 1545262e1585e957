// End to end, as a hostile tester plays it: strict options and script numbers, files that
// cannot be read or written, stored values the game cannot play, a second copy of the game.
// Nothing hangs, nothing aborts, and no progress is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/Runner.h"
#include "game/services/LocalLeaderboard.h"
#include "platform/core/Function.h"
#include "platform/storage/Prefs.h"

namespace {

using e2e::Num;

void WriteFile(const e2e::fs::path& p, const std::string& text) { std::ofstream(p) << text; }

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// A returning player's preferences with the members `more` (which win over the usual ones).
std::string Returning(const std::string& more) {
    std::string out = "{" + more;
    for (const char* usual : {"\"launched\":1", "\"tutorialComplete\":1", "\"soundOn\":1", "\"vibrateOn\":1",
                              "\"menuColorIndex\":8"}) {
        const std::string key(usual, std::string_view(usual).find(':') + 1);
        if (more.find(key) == std::string::npos) out += std::string(",") + usual;
    }
    return out + "}";
}

TEST(HostileTest, EveryBadOptionOrScriptIsOneLineExitTwoAndTouchesNothing) {
    e2e::Sandbox box("hostile-bad");
    const std::string dir = box.dir.string();
    auto script = [&](const std::string& name, const std::string& text) {
        WriteFile(box.dir / name, text);
        return "--script '" + (box.dir / name).string() + "'";
    };
    struct Case {
        std::string args, mentions;
    } cases[] = {
        // Options are strict: no duplicates, no missing values, plain decimal numbers.
        {"--fps 60 --fps 30", "--fps"},
        {"--autostart --autostart", "--autostart"},
        {"--seed 1 --seed 2", "--seed"},
        {"--continue --continue", "--continue"},
        {"--until --autostart", "--until"},
        {"--duration ' 1'", "--duration"},
        {"--duration 0x1", "--duration"},
        {"--duration 1e3", "--duration"},
        {"--duration 5.", "--duration"},
        {"--duration inf", "--duration"},
        {"--fps +60", "--fps"},
        {"--fps 060", "--fps"},
        {"--seed -1", "--seed"},
        {"--screenshot ' 1:x.png'", "--screenshot"},
        {"--screen 16384x16384", "--screen"},
        {"--screen 8193x100", "--screen"},
        {"--ads sometimes", "--ads"},
        // Files that cannot be read or written are found before the game starts.
        {"--script '" + dir + "'", "script"},
        {"--script - <'" + dir + "'", "standard input"},
        {"--script '" + dir + "/none.jsonl'", "script"},
        {"--screenshot '1:" + dir + "/no-such-folder/shot.png'", "screenshot"},
        {"--screenshot '1:" + dir + "'", "screenshot"},
        // Script numbers are JSON numbers, and pointers stay within +-100000 pixels.
        {script("zero.jsonl", "{\"t\":01,\"focus\":false}\n"), "line 1"},
        {script("dot.jsonl", "{\"t\":5.,\"focus\":false}\n"), "line 1"},
        {script("huge.jsonl",
                "{\"t\":0.2,\"pointer\":\"down\",\"x\":540,\"y\":1600}\n{\"t\":1,\"pointer\":\"move\",\"x\":1e300,\"y\":1600}\n"),
         "line 2"},
        {script("far.jsonl", "{\"t\":0.2,\"pointer\":\"down\",\"x\":540,\"y\":-100001}\n"), "line 1"},
        // A toggle line names its switch only: each one flips it.
        {script("toggle.jsonl", "{\"t\":1,\"toggle\":\"tgl_sound\",\"value\":true}\n"), "line 1"},
    };
    for (const Case& c : cases) {
        e2e::Run r = box.Play(c.args + " --duration 2", 60);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(Lines(r.errors), 1) << c.args << ": " << r.errors;
        EXPECT_NE(r.errors.find(c.mentions), std::string::npos) << c.args << ": " << r.errors;
        EXPECT_FALSE(e2e::fs::exists(box.prefs)) << c.args << ": the preferences were written";
        e2e::fs::remove(box.prefs);
    }
}

TEST(HostileTest, AMissingValueNeverSwallowsTheNextOption) {
    e2e::Sandbox box("hostile-missing");
    // Run in the sandbox, so that a preferences file named "--autostart" would land there.
    const std::string cmd = "cd '" + box.dir.string() + "' && " + std::string(VANTREL_BINARY) +
                            " --headless --prefs --autostart --duration 1 >/dev/null 2>stderr.txt";
    int raw = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2);
    const std::string errors = e2e::ReadFile(box.dir / "stderr.txt");
    EXPECT_EQ(Lines(errors), 1) << errors;
    EXPECT_NE(errors.find("--prefs needs a value"), std::string::npos) << errors;
    EXPECT_FALSE(e2e::fs::exists(box.dir / "--autostart"));
}

TEST(HostileTest, TheOptionsStillToComeAreAcceptedAndAToggleLineNamesOnlyItsSwitch) {
    e2e::Sandbox box("hostile-new-options");
    WriteFile(box.dir / "toggle.jsonl", "{\"t\":0.5,\"toggle\":\"tgl_sound\"}\n{\"t\":0.6,\"press\":\"btn_play\"}\n");
    for (const std::string ads : {"reward", "close", "unavailable"}) {
        e2e::Run r = box.Play("--ads " + ads + " --continue --signed-out --duration 1 --script '" +
                              (box.dir / "toggle.jsonl").string() + "'");
        EXPECT_EQ(r.status, 0) << ads << ": " << r.errors;
    }
}

// The trace's prefs line means the value is stored and will be saved; a write this copy
// cannot save is traced as prefs_error with the reason.
TEST(HostileTest, AFailedSaveIsTracedAsAnErrorNotAsAWrite) {
    e2e::Sandbox box("hostile-save-fails");
    WriteFile(box.dir / "blocker", "a file where a folder should be");
    e2e::Run r = e2e::Headless("--prefs '" + (box.dir / "blocker" / "prefs.json").string() + "' --duration 1", box.dir);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(r.Of("prefs").empty()) << r.traceText;
    auto errors = r.Of("prefs_error");
    ASSERT_FALSE(errors.empty()) << r.traceText;
    std::vector<std::string> keys;
    for (auto* e : errors) {
        keys.push_back(std::get<std::string>(e->at("key")));
        EXPECT_FALSE(std::get<std::string>(e->at("error")).empty());
    }
    EXPECT_NE(std::find(keys.begin(), keys.end(), "level"), keys.end());
    EXPECT_EQ(Lines(r.errors), 1) << r.errors;
}

// Another copy of the game holds the lock (this test stands in for it): the runner plays from
// the stored progress, says so in one line, saves nothing and traces every write as unsaved.
TEST(HostileTest, ASecondCopyOnOnePreferencesFilePlaysWithoutSaving) {
    e2e::Sandbox box("hostile-second-copy");
    const std::string stored = Returning("\"level\":9,\"attempts\":0");
    WriteFile(box.prefs, stored);
    e2e::fs::path lockPath = box.prefs;
    lockPath += ".lock";
    int lock = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    e2e::Run r = box.Play("--autostart --autoplay lose --duration 12");
    ::close(lock);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Lines(r.errors), 1) << r.errors;
    EXPECT_NE(r.errors.find("another copy"), std::string::npos) << r.errors;
    EXPECT_EQ(e2e::ReadFile(box.prefs), stored) << "the file is the first copy's";
    EXPECT_TRUE(r.Of("prefs").empty());
    EXPECT_FALSE(r.Of("prefs_error").empty()) << "the losses were counted, in memory";
    EXPECT_EQ(Num(r.Summary(), "level"), 9) << "it played from the stored progress";
    EXPECT_GE(Num(r.Summary(), "attempts"), 2);

    // With the first copy gone, the next one saves again.
    e2e::Run next = box.Play("--autostart --autoplay lose --duration 5");
    ASSERT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(next.errors, "");
    EXPECT_FALSE(next.Of("prefs").empty());
}

// Stored values the game cannot play are read into the range it can: the run starts and
// plays (a level of 715 827 854 or more used to hang for good at the first run start), with
// one warning line per value.
TEST(HostileTest, ExtremeStoredValuesStillPlay) {
    struct Case {
        std::string stored;
        int warnings;
        int level;
    } cases[] = {
        {"\"level\":715827854", 1, 1000000},
        {"\"level\":2147483647", 1, 1000000},
        {"\"level\":-2147483648", 1, 1},
        {"\"level\":\"5\"", 0, 5},
        {"\"level\":\"five\"", 1, 1},
        {"\"level\":4,\"attempts\":2147483647,\"scoreGrade\":-2147483648,\"highScore\":-1", 2, 4},
        {"\"level\":99999999999,\"menuColorIndex\":99", 2, 1000000},
    };
    int n = 0;
    for (const Case& c : cases) {
        e2e::Sandbox box("hostile-extreme-" + std::to_string(n++));
        WriteFile(box.prefs, Returning(c.stored));
        e2e::Run r = box.Play("--autostart --autoplay perfect --duration 4", 200);
        ASSERT_EQ(r.status, 0) << c.stored << ": " << r.errors;
        EXPECT_FALSE(r.Of("GameManager.GlassBreaked").empty()) << c.stored;
        EXPECT_EQ(Num(r.Summary(), "level"), c.level) << c.stored;
        EXPECT_EQ(Lines(r.errors), c.warnings) << c.stored << ": " << r.errors;
    }

    // A loss at the largest count of lost runs counts no further.
    e2e::Sandbox box("hostile-extreme-attempts");
    WriteFile(box.prefs, Returning("\"level\":4,\"attempts\":2147483647"));
    e2e::Run r = box.Play("--autostart --autoplay lose --duration 6", 200);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_FALSE(r.Of("GameManager.GameOver").empty());
    EXPECT_EQ(Num(r.Summary(), "attempts"), double(INT_MAX));
}

// Waits up to `seconds` for `ready`, looking every millisecond.
bool WaitFor(const vt::Function<bool()>& ready, double seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

vt::Prefs::Map Stored(const e2e::fs::path& p) {
    auto m = vt::Prefs::Parse(e2e::ReadFile(p));
    return m ? *m : vt::Prefs::Map{};
}

int StoredInt(const e2e::fs::path& p, const std::string& key) {
    vt::Prefs::Map m = Stored(p);
    auto it = m.find(key);
    return it != m.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : INT_MIN;
}

// Two real copies of the game on one file: the one that started second plays without saving
// while the first holds the lock, takes the lock the moment the first lets go, and then saves
// its progress merged with what the first stored. Here the test's own store is the first copy.
TEST(HostileTest, TheLockIsTakenTheMomentTheOtherCopyLetsGo) {
    struct Case {
        const char* name;
        int otherLevel, otherAttempts, otherHigh;  // what the first copy stores before it quits
        int level, attempts, high;                 // in the file at the end (-1: at least the second's)
    } cases[] = {
        {"the second got further", 10, 0, 0, 14, 0, -1},
        {"the first got further", 60, 3, 99999, 60, 3, 99999},
    };
    for (const Case& c : cases) {
        e2e::Sandbox box("hostile-lock-free");
        WriteFile(box.prefs, Returning("\"level\":10,\"attempts\":0,\"highScore\":5"));
        auto first = std::make_unique<vt::Prefs>(vt::Prefs::OpenFile(box.prefs));
        auto firstBoard = std::make_unique<vt::Prefs>(vt::Prefs::OpenFile(box.dir / "leaderboard.json"));
        ASSERT_TRUE(first->Saves() && firstBoard->Saves());
        e2e::Background second("--prefs '" + box.prefs.string() + "' --autostart --autoplay perfect --levels 4 --duration 100000",
                               box.dir);
        ASSERT_TRUE(WaitFor([&] { return e2e::ReadFile(box.dir / "stderr.txt").find("another copy") != std::string::npos; }))
            << c.name;
        first->SetInt("level", c.otherLevel);
        first->SetInt("attempts", c.otherAttempts);
        first->SetInt("highScore", c.otherHigh);
        first.reset();  // saves and lets go of the locks
        firstBoard.reset();
        e2e::Run r = second.Finish();
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.errors;
        EXPECT_EQ(Num(r.Summary(), "levelsFinished"), 4) << c.name;
        EXPECT_EQ(Lines(r.errors), 2) << c.name << ": the locks taken, then free again, each said once: " << r.errors;
        EXPECT_NE(e2e::ReadFile(box.dir / "leaderboard.json").find("\"score\""), std::string::npos)
            << c.name << ": the board is saved too";
        EXPECT_NE(r.errors.find("free again"), std::string::npos) << c.name << ": " << r.errors;
        EXPECT_EQ(StoredInt(box.prefs, "level"), c.level) << c.name;
        EXPECT_EQ(StoredInt(box.prefs, "attempts"), c.attempts) << c.name;
        if (c.high >= 0)
            EXPECT_EQ(StoredInt(box.prefs, "highScore"), c.high) << c.name;
        else
            EXPECT_EQ(StoredInt(box.prefs, "highScore"), int(Num(r.Summary(), "highScore"))) << c.name;
    }
}

// A lock that cannot be held is no lock: the copy does not save at all (here a setting the
// merge would not protect shows it), and says so in one line.
TEST(HostileTest, AnyDoubtAboutTheLockMeansNoSave) {
    {
        e2e::Sandbox box("hostile-lock-folder");
        const std::string stored = Returning("\"level\":7,\"soundOn\":0");
        WriteFile(box.prefs, stored);
        e2e::fs::create_directory(box.dir / "prefs.json.lock");
        e2e::Run r = box.Play("--autostart --autoplay perfect --levels 1 --duration 1000");
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Lines(r.errors), 1) << r.errors;
        EXPECT_NE(r.errors.find("prefs.json.lock"), std::string::npos) << r.errors;
        EXPECT_EQ(e2e::ReadFile(box.prefs), stored);
        EXPECT_FALSE(r.Of("prefs_error").empty());
    }
    {
        // The lock file removed while a copy plays, and another copy takes the new one.
        e2e::Sandbox box("hostile-lock-removed");
        WriteFile(box.prefs, Returning("\"level\":7"));
        e2e::Background copy("--prefs '" + box.prefs.string() + "' --autostart --autoplay perfect --levels 12 --duration 100000",
                             box.dir);
        ASSERT_TRUE(WaitFor([&] { return StoredInt(box.prefs, "launched") == 1 && e2e::fs::exists(box.dir / "trace.jsonl") &&
                                          e2e::ReadFile(box.dir / "trace.jsonl").find("StartGame") != std::string::npos; }));
        e2e::fs::remove(box.dir / "prefs.json.lock");
        vt::Prefs other = vt::Prefs::OpenFile(box.prefs);
        ASSERT_TRUE(other.Saves());
        // A save the copy had under way when its lock went may still land; every later one
        // must not.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.SetInt("soundOn", 0);
        other.Flush();
        e2e::Run r = copy.Finish();
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Num(r.Summary(), "levelsFinished"), 12);
        EXPECT_EQ(StoredInt(box.prefs, "soundOn"), 0) << "the copy without the lock saved over the other";
        EXPECT_LT(StoredInt(box.prefs, "level"), 7 + 12) << "the copy's later levels were not saved";
        EXPECT_EQ(Lines(r.errors), 1) << r.errors;
    }
}

// One value the game cannot keep costs that key only: the career survives and one line names
// the key. Counts below zero and numbers beyond 32 bits go through the same range rule.
TEST(HostileTest, OneOddStoredValueCostsOnlyItsKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"sessions", "69.5"},          {"attempts", "1.5"},         {"attempts", "true"},
        {"crashed_platforms", "null"}, {"perfect_modes", "[]"},      {"color_changed", "{\"a\":[1,{}]}"},
        {"sessions", "1e308"},         {"attempts", "4294967296"},   {"sessions", "\"+5\""},
        {"challenge_score", "-5"},     {"crashed_platforms", "-1"},  {"sessions", "-7"},
        {"color_changed", "-2"},       {"perfect_modes", "-3"},      {"progressFlagScore", "-9"},
    };
    for (const auto& [key, value] : cases) {
        const std::string name = std::string(key) + "=" + value;
        e2e::Sandbox box("hostile-odd");
        WriteFile(box.prefs, Returning("\"level\":13,\"highScore\":250,\"" + std::string(key) + "\":" + value));
        e2e::Run r = box.Play("--autoplay none --duration 1");
        ASSERT_EQ(r.status, 0) << name << ": " << r.errors;
        EXPECT_EQ(StoredInt(box.prefs, "level"), 13) << name;
        EXPECT_EQ(StoredInt(box.prefs, "highScore"), 250) << name;
        EXPECT_EQ(Lines(r.errors), 1) << name << ": " << r.errors;
        EXPECT_NE(r.errors.find("\"" + std::string(key) + "\""), std::string::npos) << name << ": " << r.errors;
        EXPECT_TRUE(e2e::fs::exists(box.prefs)) << name << ": never moved aside";
    }
    // A key given twice takes its last value, with one line.
    e2e::Sandbox box("hostile-odd-twice");
    WriteFile(box.prefs, "{\"level\":3,\"launched\":1,\"tutorialComplete\":1,\"level\":13}");
    e2e::Run r = box.Play("--autoplay none --duration 1");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Num(r.Summary(), "level"), 13);
    EXPECT_EQ(Lines(r.errors), 1) << r.errors;
}

// An output aimed at a file the game keeps is refused before anything is opened for writing,
// however the path is spelt: exit 2, one line, the file exactly as it was. So is a screenshot
// after the run's end.
TEST(HostileTest, OutputsAimedAtTheStoredFilesAreRefusedBeforeAnythingIsOpened) {
    e2e::Sandbox box("hostile-outputs");
    const std::string stored = Returning("\"level\":7,\"highScore\":33");
    const std::string board = "{\"entries\": \"33 2026-01-02\"}\n";
    const std::string dir = box.dir.string();
    const std::string folderName = box.dir.filename().string();
    e2e::fs::create_symlink(box.prefs, box.dir / "link.json");
    e2e::fs::create_directory(box.dir / "sub");
    const std::pair<const char*, std::string> cases[] = {
        {"trace at the preferences", "--trace '" + dir + "/prefs.json'"},
        {"trace through ..", "--trace '" + dir + "/sub/../../" + folderName + "/prefs.json'"},
        {"trace through a link", "--trace '" + dir + "/link.json'"},
        {"trace at the lock", "--trace '" + dir + "/prefs.json.lock'"},
        {"trace at the board", "--trace '" + dir + "/leaderboard.json'"},
        {"trace at the analytics", "--trace '" + dir + "/analytics.jsonl'"},
        {"screenshot at the preferences", "--screenshot '0.5:" + dir + "/prefs.json'"},
        {"screenshot at the board with the trace elsewhere",
         "--trace '" + dir + "/t.jsonl' --screenshot '0.5:" + dir + "/leaderboard.json'"},
        {"screenshot after the run's end", "--trace '" + dir + "/t.jsonl' --screenshot '3:" + dir + "/late.png'"},
    };
    for (const auto& [name, outputs] : cases) {
        WriteFile(box.prefs, stored);
        WriteFile(box.dir / "leaderboard.json", board);
        WriteFile(box.dir / "analytics.jsonl", "{}\n");
        e2e::fs::remove(box.dir / "prefs.json.lock");
        const std::string cmd = std::string(VANTREL_BINARY) + " --headless --prefs '" + box.prefs.string() +
                                "' --autoplay none --duration 1 " + outputs + " 2>'" + dir + "/err.txt' >/dev/null";
        const int raw = std::system(cmd.c_str());
        const std::string errors = e2e::ReadFile(box.dir / "err.txt");
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << name << ": " << errors;
        EXPECT_EQ(Lines(errors), 1) << name << ": " << errors;
        EXPECT_EQ(e2e::ReadFile(box.prefs), stored) << name;
        EXPECT_EQ(e2e::ReadFile(box.dir / "leaderboard.json"), board) << name;
        EXPECT_EQ(e2e::ReadFile(box.dir / "analytics.jsonl"), "{}\n") << name;
        EXPECT_FALSE(e2e::fs::exists(box.dir / "prefs.json.lock")) << name << ": the preferences were not even opened";
        EXPECT_FALSE(e2e::fs::exists(box.dir / "t.jsonl")) << name;
        EXPECT_FALSE(e2e::fs::exists(box.dir / "late.png")) << name;
    }
}

// A board whose entries cannot all be read is kept aside, as damaged preferences are, with
// one line; the readable places stay on the board and the next report adds to them.
TEST(HostileTest, ABoardWithUnreadableEntriesIsKeptAside) {
    e2e::Sandbox box("hostile-board");
    WriteFile(box.prefs, Returning("\"level\":3"));
    const std::string board = "{\"entries\": \"900 2026-01-02;garbage;800 2026-13-xx;700 2026-01-03\"}\n";
    WriteFile(box.dir / "leaderboard.json", board);
    e2e::Run r = box.Play("--autostart --autoplay lose-at=20 --duration 30");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(Lines(r.errors), 1) << r.errors;
    EXPECT_NE(r.errors.find("leaderboard.json"), std::string::npos) << r.errors;
    std::vector<std::string> aside;
    for (const auto& e : e2e::fs::directory_iterator(box.dir))
        if (e.path().filename().string().rfind("leaderboard.json.broken-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(e2e::ReadFile(aside[0]), board);
    const auto now = Vantrel::LocalLeaderboard::StoredForm().parse(e2e::ReadFile(box.dir / "leaderboard.json"), nullptr, nullptr);
    ASSERT_TRUE(now && now->contains("entries"));
    const std::string entries = std::get<std::string>(now->at("entries"));
    EXPECT_EQ(entries.rfind("900 2026-01-02;700 2026-01-03", 0), 0u) << entries;
    EXPECT_GT(entries.size(), std::string("900 2026-01-02;700 2026-01-03").size()) << "the new scores were added";
}

// One cause is one line, though the preferences and the board both meet it; a problem of the
// board alone does not say that progress is not being saved.
TEST(HostileTest, OneLinePerCause) {
    {
        e2e::Sandbox box("hostile-cause-copy");
        WriteFile(box.prefs, Returning("\"level\":3"));
        std::vector<int> locks;
        for (const char* name : {"prefs.json.lock", "leaderboard.json.lock"}) {
            locks.push_back(::open((box.dir / name).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
        }
        e2e::Run r = box.Play("--autostart --autoplay lose --duration 20");
        for (int fd : locks) ::close(fd);
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Lines(r.errors), 1) << r.errors;
    }
    {
        e2e::Sandbox box("hostile-cause-board");
        WriteFile(box.prefs, Returning("\"level\":3"));
        e2e::fs::create_directory(box.dir / "leaderboard.json.lock");
        e2e::Run r = box.Play("--autostart --autoplay lose --duration 20");
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Lines(r.errors), 1) << r.errors;
        EXPECT_NE(r.errors.find("leaderboard"), std::string::npos) << r.errors;
        EXPECT_EQ(r.errors.find("progress"), std::string::npos) << r.errors;
        EXPECT_FALSE(r.Of("prefs").empty()) << "progress is saved";
    }
    if (::geteuid() == 0) {
        // A folder this user cannot write to, played as another user.
        e2e::Sandbox box("hostile-cause-readonly");
        e2e::fs::permissions(box.dir, e2e::fs::perms::all);
        const e2e::fs::path ro = box.dir / "ro";
        e2e::fs::create_directory(ro);
        WriteFile(ro / "prefs.json", Returning("\"level\":3"));
        e2e::fs::permissions(ro, e2e::fs::perms::owner_all | e2e::fs::perms::group_read | e2e::fs::perms::group_exec |
                                     e2e::fs::perms::others_read | e2e::fs::perms::others_exec);
        WriteFile(box.dir / "trace.jsonl", "");
        e2e::fs::permissions(box.dir / "trace.jsonl", e2e::fs::perms::all);
        e2e::Run r = e2e::Headless("--prefs '" + (ro / "prefs.json").string() + "' --autostart --autoplay lose --duration 20",
                                   box.dir, 0, "setpriv --reuid=65534 --regid=65534 --clear-groups ");
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(Lines(r.errors), 1) << r.errors;
        EXPECT_EQ(StoredInt(ro / "prefs.json", "level"), 3);
    }
}

}  // namespace
