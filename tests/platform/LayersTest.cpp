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

std::vector<std::string> IncludesAbove(const std::filesystem::path& root) {
    static const std::regex include(R"(^\s*#\s*include\s*"((game|app)/[^"]+)\")");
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

TEST(Layers, TheCheckSeesAnIncludeOfTheGame) {
    const auto dir = std::filesystem::temp_directory_path() / ("vt-layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir / "core");
    std::ofstream(dir / "core/Bad.cpp") << "#include \"platform/core/Event.h\"\n  #  include \"game/flow/GameManager.h\"\n";
    const auto found = IncludesAbove(dir);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], "core/Bad.cpp:2 game/flow/GameManager.h");
}

}  // namespace
