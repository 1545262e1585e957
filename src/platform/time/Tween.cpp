/*
 * Animates values from their current state to an end over time. The Tweens functions take a slot
 * in the world's engine, build the setter and getter in it and return a handle for further setup.
 * Step then walks one clock's list each frame, captures the start once the delay has passed, and
 * writes eased values. Killing only sets a flag; Sweep frees slots when no step is running, so
 * lists keep their positions during callbacks. Records stay at fixed addresses in chunks, a
 * generation number tells handles whether their slot is still theirs, and target records link the
 * tweens of one object.
 */
#include "platform/time/Tween.h"
#include "platform/core/Function.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"
#include "platform/time/Easing.h"

namespace vt {

namespace tween_detail {

constexpr uint32_t kNone = 0xffffffffu;
static_assert(kNone == PointerTable::kNone, "a target not found reads as no record");

// Bits 0 to 11 are switches and bits 12 and 13 hold the loop type. The callback, curve and loop
// switches mirror the cold record, so that a step can tell without reading it whether there is
// anything there for it.
enum Flag : uint16_t {
    kKilled = 1 << 0,
    kPaused = 1 << 1,
    // Set by Capture: from here on change0 is a distance from the start.
    kStarted = 1 << 2,
    kFresh = 1 << 3,  // made by a callback during a step: waits for the next frame
    kRealTime = 1 << 4,
    kRelative = 1 << 5,
    kOnUpdate = 1 << 6,
    kOnComplete = 1 << 7,
    kOnKill = 1 << 8,
    kCurve = 1 << 9,
    kMoving = 1 << 10,   // changed clock during a step: joins its new list at the sweep
    kLooping = 1 << 11,  // loops other than one (the count is in the cold record)
    kLoopShift = 12,     // two bits of LoopType
};

// How a tween reads and writes its value.
enum Kind : uint8_t {
    kFloat,      // vt::Function<float()> / <void(float)>
    kVec2,       // ... Vec2
    kColour,     // ... Color
    kNodeLocal,  // a node's local position, angles or scale, or one axis of it
    kNodeWorld,  // a node's world position, or one axis of it
    kNodeAdd,    // an amount added to a node's local angles or position
};

struct NodeLocal {
    Node* node;
    Vec3 Node::*member;
    int axis;  // -1: all three
};
struct NodeWorld {
    Node* node;
    int axis;
};
// Tweens the amount added so far and applies only its change each step, so the node keeps
// whatever else turns or moves it meanwhile (another add, a script, a clip). Axes outside
// `axes` are never written.
struct NodeAdd {
    Node* node;
    Vec3 Node::*member;
    uint32_t axes;  // bit i: axis i
    Vec3 added;
};

// Everything a step reads of a tween, its setter included, in one cache line.
struct alignas(64) Hot {
    // Counts the delay too, and stands still while the tween is paused.
    double elapsed;
    float delay, duration;
    float start0, change0;  // the first value; change holds the end until the start is captured
    uint32_t target;        // target record + 1, 0 for none
    uint16_t flags;
    uint8_t ease;
    uint8_t kind;
    // Raw bytes, because the type depends on the kind. Maker builds the object in them and
    // DestroyAccess ends it; copying or clearing a Hot record would bypass both.
    alignas(16) unsigned char set[32];  // the setter, of the kind's type

    // T must be the type Maker built for this kind; nothing checks it.
    template <class T>
    T& Set() { return *std::launder(reinterpret_cast<T*>(set)); }
    LoopType Loop() const { return LoopType((flags >> kLoopShift) & 3); }
};
static_assert(sizeof(Hot) == 64, "one cache line per tween");
static_assert(sizeof(vt::Function<void(float)>) <= 32 && sizeof(NodeLocal) <= 32 && sizeof(NodeAdd) <= 32);

// What a step reads only now and then.
struct Cold {
    // Holds no object for the node kinds, which read through the access record in Hot::set.
    alignas(16) unsigned char get[32];  // the getter of the function kinds
    float start[3], change[3];          // values 2 to 4
    // Negative means endless; SetLoops turns 0 into 1.
    int32_t loops = 1;
    uint8_t n = 1;
    Callback onUpdate, onComplete, onKill;
    vt::Function<float(float)> curve;
    std::string id;
    // Creation number. The clock lists are kept in this order, and kills by target or id follow
    // it.
    uint64_t seq = 0;
    // Written only for tweens made during a step, so it means something only together with kFresh.
    int64_t bornFrame = 0;
    uint32_t prev = kNone, next = kNone;  // the target's list of tweens

