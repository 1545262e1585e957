// Static entry points tolerate a missing stack so that component tests can run on partial scenes.
#include "game/lanes/LanesManager.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "game/backgrounds/Backgrounds.h"
#include "game/effects/Effects.h"
#include "game/flow/AttemptManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "game/flow/ScoreManager.h"
#include "game/lanes/Lane.h"
#include "platform/scene/World.h"
#include "platform/storage/Prefs.h"
#include "game/player/PlayerManager.h"
#include "game/settings/SoundManager.h"
#include "game/skins/Challenges.h"
#include "game/skins/SkinsManager.h"
#include "game/tutorial/TutorialController.h"
#include "platform/scene/SceneStatics.h"

namespace Vantrel {

// Statics that belong to the running scene: a new scene starts from none of them.
const vt::SceneStatics::Joined kLanesManagerStatics{&LanesManager::ResetStatics, "LanesManager"};

namespace {
constexpr float kOffsetRange = 4.0f;  // random lane offsets are drawn from [-4, 4]
constexpr int kFinalLaneAhead = 7;
constexpr int kColorCount = 9;
// Broken lanes this far above the working lane are out of every reach of the stack's own
// steps (the draw order reaches three lanes up): once switched off they are put away.
constexpr int kKeptAboveWorking = 3;
// The most reversals a level draws (from level 20 on).
constexpr int kMostReverseLanes = 5;

// Start palettes of levels 2..10, applied when the player moves on to them.
constexpr int kLevelStartColor[] = {3, 0, 4, 6, 7, 1, 5, 2, 8};
}  // namespace

LanesManager::LanesManager() {
    instance = this;
    list_reverseLanes.reserve(kMostReverseLanes);
    LevelColors = {
        {4, 6, 3}, {0, 7, 1}, {5, 6, 2}, {4, 0, 8}, {2, 3, 6}, {7, 1, 4}, {0, 2, 1},
        {7, 0, 5}, {2, 8, 3}, {6, 0, 7}, {8, 5, 2}, {4, 6, 3, 5}, {0, 7, 1, 8}, {5, 6, 2, 3},
        {4, 0, 8, 7}, {2, 3, 6, 4}, {7, 1, 4, 6}, {0, 2, 1, 4}, {2, 0, 4, 5}, {7, 6, 3, 1}, {5, 0, 8, 4},
    };
}

void LanesManager::Awake() {
    auto& prefs = *vt::W().prefs;
    if (prefs.HasKey("menuColorIndex")) {
        menuColorIndex = prefs.GetIntInRange("menuColorIndex", 0, kColorCount - 1, 8);
    } else {
        menuColorIndex = 8;
        prefs.SetInt("menuColorIndex", 8);
    }
    SkinsManager::event_ornament_changed.Subscribe(this, [this] { OrnamentChanged(); });
    // Made with the scene rather than in the first frame, which generates the first level.
    ReserveLanesForLevel();
}

void LanesManager::Update() {
    // Here rather than in the break that passed them: a break is the frame that already does
    // the most (a lane made, tweens started, the effects), and the lanes wait a frame at most.
    PutAwayPassedLanes();
    const vt::Input& input = vt::W().input;
    if (input.KeyDown('C') || input.KeyDown('V')) {
        HideBackground();
        colorIndex = (colorIndex + (input.KeyDown('C') ? 1 : kColorCount - 1)) % kColorCount;
        ChangeColors();
    }
    if (input.KeyDown('G')) ReverseLanes();
}

Background* LanesManager::CurrentBackground() const {
    if (colorIndex < 0 || colorIndex >= int(class_backgrounds.size())) return nullptr;
    return class_backgrounds[size_t(colorIndex)];
}

void LanesManager::HideBackground() {
    if (Background* bg = CurrentBackground()) bg->Hide();
}

void LanesManager::OrnamentChanged() {
    ornamentIndex = SkinsManager::selectedOrnament;
    for (Lane* lane : class_lanes)
        if (lane) lane->SetOrnament(ornamentIndex);
}

// ---- Building stacks --------------------------------------------------------------------------

Lane* LanesManager::CloneLane(int templateIndex, int slot, float x) {
    vt::Node* lane = lanePool.Instantiate(*obj_sampleLanes[size_t(templateIndex)], tr_lanesContainer);
    lane->localPosition = {x, -v3_lanePosAdd.y * float(slot), 0};
    lane->SetActive(true);
    obj_newLane = lane;
    obj_lanes.push_back(lane);
    sg_lanes.push_back(lane->GetComponent<vt::SortingGroup>());
    Lane* component = lane->GetComponent<Lane>();
    class_lanes.push_back(component);
    laneTemplates.push_back(templateIndex);
    return component;
}

Lane* LanesManager::LaneAt(int index) const {
    if (index < firstListed || index >= ListedEnd()) return nullptr;
    return class_lanes[size_t(index - firstListed)];
}

// A long level would otherwise hold every lane it ever made: lanes that are broken, switched
// off and above the stack's reach leave the lists and the scene, and their memory makes the
// next lanes.
void LanesManager::PutAwayPassedLanes() {
    size_t n = 0;
    while (int(n) < int(obj_lanes.size()) && firstListed + int(n) < currentLane - kKeptAboveWorking &&
           !obj_lanes[n]->ActiveSelf()) {
        lanePool.PutAway(obj_lanes[n], *obj_sampleLanes[size_t(laneTemplates[n])]);
        ++n;
    }
    if (n == 0) return;
    const auto cut = std::ptrdiff_t(n);
    obj_lanes.erase(obj_lanes.begin(), obj_lanes.begin() + cut);
    sg_lanes.erase(sg_lanes.begin(), sg_lanes.begin() + cut);
    class_lanes.erase(class_lanes.begin(), class_lanes.begin() + cut);
    laneTemplates.erase(laneTemplates.begin(), laneTemplates.begin() + cut);
    firstListed += int(n);
}

int LanesManager::MostLanesAtOnce() const {
    // Listed: the working lane and the lanes ahead of it, then behind it the ones kept in reach
    // or the broken lanes still on their way out (each is out for its punch and a second after
    // its break), whichever are more. Breaks come a bounce apart at the top speed, except in a
    // burst, which breaks its panes within a few frames.
    float outFor = 1.5f, topSpeed = 2.6f;
    if (const vt::Node* sample = obj_sampleLanes[0])
        if (const Lane* lane = sample->GetComponent<Lane>()) outFor = lane->punchSpeed + 1.0f;
    if (PlayerManager::instance) topSpeed = std::max(1.0f, PlayerManager::instance->TopSpeed());
    const int leaving = PlayerManager::kBurstBreaks + int(std::ceil(outFor / PlayerManager::BounceAt(topSpeed))) + 1;
    // And the lane put away in the frame that makes the next one cannot lend it its memory.
    return 1 + startLanesCount + std::max(kKeptAboveWorking, leaving) + 1;
}

void LanesManager::ReserveLanesForLevel() {
    // A level draws its lanes at random among the templates, so any one of them may make up the
    // whole stack (the templates share a shape, and so their memory). At a level change the old
    // stack is put away in the frame the new one is made: its memory serves from the next one.
    const size_t most = size_t(MostLanesAtOnce() + 1 + startLanesCount);
    for (vt::Node* sample : obj_sampleLanes)
        if (sample) lanePool.Reserve(*sample, most);
    obj_lanes.reserve(most);
    sg_lanes.reserve(most);
    class_lanes.reserve(most);
    laneTemplates.reserve(most);
    if (tr_lanesContainer) tr_lanesContainer->ReserveChildren(most);
    // What the lanes take while they are out: each pane listens for three moments and each of
    // its two blocks for the contact; each broken lane waits for the call that switches it off.
    PlayerManager::event_on_collision.Reserve(3 * most);
    PlayerManager::event_on_finish_collision.Reserve(most);
    PlayerManager::event_on_revive.Reserve(most);
    vt::W().scheduler.Reserve(0, most);
    if (componentsPerLane == 0 && obj_sampleLanes[0]) {  // counted once: the list is not kept
        std::vector<vt::Component*> all;
        obj_sampleLanes[0]->AllComponentsInSubtree(all);
        componentsPerLane = all.size();
    }
    vt::W().ReserveComponents(most * componentsPerLane);
    // And what draws them: as many lanes, each of any template.
    const vt::Node* sources[std::tuple_size_v<decltype(obj_sampleLanes)>];
    size_t named = 0;
    for (vt::Node* sample : obj_sampleLanes)
        if (sample) sources[named++] = sample;
    vt::W().ExpectClones(this, std::span<const vt::Node* const>(sources, named), most);
    // A lane out runs at most its eight gears turning and its two sides sliding off, a punch
    // and a colour fill on each of its two blocks, and its own slide: fifteen tweens on as many
    // targets. The screens and effects beside them run far fewer than one chunk of the pool.
    constexpr size_t kTweensPerLane = 15, kTweensBesideLanes = 256;
    vt::W().tweens.Reserve(most * kTweensPerLane + kTweensBesideLanes, most * kTweensPerLane + kTweensBesideLanes);
}

void LanesManager::Restart() {
    lanesCount = 0;
    currentLane = 0;
    colorChangerCounter = 0;
    tr_lanesContainer->localPosition = {0, 0, 0};
}

void LanesManager::DestroyLanes() {
    Restart();
    // A running rise belongs to the stack being thrown away.
    if (moveTween.IsActive()) moveTween.Kill();
    // Put away rather than freed: the next stack is made of them, and a long level's lanes
    // are not all freed in one frame.
    for (size_t i = 0; i < obj_lanes.size(); ++i)
        if (obj_lanes[i]) lanePool.PutAway(obj_lanes[i], *obj_sampleLanes[size_t(laneTemplates[i])]);
    obj_lanes.clear();
    sg_lanes.clear();
    class_lanes.clear();
    laneTemplates.clear();
    firstListed = 0;
}

void LanesManager::GetReadyForStart() {
    LanesManager* self = instance;
    if (!self) return;
    self->finalLaneGenerated = false;
    self->ornamentIndex = SkinsManager::selectedOrnament;
    self->finishScore = LevelManager::GetFinishScore();
    self->ResetStage();
    if (self->ps_finish) self->ps_finish->node()->SetActive(false);

    int n = 0;
    if (AttemptManager::attempts <= 6) {
        int level = LevelManager::level;
        n = level >= 20 ? kMostReverseLanes : level >= 14 ? 3 : level == 13 ? 2 : level == 12 ? 1 : 0;
    }
    self->ReverseLanesSetup(n);
}

void LanesManager::ReverseLanesSetup(int count) {
    list_reverseLanes.clear();
    if (count <= 0) return;
    vt::Random& random = vt::W().random;
    int high = LevelManager::finishScore;  // exclusive: the last value is finishScore - 1
    list_reverseLanes.push_back(random.Range(10, high));
    // Draws are refused while too near an earlier one. A level too short to hold them all
    // gets fewer: the draws give up rather than ask forever.
    constexpr int kMaxDraws = 10000;
    for (int i = 1; i < count; ++i) {
        int v = 0;
        bool refused = true;
        for (int draws = 0; refused && draws < kMaxDraws; ++draws) {
            v = random.Range(10, high);
            refused = std::any_of(list_reverseLanes.begin(), list_reverseLanes.end(),
                                  [v](int e) { return e - 15 < v && v < e + 15; });
        }
        if (refused) break;
        list_reverseLanes.push_back(v);
    }
    std::sort(list_reverseLanes.begin(), list_reverseLanes.end());
}

void LanesManager::GenerateStartLanes() {
    LanesManager* self = instance;
    if (!self) return;
    self->ornamentIndex = SkinsManager::selectedOrnament;
    self->DestroyLanes();
    self->ReserveLanesForLevel();
    if (Background* bg = self->CurrentBackground()) bg->Generate();

    Lane* first = self->CloneLane(0, 0, 0.0f);
    first->SetLaneColors(self->colorIndex);
    first->StartWorking(true);
    if (self->ornamentIndex != -1) first->SetOrnament(self->ornamentIndex);
    self->lanesCount = 1;
    self->colorChangerCounter += 1;

    for (int i = 0; i < self->startLanesCount; ++i) {
        int difficulty = self->GenerateLaneDifficulty();
        Lane* lane = self->CloneLane(difficulty, self->lanesCount, self->GenerateLanePositionX());
        self->lanesCount += 1;
        if (LevelManager::level >= 31) self->colorChangerCounter += 1;
        lane->SetLaneColors(self->colorIndex);
        if (self->ornamentIndex != -1) lane->SetOrnament(self->ornamentIndex);
    }
    self->ResortLanesGroups();
}

void LanesManager::GenerateTutorialLanes() {
    LanesManager* self = instance;
    if (!self) return;
    self->DestroyLanes();
    self->ReserveLanesForLevel();
    if (Background* bg = self->CurrentBackground()) bg->Generate();

    // The script waits for the ball over this first pane.
    Lane* first = self->CloneLane(0, 0, TutorialController::kFirstTargetX);
    first->SetLaneColors(self->colorIndex);
    first->StartWorking(true);
    self->lanesCount = 1;

    for (float x : {0.0f, 2.5f, 0.0f, 1.25f}) {
        Lane* lane = self->CloneLane(0, self->lanesCount, x);
        self->lanesCount += 1;
        lane->SetLaneColors(self->colorIndex);
    }
    for (int i = 4; i < self->startLanesCount; ++i) {
        int difficulty = self->GenerateLaneDifficulty();
        Lane* lane = self->CloneLane(difficulty, self->lanesCount, self->GenerateLanePositionX());
        self->lanesCount += 1;
        lane->SetLaneColors(self->colorIndex);
    }
    self->ResortLanesGroups();
}

int LanesManager::GenerateLaneDifficulty() {
    int r = vt::W().random.Range(0, 101);
    if (r < 50) return 0;
    if (r < 85) return 1;
    if (r < 95) return 2;
    if (r < 100 && hardcoreCounter >= 21) {
        hardcoreCounter = 0;
        return 3;
    }
    return 0;
}

float LanesManager::GenerateLanePositionX() { return vt::W().random.Range(-kOffsetRange, kOffsetRange); }

// ---- Play -------------------------------------------------------------------------------------

void LanesManager::GlassBreaked(bool isPerfect, bool isColorChanger, int changerColor) {
    LanesManager* self = instance;
    if (!self) return;
    self->Move();
    self->ArmNextLane();
    self->GenerateNewLane();
    GameManager::GlassBreaked(isPerfect, isColorChanger);
    if (isColorChanger) {
        SoundManager::PlayColorChangeSound();
        self->NewColors(changerColor);
        Challenges::ColorChanged();
    }
    auto& due = self->list_reverseLanes;
    if (!due.empty() && !GameManager::perfectMode && GameManager::perfectCombo <= 3 && ScoreManager::score >= due.front()) {
        due.erase(due.begin());
        ReverseLanes();
    }
}

void LanesManager::Move() {
    moveTime = PlayerManager::moveDelta * 0.8f;
    if (moveTween.IsActive()) moveTween.Kill(true);
    float y = tr_lanesContainer->localPosition.y + v3_lanePosAdd.y;
    moveTween = vt::Tweens::LocalMoveY(tr_lanesContainer, y, moveTime).SetEase(moveEase);
    if (Background* bg = CurrentBackground()) {
        if (GameManager::perfectMode) {
            bg->Move(0.1f, 200, 0);
            bg->Move(moveTime, 25, 0.1f);
        } else {
            bg->Move(moveTime, 25, 0);
        }
    }
}

void LanesManager::GenerateNewLane() {
    int difficulty = GenerateLaneDifficulty();
    Lane* lane = finalLaneGenerated ? CloneLane(difficulty, lanesCount - 1, 0.0f)
                                    : CloneLane(difficulty, lanesCount, GenerateLanePositionX());
    lanesCount += 1;
    const int level = LevelManager::level;
    if (level >= 10 && AttemptManager::attempts <= 2) hardcoreCounter += 1;
    ResortLanesGroups();

    lane->SetLaneColors(colorIndex);
    if (ornamentIndex != -1) lane->SetOrnament(ornamentIndex);

    if (level >= 31) {
        if (!GameManager::perfectMode) colorChangerCounter += 1;
        if (colorChangerCounter > colorChangeCount) {
            if (!finalLaneGenerated) lane->SetColorChanger(GetNextColorIndex());
            colorChangerCounter = 0;
        }
    } else if (level >= 10 && CanGenerateNewColor()) {
        lane->SetColorChanger(GetNextColorIndex());
        NextStage();
    }

    if (finalLaneGenerated) return;
    if (ScoreManager::score > finishScore) {
        SetFinalLanes();
        return;
    }
    if (AttemptManager::attempts > 6) return;

    int chance = level >= 30 ? 35 : level >= 20 ? 25 : level >= 17 ? 15 : 0;
    if (vt::W().random.Range(0, 100) < chance) lane->SetMovingLane();
}

void LanesManager::SetFinalLanes() {
    finalLaneGenerated = true;
    const int c = currentLane;
    const int count = ListedEnd();
    if (Lane* final = LaneAt(c + kFinalLaneAhead)) final->SetFinalLane();
    if (Lane* ornament = LaneAt(c + kFinalLaneAhead + 1)) ornament->SetFinishOrnament();
    vt::Tweens::Kill(Lane::kMovingLaneId);
    for (int i = std::max(firstListed, c + kFinalLaneAhead + 1); i < count; ++i) {
        vt::Node* lane = NodeAt(i);
        // A flip still under way would carry the lane off the straight column again.
        vt::Tweens::Kill(lane);
        lane->localPosition.x = 0;
    }
}

void LanesManager::OneFinishGlassBreaked() {
    if (instance) instance->ArmNextLane();
}

void LanesManager::ArmNextLane() {
    currentLane += 1;
    if (Lane* lane = LaneAt(currentLane)) lane->StartWorking(true);
}

void LanesManager::FinishReached() {
    if (instance && instance->ps_finish) instance->ps_finish->node()->SetActive(true);
}

void LanesManager::BlockHit() {
    LanesManager* self = instance;
    if (!self) return;
    if (self->moveTween.IsActive()) self->moveTween.Kill(false);
    SoundManager::PlayLostSound();
    GameManager::GameOver();
}

Lane* LanesManager::GetActualLane() {
    return instance ? instance->LaneAt(instance->currentLane) : nullptr;
}

void LanesManager::ReverseLanes() {
    LanesManager* self = instance;
    if (!self) return;
    vt::Tweens::Kill(Lane::kMovingLaneId);
    int done = 0;
    for (int i = self->ListedEnd() - 2; i >= self->firstListed && done < self->startLanesCount - 1; --i, ++done) {
        vt::Node* lane = self->NodeAt(i);
        vt::Tweens::LocalMoveX(lane, -lane->localPosition.x, 0.5f);
        self->LaneAt(i)->BeamAnimation();
    }
}

void LanesManager::PerfectLanes() {
    LanesManager* self = instance;
    if (!self) return;
    vt::Tweens::Kill(Lane::kMovingLaneId);
    const int n = self->ListedEnd();
    if (n - self->firstListed < 2) return;
    const int reference = std::max(self->firstListed, n - 1 - self->startLanesCount);
    const float x = self->NodeAt(reference)->localPosition.x;
    int done = 0;
    for (int i = n - 2; i >= self->firstListed && done < self->startLanesCount + 1; --i, ++done) {
        self->AlignLane(i, x, 0.5f);
        if (i > self->currentLane) self->LaneAt(i)->BeamAnimationFull();
    }
}

void LanesManager::PerfectLanes(float x) {
    LanesManager* self = instance;
    if (!self) return;
    vt::Tweens::Kill(Lane::kMovingLaneId);
    const int n = self->ListedEnd();
    int done = 0;
    for (int i = n - 2; i >= self->firstListed && done < self->startLanesCount + 1; --i, ++done)
        self->AlignLane(i, x, 0.1f);
}

void LanesManager::AlignLane(int index, float x, float seconds) {
    vt::Node* lane = NodeAt(index);
    // A flip still under way would carry the lane off the line again once the alignment ends.
    vt::Tweens::Kill(lane);
    vt::Tweens::LocalMoveX(lane, x, seconds);
}

void LanesManager::ResortLanesGroups() {
    int order = 40;
    int done = 0;
    for (int i = int(sg_lanes.size()) - 1; i >= 0 && done < startLanesCount + 4; --i, ++done)
        if (sg_lanes[size_t(i)]) sg_lanes[size_t(i)]->sortingOrder = order++;
}

// ---- Palette ----------------------------------------------------------------------------------

int LanesManager::GetColorIndex() { return instance ? instance->colorIndex : 0; }

int LanesManager::GetNextColorIndex() {
    const int level = LevelManager::level;
    if (level >= 31) {
        do {
            nextColorIndex = vt::W().random.Range(0, kColorCount);
        } while (nextColorIndex == colorIndex);
    } else if (level >= 10) {
        nextColorIndex = LevelColors[size_t(level - 10)][size_t(colorStage - 1)];
    }
    return nextColorIndex;
}

bool LanesManager::CanGenerateNewColor() {
    const int level = LevelManager::level;
    if (level < 10 || level > 30) return false;
    const int n = int(LevelColors[size_t(level - 10)].size());
    if (colorStage > n) return false;
    const int f = LevelManager::GetFinishScore();
    return ScoreManager::score >= (f / (n + 1)) * colorStage - 16;
}

void LanesManager::NewColors(int target) {
    HideBackground();
    // The palette the broken changer's own glass showed: with several changers ahead (every
    // eleventh lane from level 31 on) the newest one's palette would be a surprise.
    colorIndex = target >= 0 && target < kColorCount ? target : nextColorIndex;
    ChangeColors();
}

void LanesManager::ChangeColors() {
    const int ci = colorIndex;
    event_color_changed.Raise();
    ShowScenery();
    const int count = int(class_lanes.size());
    for (int i = std::max(0, count - startLanesCount - 1); i < count; ++i) class_lanes[size_t(i)]->SwitchLaneColors(ci);
}

// The backdrop, the effects and the background of the palette `colorIndex`.
void LanesManager::ShowScenery() {
    BackgroundManager::ChangeColors(colorIndex);
    ExplosionManager::SetColor(colorIndex);
    if (Background* bg = CurrentBackground()) {
        bg->Generate();
        bg->Show();
    }
}

void LanesManager::SetMenuColor() {
    LanesManager* self = instance;
    if (!self) return;
    self->HideBackground();
    self->colorIndex = self->menuColorIndex;
    self->ShowScenery();
    for (Lane* lane : self->class_lanes) lane->SwitchLaneColors(self->colorIndex);
}

void LanesManager::SaveMenuColor() {
    LanesManager* self = instance;
    if (!self) return;
    self->menuColorIndex = self->colorIndex;
    vt::W().prefs->SetInt("menuColorIndex", self->menuColorIndex);
}

void LanesManager::SetNextLevelColor() {
    LanesManager* self = instance;
    if (!self) return;
    self->HideBackground();
    const int level = LevelManager::level;
    if (level >= 2 && level <= 10) self->colorIndex = kLevelStartColor[level - 2];
    self->ChangeColors();
    SaveMenuColor();
}

}  // namespace Vantrel
