/*
 * Moves clips forward frame by frame, writing sampled curve values onto nodes and firing the
 * events the playhead passes. Components register with AnimationSystem while enabled, and its Step
 * calls their Advance. Advance moves time_, then gives the clip and cache_ to SampleClip, which
 * writes through ApplyProperty. AnimationPlayer goes on to Fire, whose callbacks may call back
 * into the player, so generation_ tells whether the playback that began the advance is still the
 * current one. Animator fires no clip events and reports to its state's behaviours instead. cache_
 * holds targets for one clip and has to be cleared whenever the clip changes.
 */
#include "platform/time/Animation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/scene/Renderers.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"
#include "platform/time/Tween.h"

namespace vt {

namespace {
// Maps progress u between two keys, from 0 to 1, to the share of the value change reached. At u =
// 0.5 EaseIn gives 0.25, EaseOut 0.75 and Smooth 0.5. Step stays at 0, which holds the earlier
// key's value until the next key's time.
float Shape(KeyShape s, float u) {
    switch (s) {
        case KeyShape::Linear: return u;
        case KeyShape::EaseIn: return u * u;
        case KeyShape::EaseOut: return u * (2 - u);
        case KeyShape::Smooth: return u * u * (3 - 2 * u);
        case KeyShape::Step: return 0;
    }
    return u;
}

// `sprite` is the target's renderer, for the sprite's alpha.
void ApplyProperty(const AnimCurve& c, Node* n, Component* sprite, float v) {
    switch (c.property) {
        case AnimProperty::PosX: n->localPosition.x = v; break;
        case AnimProperty::PosY: n->localPosition.y = v; break;
        case AnimProperty::PosZ: n->localPosition.z = v; break;
        case AnimProperty::ScaleX: n->localScale.x = v; break;
        case AnimProperty::ScaleY: n->localScale.y = v; break;
        case AnimProperty::ScaleZ: n->localScale.z = v; break;
        case AnimProperty::Scale: n->localScale = {v, v, v}; break;
        case AnimProperty::RotX: n->localEulerAngles.x = v; break;
        case AnimProperty::RotZ: n->localEulerAngles.z = v; break;
        // Curve values are floats that may be interpolated, so the switch falls at one half;
        // exactly 0.5 counts as inactive.
        case AnimProperty::Active: n->SetActive(v > 0.5f); break;
        // The unchecked cast relies on SampleClip, which passes a component found as a
        // SpriteRenderer and skips the curve when there is none.
        case AnimProperty::SpriteAlpha: static_cast<SpriteRenderer*>(sprite)->color.a = v; break;
        case AnimProperty::Custom: if (c.apply) c.apply(n, v); break;
    }
}
}  // namespace

// Keys must be in ascending time order for the binary search. Before the first key and after the
// last the end values hold, and a curve without keys gives 0.
float AnimCurve::Sample(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The two range checks above ensure that it exists and has a
    // key before it. Where keys share a time, the last of them becomes `a`, so the value jumps
    // there.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float span = b.time - a.time;
    float u = span > 0 ? (t - a.time) / span : 1;
    // The shape comes from the earlier key of the pair. From value 0 at time 0 to value 10 at time
    // 2, t = 0.5 gives u = 0.25: 2.5 with Linear, 0.625 with EaseIn.
    return a.value + (b.value - a.value) * Shape(a.shape, u);
}

void SampleClip(const AnimationClip& clip, Node* root, float t, std::vector<CurveTarget>& cache) {
    // A clip never changes once made: its curves are counted once, whatever the writes call.
    const AnimCurve* curves = clip.curves.data();
    const size_t count = clip.curves.size();
    // Only the size is compared, so another clip with as many curves would go on using the old
    // targets. Play therefore clears the cache before it samples.
    if (cache.size() != count) cache.assign(count, CurveTarget{});
    for (size_t i = 0; i < count; ++i) {
        const AnimCurve& c = curves[i];
        CurveTarget& target = cache[i];
        // Each handle is asked once a sample: nothing between here and the write can end them.
        Node* n = target.node.Get();
        // Covers both a first sample and a node destroyed since the last one. A path that finds
        // nothing is tried again at the next sample, so a child added later is picked up.
        if (!n) {
            n = c.path.empty() ? root : root->Find(c.path);
            if (!n) continue;
            target.node = n;
            // The kept component belonged to the former node and must be looked up anew on this
            // one.
            target.component = nullptr;
        }
        Component* sprite = nullptr;
        if (c.property == AnimProperty::SpriteAlpha) {
            sprite = target.component.Get();
            if (!sprite) {
                sprite = n->GetComponent<SpriteRenderer>();
                if (!sprite) continue;
                target.component = sprite;
            }
        }
        ApplyProperty(c, n, sprite, c.Sample(t));
    }
}

// ---- AnimationPlayer ----------------------------------------------------------------------------

void AnimationPlayer::AddClip(std::shared_ptr<const AnimationClip> clip, float speed) {
    clips_.push_back({std::move(clip), speed});
}

// Where several clips share a name, the first one added is found, as in Play.
AnimationPlayer::Entry* AnimationPlayer::Find(const std::string& name) {
    for (auto& e : clips_)
        if (e.clip->name == name) return &e;
    return nullptr;
}
const AnimationPlayer::Entry* AnimationPlayer::Find(const std::string& name) const {
    for (auto& e : clips_)
        if (e.clip->name == name) return &e;
    return nullptr;
}

// Starts the clip from time 0 even if it is already playing; an unknown name leaves the current
// playback untouched.
void AnimationPlayer::Play(const std::string& name) {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].clip->name == name) {
            current_ = int(i);
            time_ = 0;
            playing_ = true;
            // The first pose is applied here but no event fires. This flag makes the next Advance
            // include events at exactly time 0, which its window would otherwise leave out.
            fresh_ = true;
            // Makes a Fire in progress give up, even when the same clip is being restarted from
            // one of its own events.
            ++generation_;
            cache_.clear();
            SampleClip(*clips_[i].clip, node(), 0, cache_);
            return;
        }
}