    template <class T>
    T& Get() { return *std::launder(reinterpret_cast<T*>(get)); }
};

// One target object and the list of its tweens, oldest first.
struct Target {
    const Object* object = nullptr;
    std::weak_ptr<char> life;
    uint32_t head = kNone, tail = kNone, count = 0;
    // Whether the index leads to this record. It turns false when a new object appears at the
    // address of a dead one whose tweens have not all been freed.
    bool mapped = false;
};

float& Axis(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Reads the current value of a tween into v.
void GetValue(Hot& h, Cold& c, float* v) {
    // Fills only as many values as the kind and axis have; the caller's other elements stay as
    // they were.
    switch (h.kind) {
        case kFloat: v[0] = c.Get<vt::Function<float()>>()(); break;
        case kVec2: { const Vec2 p = c.Get<vt::Function<Vec2()>>()(); v[0] = p.x; v[1] = p.y; break; }
        case kColour: { const Color k = c.Get<vt::Function<Color()>>()(); v[0] = k.r; v[1] = k.g; v[2] = k.b; v[3] = k.a; break; }
        case kNodeLocal: {
            NodeLocal& a = h.Set<NodeLocal>();
            Vec3& m = a.node->*a.member;
            if (a.axis < 0) { v[0] = m.x; v[1] = m.y; v[2] = m.z; }
            else v[0] = Axis(m, a.axis);
            break;
        }
        case kNodeWorld: {
            NodeWorld& a = h.Set<NodeWorld>();
            Vec3 p = a.node->Position();
            if (a.axis < 0) { v[0] = p.x; v[1] = p.y; v[2] = p.z; }
            else v[0] = Axis(p, a.axis);
            break;
        }
        // The start is zero rather than the node's value, so the change captured from it is the
        // full amount to add.
        case kNodeAdd: h.Set<NodeAdd>().added = {}; v[0] = v[1] = v[2] = 0; break;
    }
}

// Writes a tween's value.
void SetValue(Hot& h, const float* v) {
    switch (h.kind) {
        case kFloat: h.Set<vt::Function<void(float)>>()(v[0]); break;
        case kVec2: h.Set<vt::Function<void(Vec2)>>()({v[0], v[1]}); break;
        case kColour: h.Set<vt::Function<void(Color)>>()({v[0], v[1], v[2], v[3]}); break;
        case kNodeLocal: {
            NodeLocal& a = h.Set<NodeLocal>();
            Vec3& m = a.node->*a.member;
            if (a.axis < 0) m = {v[0], v[1], v[2]};
            else Axis(m, a.axis) = v[0];
            break;
        }
        case kNodeWorld: {
            NodeWorld& a = h.Set<NodeWorld>();
            if (a.axis < 0) {
                a.node->SetPosition({v[0], v[1], v[2]});
                break;
            }
            // Read afresh at each step, so the two other axes keep whatever moved them since the
            // last one.
            Vec3 p = a.node->Position();
            Axis(p, a.axis) = v[0];
            a.node->SetPosition(p);
            break;
        }
        case kNodeAdd: {
            NodeAdd& a = h.Set<NodeAdd>();
            const Vec3 now{v[0], v[1], v[2]};
            Vec3& m = a.node->*a.member;
            if (a.axes == 7) {
                // With 10 added so far and 15 due now, the node gets 5 more, on top of what others
                // did to it.
                m += now - a.added;
            } else {
                if (a.axes & 1) m.x += now.x - a.added.x;
                if (a.axes & 2) m.y += now.y - a.added.y;
                if (a.axes & 4) m.z += now.z - a.added.z;
            }
            a.added = now;
            break;
        }
    }
}

// Ends the setter's and getter's lives (the node kinds are trivial).
void DestroyAccess(Hot& h, Cold& c) {
    // The pointers are null and only carry the two types. Each pair below must match what Maker
    // builds for that kind, or the wrong destructor would run on the bytes.
    auto both = [&](auto* setter, auto* getter) {
        using S = std::remove_pointer_t<decltype(setter)>;
        using G = std::remove_pointer_t<decltype(getter)>;
        h.Set<S>().~S();
        c.Get<G>().~G();
    };
    switch (h.kind) {
        case kFloat: both((vt::Function<void(float)>*)nullptr, (vt::Function<float()>*)nullptr); break;
        case kVec2: both((vt::Function<void(Vec2)>*)nullptr, (vt::Function<Vec2()>*)nullptr); break;
        case kColour: both((vt::Function<void(Color)>*)nullptr, (vt::Function<Color()>*)nullptr); break;
        default: break;
    }
}

// 32-bit FNV-1a. Different ids can share a hash, so it only filters; IdIs compares the strings as
// well.
uint32_t HashId(std::string_view id) {
    uint32_t h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    return h;
}
const uint32_t kEmptyIdHash = HashId({});

constexpr uint32_t kChunkBits = 8, kChunk = 1u << kChunkBits;

// Live engines, so that a handle can find its own (or learn that it is gone).
std::vector<TweenEngine*>& Engines() {
    // Allocated and never deleted, so engines and handles that go away during program exit can
    // still use it.
    static auto* engines = new std::vector<TweenEngine*>(1, nullptr);  // index 0: none
    return *engines;
}
// Generations are unique across engines: a handle never matches a later tween in a reused slot.
uint32_t g_generation = 0;
uint32_t NextGeneration() {
    // Skips 0 when the counter wraps, because 0 marks a free slot.
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}

// Makes tweens of each kind: allocates a slot, then places the setter and getter in it.
struct Maker {
    template <class S, class G>
    static TweenHandle Fns(const Object* target, Kind kind, int n, const float* end, float duration, G&& get, S&& set) {
        TweenEngine& e = W().tweens;
        const uint32_t slot = e.Allocate(target, kind, n, end, duration);
        // Allocate has already listed the slot and given it a generation, and from then on Free
        // and the engine's destructor expect live objects here. Both must therefore be built
        // before anything else uses the engine.
        new (e.HotAt(slot).set) std::decay_t<S>(std::forward<S>(set));
        new (e.ColdAt(slot).get) std::decay_t<G>(std::forward<G>(get));
        return e.HandleOf(slot);
    }
    template <class A>
    static TweenHandle Node(const Object* target, Kind kind, int n, const float* end, float duration, const A& access) {
        TweenEngine& e = W().tweens;
        const uint32_t slot = e.Allocate(target, kind, n, end, duration);
        // One access record serves for reading and writing, so no getter is built.
        new (e.HotAt(slot).set) A(access);
        return e.HandleOf(slot);
    }
};

}  // namespace tween_detail

using namespace tween_detail;

// ---- handle ---------------------------------------------------------------------------------

TweenEngine* TweenHandle::Engine() const {
    if (engine_ == 0) return nullptr;
    auto& engines = Engines();
    TweenEngine* e = engine_ < engines.size() ? engines[engine_] : nullptr;
    // Handle methods come through here, so one called on a finished tween whose slot was freed or
    // reused does nothing, and a chain of setters simply runs on.
    return e && e->Valid(slot_, gen_) ? e : nullptr;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->HotAt(slot_);
        h.ease = uint8_t(ease);
        // A curve takes precedence over the named ease, so it has to go for the ease to count.
        h.flags &= uint16_t(~kCurve);
        e->ColdAt(slot_).curve = nullptr;
    }
    return *this;
}
TweenHandle& TweenHandle::SetEase(vt::Function<float(float)> c) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->HotAt(slot_);
        // The function is tested before it is moved from. An empty one returns the tween to its
        // named ease.
        h.flags = uint16_t(c ? (h.flags | kCurve) : (h.flags & ~kCurve));
        e->ColdAt(slot_).curve = std::move(c);
    }
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    // The position is elapsed time minus delay, so changing this on a running tween shifts it: at
    // 1 second elapsed, a new delay of 0.5 puts it at 0.5.
    if (TweenEngine* e = Engine()) e->HotAt(slot_).delay = seconds;
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (TweenEngine* e = Engine()) {
        e->SetLoops(slot_, loops == 0 ? 1 : loops);
        Hot& h = e->HotAt(slot_);
        // Both type bits are cleared first; merely setting the new ones would mix the old type
        // with the new.
        h.flags = uint16_t((h.flags & ~(3u << kLoopShift)) | (unsigned(type) << kLoopShift));
    }
    return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->HotAt(slot_);
        // Read only when the start is captured, so it has no effect on a tween already under way.
        h.flags = uint16_t(relative ? (h.flags | kRelative) : (h.flags & ~kRelative));
    }
    return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool realTime) {
    if (TweenEngine* e = Engine()) e->SetRealTime(slot_, realTime);
    return *this;
}
TweenHandle& TweenHandle::SetId(std::string_view id) {
    if (TweenEngine* e = Engine()) {
        // Hash and string must change together, since IdIs asks for both to match.
        e->idHash_[slot_] = HashId(id);
        e->ColdAt(slot_).id.assign(id);  // into the slot's kept memory
    }
    return *this;
}
TweenHandle& TweenHandle::SetTarget(const Object* target) {
    if (TweenEngine* e = Engine()) {
        // Attach overwrites the list links, so the tween has to leave its old target's list first.
        // With a null target it then belongs to no object and cannot die with one.
        e->Detach(slot_);
        e->Attach(slot_, target);
    }
    return *this;
}
namespace {
void SetCallback(Hot& h, Callback& slot, Callback fn, uint16_t flag) {
    // The test comes before the move, which may leave fn empty.
    h.flags = uint16_t(fn ? (h.flags | flag) : (h.flags & ~flag));
    slot = std::move(fn);
}
}  // namespace
TweenHandle& TweenHandle::OnUpdate(Callback fn) {
    if (TweenEngine* e = Engine()) SetCallback(e->HotAt(slot_), e->ColdAt(slot_).onUpdate, std::move(fn), kOnUpdate);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(Callback fn) {
    if (TweenEngine* e = Engine()) SetCallback(e->HotAt(slot_), e->ColdAt(slot_).onComplete, std::move(fn), kOnComplete);
    return *this;
}
TweenHandle& TweenHandle::OnKill(Callback fn) {
    if (TweenEngine* e = Engine()) SetCallback(e->HotAt(slot_), e->ColdAt(slot_).onKill, std::move(fn), kOnKill);
    return *this;
}
void TweenHandle::Kill(bool complete) {
    if (TweenEngine* e = Engine())
        if (!(e->HotAt(slot_).flags & kKilled)) e->KillTween(slot_, complete);
}
void TweenHandle::Pause() {
    // The tween stays in its list and steps pass over it without adding time, so Play continues
    // from the same position.
    if (TweenEngine* e = Engine()) e->HotAt(slot_).flags |= kPaused;
}
void TweenHandle::Play() {
    if (TweenEngine* e = Engine()) e->HotAt(slot_).flags &= uint16_t(~kPaused);
}
bool TweenHandle::IsActive() const {
    TweenEngine* e = Engine();
    // A killed tween keeps its generation until the sweep, and a target may be gone before a step
    // has noticed, so a valid slot alone is not enough.
    return e && !(e->HotAt(slot_).flags & kKilled) && !e->TargetDead(slot_);
}
// The second lookup cannot return null, as IsActive has just found the engine.
bool TweenHandle::IsPlaying() const { return IsActive() && !(Engine()->HotAt(slot_).flags & kPaused); }

// ---- engine: storage ------------------------------------------------------------------------

TweenEngine::TweenEngine(const Clock& clock) : clock_(clock) {
    auto& engines = Engines();
    // Takes over the place of an engine that is gone, if there is one, so the table does not grow
    // each time a world is rebuilt. Index 0 stays empty for handles without an engine.
    for (size_t i = 1; i < engines.size(); ++i)
        if (!engines[i]) {
            engines[i] = this;
            index_ = uint32_t(i);
            break;
        }
    if (index_ == 0) {
        index_ = uint32_t(engines.size());
        engines.push_back(this);
    }
}

void TweenEngine::Reserve(size_t tweens, size_t targets) {
    // Rounds up to whole chunks: 300 tweens need (300 + 255) / 256 = 2.
    const size_t chunks = (tweens + kChunk - 1) / kChunk;
    hotChunks_.reserve(chunks);
    coldChunks_.reserve(chunks);
    while (hotChunks_.size() < chunks) {
        hotChunks_.push_back(std::make_unique<Hot[]>(kChunk));
        coldChunks_.push_back(std::make_unique<Cold[]>(kChunk));
    }
    for (std::vector<uint32_t>* v : {&gen_, &idHash_, &free_, &scaled_, &real_, &moves_}) v->reserve(tweens);
    scratch_.reserve(tweens);
    targets_.reserve(targets);
    freeTargets_.reserve(targets);
    targetIndex_.Reserve(targets);
}

TweenEngine::~TweenEngine() {
    // The setters and getters were built in raw bytes, so freeing the chunks would not destroy
    // them. A generation of 0 means there is nothing there. No callbacks run.
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (gen_[s] != 0) DestroyAccess(HotAt(s), ColdAt(s));
    // The place is emptied and not erased, because other engines and their handles refer to places
    // by index.
    Engines()[index_] = nullptr;
}

// Slot 300 is in chunk 300 >> 8 = 1, at 300 & 255 = 44. Growing the outer vector moves only
// pointers to chunks, so references to records stay valid while tweens are added.
Hot& TweenEngine::HotAt(uint32_t slot) const { return hotChunks_[slot >> kChunkBits][slot & (kChunk - 1)]; }
Cold& TweenEngine::ColdAt(uint32_t slot) const { return coldChunks_[slot >> kChunkBits][slot & (kChunk - 1)]; }

// Generation 0 is refused explicitly, since a free slot holds 0 and would match it.
bool TweenEngine::Valid(uint32_t slot, uint32_t gen) const { return slot < gen_.size() && gen_[slot] == gen && gen != 0; }

bool TweenEngine::TargetDead(uint32_t slot) const {
    const uint32_t t = HotAt(slot).target;
    // A tween without a target never counts as dead.
    return t != 0 && targets_[t - 1].life.expired();
}

uint32_t TweenEngine::Allocate(const Object* target, int kind, int n, const float* end, float duration) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = uint32_t(gen_.size());
        // The chunk may exist already from Reserve.
        if ((slot >> kChunkBits) >= hotChunks_.size()) {
            hotChunks_.push_back(std::make_unique<Hot[]>(kChunk));
            coldChunks_.push_back(std::make_unique<Cold[]>(kChunk));
        }
        gen_.push_back(0);
        idHash_.push_back(kEmptyIdHash);
    }
    gen_[slot] = NextGeneration();
    idHash_[slot] = kEmptyIdHash;
    Hot& h = HotAt(slot);
    h.elapsed = 0;
    h.delay = 0;
    // A negative duration becomes 0, and such a tween jumps to its end in the first step after its
    // delay, unless it loops endlessly.
    h.duration = std::max(0.0f, duration);
    h.start0 = 0;
    // Holds the end itself for now; Capture turns it into a change unless the tween is relative.
    h.change0 = end[0];
    h.target = 0;
    h.flags = 0;
    h.ease = uint8_t(Ease::OutQuad);
    h.kind = uint8_t(kind);
    Cold& c = ColdAt(slot);
    c.n = uint8_t(std::clamp(n, 1, 4));
    for (int i = 1; i < c.n; ++i) {
        c.start[i - 1] = 0;
        c.change[i - 1] = end[i];
    }
    c.loops = 1;
    c.seq = ++seq_;
    // The current walk does not reach entries added behind it, but SetUpdate may move this tween
    // to the other clock, whose step could still come in the same frame. The stamp holds it back
    // there.
    if (depth_ > 0) {
        h.flags |= kFresh;
        c.bornFrame = clock_.frameCount;
    }
    // Every tween begins on scaled time. Having the highest seq so far, it keeps the list in order
    // at the end.
    scaled_.push_back(slot);
    Attach(slot, target);
    return slot;
}

