// The desktop's analytics file: one JSON line per event beside the preferences, bounded in
// size with the oldest lines dropped first, never a line cut in half, failures said once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/FileAnalytics.h"

namespace {

namespace fs = std::filesystem;
using vt::posix::FileAnalytics;
using vt::ProgressionStatus;

// Returns a path with nothing at it: leftovers are removed but the folder is not created, so a
// test that needs it must make it. The process id keeps test runs going on at the same time apart.
fs::path Fresh(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("vantrel-analytics-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// Binary mode hands over the bytes as written, so a stray carriage return would fail the
// comparison. A last line without a newline still counts, and a file that can't be opened gives an
// empty list.
std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(FileAnalyticsTest, AppendsOneStampedLinePerEventBesideThePreferences) {
    fs::path dir = Fresh("append");
    EXPECT_EQ(FileAnalytics::BesidePrefs(dir / "prefs.json"), dir / "analytics.jsonl");
    std::ostringstream warnings;
    int n = 0;
    // The fake clock counts its own calls, so stamps T1 to T3 show that it is read once per event
    // and not by Initialize. The folder does not exist yet, so the lines can appear only if the
    // logger creates it.
    FileAnalytics a(FileAnalytics::BesidePrefs(dir / "prefs.json"), warnings, FileAnalytics::kDefaultLimit,
                    [&] { return "T" + std::to_string(++n); });
    a.Initialize();
    a.Progression(ProgressionStatus::Start, "Level_3");
    a.Progression(ProgressionStatus::Fail, "Level_3", 41);
    a.Design("tutorial_end");
    // The logger is still alive here, so each event must have reached the file by the time its
    // call returned.
    EXPECT_EQ(Lines(a.Path()), (std::vector<std::string>{
                                   R"({"time":"T1","ev":"analytics","kind":"progression","status":"start","id":"Level_3"})",
                                   R"({"time":"T2","ev":"analytics","kind":"progression","status":"fail","id":"Level_3","score":41})",
                                   R"({"time":"T3","ev":"analytics","kind":"design","id":"tutorial_end"})",
                               }));
    EXPECT_EQ(warnings.str(), "");
    fs::remove_all(dir);
}

TEST(FileAnalyticsTest, StaysWithinItsLimitDroppingTheOldestWholeLines) {
    fs::path dir = Fresh("bound");
    fs::create_directories(dir);
    std::ostringstream warnings;
    const std::size_t limit = 2000;
    // With no clock passed, the expected lines carry no time field. A line with a three-digit
    // level takes 74 bytes with its newline, so at most 27 of them fit in 2000.
    FileAnalytics a(dir / "analytics.jsonl", warnings, limit);
    for (int i = 0; i < 500; ++i) {
        a.Progression(ProgressionStatus::Start, "Level_" + std::to_string(i));
        // Checked after every event, because a file trimmed only now and then could pass a single
        // check at the end.
        ASSERT_LE(fs::file_size(a.Path()), limit) << i;
    }
    auto lines = Lines(a.Path());
    ASSERT_GT(lines.size(), 10u);
    // The newest survive, in order and whole; the oldest went.
    for (size_t k = 0; k < lines.size(); ++k) {
        // Levels run from 0 to 499, so the last line must be 499. With 27 lines left, k = 0
        // expects 473 and k = 26 expects 499.
        const int expected = 500 - int(lines.size()) + int(k);
        EXPECT_EQ(lines[k], R"({"ev":"analytics","kind":"progression","status":"start","id":"Level_)" +
                                std::to_string(expected) + "\"}");
    }
    EXPECT_EQ(warnings.str(), "");
    fs::remove_all(dir);
}

TEST(FileAnalyticsTest, ALineCutShortByACrashDoesNotSwallowTheNextOne) {
    fs::path dir = Fresh("cut");
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the fragment is on disk,
    // without a newline, before the logger starts.
    std::ofstream(dir / "analytics.jsonl", std::ios::binary) << R"({"ev":"analytics","kind":"des)";
    std::ostringstream warnings;
    FileAnalytics a(dir / "analytics.jsonl", warnings);
    a.Design("tutorial_die");
    auto lines = Lines(a.Path());
    // Two lines mean the fragment was ended first and the new event began on a line of its own.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], R"({"ev":"analytics","kind":"design","id":"tutorial_die"})");
    fs::remove_all(dir);
}

TEST(FileAnalyticsTest, AnUnwritableFileLosesOnlyItsEventsAndWarnsOnce) {
    fs::path dir = Fresh("unwritable");
    fs::create_directories(dir / "analytics.jsonl");  // a folder where the file should be
    std::ostringstream warnings;
    FileAnalytics a(dir / "analytics.jsonl", warnings);
    a.Design("tutorial_die");
    a.Design("tutorial_end");
    const std::string w = warnings.str();
    // Each warning ends in a newline, so two failed events must leave exactly one.
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
    EXPECT_NE(w.find("analytics.jsonl"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
