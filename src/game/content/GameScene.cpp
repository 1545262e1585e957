/*
 * Assembles the play scene in code: it creates nodes in the world, adds components and wires the
 * pointers between them. The work is cut into six steps counted by partsBuilt_, run in one go by
 * the plain constructor or one per BuildSome call when the caller wants to spread the load. Their
 * order is fixed, because later steps use what earlier ones stored: lane templates need the bricks
 * and effect materials of the systems, the player needs the controller, and the tutorial needs the
 * player. Shared statics are cleared before building and again at destruction, so two scenes must
 * not be alive at once.
 */
#include "game/content/GameScene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/backgrounds/Backgrounds.h"
#include "game/content/Art.h"
#include "game/content/Clips.h"
#include "game/content/SceneParts.h"
#include "game/content/SceneValues.h"
#include "game/content/ServiceSettings.h"
#include "game/effects/Effects.h"
#include "game/effects/SharedMaterial.h"
#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "game/lanes/LaneBeams.h"
#include "game/lanes/LaneGears.h"
#include "game/lanes/LanesManager.h"
#include "game/obstacles/Block.h"
#include "game/obstacles/Booster_Breaker.h"
#include "game/obstacles/BoostersManager.h"
#include "game/obstacles/Glass.h"
#include "platform/audio/MusicSource.h"
#include "game/content/Recipes.h"
#include "platform/core/StableMath.h"
#include "platform/scene/Physics.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/SceneStatics.h"
#include "platform/time/Animation.h"
#include "game/player/Ball.h"
#include "game/player/Controller.h"
#include "game/player/PlayerManager.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/Monetization_System.h"
#include "game/services/SocialManager.h"
#include "game/settings/Settings.h"
#include "game/settings/SoundManager.h"
#include "game/skins/Challenges.h"
#include "game/skins/Container.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"
#include "game/screens/GameplayMenu.h"