TweenHandle TweenEngine::HandleOf(uint32_t slot) const { return TweenHandle(index_, slot, gen_[slot]); }

void TweenEngine::SetLoops(uint32_t slot, int loops) {
    ColdAt(slot).loops = loops;
    Hot& h = HotAt(slot);
    // The switch has to follow the count, since Apply and TotalOf take a tween without it as a
    // single pass.
    h.flags = uint16_t(loops != 1 ? (h.flags | kLooping) : (h.flags & ~kLooping));
}

// The caller removes the slot from the clock lists as well. A slot left there would be stepped
// again as soon as a new tween took it.
void TweenEngine::Free(uint32_t slot) {
    Detach(slot);
    Hot& h = HotAt(slot);
    Cold& c = ColdAt(slot);
    DestroyAccess(h, c);
    c.onUpdate = nullptr;
    c.onComplete = nullptr;
    c.onKill = nullptr;
    c.curve = nullptr;
    c.id.clear();
    h.flags = kKilled;
    // From here on handles miss this slot and the scans by id pass over it.
    gen_[slot] = 0;
    free_.push_back(slot);
}

// ---- engine: targets ------------------------------------------------------------------------

uint32_t TweenEngine::FindTarget(const Object* target) const { return targetIndex_.Find(target); }

void TweenEngine::MapTarget(uint32_t rec) {
    targetIndex_.Insert(targets_[rec].object, rec);
    targets_[rec].mapped = true;
}

