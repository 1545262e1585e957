// The engine layer knows nothing above it: no file under src/platform includes a header of the
// game (src/game) or of the programs (src/app). A file that does would compile today (one include
// root serves the whole tree), so this is what keeps the layers apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// Includes of a header under one of the folders `above` names ("game|app", "app/scores").
std::vector<std::string> IncludesAbove(const std::filesystem::path& root, const std::string& above = "game|app") {
    const std::regex include("^\\s*#\\s*include\\s*\"((" + above + ")/[^\"]+)\"");
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            std::smatch m;
            if (std::regex_search(line, m, include))
                found.push_back(std::filesystem::relative(entry.path(), root).string() + ":" +
                                std::to_string(n) + " " + m[1].str());
        }
    }
    return found;
}

TEST(Layers, TheEngineIncludesNothingOfTheGameOrThePrograms) {
    const std::filesystem::path platform = std::filesystem::path(VANTREL_SOURCE_DIR) / "src/platform";
    ASSERT_TRUE(std::filesystem::is_directory(platform)) << platform;
    const auto found = IncludesAbove(platform);
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "the engine layer includes from above it:" << list;
}

// The game knows nothing of the score server: the server plays the game, not the other way.
TEST(Layers, TheGameIncludesNothingOfTheScoreServer) {
    const std::filesystem::path game = std::filesystem::path(VANTREL_SOURCE_DIR) / "src/game";
    ASSERT_TRUE(std::filesystem::is_directory(game)) << game;
    const auto found = IncludesAbove(game, "app/scores");
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "the game includes the score server:" << list;
}

TEST(Layers, TheCheckSeesAnIncludeOfTheGame) {
    const auto dir = std::filesystem::temp_directory_path() / ("vt-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir / "core");
    std::ofstream(dir / "core/Bad.cpp") << "#include \"platform/core/Event.h\"\n  #  include \"game/flow/GameManager.h\"\n"
                                        << "#include \"app/scores/Store.h\"\n";
    const auto found = IncludesAbove(dir);
    const auto server = IncludesAbove(dir, "app/scores");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "core/Bad.cpp:2 game/flow/GameManager.h");
    EXPECT_EQ(found[1], "core/Bad.cpp:3 app/scores/Store.h");
    ASSERT_EQ(server.size(), 1u);
    EXPECT_EQ(server[0], "core/Bad.cpp:3 app/scores/Store.h");
}

}  // namespace
