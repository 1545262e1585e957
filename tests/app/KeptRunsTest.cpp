// The runs kept for the places of the device's board: one per score on the board, kept when a
// run takes a place and removed once its place is gone; damaged ones are kept aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "platform/core/StandardStreams.h"
#include "platform/storage/Shelf.h"

namespace Vantrel::app {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("vt-kept-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(KeptRunsTest, APlaceKeepsItsRunUntilItFallsOffTheBoard) {
    const fs::path dir = FreshDir("places");
    vt::FolderShelf shelf(dir);
    std::ostringstream warnings;
    vt::StreamLines lines(warnings);
    BoardRuns runs(shelf, lines);
    auto replay = [](int score) { return [score] { return "replay of " + std::to_string(score); }; };
    struct Step {
        const char* name;
        int score;
        std::vector<int64_t> board;  // as the board stands after the run, best first
        std::vector<int64_t> kept;   // the runs kept afterwards, best first
    };
    const std::vector<int64_t> kFull = {100, 90, 80, 70, 60, 50, 40, 35, 30, 25};
    const Step steps[] = {
        {"a first place", 30, {30}, {30}},
        {"a better run goes above it", 50, {50, 30}, {50, 30}},
        {"a run the board shows only in a later frame", 40, {50, 30}, {50, 40, 30}},
        // On a board not full every run takes a place, until the board shows otherwise.
        {"a weaker run on a board not full", 45, {50, 40, 30}, {50, 45, 40, 30}},
        {"a full board, without it", 100, kFull, {100, 50, 40, 30}},
        {"below the last place of a full board", 5, kFull, {100, 50, 40, 30}},
        {"the last place falls off", 110, {110, 100, 90, 80, 70, 60, 50, 45, 40, 35}, {110, 100, 50, 40}},
        {"another copy's board took the places", 120, {120, 119, 118, 117, 116, 115, 114, 113, 112, 111}, {120}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(runs.Offer(s.score, replay(s.score), s.board, 10));
        EXPECT_EQ(runs.Scores(), s.kept);
    }
    std::ifstream in(dir / BoardRuns::NameOf(120));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "replay of 120");
    EXPECT_EQ(warnings.str(), "");
    fs::remove_all(dir);
}

TEST(KeptRunsTest, ADamagedRunIsKeptAsideAndAFailedWriteSaysSo) {
    const fs::path dir = FreshDir("damaged");
    {
        std::ofstream(dir / BoardRuns::NameOf(70)) << "VTRP but not really";
        std::ofstream(dir / "run-notes.txt") << "not one of ours";
    }
    vt::FolderShelf shelf(dir);
    std::ostringstream warnings;
    vt::StreamLines lines(warnings);
    BoardRuns runs(shelf, lines);
    const std::string warned = warnings.str();
    EXPECT_EQ(std::count(warned.begin(), warned.end(), '\n'), 1) << warned;
    EXPECT_NE(warned.find("kept aside"), std::string::npos) << warned;
    EXPECT_FALSE(runs.Has(70));
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir)) aside += e.path().filename().string().rfind("run-70.replay.broken-", 0) == 0;
    EXPECT_EQ(aside, 1);
    EXPECT_TRUE(fs::exists(dir / "run-notes.txt")) << "what is not a kept run is left alone";

    // A shelf whose folder is a file: nothing can be written, and one line says so.
    std::ofstream(dir / "blocked") << "a file";
    vt::FolderShelf blocked(dir / "blocked");
    std::ostringstream failed;
    vt::StreamLines failedLines(failed);
    BoardRuns none(blocked, failedLines);
    EXPECT_FALSE(none.Offer(20, [] { return std::string("replay"); }, {20}, 10));
    const std::string said = failed.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(none.Has(20));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace Vantrel::app
