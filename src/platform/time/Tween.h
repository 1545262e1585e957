//   Tweens::LocalMoveY(node, 2.0f, 0.5f).SetEase(Ease::OutBack).SetDelay(0.1f);
//   Tweens::Float(owner, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 1.0f).SetId("fade");
//   Tweens::Kill("fade");  // or Kill(owner); a tween also dies with its target
// The tweening engine: animates floats, vectors and colours through a getter and a setter,
// or a node's transform, over time. A fluent handle configures a tween right after it is made;
// it starts at the next tween step. Tweens are bound to a target object and die with it.
// Default easing is quadratic ease-out; the scaled clock is the default clock.
#pragma once
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Callback.h"
#include "platform/core/Function.h"
#include "platform/core/Math.h"
#include "platform/core/PointerTable.h"
#include "platform/scene/Object.h"
#include "platform/time/Easing.h"

namespace vt {

class Clock;
class Node;


enum class LoopType { Restart, Yoyo };

namespace tween_detail {
struct Hot;
struct Cold;
struct Target;
struct Maker;
}  // namespace tween_detail

class TweenEngine;

// A handle to one tween: small and copyable; it goes inert once its tween is gone.
class TweenHandle {
public:
    TweenHandle() = default;

    TweenHandle& SetEase(Ease e);
    TweenHandle& SetEase(vt::Function<float(float)> curve);  // a custom curve over [0, 1]
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetLoops(int loops, LoopType type = LoopType::Restart);  // -1: forever
    TweenHandle& SetRelative(bool relative = true);
    TweenHandle& SetUpdate(bool realTime);  // true: runs on the real-time clock
    TweenHandle& SetId(std::string_view id);
    TweenHandle& SetTarget(const Object* target);
    TweenHandle& OnUpdate(Callback fn);
    TweenHandle& OnComplete(Callback fn);
    TweenHandle& OnKill(Callback fn);

    void Kill(bool complete = false);
    void Pause();
    void Play();
    bool IsActive() const;
    bool IsPlaying() const;

private:
    friend class TweenEngine;
    TweenHandle(uint32_t engine, uint32_t slot, uint32_t gen) : engine_(engine), slot_(slot), gen_(gen) {}
    // The engine that holds the tween, or null once the tween has been swept out.
    TweenEngine* Engine() const;
    uint32_t engine_ = 0, slot_ = 0, gen_ = 0;
};

// The tweens of one world. Storage is pooled: a tween started in steady play takes a slot a
// finished one left (no allocation); everything a step reads of a tween, its setter included,
// sits in one 64-byte record; the clocks keep separate lists in creation order; and each
// target keeps a list of its own tweens, so killing by target touches only those.
class TweenEngine {
public:
    explicit TweenEngine(const Clock& clock);
    ~TweenEngine();
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    int Kill(const Object* target, bool complete = false);
    int Kill(std::string_view id, bool complete = false);
    void KillAll();
    int Pause(std::string_view id);
    int Play(std::string_view id);
    bool Exists(std::string_view id) const;     // alive, paused or not
    bool IsPlaying(std::string_view id) const;  // alive and not paused
    int Count() const;

    // Room for `tweens` alive at once on `targets` distinct targets, so that starting them
    // allocates nothing (what a scene can start at its busiest, known when it is built).
    void Reserve(std::size_t tweens, std::size_t targets);

    // Advances the tweens of one clock (scaled or real).
    void Step(bool realTime);

private:
    friend class TweenHandle;
    friend struct tween_detail::Maker;
    using Hot = tween_detail::Hot;
    using Cold = tween_detail::Cold;

    // A tween's two records; chunks of 256, so they never move.
    Hot& HotAt(uint32_t slot) const;
    Cold& ColdAt(uint32_t slot) const;
    uint32_t Allocate(const Object* target, int kind, int n, const float* end, float duration);
    TweenHandle HandleOf(uint32_t slot) const;
    bool Valid(uint32_t slot, uint32_t gen) const;
    bool TargetDead(uint32_t slot) const;
    void KillTween(uint32_t slot, bool complete);
    void Capture(uint32_t slot);
    void Apply(uint32_t slot, double position);
    void SetRealTime(uint32_t slot, bool realTime);
    void SetLoops(uint32_t slot, int loops);
    void Attach(uint32_t slot, const Object* target);
    void Detach(uint32_t slot);
    void Free(uint32_t slot);
    // Into a clock's list at the tween's place in creation order.
    void InsertInOrder(std::vector<uint32_t>& list, uint32_t slot);
    void Sweep();
    bool IdIs(uint32_t slot, uint32_t hash, std::string_view id) const;
    uint32_t FindTarget(const Object* target) const;
    void MapTarget(uint32_t rec);
    void UnmapTarget(uint32_t rec);
    template <class Pred>
    int KillGathered(size_t base, bool complete, Pred stillMatches);

