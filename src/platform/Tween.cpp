#include "platform/Tween.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/Scene.h"
#include "platform/World.h"

namespace vt {

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float kBack = 1.70158f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
        case Ease::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
        case Ease::OutBack: { float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
        case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutQuint: { float u = t - 1; return u * u * u * u * u + 1; }
        case Ease::InOutQuint: {
            if (t < 0.5f) return 16 * t * t * t * t * t;
            float u = 2 * t - 2;
            return 0.5f * u * u * u * u * u + 1;
        }
        case Ease::InOutSine: return -(std::cos(3.14159265f * t) - 1) / 2;
    }
    return t;
}

struct TweenData {
    std::weak_ptr<char> targetLife;
    const Object* target = nullptr;
    bool hasTarget = false;
    std::string id;
    int n = 1;
    float start[4] = {}, end[4] = {}, change[4] = {};
    std::function<void(float*)> get;
    std::function<void(const float*)> set;
    float duration = 0, delay = 0;
    Ease ease = Ease::OutQuad;
    std::function<float(float)> curve;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    bool relative = false, realTime = false;
    std::function<void()> onUpdate, onComplete, onKill;
    double elapsed = 0;
    bool started = false, paused = false, killed = false;
    bool fresh = false;      // made by a callback during a step: waits for the next frame
    int64_t bornFrame = 0;

    bool TargetDead() const { return hasTarget && targetLife.expired(); }
    float Eased(float t) const { return curve ? curve(std::clamp(t, 0.0f, 1.0f)) : Evaluate(ease, t); }
    void Capture() {
        get(start);
        for (int i = 0; i < n; ++i) change[i] = relative ? end[i] : end[i] - start[i];
        started = true;
    }
    // Value at `position` seconds past the delay.
    void Apply(double position) {
        float out[4];
        int loop = 0;
        float local = 1;
        if (duration > 0) {
            double total = loops < 0 ? position : std::min(position, double(duration) * loops);
            loop = int(total / duration);
            double rest = total - double(loop) * duration;
            if (loops >= 0 && loop >= loops) {
                loop = loops - 1;
                rest = duration;
            }
            local = float(rest / duration);
        } else if (loops > 0) {
            loop = loops - 1;
        }
        bool backwards = loopType == LoopType::Yoyo && (loop % 2 == 1);
        float e = Eased(backwards ? 1 - local : local);
        for (int i = 0; i < n; ++i) {
            float base = start[i] + (loopType == LoopType::Incremental ? change[i] * float(loop) : 0.0f);
            out[i] = base + change[i] * e;
        }
        set(out);
    }
    double Total() const { return loops < 0 ? INFINITY : double(duration) * std::max(loops, 1); }
};

// ---- handle ---------------------------------------------------------------------------------

TweenHandle& TweenHandle::SetEase(Ease e) { if (d_) { d_->ease = e; d_->curve = nullptr; } return *this; }
TweenHandle& TweenHandle::SetEase(std::function<float(float)> c) { if (d_) d_->curve = std::move(c); return *this; }
TweenHandle& TweenHandle::SetDelay(float s) { if (d_) d_->delay = s; return *this; }
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (d_) { d_->loops = loops == 0 ? 1 : loops; d_->loopType = type; }
    return *this;
}
TweenHandle& TweenHandle::SetRelative(bool r) { if (d_) d_->relative = r; return *this; }
TweenHandle& TweenHandle::SetUpdate(bool realTime) { if (d_) d_->realTime = realTime; return *this; }
TweenHandle& TweenHandle::SetId(std::string id) { if (d_) d_->id = std::move(id); return *this; }
TweenHandle& TweenHandle::SetTarget(const Object* t) {
    if (d_) { d_->target = t; d_->hasTarget = t != nullptr; d_->targetLife = t ? t->Life() : std::weak_ptr<char>(); }
    return *this;
}
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) { if (d_) d_->onUpdate = std::move(fn); return *this; }
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) { if (d_) d_->onComplete = std::move(fn); return *this; }
TweenHandle& TweenHandle::OnKill(std::function<void()> fn) { if (d_) d_->onKill = std::move(fn); return *this; }
void TweenHandle::Kill(bool complete) { if (d_ && !d_->killed) W().tweens.KillTween(*d_, complete); }
void TweenHandle::Pause() { if (d_) d_->paused = true; }
void TweenHandle::Play() { if (d_) d_->paused = false; }
bool TweenHandle::IsActive() const { return d_ && !d_->killed && !d_->TargetDead(); }
bool TweenHandle::IsPlaying() const { return IsActive() && !d_->paused; }

