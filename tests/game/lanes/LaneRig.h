// The whole game scene as a session builds it, for the lane stack and obstacle tests. A run
// is started through the run flow and then held still: the bounce is stopped and the drag
// control is off, so the only touch-downs are the ones a test raises, with the ball where
// the test put it. One ordered log collects trace lines (sounds included) and the raises of
// the events a test listens to.
#pragma once
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "game/content/GameScene.h"
#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Block.h"
#include "game/obstacles/Booster_Breaker.h"
#include "game/obstacles/BoostersManager.h"
#include "game/obstacles/Glass.h"
#include "platform/core/Trace.h"
#include "platform/scene/Physics.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/skins/Container.h"
#include "game/tutorial/TutorialController.h"

namespace Vantrel::testing {

// A device that has finished the tutorial and plays `level` after `attempts` lost runs.
inline vt::Prefs::Map PlayedPrefs(int level, int attempts = 0) {
    return {{"launched", 1},   {"tutorialComplete", 1}, {"soundOn", 1},
            {"vibrateOn", 1},  {"level", level},        {"attempts", attempts}};
}

struct LaneRig {
    static constexpr double kDt = 1.0 / 60.0;

    static app::Options OptionsFor(uint64_t seed) {
        app::Options o;
        o.headless = true;
        o.seed = seed;
        return o;
    }

    // Creation and the first frame: the start menu has built the idle stack.
    explicit LaneRig(vt::Prefs::Map stored = PlayedPrefs(5), uint64_t seed = 7)
        : session(OptionsFor(seed), vt::Prefs(std::move(stored))) {
        vt::SetTraceSink([this](const vt::TraceLine& l) {
            log.push_back(std::string(vt::TraceEventName(l.Members())));
            lines.push_back(l.Members());
        });
        session.Build();
        Step();
    }
    ~LaneRig() {
        vt::SetTraceSink({});
        for (vt::Event* e : observed) e->SetRaiseObserver({});
    }
    LaneRig(const LaneRig&) = delete;

    app::GameSession session;
    std::vector<std::string> log;    // "ev" of each trace line, listened events
    std::vector<std::string> lines;  // whole trace lines, for member checks
    std::vector<vt::Event*> observed;

    vt::World& w() { return session.world; }
    content::GameScene& scene() { return *session.scene; }
    LanesManager& lm() { return *session.scene->lanes; }
    const std::vector<Lane*>& Lanes() { return lm().Lanes(); }
    // Lane indices count from the stack's first lane; the list starts at FirstListedIndex().
    Lane* Working() { return lm().LaneAt(lm().CurrentLaneIndex()); }
    Lane* Newest() { return Lanes().back(); }

    // Logs every raise of `e` under `name`, before its listeners run.
    void Listen(vt::Event& e, std::string name) {
        e.SetRaiseObserver([this, name] { log.push_back(name); });
        observed.push_back(&e);
    }
    void ClearLog() {
        log.clear();
        lines.clear();
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : log) n += e == entry;
        return n;
    }
    // The whole trace lines whose "ev" is `ev`.
    std::vector<std::string> Lines(const std::string& ev) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (vt::TraceEventName(l) == ev) out.push_back(l);
        return out;
    }
    // The number after "key": in a trace line.
    static double NumberAfter(const std::string& line, const std::string& key) {
        const std::string head = "\"" + key + "\":";
        auto at = line.find(head);
        return at == std::string::npos ? NAN : std::stod(line.substr(at + head.size()));
    }
    static bool FlagIn(const std::string& line, const std::string& key) {
        return line.find("\"" + key + "\":true") != std::string::npos;
    }

    // Starts a run as the start button does, then holds the ball: no bounce, no drag. The
    // carriers are given their slide into the run position.
    void StartRun() {
        GameManager::StartGame();
        HoldBall();
        StepFor(1.1);
    }
    void HoldBall() {
        scene().player->anim_player->Stop();
        Controller::StopControll();
    }

    float BallX() { return scene().ball->Position().x; }
    void BallAt(float x) {
        vt::Node* carrier = scene().carrier;
        vt::Vec3 p = carrier->Position();
        carrier->SetPosition({x, p.y, p.z});
    }
    void TouchDown() { PlayerManager::event_on_collision.Raise(); }

    // Advances the stack as a break of the working lane would, without touching its pane:
    // the lane is disarmed and the score held at `score`, so that no final lanes, changers
    // or reversals come from the score.
    void Advance(int score = 0) {
        Working()->StartWorking(false);
        ScoreManager::score = score;
        LanesManager::GlassBreaked(false, false);
    }

    static float GlassX(Lane* lane) { return lane->class_break->node()->Position().x; }
    static float PaneWidth(Lane* lane) { return lane->class_break->col_this->size.x; }

    // An ordinary landing on the working lane's pane, off its perfect zone (every template's
    // pane is wider than 2 x 0.5 and its zone narrower than 0.5).
    void BreakWorking(float offset = 0.5f) {
        BallAt(GlassX(Working()) + offset);
        TouchDown();
    }
    // A landing on the working lane's left side block.
    void LandOnLeftBlock() {
        Lane* lane = Working();
        BallAt(GlassX(lane) - PaneWidth(lane) / 2 - 1.0f);
        TouchDown();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) w().Step(kDt);
    }
    void StepFor(double seconds) { Step(int(seconds * 60.0 + 0.5)); }
};

}  // namespace Vantrel::testing
