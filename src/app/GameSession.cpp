#include "app/GameSession.h"

namespace Vantrel::app {

GameSession::GameSession(const Options& o, vt::Prefs p) : options(o), prefs(std::move(p)) {
    world.prefs = &prefs;
    world.services = services.View();
    world.random.Seed(o.seed);
    world.screen = {o.screenW, o.screenH};
    if (o.now) world.calendar.SetStart(*o.now);
    scene = std::make_unique<content::GameScene>(world);
}

GameSession::~GameSession() {
    // The scene's statics point into the world: reset them before the world goes.
    scene.reset();
}

void GameSession::Build() { world.BuildScene(); }

}  // namespace Vantrel::app