// The pose, time_ and current_ stay as they are, so CurrentClip still names the stopped clip.
void AnimationPlayer::Stop() {
    playing_ = false;
    ++generation_;
}

bool AnimationPlayer::IsPlaying(const std::string& name) const {
    return playing_ && current_ >= 0 && clips_[size_t(current_)].clip->name == name;
}

const std::string& AnimationPlayer::CurrentClip() const {
    static const std::string none;
    return current_ >= 0 ? clips_[size_t(current_)].clip->name : none;
}

void AnimationPlayer::SetSpeed(const std::string& clip, float speed) {
    if (Entry* e = Find(clip)) e->speed = speed;
}
float AnimationPlayer::Speed(const std::string& clip) const {
    const Entry* e = Find(clip);
    return e ? e->speed : 0;
}

// Fires the events between from and to, and returns false once a callback has ended this playback,
// after which the caller must not touch the player's state.
bool AnimationPlayer::Fire(const AnimationClip& clip, float from, float to, bool inclusiveFrom, uint64_t gen) {
    // Events fire in time order whatever order the clip lists them in. A clip has a handful:
    // they are gathered and sorted on the stack (an insertion sort keeps equal times in the
    // clip's order), and only a clip with very many takes memory from the heap.
    constexpr size_t kInline = 16;
    std::array<const ClipEvent*, kInline> inlineDue;
    std::vector<const ClipEvent*> manyDue;
    const ClipEvent** due = inlineDue.data();
    size_t n = 0;
    auto isDue = [&](const ClipEvent& ev) {
        // The start is normally left out because the previous step already covered it: with steps
        // 0 to 0.4 and 0.4 to 0.8, an event at 0.4 fires in the first only.
        return inclusiveFrom ? (ev.time >= from && ev.time <= to) : (ev.time > from && ev.time <= to);
    };
    for (const ClipEvent& ev : clip.events) {
        if (!isDue(ev)) continue;
        if (n == kInline && due == inlineDue.data()) {
            manyDue.assign(inlineDue.begin(), inlineDue.end());
            // Sized for the whole clip at once, so the vector never grows again and `due` stays
            // valid.
            manyDue.resize(clip.events.size());
            due = manyDue.data();
        }
        size_t i = n++;
        // The strict comparison keeps equal times in order: events listed at 0.5, 0.2 and 0.5 come
        // out as 0.2, then the first 0.5, then the other.
        while (i > 0 && due[i - 1]->time > ev.time) {
            due[i] = due[i - 1];
            --i;
        }
        due[i] = &ev;
    }
    for (size_t k = 0; k < n; ++k) {
        const ClipEvent* ev = due[k];
        if (ev->fn) {
            ev->fn();
        } else {
            // Every component of the node hears it, even if one of them destroys another.
            const auto& components = node()->Components();
            std::array<Ref<Component>, kInline> inlineHeard;
            std::vector<Ref<Component>> manyHeard;
            Ref<Component>* heard = inlineHeard.data();
            if (components.size() > kInline) {
                manyHeard.resize(components.size());
                heard = manyHeard.data();
            }
            const size_t count = components.size();
            // Handles are gathered before the first call, since a callback may change the
            // component list. One destroyed meanwhile reads as null and is skipped; one added
            // meanwhile does not hear this event.
            for (size_t i = 0; i < count; ++i) heard[i] = components[i].get();
            for (size_t i = 0; i < count; ++i)
                if (heard[i]) heard[i]->OnAnimationEvent(ev->name);
        }
        // The event may have stopped this player, played another clip, switched us off or
        // destroyed us: the rest of this advance belongs to no one any more.
        if (!Alive() || gen != generation_ || !IsActiveAndEnabled()) return false;
    }
    return true;
}

