// A small world for the run-flow tests: fresh statics, recording services, and one ordered
// log of what the flow did — trace lines (entry points and placeholder calls), raised
// game-wide events, stored-preference writes and outside-service calls.
#pragma once
#include <string>
#include <vector>

#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/BoostersManager.h"
#include "platform/services/Recording.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/Monetization_System.h"
#include "game/settings/Settings.h"
#include "game/settings/SoundManager.h"
#include "game/skins/Challenges.h"
#include "game/skins/Container.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"
#include "game/screens/GameOverMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/ResumeManager.h"
#include "platform/scene/SceneStatics.h"

namespace flowtest {

using Log = std::vector<std::string>;

// Every static of the game's scene classes, as a new scene sets them back.
inline void ResetGameStatics() { vt::SceneStatics::ResetAll(); }

class FlowWorld {
public:
    explicit FlowWorld(vt::Prefs::Map stored = {}) : prefs(std::move(stored)) {
        ResetGameStatics();
        w.prefs = &prefs;
        w.services = services.View();
        vt::SetTraceSink([this](const vt::TraceLine& l) {
            log.push_back(std::string(vt::TraceEventName(l.Members())));
            lines.push_back(l.Members());
        });
        prefs.SetWriteObserver([this](const std::string& key, const vt::Prefs::Value& v) {
            log.push_back("prefs " + key + "=" +
                          (std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v)) : std::get<std::string>(v)));
        });
        services.analytics.observer = [this](const vt::AnalyticsRecord& r) {
            std::string e = "analytics " + std::string(vt::ToString(r.status)) + " " + r.id;
            if (r.score) e += " score=" + std::to_string(*r.score);
            log.push_back(r.kind == vt::AnalyticsRecord::Kind::Design ? "analytics design " + r.id : e);
        };
        services.leaderboard.observer = [this](const vt::LeaderboardRecord& r) {
            if (r.call == vt::LeaderboardRecord::Call::ReportScore) log.push_back("leaderboard " + std::to_string(r.score));
        };
    }
    ~FlowWorld() {
        vt::SetTraceSink({});
        for (vt::Event* e : observed_) e->SetRaiseObserver({});
        ResetGameStatics();
    }
    FlowWorld(const FlowWorld&) = delete;

    template <class T>
    T* Add(const char* name) {
        return w.CreateNode(name)->AddComponent<T>();
    }

    // Logs every raise of the event under its qualified name, before any listener runs.
    void Listen(vt::Event& e, std::string name) {
        e.SetRaiseObserver([this, name] { log.push_back(name); });
        observed_.push_back(&e);
    }
    void ListenToGameEvents() {
        using Vantrel::GameManager;
        Listen(GameManager::event_player_dead, "GameManager.event_player_dead");
        Listen(GameManager::event_level_complete, "GameManager.event_level_complete");
        Listen(GameManager::event_glass_breaked, "GameManager.event_glass_breaked");
        Listen(GameManager::event_perfect_hit, "GameManager.event_perfect_hit");
        Listen(GameManager::event_perfect_reset, "GameManager.event_perfect_reset");
        Listen(GameManager::event_perfect_reach, "GameManager.event_perfect_reach");
        Listen(Vantrel::ScoreManager::event_score_updated, "ScoreManager.event_score_updated");
    }

    // Builds the scene and runs one frame so that first activations (Start) have happened.
    void Build() {
        w.BuildScene();
        w.Step(1.0 / 60);
    }

    Log Take() {
        Log out;
        out.swap(log);
        lines.clear();
        return out;
    }

    vt::Prefs prefs;
    vt::RecordingServices services;
    vt::World w;
    Log log;
    std::vector<std::string> lines;  // whole trace lines, for member checks

private:
    std::vector<vt::Event*> observed_;
};

}  // namespace flowtest