// Erases by address, so call it only for a mapped record: for an unmapped one it would remove the
// entry of the newer object at the same address.
void TweenEngine::UnmapTarget(uint32_t rec) {
    targetIndex_.Erase(targets_[rec].object);
    targets_[rec].mapped = false;
}

void TweenEngine::Attach(uint32_t slot, const Object* target) {
    // Also the final state when there is no target.
    HotAt(slot).target = 0;
    if (!target) return;
    uint32_t rec = FindTarget(target);
    if (rec != kNone && targets_[rec].life.expired()) {
        // Another object lived here before: its tweens are dead; this one starts its own list.
        UnmapTarget(rec);
        rec = kNone;
    }
    if (rec == kNone) {
        if (!freeTargets_.empty()) {
            rec = freeTargets_.back();
            freeTargets_.pop_back();
        } else {
            rec = uint32_t(targets_.size());
            targets_.emplace_back();
        }
        Target& t = targets_[rec];
        t.object = target;
        t.life = target->Life();
        t.head = t.tail = kNone;
        t.count = 0;
        MapTarget(rec);
    }
    // Taken only now, because adding a record above may have moved the vector's elements.
    Target& t = targets_[rec];
    Cold& c = ColdAt(slot);
    // Appended whatever its age: a tween brought here by SetTarget can be older than those before
    // it, which is why KillGathered sorts.
    c.prev = t.tail;
    c.next = kNone;
    if (t.tail != kNone) ColdAt(t.tail).next = slot;
    else t.head = slot;
    t.tail = slot;
    ++t.count;
    // Stored plus one, so that record 0 differs from no target.
    HotAt(slot).target = rec + 1;
}

