// End to end, as a hostile tester plays it: strict options and script numbers, files that
// cannot be read or written, stored values the game cannot play, a second copy of the game.
// Nothing hangs, nothing aborts, and no progress is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "e2e/Runner.h"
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

// The trace's prefs line means the value reached the file; a write that did not is traced as
// prefs_error with the reason.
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

}  // namespace