void AnimationPlayer::Advance(float dt) {
    if (!playing_ || current_ < 0) return;
    Entry& e = clips_[size_t(current_)];
    float step = dt * e.speed;
    // Returns before fresh_ is cleared, so a clip started at speed 0 still fires its time 0 events
    // once the speed rises.
    if (step <= 0) return;
    std::shared_ptr<const AnimationClip> clip = e.clip;  // stays alive through callbacks
    uint64_t gen = generation_;
    float from = time_;
    float to = time_ + step;
    bool inclusive = fresh_;
    fresh_ = false;
    // With a length of 0 the wrapping loop below would subtract nothing and never end.
    float len = std::max(clip->length, 1e-4f);
    if (!clip->loop) {
        to = std::min(to, len);
        time_ = to;
        SampleClip(*clip, node(), to, cache_);
        // On false, playing_ must be left alone: the event may have started another clip, which
        // the next line would stop.
        if (!Fire(*clip, from, to, inclusive, gen)) return;
        if (to >= len) playing_ = false;
        return;
    }
    // Each pass plays out one lap. With length 1, going from 0.9 by 0.3 fires events after 0.9 up
    // to 1, then wraps and fires those from 0 to 0.2, both ends included. Landing exactly on the
    // end does not wrap until the next advance, so events at the end and at 0 each fire once.
    while (to > len) {
        time_ = len;
        SampleClip(*clip, node(), len, cache_);
        if (!Fire(*clip, from, len, inclusive, gen)) return;
        from = 0;
        to -= len;
        inclusive = true;
    }
    time_ = to;
    SampleClip(*clip, node(), to, cache_);
    Fire(*clip, from, to, inclusive, gen);
}

// Targets carried over from the original would make the copy animate the original's nodes.
void AnimationPlayer::RemapReferences(const CloneMap&) { cache_.clear(); }

void AnimationPlayer::OnEnable() { world().animation().Add(this); }
void AnimationPlayer::OnDisable() { world().animation().Remove(this); }

// ---- Animator -----------------------------------------------------------------------------------

