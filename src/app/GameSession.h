// One running game as both front ends use it: the world, the stored preferences, the
// outside services and the scene, configured from the command line.
#pragma once
#include <memory>

#include "app/Options.h"
#include "content/GameScene.h"
#include "platform/Prefs.h"
#include "platform/Services.h"
#include "platform/World.h"

namespace Vantrel::app {

class GameSession {
public:
    GameSession(const Options& options, vt::Prefs prefs);
    ~GameSession();

    // Runs creation; before this, observers can be attached to the world and the statics.
    void Build();
    void Step() { world.Step(1.0 / double(options.fps)); }

    const Options options;
    vt::Prefs prefs;
    vt::RecordingServices services;
    vt::World world;
    std::unique_ptr<content::GameScene> scene;
};

}  // namespace Vantrel::app
