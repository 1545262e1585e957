// The scene's statics: every class that keeps a single instance joins the list the scene sets
// back, and building and destroying the scene twice leaves nothing of the first in the
// second: not the probe's own statics, not the game's single instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/GameSession.h"
#include "game/content/GameScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/ScoreManager.h"
#include "game/player/PlayerManager.h"
#include "game/screens/MenuManager.h"
#include "platform/scene/SceneStatics.h"
#include "platform/scene/World.h"

namespace Vantrel::content {
namespace {

// A class of the kind the scene holds: one instance, and a count of its starts that a new
// scene begins from zero.
class Probe : public vt::Component {
public:
    static inline Probe* instance = nullptr;
    static inline int starts = 0;
    static void ResetStatics() {
        instance = nullptr;
        starts = 0;
    }

protected:
    void Awake() override {
        instance = this;
        ++starts;
    }
};
const vt::SceneStatics::Joined kProbeStatics{&Probe::ResetStatics, "Probe"};

TEST(SceneStatics, BuildingAndDestroyingTheSceneTwiceLeavesNothingOfTheFirst) {
    for (int round = 0; round < 2; ++round) {
        {
            app::Options o;
            o.headless = true;
            auto session = std::make_unique<app::GameSession>(o, vt::Prefs());
            session->Build();
            session->world.CreateNode("Probe")->AddComponent<Probe>();
            EXPECT_EQ(Probe::starts, 1) << "round " << round << ": the first scene's count went on";
            ASSERT_NE(Probe::instance, nullptr);
            ASSERT_NE(GameManager::instance, nullptr);
            ScoreManager::score = 40;
            GameManager::inGame = true;
            session.reset();
        }
        EXPECT_EQ(Probe::instance, nullptr) << "round " << round;
        EXPECT_EQ(Probe::starts, 0) << "round " << round;
        EXPECT_EQ(GameManager::instance, nullptr) << "round " << round;
        EXPECT_EQ(PlayerManager::instance, nullptr) << "round " << round;
        EXPECT_EQ(MenuManager::instance, nullptr) << "round " << round;
        EXPECT_EQ(ScoreManager::score, 0) << "round " << round;
        EXPECT_FALSE(GameManager::inGame) << "round " << round;
    }
}

// Every class of the game that keeps a static single instance has joined, so none can be left
// out: the classes are read from the headers, the joined ones from the list itself.
TEST(SceneStatics, EveryClassWithASingleInstanceJoins) {
    const std::regex instance(R"(static\s+(?:inline\s+)?(\w+)\s*\*\s*instance\b)");
    std::set<std::string> keepers;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(VANTREL_SOURCE_DIR) / "src/game")) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), instance), end; it != end; ++it) keepers.insert((*it)[1]);
    }
    ASSERT_GT(keepers.size(), 20u) << "the headers were not read";
    const auto names = vt::SceneStatics::Names();
    for (const std::string& k : keepers)
        EXPECT_NE(std::find(names.begin(), names.end(), k), names.end()) << k << " keeps an instance but has not joined";
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size()) << "a class joined twice";
}

}  // namespace
}  // namespace Vantrel::content