void TweenEngine::Detach(uint32_t slot) {
    const uint32_t ref = HotAt(slot).target;
    if (ref == 0) return;
    HotAt(slot).target = 0;
    Target& t = targets_[ref - 1];
    Cold& c = ColdAt(slot);
    if (c.prev != kNone) ColdAt(c.prev).next = c.next;
    else t.head = c.next;
    if (c.next != kNone) ColdAt(c.next).prev = c.prev;
    else t.tail = c.prev;
    c.prev = c.next = kNone;
    // The last tween to leave gives the record back for reuse, so a record in use has at least one
    // tween.
    if (--t.count == 0) {
        // A record replaced by a newer object at its address is already out of the index, and the
        // entry there now is not its own.
        if (t.mapped) UnmapTarget(ref - 1);
        t.object = nullptr;
        t.life.reset();
        freeTargets_.push_back(ref - 1);
    }
}

// ---- engine: running ------------------------------------------------------------------------

void TweenEngine::Capture(uint32_t slot) {
    // Runs at the first step past the delay, or when an unstarted tween is completed, so the start
    // is the value at that moment and not at creation.
    float got[4] = {};
    Hot& h = HotAt(slot);
    Cold& c = ColdAt(slot);
    GetValue(h, c, got);
    const bool relative = h.flags & kRelative;
    h.start0 = got[0];
    // From 2 with an end of 10 the change becomes 8. A relative tween keeps 10 as its change and
    // ends at 12.
    if (!relative) h.change0 = h.change0 - got[0];
    for (int i = 1; i < c.n; ++i) {
        c.start[i - 1] = got[i];
        if (!relative) c.change[i - 1] = c.change[i - 1] - got[i];
    }
    h.flags |= kStarted;
}

// Sets the value at `position` seconds past the delay.
void TweenEngine::Apply(uint32_t slot, double position) {
    Hot& h = HotAt(slot);
    int loop = 0;
    float local = 1;
    if (!(h.flags & (kLooping | kCurve)) && h.duration > 0 && position < double(h.duration)) {
        // One pass, not yet at its end: what the general case below computes, one division
        // sooner (there, the whole passes are 0, or 1 only where the quotient rounds to 1,
        // which clamps to the same end).
        local = float(position / h.duration);
        const float e = EvaluateInline(Ease(h.ease), local);
        if (h.kind == kFloat) {  // the common case: one value, no second record
            h.Set<vt::Function<void(float)>>()(h.start0 + h.change0 * e);
            return;
        }
    } else {
        const int loops = (h.flags & kLooping) ? ColdAt(slot).loops : 1;
        if (h.duration > 0) {
            // With a duration of 2 and 3 loops, position 5 gives loop 2 with 1 second left over,
            // so local is 0.5.
            double total = loops < 0 ? position : std::min(position, double(h.duration) * loops);
            loop = int(total / h.duration);
            double rest = total - double(loop) * h.duration;
            // Exactly at the end, position 6 of that example, the quotient is 3, one past the last
            // loop. Stepping back to loop 2 with a full rest gives the end of that pass and not
            // the start of another.
            if (loops >= 0 && loop >= loops) {
                loop = loops - 1;
                rest = h.duration;
            }
            local = float(rest / h.duration);
        } else if (loops > 0) {
            // Without a duration local stays 1, and the last loop decides which end a Yoyo tween
            // stops at.
            loop = loops - 1;
        }
    }
    const LoopType type = h.Loop();
    // Odd passes run back, so a Yoyo tween with 2 loops finishes at its start value: loop 1, local
    // 1, t 0.
    const bool backwards = type == LoopType::Yoyo && (loop % 2 == 1);
    const float t = backwards ? 1 - local : local;
    // A custom curve gets its input clamped here; EvaluateInline clamps its own.
    const float e = (h.flags & kCurve) ? ColdAt(slot).curve(std::clamp(t, 0.0f, 1.0f)) : EvaluateInline(Ease(h.ease), t);
    Hot& k = HotAt(slot);  // a custom curve may have made tweens; the records stay put
    float out[4];
    out[0] = k.start0 + k.change0 * e;
    if (k.kind != kFloat) {
        const Cold& c = ColdAt(slot);
        // A single-axis node tween has n = 1 and leaves the other elements unset; SetValue reads
        // only the first for it.
        for (int i = 1; i < c.n; ++i)
            out[i] = c.start[i - 1] + c.change[i - 1] * e;
    }
    SetValue(k, out);
}

static double TotalOf(const Hot& h, const Cold& c) {
    const int loops = (h.flags & kLooping) ? c.loops : 1;
    // The delay is not included. A duration of 0.5 with 4 loops gives 2; an endless tween gets
    // infinity, which no position reaches.
    return loops < 0 ? INFINITY : double(h.duration) * std::max(loops, 1);
}

