// The stored preferences at start-up on the real scene: a first launch writes the defaults, a
// later one loads what was stored; the settings' own writes; and the keys each owner reads.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "game/flow/AttemptManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/LanesManager.h"
#include "game/player/SceneRig.h"
#include "game/settings/Settings.h"
#include "game/settings/SoundManager.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"
#include "platform/core/Function.h"

namespace {

using namespace Vantrel;
using Vantrel::testing::SceneRig;
using Vantrel::testing::TimedLog;

// Creation only (no frame yet): what the components store and load when the scene loads.
struct Launch {
    explicit Launch(vt::Prefs::Map stored = {}) : r(std::move(stored)) {
        r.prefs.SetWriteObserver([this](const std::string& key, const vt::Prefs::Value& v) {
            writes.push_back(key + "=" + (std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v)) : std::get<std::string>(v)));
        });
        r.world.clock.targetFrameRate = 30;
        r.world.BuildScene();
    }
    bool Wrote(const std::string& key) const {
        for (const std::string& w : writes)
            if (w.rfind(key + "=", 0) == 0) return true;
        return false;
    }
    TimedLog log;  // before the scene, so creation's trace lines are caught
    SceneRig r;
    std::vector<std::string> writes;
};

TEST(SettingsTest, FirstLaunchStoresTheDefaultsAndKeepsTheTutorialPending) {
    Launch l;
    ASSERT_GE(l.writes.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(l.writes.begin(), l.writes.begin() + 3),
              (std::vector<std::string>{"launched=1", "soundOn=1", "vibrateOn=1"}));
    // Only the keys whose absence must not read as 0 are written by their owners.
    std::set<std::string> keys;
    for (const auto& [k, v] : l.r.prefs.Values()) keys.insert(k);
    EXPECT_EQ(keys, (std::set<std::string>{"launched", "soundOn", "vibrateOn", "level", "menuColorIndex", "selectedOrnament"}));
    EXPECT_EQ(l.r.prefs.GetInt("level"), 1);
    EXPECT_EQ(l.r.prefs.GetInt("menuColorIndex"), 8);
    EXPECT_EQ(l.r.prefs.GetInt("selectedOrnament"), -1);

    EXPECT_TRUE(SoundManager::isSoundOn());
    EXPECT_TRUE(VibrationManager::isOn);
    EXPECT_TRUE(TutorialController::isTutorial);
    EXPECT_EQ(l.log.Count("MenuManager.SetToggles"), 0);  // the switches keep their scene state
    EXPECT_EQ(l.r.world.clock.targetFrameRate, 60);
    EXPECT_FALSE(Settings::rateusOffered1 || Settings::rateusOffered2);
}

TEST(SettingsTest, LaterLaunchLoadsTheSwitchesAndTheTutorialFlagAsStored) {
    struct Case {
        int soundOn, vibrateOn;
        int tutorialComplete;  // -1: never stored
        bool sound, vibrate, tutorial;
    };
    const Case cases[] = {
        {0, 1, -1, false, true, true},  // sound turned off last time; tutorial never finished
        {1, 2, 1, true, false, false},  // 2 is not 1: off
        {7, 0, 5, false, false, false}, // any stored value but 0 means the tutorial is done
        {1, 1, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "soundOn " << c.soundOn << ", vibrateOn " << c.vibrateOn
                                          << ", tutorialComplete " << c.tutorialComplete);
        vt::Prefs::Map stored{{"launched", 1}, {"soundOn", c.soundOn}, {"vibrateOn", c.vibrateOn}, {"level", 4}};
        if (c.tutorialComplete >= 0) stored["tutorialComplete"] = c.tutorialComplete;
        Launch l(stored);
        EXPECT_EQ(SoundManager::isSoundOn(), c.sound);
        EXPECT_EQ(VibrationManager::isOn, c.vibrate);
        EXPECT_EQ(TutorialController::isTutorial, c.tutorial);
        ASSERT_NE(l.log.First("MenuManager.SetToggles"), nullptr);
        EXPECT_EQ(l.log.First("MenuManager.SetToggles")->members,
                  std::string(R"("ev":"MenuManager.SetToggles","soundOn":)") + (c.sound ? "true" : "false") +
                      R"(,"vibrateOn":)" + (c.vibrate ? "true" : "false"));
        // Loading writes nothing back: the stored values stay exactly as they were.
        for (const char* key : {"launched", "soundOn", "vibrateOn", "tutorialComplete"}) EXPECT_FALSE(l.Wrote(key)) << key;
        EXPECT_EQ(l.r.prefs.GetInt("vibrateOn"), c.vibrateOn);
        EXPECT_EQ(l.r.world.clock.targetFrameRate, 60);
    }
}

