// The game a benchmark plays frame by frame: a returning player at a chosen level, the perfect
// bot pressing, the draw list built on demand, the trace's events handed to `onEvent` (or
// dropped). One per process at a time: it owns the trace sink while it lives.
#pragma once
#include <string_view>

#include "app/Autoplay.h"
#include "app/GameSession.h"
#include "platform/core/Function.h"
#include "platform/core/Trace.h"
#include "platform/render/SceneRenderer.h"
#include "PlayOptions.h"

namespace bench {

inline vt::Prefs AtLevel(int level) {
    return vt::Prefs(vt::Prefs::Map{{"launched", 1}, {"tutorialComplete", 1}, {"level", level}, {"soundOn", 0}, {"vibrateOn", 0}});
}

struct Play {
    Vantrel::app::GameSession session;
    Vantrel::app::Autoplay bot;
    vt::SceneRenderer scene;
    vt::DrawList list;
    vt::Function<void(std::string_view)> onEvent;

    // `reserve`: the draw list's room made before the first frame, as the front ends make it.
    explicit Play(int level, bool reserve = true)
        : session(PlayOptions(), AtLevel(level)),
          bot(Vantrel::app::AutoplayMode::Perfect, 0, *session.scene, session.world) {
        vt::SetTraceSink([this](const vt::TraceLine& line) {
            if (onEvent) onEvent(vt::TraceEventName(line.Members()));
        });
        scene.TextFont();
        session.Build();
        if (reserve) scene.Reserve(session.world, list);
    }
    ~Play() { vt::SetTraceSink({}); }
    Play(const Play&) = delete;
    Play& operator=(const Play&) = delete;

    double Now() const { return session.world.clock.realtimeSinceStartup; }
    // One frame of logic (the bot's input, the world's step, the autostart press).
    void Logic() {
        bot.BeforeFrame();
        session.Step();
        session.AutostartAfterFrame();
    }
    void Draw() {
        list.Clear();
        scene.Build(session.world, list);
    }
    void Until(double t) {
        while (Now() < t) Logic();
    }
};

}  // namespace bench
