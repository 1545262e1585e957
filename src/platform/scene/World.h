// The world: one running game. Owns the scene root, the clocks, input, camera, the
// scheduler, the tweens, the animation players, the trigger contacts, the services and the
// audio mixer,
// and runs the frame in a fixed order so that every run is reproducible:
//   input -> widget pointer routing -> Start/Update -> sequences and delayed calls -> animation -> tweens (scaled, real)
//   -> trigger contacts -> LateUpdate -> (the app draws) -> destroyed nodes are freed.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Function.h"
#include "platform/services/Services.h"
#include "platform/audio/Mixer.h"
#include "platform/core/DateTime.h"
#include "platform/core/Random.h"
#include "platform/scene/Input.h"
#include "platform/scene/Scene.h"
#include "platform/storage/Prefs.h"
#include "platform/time/Clock.h"
#include "platform/time/Sequence.h"
#include "platform/time/Tween.h"

namespace vt {

class AnimationSystem;
class Physics2D;
namespace ui {
class UiSystem;
}

uint64_t NewDrawRoomVersion();

class World {
public:
    World();
    ~World();
    World(const World&) = delete;

    // The world being run; the game's static entry points reach the engine through it.
    static World& Current();
    static bool HasCurrent();

    Node& Root() { return *root_; }
    Node* CreateNode(std::string name, Node* parent = nullptr);
    Node* CreateNode(const char* name, Node* parent = nullptr);  // a literal's pointer, as CreateChild
    // The screen-space widgets live in a tree of their own: its children are canvases, drawn
    // over the scene in screen pixels, never through the camera.
    Node& UiRoot() { return *uiRoot_; }
    ui::UiSystem& ui() { return *ui_; }

    // Runs creation (Awake, then OnEnable) for everything active, in scene order. Before this,
    // adding components runs no lifecycle; afterwards additions run it at once.
    void BuildScene();
    // The same a part at a time (the reserves, then the scene's activation, then the screens'),
    // for a front end that must not stop for long: true once built. Nothing else may be
    // called on the world between its parts.
    bool BuildSceneSome();
    bool Built() const { return built_; }
    // Components that take part in the frame: only active, enabled ones ever do.
    size_t ActiveComponentCount() const { return active_.size(); }

    // One frame of `realDelta` seconds.
    void Step(double realDelta);
    // Application focus, delivered at the start of the next frame.
    void QueueFocus(bool focused);
    // Whether the application had focus at the latest delivery (true until one says otherwise).
    bool HasFocus() const { return focused_; }
    const std::vector<bool>& PendingFocus() const { return focusQueue_; }

    // Hook for the app: runs after LateUpdate, before destroyed nodes are freed.
    vt::Function<void()> onFrameEnd;

    Clock clock;
    Input input;
    Screen screen;
    Camera camera;
    Scheduler scheduler{clock};
    TweenEngine tweens{clock};
    // What the rules read (lanes, boosters, the ornament): a replay holds this stream's state.
    Random random{1};
    // What only shows or sounds (particles, backgrounds, coins, praise words, sound picks):
    // a look can change how much it draws without changing a run.
    Random looks{2};
    // False for a world nothing will ever draw or play aloud (a replay verified headless):
    // what only shows (particles, looks-only animations, decorations that follow the screen)
    // is then not worked out at all. The rules never read it.
    bool drawn = true;
    // The stored preferences and the outside services; the app points these at real or
    // recording implementations before the scene is built. By default, an in-memory store.
    Prefs* prefs = &memoryPrefs_;
    Services services;
    // Local date and time: the machine's, or a fixed start moving on with real time.
    Calendar calendar;
    LocalDateTime Now() const { return calendar.Current(clock.realtimeSinceStartup); }
    // The game's audio: effect voices and the music voice. Whatever pulls from it (the
    // desktop's audio device) hears it; headless nothing does, and every clip that starts
    // still becomes a {"ev":"sound","clip":...} trace line. A device must be closed before
    // the world goes.
    static constexpr int kAudioVoices = 8;
    Mixer audio{kAudioVoices};
    AnimationSystem& animation() { return *animation_; }
    Physics2D& physics() { return *physics_; }
    // Room in the per-frame lists for `more` components beyond those the scene was built with
    // (the lanes a level brings), so that switching them on takes nothing from the heap.
    void ReserveComponents(size_t more);
    // Clones the scene will hold at once beyond its tree as it stands: `count` made from any of
    // `sources` (a level's stack of lanes, each drawn from one of the templates), listed under
    // `owner`, whose earlier claim this replaces. What draws the scene sizes its buffers for
    // them as well as for the tree (see SceneRenderer::Reserve).
    struct ExpectedClones {
        const void* owner;
        std::vector<const Node*> sources;
        size_t count;
    };
    void ExpectClones(const void* owner, std::span<const Node* const> sources, size_t count);
    const std::vector<ExpectedClones>& Expected() const { return expected_; }
    // Moves on whenever what the scene can draw at once may have grown (the scene built, a
    // larger claim of clones): a drawer's reserve made at an older one is due again.
    uint64_t DrawRoomVersion() const { return drawRoomVersion_; }

private:
    friend class Node;
    friend class Component;
    void Register(Component* c);
    void Unregister(Component* c);
    void Bury(std::unique_ptr<Node> node);
    // Drops every reference the world's systems hold to a dying component.
    void Forget(Component* c);
    void TakeSnapshotRoom();

    Prefs memoryPrefs_;
    std::unique_ptr<Node> root_;
    std::unique_ptr<Node> uiRoot_;
    std::unique_ptr<ui::UiSystem> ui_;
    std::unique_ptr<AnimationSystem> animation_;
    std::unique_ptr<Physics2D> physics_;
    // Active-and-enabled components sorted by creation order: a frame copies this list up to
    // three times, registering and unregistering happen far less often.
    std::vector<Component*> active_;
    // The same, narrowed to what each step of the frame calls: components not started yet,
    // and those whose Update / LateUpdate is their own (a default one takes itself out).
    std::vector<Component*> unstarted_, updaters_, lateUpdaters_;
    int droppedUpdaters_ = 0, droppedLateUpdaters_ = 0;
    std::vector<Component*> snapshot_, startSnapshot_;  // Step's copies of those lists, reused
    size_t snapshotRoom_ = 0;                           // what they are to hold from the next step
    size_t sceneComponents_ = 0;  // every component the scene was built with
    size_t sceneAnimated_ = 0, sceneColliders_ = 0;  // of which animated, colliding
    bool stepping_ = false;  // inside Step: its snapshots may be being walked
    std::vector<Ref<Node>> activationStack_;  // Node::PropagateActivation's copies of children
    std::vector<std::unique_ptr<Node>> graveyard_;
    std::vector<bool> focusQueue_;
    bool focused_ = true;
    bool built_ = false;
    int partsBuilt_ = 0;
    std::vector<ExpectedClones> expected_;
    uint64_t drawRoomVersion_ = NewDrawRoomVersion();
    World* previous_ = nullptr;
};

inline World& W() { return World::Current(); }

}  // namespace vt