void TweenEngine::KillTween(uint32_t slot, bool complete) {
    if (HotAt(slot).flags & kKilled) return;
    // Set before any callback, so that a kill from inside one returns at the line above and the
    // callbacks do not run twice.
    HotAt(slot).flags |= kKilled;
    // The slot stays listed and its handle valid until a step ends and sweeps.
    dirty_ = true;
    if (TargetDead(slot)) return;  // its object is gone: nothing of it may run any more
    if (complete) {
        // Before the capture, change0 may still hold the end value, and Apply would add it to a
        // start of 0.
        if (!(HotAt(slot).flags & kStarted)) Capture(slot);
        const Hot& h = HotAt(slot);
        const Cold& c = ColdAt(slot);
        const bool forever = (h.flags & kLooping) && c.loops < 0;
        // An endless tween has an infinite total, which Apply could not turn into a loop number,
        // so it gets the time of one pass.
        Apply(slot, forever ? h.duration : TotalOf(h, c));
        // The flags are read again before each callback, because the one before may have removed
        // the next.
        if (HotAt(slot).flags & kOnUpdate) ColdAt(slot).onUpdate();
        if (HotAt(slot).flags & kOnComplete) ColdAt(slot).onComplete();
    }
    if (HotAt(slot).flags & kOnKill) ColdAt(slot).onKill();
}

void TweenEngine::SetRealTime(uint32_t slot, bool realTime) {
    Hot& h = HotAt(slot);
    if (bool(h.flags & kRealTime) == realTime) return;
    const bool killed = h.flags & kKilled;
    h.flags = uint16_t(realTime ? (h.flags | kRealTime) : (h.flags & ~kRealTime));
    if (killed) return;  // swept out of its list as it is
    if (depth_ > 0) {
        // A list may be being walked: the tween changes lists at the sweep.
        if (!(h.flags & kMoving)) {
            // The flag keeps the slot in moves_ only once, however often the clock is switched.
            // The sweep reads kRealTime at the end, so the last choice counts.
            h.flags |= kMoving;
            moves_.push_back(slot);
        }
        // Without this the step might end with no sweep, and the tween would stay in neither
        // clock's steps.
        dirty_ = true;
        return;
    }
    std::vector<uint32_t>& from = realTime ? scaled_ : real_;
    std::vector<uint32_t>& to = realTime ? real_ : scaled_;
    // Searched from the back, where a tween made recently stands.
    for (size_t i = from.size(); i-- > 0;)
        if (from[i] == slot) {
            from.erase(from.begin() + long(i));
            break;
        }
    InsertInOrder(to, slot);
}

void TweenEngine::InsertInOrder(std::vector<uint32_t>& list, uint32_t slot) {
    // Usually at the end: a tween is set up right after it is made.
    const uint64_t seq = ColdAt(slot).seq;
    // With seqs 3, 7 and 9 listed, 8 goes between 7 and 9.
    size_t at = list.size();
    while (at > 0 && ColdAt(list[at - 1]).seq > seq) --at;
    list.insert(list.begin() + long(at), slot);
}

void TweenEngine::Sweep() {
    dirty_ = false;
    for (bool realTime : {false, true}) {
        std::vector<uint32_t>& list = realTime ? real_ : scaled_;
        std::erase_if(list, [&](uint32_t slot) {
            const uint16_t f = HotAt(slot).flags;
            // Tested before kKilled: a tween that is both leaves its list here and is freed once,
            // in the loop over moves_ below.
            if (f & kMoving) return true;
            if (f & kKilled) {
                Free(slot);
                return true;
            }
            return false;
        });
    }
    for (uint32_t slot : moves_) {
        Hot& h = HotAt(slot);
        if (!(h.flags & kMoving)) continue;
        h.flags &= uint16_t(~kMoving);
        if (h.flags & kKilled) {
            Free(slot);
            continue;
        }
        // It may return to the list it came from, if its clock was switched back before the sweep.
        InsertInOrder((h.flags & kRealTime) ? real_ : scaled_, slot);
    }
    moves_.clear();
}

void TweenEngine::Step(bool realTime) {
    // With a time scale of 0 the scaled delta is 0, so those tweens keep their position while the
    // real-time ones go on.
    const double dt = realTime ? clock_.unscaledDeltaTime : clock_.deltaTime;
    const std::vector<uint32_t>& list = realTime ? real_ : scaled_;
    // The value the masked flags must have in the test below: right clock, not killed, not paused
    // and not changing lists, in one comparison.
    const uint16_t clockFlag = realTime ? kRealTime : 0;
    ++depth_;
    // During a step the list only grows at its end, and removal waits for the sweep, so these
    // first entries keep their places. They are read by index because growth can move the list's
    // storage.
    const size_t count = list.size();  // tweens made meanwhile wait for the next frame
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < count; ++i) {
        // List order need not follow slot order, so the record needed 16 entries from now is
        // fetched into the cache ahead of time.
        if (i + kAhead < count) __builtin_prefetch(&HotAt(list[i + kAhead]));
        const uint32_t slot = list[i];
        Hot& h = HotAt(slot);  // records never move, whatever the callbacks make
        if ((h.flags & (kKilled | kPaused | kRealTime | kMoving)) != clockFlag) continue;
        if (h.flags & kFresh) {
            if (ColdAt(slot).bornFrame == clock_.frameCount) continue;
            h.flags &= uint16_t(~kFresh);
        }
        // Comes before the capture, so that no getter or setter runs for an object that is gone.
        // The tween ends without its callbacks.
        if (h.target != 0 && targets_[h.target - 1].life.expired()) {
            h.flags |= kKilled;
            dirty_ = true;
            continue;
        }
        h.elapsed += dt;
        if (h.elapsed < h.delay) continue;
        if (!(h.flags & kStarted)) Capture(slot);
        // Time beyond the delay is not lost: 0.52 elapsed with a delay of 0.5 starts the tween at
        // 0.02.
        const double position = h.elapsed - h.delay;
        // The position is at least 0 here, so a duration above it is not 0 and the division below
        // is defined.
        if (!(h.flags & (kLooping | kOnUpdate)) && position < double(h.duration)) {
            // Under way, one pass, nothing to call back: the common case, done here for one
            // value (as Apply would), handed to Apply otherwise.
            if (h.kind == kFloat && !(h.flags & kCurve)) {
                const float e = EvaluateInline(Ease(h.ease), float(position / h.duration));
                h.Set<vt::Function<void(float)>>()(h.start0 + h.change0 * e);
            } else {
                Apply(slot, position);
            }
            continue;
        }
        const double total = TotalOf(h, ColdAt(slot));
        const bool done = position >= total;
        // A last step that overshoots is held to the total, so the tween lands on its final value
        // whatever the frame time.
        Apply(slot, done ? total : position);
        // The setter has just run and may have destroyed the target, so that is checked again, as
        // it is after each callback below.
        if (h.flags & kOnUpdate && !TargetDead(slot)) ColdAt(slot).onUpdate();
        // If the setter or onUpdate killed this tween, KillTween has dealt with its callbacks
        // already.
        if (done && !(h.flags & kKilled)) {
            // Set before onComplete, so that a Kill from inside it finds nothing left to do.
            h.flags |= kKilled;
            dirty_ = true;
            if (!TargetDead(slot)) {
                if (h.flags & kOnComplete) ColdAt(slot).onComplete();
                if (h.flags & kOnKill && !TargetDead(slot)) ColdAt(slot).onKill();
            }
        }
    }
    // Only the outermost step sweeps: a nested one would remove entries from a list that is still
    // being walked.
    if (--depth_ == 0 && dirty_) Sweep();
}

