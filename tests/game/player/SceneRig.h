// The whole game scene as the app builds it (in-memory preferences, recording services), with
// one timed log of the game events and trace lines it produces, and the small steering a test
// needs to keep the ball over the working lane without a finger.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/content/GameScene.h"
#include "game/flow/GameManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Glass.h"
#include "platform/core/Function.h"
#include "platform/services/Recording.h"
#include "platform/core/Trace.h"
#include "platform/scene/World.h"
#include "platform/storage/Prefs.h"
#include "game/player/PlayerManager.h"

namespace Vantrel::testing {

// What happened and when (scaled game seconds): raised events by name, and trace lines by
// their "ev" with their whole members kept for checks on arguments.
class TimedLog {
public:
    struct Entry {
        std::string name;
        double t;
        std::string members;  // trace lines only
    };

    TimedLog() {
        vt::SetTraceSink([this](const vt::TraceLine& l) {
            const std::string& m = l.Members();
            entries.push_back({std::string(vt::TraceEventName(m)), Now(), m});
        });
    }
    ~TimedLog() {
        vt::SetTraceSink({});
        for (vt::Event* e : watched_) e->SetRaiseObserver({});
    }
    TimedLog(const TimedLog&) = delete;

    void Watch(vt::Event& e, std::string name) {
        e.SetRaiseObserver([this, name] { entries.push_back({name, Now(), {}}); });
        watched_.push_back(&e);
    }
    void WatchBall() {
        Watch(PlayerManager::event_on_collision, "on_collision");
        Watch(PlayerManager::event_on_finish_collision, "on_finish_collision");
        Watch(PlayerManager::event_on_finish_lane_collision, "on_finish_lane_collision");
        Watch(PlayerManager::event_on_revive, "on_revive");
    }

    std::vector<double> Times(const std::string& name) const {
        std::vector<double> out;
        for (const Entry& e : entries)
            if (e.name == name) out.push_back(e.t);
        return out;
    }
    int Count(const std::string& name) const { return int(Times(name).size()); }
    const Entry* First(const std::string& name) const {
        for (const Entry& e : entries)
            if (e.name == name) return &e;
        return nullptr;
    }
    const Entry* Last(const std::string& name) const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    // Names in order, keeping only those listed.
    std::vector<std::string> Only(const std::vector<std::string>& names) const {
        std::vector<std::string> out;
        for (const Entry& e : entries)
            if (std::find(names.begin(), names.end(), e.name) != names.end()) out.push_back(e.name);
        return out;
    }
    void Clear() { entries.clear(); }

    std::vector<Entry> entries;

private:
    static double Now() { return vt::World::HasCurrent() ? vt::W().clock.time : 0.0; }
    std::vector<vt::Event*> watched_;
};

struct SceneRig {
    static constexpr double kDt = 1.0 / 60.0;

    explicit SceneRig(vt::Prefs::Map stored = {}) : prefs(std::move(stored)) {
        world.prefs = &prefs;
        world.services = services.View();
        scene = std::make_unique<content::GameScene>(world);
    }
    ~SceneRig() { scene.reset(); }  // the statics point into the world: reset them first
    SceneRig(const SceneRig&) = delete;

    // Creation, then the first frame (first activations: the menu builds the idle stack).
    void Build() {
        world.BuildScene();
        Step();
    }
    void Step(int frames = 1, double dt = kDt) {
        for (int i = 0; i < frames; ++i) {
            if (steer) SteerToWorkingLane();
            world.Step(dt);
        }
    }
    void StepFor(double seconds, double dt = kDt) { Step(int(seconds / dt + 0.5), dt); }
    bool StepUntil(const vt::Function<bool()>& done, double maxSeconds, double dt = kDt) {
        for (int i = 0; i < int(maxSeconds / dt); ++i) {
            if (done()) return true;
            Step(1, dt);
        }
        return done();
    }

    // Puts the ball's carrier over the working lane's pane, as a perfect player would.
    void SteerToWorkingLane() {
        Lane* lane = LanesManager::GetActualLane();
        if (!lane || !lane->class_break) return;
        scene->carrier->localPosition.x = lane->class_break->node()->Position().x;
    }
    // The stored values a later launch of a player who finished the tutorial starts from.
    static vt::Prefs::Map Returning(int level) {
        return {{"launched", 1}, {"tutorialComplete", 1}, {"soundOn", 1}, {"vibrateOn", 1}, {"level", level}};
    }

    PlayerManager& Player() const { return *scene->player; }
    float BallY() const { return scene->ball->localPosition.y; }

    vt::Prefs prefs;
    vt::RecordingServices services;
    vt::World world;
    std::unique_ptr<content::GameScene> scene;
    bool steer = false;  // steer before every frame
};

}  // namespace Vantrel::testing