TEST(SettingsTest, EachSettingIsWrittenTheMomentItChanges) {
    struct Case {
        const char* name;
        vt::Function<void()> change;
        std::string write;
        vt::Function<bool()> service;  // the switch as the service sees it afterwards
    };
    const Case cases[] = {
        {"sound off", [] { Settings::SetSounds(false); }, "soundOn=0", [] { return !SoundManager::isSoundOn(); }},
        {"sound on", [] { Settings::SetSounds(true); }, "soundOn=1", [] { return SoundManager::isSoundOn(); }},
        {"vibration off", [] { Settings::SetVibrate(false); }, "vibrateOn=0", [] { return !VibrationManager::isOn; }},
        {"vibration on", [] { Settings::SetVibrate(true); }, "vibrateOn=1", [] { return VibrationManager::isOn; }},
        // Storing the completion leaves the tutorial flag to its owner.
        {"tutorial done", [] { Settings::SetTutorialComplete(true); }, "tutorialComplete=1",
         [] { return TutorialController::isTutorial; }},
        {"tutorial undone", [] { Settings::SetTutorialComplete(false); }, "tutorialComplete=0",
         [] { return TutorialController::isTutorial; }},
        {"rate-us 2", [] { Settings::SetRateUsOffered(2); }, "rateus2=1", [] { return !Settings::rateusOffered2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch l({{"launched", 1}, {"soundOn", 1}, {"vibrateOn", 1}, {"level", 4}});
        l.writes.clear();
        c.change();
        EXPECT_EQ(l.writes, (std::vector<std::string>{c.write}));
        EXPECT_TRUE(c.service());
    }
}

TEST(SettingsTest, RateUsFlagsReadTrueOnlyForOne) {
    Launch l({{"launched", 1}, {"rateus1", 1}, {"rateus2", 2}});
    EXPECT_TRUE(Settings::rateusOffered1);
    EXPECT_FALSE(Settings::rateusOffered2);
}

// Every owner loads its key once, at creation, and trusts the stored value; a key that must
// not read as 0 is written with its start value when absent, the others are left absent.
TEST(StoredKeysTest, EachOwnerLoadsItsKeyAtCreation) {
    struct Case {
        const char* key;
        int stored;
        vt::Function<int()> loaded;
        int whenAbsent;
        bool writtenWhenAbsent;
    };
    const Case cases[] = {
        {"level", 17, [] { return LevelManager::level; }, 1, true},
        {"attempts", 4, [] { return AttemptManager::attempts; }, 0, false},
        {"highScore", 321, [] { return ScoreManager::highScore; }, 0, false},
        {"scoreGrade", 3, [] { return ScoreManager::scoreGrade; }, 0, false},
        {"menuColorIndex", 5, [] { return LanesManager::instance->MenuColorIndex(); }, 8, true},
        {"selectedSkin", 6, [] { return SkinsManager::selectedSkin; }, 0, false},
        {"selectedOrnament", 2, [] { return SkinsManager::selectedOrnament; }, -1, true},
        {"tutorialComplete", 1, [] { return TutorialController::isTutorial ? 0 : 1; }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        {
            Launch l({{"launched", 1}, {c.key, c.stored}});
            EXPECT_EQ(c.loaded(), c.stored);
            EXPECT_FALSE(l.Wrote(c.key));
        }
        {
            Launch l({{"launched", 1}});
            EXPECT_EQ(c.loaded(), c.whenAbsent);
            EXPECT_EQ(l.r.prefs.HasKey(c.key), c.writtenWhenAbsent);
            if (c.writtenWhenAbsent) {
                EXPECT_EQ(l.r.prefs.GetInt(c.key), c.whenAbsent);
            }
        }
    }
}

TEST(StoredKeysTest, TheStoredSkinIsWornFromTheFirstFrame) {
    Launch l({{"launched", 1}, {"selectedSkin", 6}});
    l.r.Step();
    for (size_t i = 0; i < l.r.scene->player->obj_skins.size(); ++i)
        EXPECT_EQ(l.r.scene->player->obj_skins[i]->ActiveSelf(), i == 6) << i;
}

}  // namespace