// ---- engine: by target and by id ------------------------------------------------------------

// One order type for every kind of kill: each would otherwise carry its own copy of the sort.
namespace {
struct BySeq {
    template <class G>
    bool operator()(const G& a, const G& b) const { return a.seq < b.seq; }
};
}  // namespace

// Kills the snapshot scratch_[base..] (oldest first) whose tweens still match; callbacks may
// make or kill tweens meanwhile, and nested kills stack their own snapshots above this one.
template <class Pred>
int TweenEngine::KillGathered(size_t base, bool complete, Pred stillMatches) {
    // Fixed before any callback: nested kills push above this point and shrink back to it when
    // they finish.
    const size_t end = scratch_.size();
    std::sort(scratch_.begin() + long(base), scratch_.end(), BySeq{});
    int n = 0;
    for (size_t k = base; k < end; ++k) {
        // Copied, because a nested kill can make scratch_ grow and move its storage.
        const Gathered g = scratch_[k];
        // Sorting puts two entries for one tween next to each other, and the second is passed
        // over.
        if (k > base && scratch_[k - 1].slot == g.slot && scratch_[k - 1].gen == g.gen) continue;
        // Earlier callbacks may have ended this tween, given its slot to another, or changed its
        // target or id since the snapshot was taken.
        if (!Valid(g.slot, g.gen) || (HotAt(g.slot).flags & kKilled) || TargetDead(g.slot) || !stillMatches(g.slot)) continue;
        KillTween(g.slot, complete);
        ++n;
    }
    // Restores the length found on entry, which an enclosing kill relies on.
    scratch_.resize(base);
    return n;
}

bool TweenEngine::IdIs(uint32_t slot, uint32_t hash, std::string_view id) const {
    // Cheapest test first: the string lies in the cold record and is read only when the hash
    // matches.
    return gen_[slot] != 0 && idHash_[slot] == hash && ColdAt(slot).id == id;
}

int TweenEngine::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const uint32_t rec = FindTarget(target);
    // The index may still hold the record of a dead object at this address; its tweens are not the
    // caller's.
    if (rec == kNone || targets_[rec].life.expired()) return 0;
    const size_t base = scratch_.size();
    // Gathered first and killed afterwards, since callbacks can attach or detach tweens and so
    // change the links being followed.
    for (uint32_t s = targets_[rec].head; s != kNone; s = ColdAt(s).next)
        if (!(HotAt(s).flags & kKilled)) scratch_.push_back({ColdAt(s).seq, s, gen_[s]});
    // Leaves out a tween that a callback has moved to another target meanwhile.
    return KillGathered(base, complete, [&](uint32_t s) { return HotAt(s).target == rec + 1; });
}

int TweenEngine::Kill(std::string_view id, bool complete) {
    const uint32_t hash = HashId(id);
    const size_t base = scratch_.size();
    // Looks at every slot ever used, so the cost follows the highest number of tweens at one time
    // and not the number of matches.
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (IdIs(s, hash, id) && !(HotAt(s).flags & kKilled)) scratch_.push_back({ColdAt(s).seq, s, gen_[s]});
    return KillGathered(base, complete, [&](uint32_t s) { return ColdAt(s).id == id; });
}

void TweenEngine::KillAll() {
    // Unlike KillTween this runs no callbacks and writes no final values.
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (gen_[s] != 0) HotAt(s).flags |= kKilled;
    dirty_ = true;
    if (depth_ == 0) Sweep();  // a step in progress sweeps them out itself
}