// ---- engine ---------------------------------------------------------------------------------

TweenEngine::~TweenEngine() = default;

TweenHandle TweenEngine::Make(const Object* target, int n, std::function<void(float*)> get,
                              std::function<void(const float*)> set, const float* end, float duration) {
    auto t = std::make_shared<TweenData>();
    t->n = std::clamp(n, 1, 4);
    t->get = std::move(get);
    t->set = std::move(set);
    for (int i = 0; i < t->n; ++i) t->end[i] = end[i];
    t->duration = std::max(0.0f, duration);
    t->fresh = depth_ > 0;
    t->bornFrame = clock_.frameCount;
    tweens_.push_back(t);
    TweenHandle h(t);
    h.SetTarget(target);
    return h;
}

void TweenEngine::KillTween(TweenData& t, bool complete) {
    if (t.killed) return;
    t.killed = true;
    if (t.TargetDead()) return;  // its object is gone: nothing of it may run any more
    if (complete) {
        if (!t.started) t.Capture();
        t.Apply(t.loops < 0 ? t.duration : t.Total());
        if (t.onUpdate) t.onUpdate();
        if (t.onComplete) t.onComplete();
    }
    if (t.onKill) t.onKill();
}

template <class Pred>
static int KillWhere(std::vector<std::shared_ptr<TweenData>>& list, TweenEngine& e, bool complete, Pred pred) {
    // Callbacks may create or kill tweens: work on a snapshot.
    auto snapshot = list;
    int n = 0;
    for (auto& t : snapshot)
        if (!t->killed && !t->TargetDead() && pred(*t)) {
            e.KillTween(*t, complete);
            ++n;
        }
    return n;
}

int TweenEngine::Kill(const Object* target, bool complete) {
    return KillWhere(tweens_, *this, complete, [&](const TweenData& t) { return t.hasTarget && t.target == target; });
}
int TweenEngine::Kill(const std::string& id, bool complete) {
    return KillWhere(tweens_, *this, complete, [&](const TweenData& t) { return t.id == id; });
}
void TweenEngine::KillAll() {
    for (auto& t : tweens_) t->killed = true;
    if (depth_ == 0) tweens_.clear();  // a step in progress sweeps them out itself
}
int TweenEngine::Pause(const std::string& id) {
    int n = 0;
    for (auto& t : tweens_)
        if (!t->killed && t->id == id) { t->paused = true; ++n; }
    return n;
}
int TweenEngine::Play(const std::string& id) {
    int n = 0;
    for (auto& t : tweens_)
        if (!t->killed && t->id == id) { t->paused = false; ++n; }
    return n;
}
bool TweenEngine::Exists(const std::string& id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const auto& t) { return !t->killed && !t->TargetDead() && t->id == id; });
}
bool TweenEngine::IsPlaying(const std::string& id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const auto& t) { return !t->killed && !t->TargetDead() && !t->paused && t->id == id; });
}
int TweenEngine::Count() const {
    return int(std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->killed && !t->TargetDead(); }));
}

void TweenEngine::Step(bool realTime) {
    double dt = realTime ? clock_.unscaledDeltaTime : clock_.deltaTime;
    ++depth_;
    size_t count = tweens_.size();
    for (size_t i = 0; i < count && i < tweens_.size(); ++i) {
        std::shared_ptr<TweenData> t = tweens_[i];
        if (t->killed || t->realTime != realTime || t->paused) continue;
        if (t->fresh && t->bornFrame == clock_.frameCount) continue;
        if (t->TargetDead()) { t->killed = true; continue; }
        t->elapsed += dt;
        if (t->elapsed < t->delay) continue;
        if (!t->started) t->Capture();
        double position = t->elapsed - t->delay;
        bool done = position >= t->Total();
        t->Apply(done ? t->Total() : position);
        if (t->onUpdate && !t->TargetDead()) t->onUpdate();
        if (done && !t->killed) {
            t->killed = true;
            if (!t->TargetDead()) {
                if (t->onComplete) t->onComplete();
                if (t->onKill && !t->TargetDead()) t->onKill();
            }
        }
    }
    if (--depth_ == 0) std::erase_if(tweens_, [](const auto& t) { return t->killed; });
}

// ---- static entry points ----------------------------------------------------------------------

