// The lane stack: builds it from four templates, raises it one lane per break, adds a lane
// at the bottom, lays out the special lanes (hard-core, moving, colour changers, reversals,
// final lanes), lines lanes up for perfect mode, and owns the field's palette.
#pragma once
#include <array>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/ClonePool.h"
#include "platform/scene/Renderers.h"
#include "platform/scene/Scene.h"
#include "platform/time/Tween.h"

namespace Vantrel {

class Lane;
class Background;

class LanesManager : public vt::Component {
public:
    LanesManager();
    ~LanesManager() override { if (instance == this) instance = nullptr; }

    static inline LanesManager* instance = nullptr;
    static inline vt::Event event_color_changed;

    // Scene fields.
    std::array<vt::Node*, 4> obj_sampleLanes{};  // lane templates by difficulty 0..3
    vt::Node* tr_lanesContainer = nullptr;
    std::vector<Background*> class_backgrounds;  // one per colour index
    vt::ParticleSystem* ps_finish = nullptr;
    vt::Vec3 v3_lanePosAdd{0, 1.17f, 0};  // y: the lane pitch
    vt::Ease moveEase = vt::Ease::OutQuad;
    int ornamentIndex = -1;

    // Palettes of the colour changers of levels 10..30 (entry level - 10).
    std::vector<std::vector<int>> LevelColors;

    // Stack (static entry points as the rest of the game calls them).
    static void GetReadyForStart();
    static void GenerateStartLanes();
    static void GenerateTutorialLanes();
    // `changerColor`: the palette a broken colour changer's glass shows (-1: the one chosen for
    // the newest changer).
    static void GlassBreaked(bool isPerfect, bool isColorChanger, int changerColor = -1);
    static void OneFinishGlassBreaked();
    static void FinishReached();
    static void BlockHit();
    static Lane* GetActualLane();
    static void PerfectLanes();
    static void PerfectLanes(float x);
    static void ReverseLanes();

    // Palette.
    static int GetColorIndex();
    static void SetMenuColor();
    static void SaveMenuColor();
    static void SetNextLevelColor();

    // Instance operations (also reachable through the statics above).
    void GenerateNewLane();
    void DestroyLanes();
    int GetNextColorIndex();
    bool CanGenerateNewColor();
    void NewColors(int target = -1);
    void ChangeColors();
    void NextStage() { ++colorStage; }
    void ResetStage() { colorStage = 1; }

    // Read access for the runner, tests and other components. Lane indices count every lane of
    // the stack; the lists hold them from FirstListedIndex() on, the lanes before it having
    // been put away once broken and out of sight.
    const std::vector<Lane*>& Lanes() const { return class_lanes; }
    int FirstListedIndex() const { return firstListed; }
    Lane* LaneAt(int index) const;  // nullptr when not listed
    size_t KeptLaneCount() const { return lanePool.KeptCount(); }
    // Lanes made from the heap because the pool held no memory for them.
    size_t FreshLaneCount() const { return lanePool.FreshCount(); }
    // The most lanes of one template the stack can hold at once, counting those put away in
    // the current frame: what each template's share of the lane pool is sized for.
    int MostLanesAtOnce() const;
    int CurrentLaneIndex() const { return currentLane; }
    int LanesCount() const { return lanesCount; }
    int HardcoreCounter() const { return hardcoreCounter; }
    const std::vector<int>& ReverseScores() const { return list_reverseLanes; }
    bool FinalLaneGenerated() const { return finalLaneGenerated; }
    int ColorStage() const { return colorStage; }
    int MenuColorIndex() const { return menuColorIndex; }
    int NextColorIndexValue() const { return nextColorIndex; }
    int ColorChangerCounter() const { return colorChangerCounter; }
    float Pitch() const { return v3_lanePosAdd.y; }

    static void ResetStatics() { instance = nullptr; event_color_changed.Clear(); }

protected:
    void Awake() override;
    void Update() override;

private:
    Lane* CloneLane(int templateIndex, int slot, float x);
    void Restart();
    void Move();
    void SetFinalLanes();
    int GenerateLaneDifficulty();
    float GenerateLanePositionX();
    void ResortLanesGroups();
    void ReverseLanesSetup(int count);
    void ArmNextLane();
    int ListedEnd() const { return firstListed + int(class_lanes.size()); }
    vt::Node* NodeAt(int index) const { return obj_lanes[size_t(index - firstListed)]; }
    void PutAwayPassedLanes();
    // Sizes the lane pool for every template the level about to be played can draw.
    void ReserveLanesForLevel();
    void AlignLane(int index, float x, float seconds);
    void OrnamentChanged();
    Background* CurrentBackground() const;
    void HideBackground();
    void ShowScenery();

    int startLanesCount = 12;
    int lanesCount = 0;
    int currentLane = 0;
    int hardcoreCounter = 0;
    float moveTime = 0;
    vt::Node* obj_newLane = nullptr;
    std::vector<vt::Node*> obj_lanes;
    std::vector<vt::SortingGroup*> sg_lanes;
    std::vector<Lane*> class_lanes;
    std::vector<int> laneTemplates;  // the template of each listed lane
    int firstListed = 0;             // index of the first listed lane
    vt::ClonePool lanePool;
    size_t componentsPerLane = 0;
    int finishScore = 0;
    bool finalLaneGenerated = false;
    std::vector<int> list_reverseLanes;

    int colorIndex = 0;
    int nextColorIndex = 0;
    int menuColorIndex = 8;
    int colorChangerCounter = 0;
    int colorChangeCount = 10;
    int colorStage = 1;
    vt::TweenHandle moveTween;
};

}  // namespace Vantrel