    const Clock& clock_;
    uint32_t index_ = 0;  // in the registry of live engines, for handles
    std::vector<std::unique_ptr<Hot[]>> hotChunks_;
    std::vector<std::unique_ptr<Cold[]>> coldChunks_;
    std::vector<uint32_t> gen_;     // per slot; 0 while free
    std::vector<uint32_t> idHash_;  // per slot, for the searches by id
    std::vector<uint32_t> free_;
    std::vector<uint32_t> scaled_, real_;  // live slots by clock, in creation order
    std::vector<uint32_t> moves_;          // slots whose clock changed during a step
    std::vector<tween_detail::Target> targets_;
    std::vector<uint32_t> freeTargets_;
    PointerTable targetIndex_{64};  // a live target's record, by its address
    struct Gathered {
        uint64_t seq;
        uint32_t slot, gen;
    };
    std::vector<Gathered> scratch_;  // snapshots for kills; nested kills stack on top
    uint64_t seq_ = 0;
    int depth_ = 0;       // > 0 while a step is walking a list: lists only grow then
    bool dirty_ = false;  // something to sweep out at the end of the step
};

// Static entry points, after the way the game speaks of animations.
namespace Tweens {
TweenHandle Float(const Object* target, vt::Function<float()> get, vt::Function<void(float)> set, float end,
                  float duration);
TweenHandle Vector2(const Object* target, vt::Function<Vec2()> get, vt::Function<void(Vec2)> set, Vec2 end,
                    float duration);
TweenHandle Colour(const Object* target, vt::Function<Color()> get, vt::Function<void(Color)> set, Color end,
                   float duration);

TweenHandle Move(Node* node, Vec3 end, float duration);
TweenHandle MoveX(Node* node, float end, float duration);
TweenHandle MoveY(Node* node, float end, float duration);
TweenHandle LocalMove(Node* node, Vec3 end, float duration);
TweenHandle LocalMoveX(Node* node, float end, float duration);
TweenHandle LocalMoveY(Node* node, float end, float duration);
TweenHandle LocalRotate(Node* node, Vec3 endEuler, float duration);
// Adds `delta` degrees about the local axes (continuous, e.g. a turning gear).
TweenHandle LocalRotateAdd(Node* node, Vec3 delta, float duration);
// Moves the local position by `delta`, adding each step's change to wherever the node is, so
// that moves overlapping on one node add up (and a script may move it meanwhile); axes with
// no delta are left alone.
TweenHandle BlendableLocalMoveBy(Node* node, Vec3 delta, float duration);
TweenHandle Scale(Node* node, Vec3 end, float duration);
TweenHandle Scale(Node* node, float end, float duration);

// Any object with a public `Color color` member (sprite renderers, images, texts).
template <class T>
TweenHandle ColorTo(T* r, Color end, float duration) {
    return Colour(r, [r] { return r->color; }, [r](Color c) { r->color = c; }, end, duration);
}
template <class T>
TweenHandle Fade(T* r, float alpha, float duration) {
    return Float(r, [r] { return r->color.a; }, [r](float a) { r->color.a = a; }, alpha, duration);
}
// Any object with `float fillAmount` (filled images).
template <class T>
TweenHandle FillAmount(T* r, float end, float duration) {
    return Float(r, [r] { return r->fillAmount; }, [r](float v) { r->fillAmount = v; }, end, duration);
}
// Any object with `Vec2 anchoredPosition` (rectangle elements).
template <class T>
TweenHandle AnchorPos(T* r, Vec2 end, float duration) {
    return Vector2(r, [r] { return r->anchoredPosition; }, [r](Vec2 v) { r->anchoredPosition = v; }, end, duration);
}
// Any object with `float value` (sliders); any object with `float alpha` (group alpha).
template <class T>
TweenHandle Value(T* r, float end, float duration) {
    return Float(r, [r] { return r->value; }, [r](float v) { r->SetValue(v); }, end, duration);
}
template <class T>
TweenHandle Alpha(T* r, float end, float duration) {
    return Float(r, [r] { return r->alpha; }, [r](float v) { r->alpha = v; }, end, duration);
}

int Kill(const Object* target, bool complete = false);
int Kill(std::string_view id, bool complete = false);
int Pause(std::string_view id);
int Play(std::string_view id);
bool Exists(std::string_view id);
bool IsPlaying(std::string_view id);
}  // namespace Tweens

}  // namespace vt