namespace Tweens {

TweenHandle Float(const Object* target, std::function<float()> get, std::function<void(float)> set, float end,
                  float duration) {
    return W().tweens.Make(
        target, 1, [get](float* v) { v[0] = get(); }, [set](const float* v) { set(v[0]); }, &end, duration);
}

TweenHandle Vector(const Object* target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end,
                   float duration) {
    float e[3] = {end.x, end.y, end.z};
    return W().tweens.Make(
        target, 3, [get](float* v) { Vec3 p = get(); v[0] = p.x; v[1] = p.y; v[2] = p.z; },
        [set](const float* v) { set({v[0], v[1], v[2]}); }, e, duration);
}

TweenHandle Vector2(const Object* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end,
                    float duration) {
    float e[2] = {end.x, end.y};
    return W().tweens.Make(
        target, 2, [get](float* v) { Vec2 p = get(); v[0] = p.x; v[1] = p.y; },
        [set](const float* v) { set({v[0], v[1]}); }, e, duration);
}

TweenHandle Colour(const Object* target, std::function<Color()> get, std::function<void(Color)> set, Color end,
                   float duration) {
    float e[4] = {end.r, end.g, end.b, end.a};
    return W().tweens.Make(
        target, 4, [get](float* v) { Color c = get(); v[0] = c.r; v[1] = c.g; v[2] = c.b; v[3] = c.a; },
        [set](const float* v) { set({v[0], v[1], v[2], v[3]}); }, e, duration);
}

TweenHandle Move(Node* n, Vec3 end, float d) {
    return Vector(n, [n] { return n->Position(); }, [n](Vec3 p) { n->SetPosition(p); }, end, d);
}
TweenHandle MoveX(Node* n, float end, float d) {
    return Float(n, [n] { return n->Position().x; }, [n](float x) { Vec3 p = n->Position(); p.x = x; n->SetPosition(p); }, end, d);
}
TweenHandle MoveY(Node* n, float end, float d) {
    return Float(n, [n] { return n->Position().y; }, [n](float y) { Vec3 p = n->Position(); p.y = y; n->SetPosition(p); }, end, d);
}
TweenHandle LocalMove(Node* n, Vec3 end, float d) {
    return Vector(n, [n] { return n->localPosition; }, [n](Vec3 p) { n->localPosition = p; }, end, d);
}
TweenHandle LocalMoveX(Node* n, float end, float d) {
    return Float(n, [n] { return n->localPosition.x; }, [n](float v) { n->localPosition.x = v; }, end, d);
}
TweenHandle LocalMoveY(Node* n, float end, float d) {
    return Float(n, [n] { return n->localPosition.y; }, [n](float v) { n->localPosition.y = v; }, end, d);
}
TweenHandle LocalMoveZ(Node* n, float end, float d) {
    return Float(n, [n] { return n->localPosition.z; }, [n](float v) { n->localPosition.z = v; }, end, d);
}
TweenHandle LocalRotate(Node* n, Vec3 end, float d) {
    return Vector(n, [n] { return n->localEulerAngles; }, [n](Vec3 e) { n->localEulerAngles = e; }, end, d);
}
TweenHandle LocalRotateAdd(Node* n, Vec3 delta, float d) {
    // Tweens the amount added so far and applies only its change each step, so the rotation
    // keeps whatever else turns the node meanwhile (another add, a script, a clip).
    auto added = std::make_shared<Vec3>();
    return Vector(
        n, [added] { *added = {}; return Vec3{}; },
        [n, added](Vec3 v) { n->localEulerAngles += v - *added; *added = v; }, delta, d);
}
TweenHandle Scale(Node* n, Vec3 end, float d) {
    return Vector(n, [n] { return n->localScale; }, [n](Vec3 s) { n->localScale = s; }, end, d);
}
TweenHandle Scale(Node* n, float end, float d) { return Scale(n, Vec3{end, end, end}, d); }

int Kill(const Object* target, bool complete) { return W().tweens.Kill(target, complete); }
int Kill(const std::string& id, bool complete) { return W().tweens.Kill(id, complete); }
int Pause(const std::string& id) { return W().tweens.Pause(id); }
int Play(const std::string& id) { return W().tweens.Play(id); }
bool Exists(const std::string& id) { return W().tweens.Exists(id); }
bool IsPlaying(const std::string& id) { return W().tweens.IsPlaying(id); }

}  // namespace Tweens
}  // namespace vt