int TweenEngine::Pause(std::string_view id) {
    const uint32_t hash = HashId(id);
    int n = 0;
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (IdIs(s, hash, id) && !(HotAt(s).flags & kKilled)) {
            // Tweens that were paused already are counted too.
            HotAt(s).flags |= kPaused;
            ++n;
        }
    return n;
}
int TweenEngine::Play(std::string_view id) {
    const uint32_t hash = HashId(id);
    int n = 0;
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (IdIs(s, hash, id) && !(HotAt(s).flags & kKilled)) {
            HotAt(s).flags &= uint16_t(~kPaused);
            ++n;
        }
    return n;
}
bool TweenEngine::Exists(std::string_view id) const {
    const uint32_t hash = HashId(id);
    // A paused tween, or one still in its delay, exists as well.
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (IdIs(s, hash, id) && !(HotAt(s).flags & kKilled) && !TargetDead(s)) return true;
    return false;
}
bool TweenEngine::IsPlaying(std::string_view id) const {
    const uint32_t hash = HashId(id);
    // One unpaused match is enough, even while it waits out its delay.
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (IdIs(s, hash, id) && !(HotAt(s).flags & (kKilled | kPaused)) && !TargetDead(s)) return true;
    return false;
}
int TweenEngine::Count() const {
    int n = 0;
    // Killed tweens waiting for the sweep keep their generation, so the flag has to be checked as
    // well.
    for (uint32_t s = 0; s < gen_.size(); ++s)
        if (gen_[s] != 0 && !(HotAt(s).flags & kKilled) && !TargetDead(s)) ++n;
    return n;
}

// ---- static entry points ----------------------------------------------------------------------

namespace Tweens {

TweenHandle Float(const Object* target, vt::Function<float()> get, vt::Function<void(float)> set, float end,
                  float duration) {
    // The end is passed by address only for the length of the call, as Allocate copies the values
    // into the slot.
    return Maker::Fns(target, kFloat, 1, &end, duration, std::move(get), std::move(set));
}

TweenHandle Vector2(const Object* target, vt::Function<Vec2()> get, vt::Function<void(Vec2)> set, Vec2 end,
                    float duration) {
    const float e[2] = {end.x, end.y};
    return Maker::Fns(target, kVec2, 2, e, duration, std::move(get), std::move(set));
}

TweenHandle Colour(const Object* target, vt::Function<Color()> get, vt::Function<void(Color)> set, Color end,
                   float duration) {
    // Same order as GetValue and SetValue use for colours: r, g, b, a.
    const float e[4] = {end.r, end.g, end.b, end.a};
    return Maker::Fns(target, kColour, 4, e, duration, std::move(get), std::move(set));
}

namespace {
TweenHandle World3(Node* n, int axis, Vec3 end, float d) {
    const float e[3] = {end.x, end.y, end.z};
    // For one axis, n is 1 and the pointer leads straight to its value: MoveY to 5 makes e = {0,
    // 5, 0} and passes &e[1]. The node is also the target, so the tween ends with it and Kill
    // finds it by the node.
    return Maker::Node(n, kNodeWorld, axis < 0 ? 3 : 1, axis < 0 ? e : &e[axis], d, NodeWorld{n, axis});
}
TweenHandle Local3(Node* n, Vec3 Node::*member, int axis, Vec3 end, float d) {
    const float e[3] = {end.x, end.y, end.z};
    // Steps write the chosen member of the node directly, without going through a setter method as
    // World3 does.
    return Maker::Node(n, kNodeLocal, axis < 0 ? 3 : 1, axis < 0 ? e : &e[axis], d, NodeLocal{n, member, axis});
}
}  // namespace

TweenHandle Move(Node* n, Vec3 end, float d) { return World3(n, -1, end, d); }
TweenHandle MoveX(Node* n, float end, float d) { return World3(n, 0, {end, 0, 0}, d); }
TweenHandle MoveY(Node* n, float end, float d) { return World3(n, 1, {0, end, 0}, d); }
TweenHandle LocalMove(Node* n, Vec3 end, float d) { return Local3(n, &Node::localPosition, -1, end, d); }
TweenHandle LocalMoveX(Node* n, float end, float d) { return Local3(n, &Node::localPosition, 0, {end, 0, 0}, d); }
TweenHandle LocalMoveY(Node* n, float end, float d) { return Local3(n, &Node::localPosition, 1, {0, end, 0}, d); }
// The angles are eased as plain numbers: from 350 to 10 the node turns back through 180 and does
// not take the short way over 360.
TweenHandle LocalRotate(Node* n, Vec3 end, float d) { return Local3(n, &Node::localEulerAngles, -1, end, d); }
TweenHandle LocalRotateAdd(Node* n, Vec3 delta, float d) {
    const float e[3] = {delta.x, delta.y, delta.z};
    // 7 sets all three axis bits, so every angle gets its share of the delta, even a share of 0.
    return Maker::Node(n, kNodeAdd, 3, e, d, NodeAdd{n, &Node::localEulerAngles, 7, Vec3{}});
}
TweenHandle BlendableLocalMoveBy(Node* n, Vec3 delta, float d) {
    const float e[3] = {delta.x, delta.y, delta.z};
    // A delta of (0, 2, 0) gives 2, so only y is written.
    const uint32_t axes = (delta.x != 0 ? 1u : 0u) | (delta.y != 0 ? 2u : 0u) | (delta.z != 0 ? 4u : 0u);
    return Maker::Node(n, kNodeAdd, 3, e, d, NodeAdd{n, &Node::localPosition, axes, Vec3{}});
}
TweenHandle Scale(Node* n, Vec3 end, float d) { return Local3(n, &Node::localScale, -1, end, d); }
TweenHandle Scale(Node* n, float end, float d) { return Scale(n, Vec3{end, end, end}, d); }

// These act on the engine of the world W() returns at the time of the call, whereas a handle finds
// the engine that made it.
int Kill(const Object* target, bool complete) { return W().tweens.Kill(target, complete); }
int Kill(std::string_view id, bool complete) { return W().tweens.Kill(id, complete); }
int Pause(std::string_view id) { return W().tweens.Pause(id); }
int Play(std::string_view id) { return W().tweens.Play(id); }
bool Exists(std::string_view id) { return W().tweens.Exists(id); }
bool IsPlaying(std::string_view id) { return W().tweens.IsPlaying(id); }

}  // namespace Tweens
}  // namespace vt
