// The scene: builds every object, template, clip and component of the game into a world,
// with the values of SceneValues.h and the pictures of Art.h. Constructing it resets every
// static of the game; destroying it resets them again, so scenes can be built many times in
// one process (tests) without state leaking between them.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include "game/content/SceneParts.h"
#include "game/flow/Speed_SO.h"
#include "platform/scene/World.h"

namespace Vantrel {
class GameManager;
class LanesManager;
class PlayerManager;
class Controller;
class TutorialController;
class GlassTutorial;
class BoostersManager;
class Booster_Breaker;
class Background;
}  // namespace Vantrel

namespace Vantrel::content {

// Sets back every static of the running scene (see vt::SceneStatics): a new scene, or a test
// rig, starts from none of the last one's.
void ResetAllStatics();

// Half the width of the world the camera shows on the world's screen, in world units.
float ViewHalfWidth(const vt::World& world);
// How wide the side blocks are built on the world's screen: past its edge from any offset.
float BlockWidth(const vt::World& world);

class GameScene {
public:
    // Builds the scene into `world`; call world.BuildScene() afterwards to run creation.
    explicit GameScene(vt::World& world);
    // Builds nothing yet: BuildSome builds it a part at a time (a front end that must not
    // stop for long between frames), into the same scene the constructor above builds.
    struct InParts {};
    GameScene(vt::World& world, InParts);
    // Builds the next part; true once the scene is whole (and from then on).
    bool BuildSome();
    ~GameScene();
    GameScene(const GameScene&) = delete;

    vt::World& world;
    Speed_SO speedProfile;

    GameManager* gameManager = nullptr;
    LanesManager* lanes = nullptr;
    PlayerManager* player = nullptr;
    Controller* controller = nullptr;
    TutorialController* tutorial = nullptr;
    GlassTutorial* tutorialMarker = nullptr;
    BoostersManager* boosters = nullptr;
    Booster_Breaker* booster = nullptr;
    std::vector<Background*> backgrounds;
    EffectsParts effects;
    UiParts ui;

    vt::Node* templates = nullptr;  // inactive: the lane templates live here
    std::array<vt::Node*, 4> laneTemplates{};
    vt::Node* lanesParent = nullptr;
    vt::Node* lanesContainer = nullptr;
    vt::Node* carrier = nullptr;       // the drag object
    vt::Node* playerParent = nullptr;
    vt::Node* ball = nullptr;
    // The brick pictures cut to this screen's block width (the catalogue hands these out).
    std::vector<vt::SpriteRef> bricks;

    // Applies the camera size rule for the current screen (taller than 1:2 shows more).
    static void FitCamera(vt::World& world);

private:
    int partsBuilt_ = 0;
    void BuildSystems(vt::Node* root);
    void BuildLaneTemplates();
    vt::Node* BuildLaneTemplate(int difficulty);
    void BuildPlayer(vt::Node* root);
    void BuildBooster(vt::Node* root);
    void BuildTutorial(vt::Node* root);
};

}  // namespace Vantrel::content