void Animator::AddState(State state) { states_.push_back(std::move(state)); }

// Adds to each state of that name. The pointer is only stored, never deleted here, so the
// behaviour must outlive its use by the animator.
void Animator::AddBehaviour(const std::string& state, StateBehaviour* behaviour) {
    for (auto& s : states_)
        if (s.name == state) s.behaviours.push_back(behaviour);
}

void Animator::Play(const std::string& state) {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == state) {
            current_ = int(i);
            time_ = 0;
            cache_.clear();
            if (states_[i].clip) SampleClip(*states_[i].clip, node(), 0, cache_);
            return;
        }
}

const std::string& Animator::CurrentState() const {
    static const std::string none;
    return current_ >= 0 ? states_[size_t(current_)].name : none;
}

// Counts laps in a looping state, as time_ is never wrapped: 5 seconds into a clip of length 2
// gives 2.5, halfway through the third lap. A state without a clip counts as 1 long.
float Animator::NormalizedTime() const {
    if (current_ < 0) return 0;
    const State& s = states_[size_t(current_)];
    float len = s.clip ? std::max(s.clip->length, 1e-4f) : 1;
    return time_ / len;
}

void Animator::Advance(float dt) {
    if (current_ < 0) return;
    State& s = states_[size_t(current_)];
    time_ += dt * speed * s.speed;
    if (s.clip) {
        float len = std::max(s.clip->length, 1e-4f);
        // Only the sampled time is wrapped or clamped; time_ itself runs on, so a state that does
        // not loop reports more than 1 once past its end.
        float t = s.clip->loop ? std::fmod(time_, len) : std::min(time_, len);
        SampleClip(*s.clip, node(), t, cache_);
    }
    if (s.behaviours.empty()) return;  // most states have none: no copy, no time to work out
    float nt = NormalizedTime();
    // A behaviour may call AddBehaviour or AddState, which can reallocate the vector being walked.
    // The copy also lets the rest hear the same nt if one of them plays another state.
    auto behaviours = s.behaviours;
    for (StateBehaviour* b : behaviours) b->OnStateUpdate(nt);
}

void Animator::RemapReferences(const CloneMap& map) {
    cache_.clear();
    // Pointers are replaced in place. A behaviour that is no scene object, or has no usable copy
    // in the map, stays as it was and is shared with the original.
    for (State& s : states_)
        for (StateBehaviour*& b : s.behaviours)
            if (Object* obj = b->AsObject())
                if (auto* copy = As<StateBehaviour>(map.Remap(obj))) b = copy;
}

void Animator::OnEnable() { world().animation().Add(this); }
// Time and state are kept, so a re-enabled animator carries on where it left off.
void Animator::OnDisable() { world().animation().Remove(this); }

// ---- AnimationSystem ----------------------------------------------------------------------------

void AnimationSystem::Add(Animated* c) { serial_order::Insert(list_, c); }

void AnimationSystem::Remove(Component* c) {
    serial_order::Erase(list_, c);
    // Never reset: Step compares it with the count it saw at its start.
    ++removals_;
}

void AnimationSystem::Step(const Clock& clock, bool drawn) {
    std::vector<Animated*>& snapshot = snapshot_;  // kept from frame to frame
    if (snapshot.capacity() < snapshotRoom_) snapshot.reserve(snapshotRoom_);
    snapshotRoom_ = 0;
    // The walk needs its own copy because an Advance may enable or disable components and so
    // change list_. One enabled during the step is first advanced in the next.
    snapshot.assign(list_.begin(), list_.end());
    // Only a removal during the walk can take one of the snapshot's out of the list: until
    // then there is nothing to look up.
    const size_t removals = removals_;
    for (Animated* c : snapshot) {
        if (!drawn && c->looksOnly) continue;
        if (removals_ != removals && !serial_order::Contains(list_, c)) continue;
        if (!c->Alive()) continue;
        c->Advance(clock.deltaTime);
    }
}

}  // namespace vt
