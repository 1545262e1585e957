// Keyframed animation. A clip animates node properties over time and carries events at
// given times; a clip player (one clip at a time, per-clip speed) fires each event exactly
// once whenever its playhead passes it, also at a loop's wrap, and never while the speed is 0.
// A state animator plays named states with a playback speed and reports each state's
// normalised time every frame to its behaviours.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Function.h"
#include "platform/scene/Scene.h"

namespace vt {

class Clock;

// SpriteAlpha: the alpha of the node's sprite renderer, found once when the curve is bound.
enum class AnimProperty { PosX, PosY, PosZ, ScaleX, ScaleY, ScaleZ, Scale, RotX, RotZ, Active, SpriteAlpha, Custom };
// How a key moves on to the next one.
enum class KeyShape { Linear, EaseIn, EaseOut, Smooth, Step };

struct Keyframe {
    float time = 0;
    float value = 0;
    KeyShape shape = KeyShape::Linear;
};

struct AnimCurve {
    std::string path;  // relative to the animated node; "" is the node itself
    AnimProperty property = AnimProperty::PosY;
    std::vector<Keyframe> keys;
    // For AnimProperty::Custom: applies the value to the resolved node (must not capture
    // pointers into a template, since animated objects may be cloned).
    vt::Function<void(Node*, float)> apply;
    float Sample(float t) const;
};

struct ClipEvent {
    float time = 0;
    std::string name;
    // Bound operation; without one, OnAnimationEvent(name) goes to the node's components.
    vt::Function<void()> fn;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimCurve> curves;
    std::vector<ClipEvent> events;
};

// What a clip's curve animates, resolved on the first sample and kept: its node and, for a
// property of a component, that component (no lookup per frame).
struct CurveTarget {
    Ref<Node> node;
    Ref<Component> component;
};
void SampleClip(const AnimationClip& clip, Node* root, float t, std::vector<CurveTarget>& cache);

// What the animation system advances every frame: clip players and state animators.
class Animated : public Component {
public:
    VT_KIND(Animated, Component)
    virtual void Advance(float dt) = 0;
    // Only for the eye: nothing the rules read follows from it (no events, no positions the
    // game reads), so a world that is never drawn need not advance it.
    bool looksOnly = false;
};

class AnimationSystem;

// Plays clips by name, one at a time.
class AnimationPlayer : public Cloneable<AnimationPlayer, Animated> {
public:
    void AddClip(std::shared_ptr<const AnimationClip> clip, float speed = 1);
    void Play(const std::string& name);
    void Stop();
    bool IsPlaying() const { return playing_; }
    bool IsPlaying(const std::string& name) const;
    const std::string& CurrentClip() const;
    float Time() const { return time_; }
    void SetSpeed(const std::string& clip, float speed);
    float Speed(const std::string& clip) const;

    void Advance(float dt) override;  // called by the animation system
    // A copy resolves its curves' paths anew under its own node.
    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Entry {
        std::shared_ptr<const AnimationClip> clip;
        float speed = 1;
    };
    Entry* Find(const std::string& name);
    const Entry* Find(const std::string& name) const;
    bool Fire(const AnimationClip& clip, float from, float to, bool inclusiveFrom, uint64_t generation);

    std::vector<Entry> clips_;
    int current_ = -1;
    float time_ = 0;
    bool playing_ = false;
    bool fresh_ = false;
    uint64_t generation_ = 0;
    std::vector<CurveTarget> cache_;
};

// Hears a state's normalised time every frame the state is updated.
class StateBehaviour {
public:
    virtual ~StateBehaviour() = default;
    virtual void OnStateUpdate(float normalizedTime) = 0;
    // A behaviour that is also a scene object (declaring StateBehaviour among its kinds) says
    // so here, and a cloned animator then points at its copy.
    virtual Object* AsObject() { return nullptr; }
};

class Animator : public Cloneable<Animator, Animated> {
public:
    VT_KIND(Animator, Animated)
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // its loop flag decides whether the state loops
        float speed = 1;
        std::vector<StateBehaviour*> behaviours;
    };
    void AddState(State state);
    void Play(const std::string& state);
    float speed = 1;
    const std::string& CurrentState() const;
    float NormalizedTime() const;
    void AddBehaviour(const std::string& state, StateBehaviour* behaviour);

    void Advance(float dt) override;
    // A copy resolves its curves anew and hears the copies of behaviours that were cloned with it.
    void RemapReferences(const CloneMap& map) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<State> states_;
    int current_ = -1;
    float time_ = 0;
    std::vector<CurveTarget> cache_;
};

// Steps every enabled player and animator in creation order, on the scaled clock.
class AnimationSystem {
public:
    void Add(Animated* c);
    void Remove(Component* c);
    // `drawn` false: the looks-only ones stand still.
    void Step(const Clock& clock, bool drawn = true);
    // Room for `count` animated components. The snapshot takes its room at the next step:
    // this one may be walking it now.
    void Reserve(size_t count) {
        if (list_.capacity() < count) list_.reserve(count);
        if (snapshotRoom_ < count) snapshotRoom_ = count;
    }
    // Outside a step: the room asked for, at once.
    void TakeSnapshotRoom() {
        if (snapshot_.capacity() < snapshotRoom_) snapshot_.reserve(snapshotRoom_);
        snapshotRoom_ = 0;
    }

private:
    std::vector<Animated*> list_;
    std::vector<Animated*> snapshot_;  // Step's copy of list_, reused
    size_t snapshotRoom_ = 0;
    size_t removals_ = 0;  // how many Remove calls so far
};

}  // namespace vt