namespace Vantrel::content {

using vt::Color;
using vt::Node;
using vt::SpriteRenderer;
using vt::Vec3;

void ResetAllStatics() { vt::SceneStatics::ResetAll(); }

// The orthographic size is half the view's height, and the aspect is width over height. A size of
// 10 on a 9:16 screen gives 5.625 units from the centre to the side edge.
float ViewHalfWidth(const vt::World& w) { return w.camera.orthographicSize * w.camera.Aspect(w.screen); }

// Capped at the painted width, so a very wide screen never asks for more brick than the picture
// holds. It reads the camera, so FitCamera has to run first.
float BlockWidth(const vt::World& w) { return std::min(kBrickPaintedWidth, BlockWidthFor(ViewHalfWidth(w))); }

namespace {

// The inner `width` units of a brick picture: its inner end is the picture's right edge, so
// every screen shows bricks of one size that end cleanly at the pane.
std::vector<vt::SpriteRef> BricksFor(const std::vector<vt::SpriteRef>& painted, float width) {
    std::vector<vt::SpriteRef> out;
    for (const vt::SpriteRef& s : painted) {
        // Entries without a picture pass through unchanged, so the result keeps the length and
        // indexes of the input.
        if (!s || !s->texture) {
            out.push_back(s);
            continue;
        }
        // The cut is taken from the right end. With 100 pixels per unit, a width of 3.2 keeps 320
        // pixels, and a 512 pixel picture is then read from 192 pixels in. The min stops rounding
        // from reaching past the picture's left edge.
        const int w = std::min(s->rect.w, int(std::lround(width * s->pixelsPerUnit)));
        const vt::RectI rect{s->rect.x + s->rect.w - w, s->rect.y, w, s->rect.h};
        out.push_back(vt::Sprite::Create(s->texture, rect, s->pixelsPerUnit, s->pivot, {}, s->name));
    }
    return out;
}

// The shadow stands on the ball's ground; once a lost ball falls below that ground it has
// nothing to cast a shadow on, and the growing blob would linger over the lanes.
class ShadowOnGround : public vt::Component {
public:
    vt::Node* ball = nullptr;
    SpriteRenderer* sprite = nullptr;
    float groundY = 0;

protected:
    void LateUpdate() override {
        if (!world().drawn) return Component::LateUpdate();  // only shows
        // Both heights are local to the ball's parent, so groundY must be given in that space.
        // Only the renderer is switched, and it comes back on by itself once the ball is at or
        // above the ground again.
        if (ball && sprite) sprite->SetEnabled(ball->localPosition.y >= groundY);
    }
};

}  // namespace

// Screens narrower than kTallAspect get their own view size. Brick widths and punch targets are
// worked out from this camera while the lanes are built, so a later call changes the view but not
// the lanes already made.
void GameScene::FitCamera(vt::World& w) {
    w.camera.position = {0, 0, -10};
    w.camera.orthographicSize = w.camera.Aspect(w.screen) < kTallAspect ? kCameraSizeTall : kCameraSize;
}

// Runs the same steps as the gradual path, so both ways of building give the same scene.
GameScene::GameScene(vt::World& w) : GameScene(w, InParts{}) {
    while (!BuildSome()) {}
}

// Only clears the statics and sets the camera. The node and component pointers are filled by
// BuildSome, which the caller must repeat until it returns true before using the scene.
GameScene::GameScene(vt::World& w, InParts) : world(w) {
    ResetAllStatics();
    FitCamera(w);
}

// Builds one step per call and tells whether the scene is complete. The first five calls return
// false; the sixth builds the screens, raises the counter to 6 and returns true. Further calls do
// nothing and return true, so calling once too often does no harm.
bool GameScene::BuildSome() {
    vt::World& w = world;
    Node* root = &w.Root();
    switch (partsBuilt_) {
        case 0: GetArt(); break;  // every picture's recipe (painted later, when first drawn)
        case 1: BuildSystems(root); break;
        case 2: BuildLaneTemplates(); break;
        case 3: {
            backgrounds = BuildBackgrounds(root);

            lanesParent = w.CreateNode("LanesParent");
            // The player's parent gets the same rest height, so lanes and ball start from one
            // common level.
            lanesParent->localPosition = {0, kParentsRestY, 0};
            lanesContainer = lanesParent->CreateChild("LanesContainer");
            // LanesManager has existed since the systems step, but its container, samples and
            // backgrounds can only be set now that they are built. The sample index is the
            // difficulty, 0 to 3.
            lanes->tr_lanesContainer = lanesContainer;
            for (int i = 0; i < 4; ++i) lanes->obj_sampleLanes[size_t(i)] = laneTemplates[size_t(i)];
            lanes->v3_lanePosAdd = {0, kLanePitch, 0};
            lanes->moveEase = kMoveEase;
            lanes->class_backgrounds = backgrounds;

            Node* finish = w.CreateNode("FinishEffect");
            finish->localPosition = {0, -1.0f, 0};
            auto* ps = AddParticles(finish, GetArt().shard, 200, {4, 11}, {1.2f, 2.2f}, {0.15f, 0.35f});
            ps->playOnAwake = true;
            ps->burstCount = 80;
            ps->spreadDegrees = 120;
            ps->gravity = 9;
            ps->startRotationMax = 180;
            ps->angularSpeedMax = 360;
            // The system plays on awake, so the node is put to sleep in the same step that creates
            // it; otherwise the finish burst could go off at the start of the scene.
            finish->SetActive(false);
            lanes->ps_finish = ps;
            break;
        }
        // The player comes before the tutorial, which keeps a pointer to it. The game manager is
        // completed last because playerParent does not exist until BuildPlayer has run.
        case 4:
            BuildPlayer(root);
            BuildBooster(root);
            BuildTutorial(root);

            gameManager->tr_lanesParent = lanesParent;
            gameManager->tr_playerParent = playerParent;
            break;
        case 5:
            ui = BuildUi(w, lanesParent, playerParent);
            // The score manager was created without keeping a pointer, so it is looked up here.
            // Its text belongs to the HUD and exists only after BuildUi has returned.
            if (ScoreManager* score = root->GetComponentInChildren<ScoreManager>(true)) score->txt_score = ui.hud->txt_score;
            break;
        default: return true;
    }
    return ++partsBuilt_ > 5;
}

GameScene::~GameScene() {
    // Components die with the world; the statics must not outlive this scene.
    ResetAllStatics();
}

// ---- Systems ----------------------------------------------------------------------------------

void GameScene::BuildSystems(Node* root) {
    Node* sys = root->CreateChild("Systems");
    // Creation order matters: the settings come first, everything else reads what they set.
    sys->CreateChild("Settings")->AddComponent<Settings>();

    auto* level = sys->CreateChild("LevelManager")->AddComponent<LevelManager>();
    // LevelManager, AttemptManager and PlayerManager all point at this one profile: a change to it
    // reaches all three, and it must outlive them.
    level->speedData = &speedProfile;
    auto* attempts = sys->CreateChild("AttemptManager")->AddComponent<AttemptManager>();
    attempts->speedData = &speedProfile;
    sys->CreateChild("ScoreManager")->AddComponent<ScoreManager>();

    auto* container = sys->CreateChild("Container")->AddComponent<Container>();
    const Art& art = GetArt();
    // Cropped once and kept, because the lane templates draw with bricks[0] from the same list.
    // Container and templates therefore show bricks of one size.
    bricks = BricksFor(art.bricks, BlockWidth(world));
    container->_sprite_bricks = bricks;
    // The four glass sets follow the difficulty index, 0 easy to 3 nightmare, which the lane
    // templates also use to pick their first pane picture.
    container->_sprite_glasses_easy = art.glasses[0];
    container->_sprite_glasses_normal = art.glasses[1];
    container->_sprite_glasses_hard = art.glasses[2];
    container->_sprite_glasses_nightmare = art.glasses[3];
    container->_sprite_cracks = art.cracks;
    container->_texture_particles = art.particleTextures;
    container->_texture_gears = art.gearTextures;
    // These lists run in parallel: entry i of each belongs to palette i. A new palette colour
    // should be pushed in this same loop to keep the indexes matched.
    for (const Palette& p : art.palettes) {
        container->_color_ornaments.push_back(p.ornament);
        container->_color_perfectZone.push_back(p.perfectZone);
        container->_color_gearShadow.push_back(p.gearShadow);
        container->_color_reverseBeam.push_back(p.beam);
    }
    container->_sprite_ornaments = art.ornaments;
    container->_sprite_ornaments_box = art.ornamentBoxes;
    container->_sprite_ornament_finish = art.ornamentFinish;
    container->_sprite_skins = art.skins;
    container->_gradient_trails = art.trails;

    lanes = sys->CreateChild("LanesManager")->AddComponent<LanesManager>();
    // Its screen is built with the other screens, which bind themselves to it.
    sys->CreateChild("SkinsManager")->AddComponent<SkinsManager>();
    gameManager = sys->CreateChild("GameManager")->AddComponent<GameManager>();
    boosters = sys->CreateChild("BoostersManager")->AddComponent<BoostersManager>();
    sys->CreateChild("Challenges")->AddComponent<Challenges>();
    sys->CreateChild("SoundManager")->AddComponent<SoundManager>();
    // The music loop starts with the scene; the sound switch mutes it.
    sys->CreateChild("Music")->AddComponent<vt::MusicSource>()->pending = Vantrel::Recipes::GameMusicPending();
    sys->CreateChild("VibrationManager")->AddComponent<VibrationManager>();
    // Has to be done before the lane templates, whose shards use a material owned by the explosion
    // manager.
    effects = BuildEffects(sys);
    sys->CreateChild("AnalyticsManager")->AddComponent<AnalyticsManager>();
    auto* facade = sys->CreateChild("Monetization_System")->AddComponent<Monetization_System>();
    facade->adsConfig.configAdUnit = services::kConfigAdUnitAndroid;
    facade->adsConfig.rewardedAdUnit = services::kRewardAndroid;
    facade->adsConfig.networkName = services::kNetworkName;
    facade->adsConfig.networkKey = services::kNetworkKey;
    facade->leaderboardId = services::kLeaderboardAndroid;
    // The prefix is turned into a std::string first so that the plus joins two texts.
    facade->facebookAppLink = std::string(services::kFacebookAppLinkPrefix) + services::kFacebookPageId;
    facade->twitterAppLink = std::string(services::kTwitterAppLinkPrefix) + services::kTwitterUserId;
    facade->instagramAppLink = std::string(services::kInstagramAppLinkPrefix) + services::kInstagramUser;
    facade->facebookWebLink = services::kFacebookWeb;
    facade->twitterWebLink = services::kTwitterWeb;
    facade->instagramWebLink = services::kInstagramWeb;
    facade->websiteLink = services::kWebsite;
    facade->privacyLink = services::kPrivacy;
    sys->CreateChild("SocialManager")->AddComponent<SocialManager>()->links = {
        services::kFacebookPageId, services::kFacebookWeb, services::kTwitterWeb, services::kInstagramWeb, services::kStorePage};
    // Its drag target, the carrier node, is set later by BuildPlayer.
    controller = sys->CreateChild("Controller")->AddComponent<Controller>();
    controller->deltaRate = kDeltaRate;
    controller->moveSpeed = kMoveSpeed;
    controller->minX = kMinX;
    controller->maxX = kMaxX;
    controller->screenPoint = kScreenPoint;
    // Control starts switched off; the run flow turns it on.
    controller->SetEnabled(false);
}

// ---- Lane templates ---------------------------------------------------------------------------

void GameScene::BuildLaneTemplates() {
    // The parent is inactive, which keeps the templates from showing or running. The lane nodes
    // below it stay active themselves, so a copy placed under an active parent needs no extra
    // switch.
    templates = world.CreateNode("Templates");
    templates->SetActive(false);
    for (int d = 0; d < 4; ++d) laneTemplates[size_t(d)] = BuildLaneTemplate(d);
}

// Makes one complete lane for a difficulty. The values table gives the pane's width and its
// perfect zone; the height and block width are common to all four. Everything hangs from the
// lane's node and is reached through pointers in Lane, Glass and Block, so a new part must be
// wired there as well as created.
Node* GameScene::BuildLaneTemplate(int difficulty) {
    const Art& art = GetArt();
    const LaneTemplateValues& v = kLaneTemplates[size_t(difficulty)];
    const float h = kLaneHeight;
    const float blockW = BlockWidth(world);
    // Puts each block's inner edge exactly on the pane's edge. With a pane 2 wide and blocks 3
    // wide, the centre lies at 2.5 and the inner edge at 1, half the pane.
    const float blockX = v.paneWidth / 2 + blockW / 2;
    // Flown past the edge of a screen wider than 9:16 too.
    const float punchExtra = std::max(0.0f, ViewHalfWidth(world) - kDesignHalfView);

    Node* laneNode = templates->CreateChild("Lane_" + std::to_string(difficulty));
    auto* lane = laneNode->AddComponent<Lane>();
    // The lane's parts use sorting orders from -2 for the shadow to 9 for the beams. Keep new
    // parts inside that range, since the shock waves and the ball's own layers start higher.
    laneNode->AddComponent<vt::SortingGroup>();
    lane->punchLeft = kPunchLeft - Vec3{punchExtra, 0, 0};
    lane->punchRight = kPunchRight + Vec3{punchExtra, 0, 0};
    lane->punchSpeed = kPunchSpeed;
    lane->punchEase = kPunchEase;
    lane->crackShiftDelta = kCrackShiftDelta;

    // Shadow under the working lane.
    Node* shadow = laneNode->CreateChild("Shadow");
    shadow->localPosition = {0, -h / 2 - 0.12f, 0};
    AddSprite(shadow, art.laneShadow, Color::White(), -2);
    shadow->SetActive(false);
    lane->obj_shadow = shadow;

    // The pane.
    Node* glassNode = laneNode->CreateChild("Glass");
    auto* glass = glassNode->AddComponent<Glass>();
    auto* glassCol = glassNode->AddComponent<vt::Collider2D>();
    glassCol->size = {v.paneWidth, h};
    glass->col_this = glassCol;
    // A plain cast, so the enum's values must follow the same 0 to 3 order as the template table.
    glass->difficulty = Difficulty(difficulty);
    glass->perfectZone = v.perfectZone;
    glass->class_parentLane = lane;
    glass->sr_glass = AddSprite(glassNode, art.glasses[size_t(difficulty)][0], Color::White(), 1);
    glass->sr_glass->size = {v.paneWidth, h};
    // A second picture of the pane, equal in size and order. It hangs from the lane and not from
    // the glass node, so hiding the pane does not hide it too.
    Node* clone = laneNode->CreateChild("GlassExplosion");
    glass->sr_glassExplosionClone = AddSprite(clone, art.glasses[size_t(difficulty)][0], Color::White(), 1);
    glass->sr_glassExplosionClone->size = {v.paneWidth, h};
    clone->SetActive(false);
    Node* zone = glassNode->CreateChild("PerfectZone");
    // The strip is 0.12 high and its centre lies 0.06 below the pane's top, which makes the two
    // top edges flush.
    zone->localPosition = {0, h / 2 - 0.06f, 0};
    glass->sr_perfectZone = AddSprite(zone, art.perfectZone, Color::White(), 2);
    // The zone value is a distance to either side of the centre, hence the doubling: 0.4 gives a
    // strip 0.8 wide.
    glass->sr_perfectZone->size = {v.perfectZone * 2, 0.12f};
    glass->sr_perfectZone->SetEnabled(false);  // shown when the lane becomes the working lane
    lane->class_break = glass;

    // The side blocks.
    auto makeBlock = [&](const char* name, float x, bool left) {
        Node* n = laneNode->CreateChild(name);
        n->localPosition = {x, 0, 0};
        auto* block = n->AddComponent<Block>();
        auto* col = n->AddComponent<vt::Collider2D>();
        col->size = {blockW, h};
        block->col_this = col;
        block->class_parentLane = lane;
        auto brick = [&](Node* at, float fill, vt::FillDirection direction) {
            SpriteRenderer* sr = AddSprite(at, bricks[0], Color::White(), 0);
            sr->size = {blockW, h};
            // The cropped picture has its clean end on the right. That faces the pane on the left
            // block, while the right block has to mirror it.
            sr->flipX = !left;
            sr->material.SetFloat("_Fill", fill);
            sr->material.fillDirection = direction;
            return sr;
        };
        // The old brick drains downward while the new one rises from the bottom.
        block->sr_this = brick(n, 1, vt::FillDirection::TopDown);
        // Lies on the same spot as the old brick and starts with nothing filled, so only the old
        // one is seen until the fills change.
        block->sr_alter = brick(n->CreateChild("Alter"), 0, vt::FillDirection::BottomUp);
        Node* orn = n->CreateChild("Ornament");
        // Set in 0.7 from the block's inner edge, mirrored by side. A left block 3 wide has its
        // ornament 0.8 to the right of the block's centre.
        orn->localPosition = {left ? blockW / 2 - 0.7f : -blockW / 2 + 0.7f, h / 2 + 0.18f, 0};
        block->sr_ornament = AddSprite(orn, nullptr, Color::White(), 3);
        return std::make_pair(n, block);
    };
    auto [leftNode, leftBlock] = makeBlock("BlockLeft", -blockX, true);
    auto [rightNode, rightBlock] = makeBlock("BlockRight", blockX, false);
    lane->tr_block_left = leftNode;
    lane->tr_block_right = rightNode;
    lane->class_block_left = leftBlock;
    lane->class_block_right = rightBlock;
    lane->col_block_left = leftBlock->col_this;
    lane->col_block_right = rightBlock->col_this;

    // Crack mark shown where a lost ball hit a block.
    Node* crack = laneNode->CreateChild("Crack");
    crack->localPosition = {0, h / 2 - 0.3f, 0};
    lane->sr_crack = AddSprite(crack, art.cracks[0], Color::White(), 4);
    crack->SetActive(false);
    lane->obj_crack = crack;

    // Break effects.
    Node* explode = laneNode->CreateChild("Explode");
    auto* shards = AddParticles(explode, art.shard, 5, {2, 7}, {0.5f, 0.9f}, {0.12f, 0.3f});
    shards->gravity = 14;
    shards->startRotationMax = 180;
    shards->angularSpeedMax = 540;
    shards->maxParticles = 9;  // one shard per point of the pane (below)
    // The shards take the palette's particle texture through the explosions' shared material.
    UseSharedMaterial(explode, *effects.explosions->mat_partciles_break);
    auto* gp = explode->AddComponent<GlassParticles>();
    gp->system = shards;
    // One point at the middle of each of nine equal strips across the pane: a width of 3.6 gives x
    // from -1.6 to 1.6 in steps of 0.4. The height cycles through -0.2, 0 and 0.2 so the shards do
    // not start in one row. The particle limit above must match this count.
    for (int i = 0; i < 9; ++i) gp->positions.push_back({(i - 4) * v.paneWidth / 9.0f, (i % 3 - 1) * 0.2f, 0});
    explode->SetActive(false);
    lane->ps_explode = shards;
    auto makeDissolve = [&](float x) {
        Node* n = laneNode->CreateChild("Dissolve");
        n->localPosition = {x, 0, 0};
        auto* p = AddParticles(n, art.softDot, 5, {0.5f, 2.5f}, {0.3f, 0.7f}, {0.1f, 0.3f});
        p->burstCount = 40;
        p->maxParticles = 40;  // one burst per life
        p->boxSize = {blockW * 0.6f, h};
        return p;
    };
    // The centre moves a fifth of the block's width towards the pane and the box is three fifths
    // wide, so the dust covers the inner part of the block and stops at the pane's edge.
    lane->ps_DissolveLeft = makeDissolve(-blockX + blockW * 0.2f);
    lane->ps_DissolveRight = makeDissolve(blockX - blockW * 0.2f);

    // Gears at the screen edges (shown only on moving lanes).
    Node* gearsNode = laneNode->CreateChild("Gears");
    auto* gears = gearsNode->AddComponent<LaneGears>();
    // The gears hang from a child, so the visuals can be switched off while the node with the
    // LaneGears component stays active.
    Node* gearsObj = gearsNode->CreateChild("Visual");
    gears->obj_gears = gearsObj;
    auto makeHousing = [&](const char* name) {
        Node* housing = gearsObj->CreateChild(name);
        AddSprite(housing, art.gearHousing, Color::White(), 6);
        return housing;
    };
    gears->tr_left = makeHousing("Left");
    gears->tr_right = makeHousing("Right");
    auto makeGear = [&](Node* housing, const char* name, const vt::SpriteRef& sprite, const vt::SpriteRef& shadow,
                        Vec3 at, Node** gear, Node** shadowOut) {
        Node* sh = housing->CreateChild(std::string(name) + "Shadow");
        // The shadow is a sibling of its gear. As a child it would turn with it, and the offset to
        // the lower right would circle around.
        sh->localPosition = at + Vec3{0.08f, -0.08f, 0};
        gears->sr_shadows.push_back(AddSprite(sh, shadow, Color::White(), 7));
        Node* g = housing->CreateChild(name);
        g->localPosition = at;
        vt::SpriteRenderer* r = AddSprite(g, sprite, Color::White(), 8);
        // The palette's texture is set on every lane made: the entry it replaces comes with
        // the copy, so that setting it takes no memory (empty, the sprite's own one shows).
        r->material.SetTexture("_MainTex", nullptr);
        gears->mat_gears.push_back(r);
        *gear = g;
        *shadowOut = sh;
    };
    // The call order fixes the order in both lists: left big, left small, right big, right small.
    // The right side repeats the left offsets with x negated.
    makeGear(gears->tr_left, "Big", art.gearBig, art.gearBigShadow, {0.35f, 0, 0}, &gears->tr_leftBigGear, &gears->tr_leftBigGearShadow);
    makeGear(gears->tr_left, "Small", art.gearSmall, art.gearSmallShadow, {0.95f, 0.35f, 0}, &gears->tr_leftSmallGear,
             &gears->tr_leftSmallGearShadow);
    makeGear(gears->tr_right, "Big", art.gearBig, art.gearBigShadow, {-0.35f, 0, 0}, &gears->tr_rightBigGear,
             &gears->tr_rightBigGearShadow);
    makeGear(gears->tr_right, "Small", art.gearSmall, art.gearSmallShadow, {-0.95f, 0.35f, 0}, &gears->tr_rightSmallGear,
             &gears->tr_rightSmallGearShadow);
    gearsObj->SetActive(false);
    lane->class_gears = gears;

    // Beams at the screen edges.
    const std::vector<vt::Animator::State> beamStates{
        {"Idle", BeamClip(0), 1, {}}, {"Short", BeamClip(1), 1, {}}, {"Full", BeamClip(2), 1, {}}};
    Node* beamsNode = laneNode->CreateChild("Beams");
    auto* beams = beamsNode->AddComponent<LaneBeams>();
    auto makeBeam = [&](const char* name) {
        Node* b = beamsNode->CreateChild(name);
        AddSprite(b, art.beam, Color::White().WithAlpha(0), 9);
        auto* anim = b->AddComponent<vt::Animator>();
        anim->looksOnly = true;
        // Both animators get the same clip pointers, so the beams of a lane share one set of
        // keyframes.
        for (const vt::Animator::State& state : beamStates) anim->AddState(state);
        // Idle holds alpha and height at zero. The sprite is created with zero alpha as well, so
        // no beam shows before the animator first runs.
        anim->Play("Idle");
        return std::make_pair(b, anim);
    };
    auto [bl, al] = makeBeam("Left");
    auto [br, ar] = makeBeam("Right");
    beams->tr_left = bl;
    beams->tr_right = br;
    beams->animator_leftBeam = al;
    beams->animator_rightBeam = ar;
    lane->class_reversingBeams = beams;
    return laneNode;
}

// ---- Player -----------------------------------------------------------------------------------

void GameScene::BuildPlayer(Node* root) {
    const Art& art = GetArt();
    // Three nested nodes split the movement: the controller drags the carrier, the parent holds
    // the level shared with the lanes, and the clips move the ball's own height inside it. Each
    // can change without overwriting the others.
    carrier = root->CreateChild("PlayerCarrier");
    controller->obj_drag = carrier;
    playerParent = carrier->CreateChild("PlayerParent");
    playerParent->localPosition = {0, kParentsRestY, 0};

    // Attached to the parent and not to the ball, so it does not bounce along. Order 20 keeps it
    // under the perfect line at 27, the circle at 28, the trail at 29 and the skins at 30.
    Node* shadowNode = playerParent->CreateChild("BallShadow");
    SpriteRenderer* shadowSprite = AddSprite(shadowNode, art.softDot, Color::Hex(0x000000, 0.35f), 20);

    ball = playerParent->CreateChild("Ball");
    // The same height as the first key of the start clip, so the ball does not jump when that clip
    // begins.
    ball->localPosition = {0, kBallRestY, 0};
    auto* col = ball->AddComponent<vt::Collider2D>();
    col->size = {kBallRadius * 2, kBallRadius * 2};
    col->isBody = true;
    auto* trail = ball->AddComponent<vt::TrailRenderer>();
    trail->time = 0.25f;
    trail->width = kBallRadius * 1.6f;
    trail->sortingOrder = 29;
    // Any skin's colours fit when a skin is put on.
    size_t trailKeys = 0;
    // Finds the longest of all the trail gradients. The reserve only provides room: the trail
    // still has no keys after it.
    for (const vt::Gradient& g : GetArt().trails) trailKeys = std::max(trailKeys, g.keys.size());
    trail->colorGradient.keys.reserve(trailKeys);

    player = root->CreateChild("PlayerManager")->AddComponent<PlayerManager>();
    player->speedData = &speedProfile;
    player->obj_player = ball;
    player->tr_player = ball;
    player->tr_playerParent = playerParent;
    player->class_trail = trail;
    // Both trail curves reach zero at the tail, but the perfect one stays thick for longer:
    // halfway it gives 1.2 against 0.5. In curve_dying a positive value means downwards. It reads
    // -0.25 at 0.1, the top of the hop, returns to 0 at 0.2 where the two branches meet, then
    // grows as a square: 0.25 at 0.6 and 1 at the end.
    player->curve_trail_normal = [](float t) { return 1 - t; };
    player->curve_trail_perfect = [](float t) { return 1.6f * (1 - t * t); };
    // The dying fall: a small hop, then down, as if the ball were knocked off the block.
    player->curve_dying = [](float t) { return t < 0.2f ? -0.25f * vt::stable::Sin(t / 0.2f * 3.14159265f) : (t - 0.2f) / 0.8f * ((t - 0.2f) / 0.8f); };

    auto* anim = ball->AddComponent<vt::AnimationPlayer>();
    anim->AddClip(PlayerStartClip());
    anim->AddClip(PlayerJumpClip());
    player->anim_player = anim;
    auto* hooks = ball->AddComponent<Ball>();
    hooks->class_playerManager = player;

    // Made once before the loop, so all nine skins share the same three clips.
    const std::vector<vt::Animator::State> skinStates = SkinStates();
    // The index ties a skin's picture to its entry in obj_skins, so the two lists must keep the
    // same order. All skins start inactive; the one in use has to be switched on.
    for (int s = 0; s < 9; ++s) {
        Node* skin = ball->CreateChild("Skin_" + std::to_string(s));
        AddSprite(skin, art.skins[size_t(s)], Color::White(), 30);
        auto* animator = skin->AddComponent<vt::Animator>();
        for (const vt::Animator::State& state : skinStates) animator->AddState(state);
        skin->SetActive(false);
        player->obj_skins.push_back(skin);
    }
    Node* circle = ball->CreateChild("PerfectCircle");
    player->sr_perfectCircle = AddSprite(circle, art.perfectCircle, Color::White(), 28);
    // The circle is a child of the ball and travels with it, whereas this line stays 2.5 above the
    // ground height while the ball bounces past.
    Node* line = playerParent->CreateChild("PerfectLine");
    line->localPosition = {0, kBallGroundY + 2.5f, 0};
    player->sr_perfectLine = AddSprite(line, art.perfectLine, Color::White().WithAlpha(0), 27);

    auto* shadow = shadowNode->AddComponent<Shadow>();
    shadow->ball = ball;
    shadow->delta = kShadowDelta;
    // Takes its limit from Shadow's own constant, so the component that places the shadow and the
    // one that hides it agree on where the ground is.
    auto* onGround = shadowNode->AddComponent<ShadowOnGround>();
    onGround->ball = ball;
    onGround->sprite = shadowSprite;
    onGround->groundY = Shadow::kGroundY;

    Node* tutorialAnim = playerParent->CreateChild("TutorialDemo");
    auto* demo = tutorialAnim->AddComponent<vt::AnimationPlayer>();
    // Adds Tutorial_1_skin to Tutorial_5_skin. The numbers start at 1, unlike the skins above,
    // because they become part of the clip names.
    for (int n = 1; n <= 5; ++n) demo->AddClip(TutorialDemoClip(n));
    tutorialAnim->SetActive(false);
    player->anim_tutorial = demo;
}

// ---- Booster ----------------------------------------------------------------------------------

void GameScene::BuildBooster(Node* root) {
    const Art& art = GetArt();
    Node* parent = root->CreateChild("Boosters");
    parent->localPosition = {0, kBoosterParentY, 0};
    Node* b = parent->CreateChild("BreakerBooster");
    booster = b->AddComponent<Booster_Breaker>();
    auto* trigger = b->AddComponent<vt::Collider2D>();
    trigger->size = {kBoosterTriggerSize, kBoosterTriggerSize};
    trigger->isTrigger = true;
    // Booster and manager point at each other. The manager comes from the systems step, so this
    // method cannot run before it.
    booster->class_parent = boosters;
    boosters->class_boosterBreaker = booster;
    // Orders 40 to 43 put the booster over the ball and its skins, yet under the praise and score
    // texts at 60.
    Node* aura = b->CreateChild("Aura");
    booster->sr_aura = AddSprite(aura, art.boosterAura, Color::White(), 40);
    Node* visual = b->CreateChild("Visual");
    AddSprite(visual, art.boosterCore, Color::White(), 41);
    booster->obj_visualBooster = visual;
    Node* ring = b->CreateChild("Circle");
    booster->sr_circle = AddSprite(ring, art.boosterRing, Color::White(), 42);
    Node* burst = b->CreateChild("Particles");
    // The last range has equal ends, so every particle starts at the same size.
    auto* ps = AddParticles(burst, art.softDot, 43, {2, 6}, {0.3f, 0.6f}, {0.2f, 0.2f});
    ps->burstCount = 30;
    booster->ps_particles = ps;
    // One aura colour per palette, in palette order, to be picked by the same index as the
    // container's colours.
    for (const Palette& p : art.palettes) booster->clr_aura.push_back(p.aura);
    b->SetActive(false);
}

// ---- Tutorial ---------------------------------------------------------------------------------

void GameScene::BuildTutorial(Node* root) {
    const Art& art = GetArt();
    Node* t = root->CreateChild("Tutorial");
    tutorial = t->AddComponent<TutorialController>();
    tutorial->class_player = player;
    Node* silhouette = t->CreateChild("GlassSilhouette");
    // The silhouette is off twice, by its renderer here and by its node below, and both must be
    // switched on before it can be seen.
    AddSprite(silhouette, art.glassSilhouette, Color::White().WithAlpha(0.5f), 50)->SetEnabled(false);
    auto* silAnim = silhouette->AddComponent<vt::AnimationPlayer>();
    // Two clips with the same pulse under different names, so each tutorial step can ask for its
    // own.
    silAnim->AddClip(SilhouetteClip("Tutorial_1_glass"));
    silAnim->AddClip(SilhouetteClip("Tutorial_2_glass"));
    silhouette->SetActive(false);
    tutorial->obj_glassSilhouette = silhouette;
    tutorial->anim_glassSilhouette = silAnim;
    Node* fade = t->CreateChild("Fade");
    // The dim overlay stays off: the marker and the hand are guidance enough.
    tutorial->sr_fade = AddSprite(fade, art.white, Color::Hex(0x000000, 0.25f), 100);
    tutorial->sr_fade->SetEnabled(false);

    // Hangs from the root, so switching the Tutorial node on or off leaves the marker alone.
    // Unlike the silhouette, it is left active here.
    Node* marker = root->CreateChild("TutorialMarker");
    tutorialMarker = marker->AddComponent<GlassTutorial>();
    tutorialMarker->sr_this = AddSprite(marker, art.tutorialMarker, Color::White(), 3);
}

}  // namespace Vantrel::content
