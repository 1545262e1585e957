/*
 * Runs value animations: a tween reads its start value through an access, then writes eased values
 * back step by step until its duration and loops are used up. The entry points in Tweens allocate
 * a slot and return a handle made of engine index, slot and generation, so a setter called after
 * the tween is gone does nothing. Step advances the list of one clock. Kills only set a flag, and
 * Sweep frees the slots once no step is running. Callbacks may make or kill tweens in the middle
 * of a step, which is why lists are walked by index and slots are freed late.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "platform/Clock.h"
#include "platform/Scene.h"
#include "platform/World.h"

namespace vt {

// Maps progress, clamped to 0..1, to eased progress. The Back curves leave that range on the way:
// OutQuad at 0.5 gives 0.5 * 1.5 = 0.75, but InBack at 0.5 gives 0.25 * (1.35079 - 1.70158), about
// -0.088.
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

namespace tween_detail {

constexpr uint32_t kNone = 0xffffffffu;

// Bits of Hot::flags. kKilled only marks a tween: its slot, callbacks and handle stay until Sweep
// calls Free. The loop type fills bits 11 and 12, so a further flag must start at bit 13.
enum Flag : uint16_t {
    kKilled = 1 << 0,
    kPaused = 1 << 1,
    kStarted = 1 << 2,
    kFresh = 1 << 3,  // made by a callback during a step: waits for the next frame
    kRealTime = 1 << 4,
    kRelative = 1 << 5,
    kOnUpdate = 1 << 6,
    kOnComplete = 1 << 7,
    kOnKill = 1 << 8,
    kCurve = 1 << 9,
    kMoving = 1 << 10,  // changed clock during a step: joins its new list at the sweep
    kLoopShift = 11,    // two bits of LoopType
};

// What a step reads of every tween, in one cache line.
struct Hot {
    double elapsed;
    float delay, duration;
    float start[4];
    float change[4];  // the end values until the start is captured
    int32_t loops;
    uint32_t target;  // target record + 1, 0 for none
    uint32_t idHash;
    uint16_t flags;
    uint8_t n;
    uint8_t ease;

    LoopType Loop() const { return LoopType((flags >> kLoopShift) & 3); }
    // Length of all loops without the delay. Infinity for endless loops means that Step finds no
    // position to be the end, even with a duration of 0.
    double Total() const { return loops < 0 ? INFINITY : double(duration) * std::max(loops, 1); }
};
static_assert(sizeof(Hot) == 64, "one cache line per tween");

// How a tween reads and writes its value: a small object in place, behind a table of calls.
struct AccessOps {
    void (*get)(void*, float*);
    void (*set)(void*, const float*);
    void (*destroy)(void*);
};

// The object lives inside buf and is reached through ops. A null ops means that buf holds nothing,
// and Get or Set must not be called then.
struct Access {
    static constexpr size_t kSize = 64;
    const AccessOps* ops = nullptr;
    alignas(alignof(std::max_align_t)) unsigned char buf[kSize];

    template <class A, class... Args>
    void Emplace(Args&&... args) {
        static_assert(sizeof(A) <= kSize && alignof(A) <= alignof(std::max_align_t));
        static constexpr AccessOps ops_{[](void* b, float* out) { static_cast<A*>(b)->Get(out); },
                                        [](void* b, const float* in) { static_cast<A*>(b)->Set(in); },
                                        [](void* b) { static_cast<A*>(b)->~A(); }};
        // Destroys an earlier object before its bytes are reused. ops is set last, so a
        // constructor that throws leaves the access empty.
        Reset();
        new (buf) A{std::forward<Args>(args)...};
        ops = &ops_;
    }
    void Reset() {
        if (ops) ops->destroy(buf);
        ops = nullptr;
    }
    void Get(float* out) { ops->get(buf, out); }
    void Set(const float* in) { ops->set(buf, in); }
};

// What a step reads only now and then.
struct Cold {
    std::function<void()> onUpdate, onComplete, onKill;
    std::function<float(float)> curve;
    std::string id;
    uint64_t seq = 0;
    int64_t bornFrame = 0;
    uint32_t prev = kNone, next = kNone;  // the target's list of tweens
};

struct Slot {
    Access access;
    Cold cold;
    ~Slot() { access.Reset(); }
};

// One target object and the list of its tweens, oldest first.
struct Target {
    const Object* object = nullptr;
    // Expires with the object, which is how a new object at a reused address is told from the
    // first one.
    std::weak_ptr<char> life;
    uint32_t head = kNone, tail = kNone, count = 0;
    // Whether table_ still leads here. Attach has it cleared when a new object turns up at the
    // same address while dead tweens still hold this record.
    bool mapped = false;
};

// The accesses the entry points use.
struct Fns1 {
    std::function<float()> get;
    std::function<void(float)> set;
    void Get(float* v) { v[0] = get(); }
    void Set(const float* v) { set(v[0]); }
};
struct Fns2 {
    std::function<Vec2()> get;
    std::function<void(Vec2)> set;
    void Get(float* v) { Vec2 p = get(); v[0] = p.x; v[1] = p.y; }
    void Set(const float* v) { set({v[0], v[1]}); }
};
struct Fns3 {
    std::function<Vec3()> get;
    std::function<void(Vec3)> set;
    void Get(float* v) { Vec3 p = get(); v[0] = p.x; v[1] = p.y; v[2] = p.z; }
    void Set(const float* v) { set({v[0], v[1], v[2]}); }
};
struct FnsColour {
    std::function<Color()> get;
    std::function<void(Color)> set;
    void Get(float* v) { Color c = get(); v[0] = c.r; v[1] = c.g; v[2] = c.b; v[3] = c.a; }
    void Set(const float* v) { set({v[0], v[1], v[2], v[3]}); }
};
struct FnsN {
    std::function<void(float*)> get;
    std::function<void(const float*)> set;
    void Get(float* v) { get(v); }
    void Set(const float* v) { set(v); }
};
float& Axis(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
// A node's local vector (position, angles, scale): all of it, or one axis.
struct NodeLocal {
    // Not owned. Local3 makes the node the tween's target too, and Step and KillTween test that
    // target's life before they go on to the value.
    Node* node;
    Vec3 Node::*member;
    int axis;  // -1: all three
    void Get(float* v) {
        Vec3& m = node->*member;
        if (axis < 0) { v[0] = m.x; v[1] = m.y; v[2] = m.z; }
        else v[0] = Axis(m, axis);
    }
    void Set(const float* v) {
        Vec3& m = node->*member;
        if (axis < 0) m = {v[0], v[1], v[2]};
        else Axis(m, axis) = v[0];
    }
};
// A node's world position: all of it, or one axis.
struct NodeWorld {
    Node* node;
    int axis;
    void Get(float* v) {
        Vec3 p = node->Position();
        if (axis < 0) { v[0] = p.x; v[1] = p.y; v[2] = p.z; }
        else v[0] = Axis(p, axis);
    }
    void Set(const float* v) {
        if (axis < 0) {
            node->SetPosition({v[0], v[1], v[2]});
            return;
        }
        Vec3 p = node->Position();
        Axis(p, axis) = v[0];
        node->SetPosition(p);
    }
};
// Tweens the amount added so far and applies only its change each step, so the rotation
// keeps whatever else turns the node meanwhile (another add, a script, a clip).
struct NodeRotateAdd {
    Node* node;
    Vec3 added;
    // Reports 0 as the start, so the tween's end value is the whole amount to add.
    void Get(float* v) { added = {}; v[0] = v[1] = v[2] = 0; }
    void Set(const float* v) {
        const Vec3 now{v[0], v[1], v[2]};
        // With now at 25 after an earlier 10, the node turns by 15; adding now itself would count
        // the first 10 twice.
        node->localEulerAngles += now - added;
        added = now;
    }
};

// Only a filter for the searches by id: two ids may share a hash, so a match is confirmed on the
// string.
uint32_t HashId(const std::string& id) {
    uint32_t h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    return h;
}

// Slots come in chunks of 256: slot 600 is entry 88 of chunk 2.
constexpr uint32_t kChunkBits = 8, kChunk = 1u << kChunkBits;

// Live engines, so that a handle can find its own (or learn that it is gone).
std::vector<TweenEngine*>& Engines() {
    // Allocated and not deleted, so an engine destroyed during program exit can still clear its
    // entry.
    static auto* engines = new std::vector<TweenEngine*>(1, nullptr);  // index 0: none
    return *engines;
}
// Generations are unique across engines: a handle never matches a later tween in a reused slot.
uint32_t g_generation = 0;
uint32_t NextGeneration() {
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}

}  // namespace tween_detail

using namespace tween_detail;

// ---- handle ---------------------------------------------------------------------------------

TweenEngine* TweenHandle::Engine() const {
    if (engine_ == 0) return nullptr;
    auto& engines = Engines();
    TweenEngine* e = engine_ < engines.size() ? engines[engine_] : nullptr;
    return e && e->Valid(slot_, gen_) ? e : nullptr;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->hot_[slot_];
        h.ease = uint8_t(ease);
        h.flags &= uint16_t(~kCurve);
        e->SlotAt(slot_).cold.curve = nullptr;
    }
    return *this;
}
TweenHandle& TweenHandle::SetEase(std::function<float(float)> c) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->hot_[slot_];
        h.flags = uint16_t(c ? (h.flags | kCurve) : (h.flags & ~kCurve));
        e->SlotAt(slot_).cold.curve = std::move(c);
    }
    return *this;
}
TweenHandle& TweenHandle::SetDelay(float seconds) {
    if (TweenEngine* e = Engine()) e->hot_[slot_].delay = seconds;
    return *this;
}
TweenHandle& TweenHandle::SetLoops(int loops, LoopType type) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->hot_[slot_];
        h.loops = loops == 0 ? 1 : loops;
        // Both type bits are cleared before the new type goes in; or-ing alone would turn type 1
        // followed by type 2 into 3.
        h.flags = uint16_t((h.flags & ~(3u << kLoopShift)) | (unsigned(type) << kLoopShift));
    }
    return *this;
}
TweenHandle& TweenHandle::SetRelative(bool relative) {
    if (TweenEngine* e = Engine()) {
        Hot& h = e->hot_[slot_];
        h.flags = uint16_t(relative ? (h.flags | kRelative) : (h.flags & ~kRelative));
    }
    return *this;
}
TweenHandle& TweenHandle::SetUpdate(bool realTime) {
    if (TweenEngine* e = Engine()) e->SetRealTime(slot_, realTime);
    return *this;
}
TweenHandle& TweenHandle::SetId(std::string id) {
    if (TweenEngine* e = Engine()) {
        e->hot_[slot_].idHash = HashId(id);
        e->SlotAt(slot_).cold.id = std::move(id);
    }
    return *this;
}
// Moves the tween to the end of the new target's list. Null leaves it without a target, so no
// object's death stops it. The access still writes to what it was made for.
TweenHandle& TweenHandle::SetTarget(const Object* target) {
    if (TweenEngine* e = Engine()) {
        e->Detach(slot_);
        e->Attach(slot_, target);
    }
    return *this;
}
namespace {
void SetCallback(TweenEngine* e, Hot& h, std::function<void()>& slot, std::function<void()> fn, uint16_t flag) {
    (void)e;
    h.flags = uint16_t(fn ? (h.flags | flag) : (h.flags & ~flag));
    slot = std::move(fn);
}
}  // namespace
TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
    if (TweenEngine* e = Engine()) SetCallback(e, e->hot_[slot_], e->SlotAt(slot_).cold.onUpdate, std::move(fn), kOnUpdate);
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (TweenEngine* e = Engine())
        SetCallback(e, e->hot_[slot_], e->SlotAt(slot_).cold.onComplete, std::move(fn), kOnComplete);
    return *this;
}
TweenHandle& TweenHandle::OnKill(std::function<void()> fn) {
    if (TweenEngine* e = Engine()) SetCallback(e, e->hot_[slot_], e->SlotAt(slot_).cold.onKill, std::move(fn), kOnKill);
    return *this;
}
void TweenHandle::Kill(bool complete) {
    if (TweenEngine* e = Engine())
        if (!(e->hot_[slot_].flags & kKilled)) e->KillTween(slot_, complete);
}
void TweenHandle::Pause() {
    if (TweenEngine* e = Engine()) e->hot_[slot_].flags |= kPaused;
}
void TweenHandle::Play() {
    if (TweenEngine* e = Engine()) e->hot_[slot_].flags &= uint16_t(~kPaused);
}
bool TweenHandle::IsActive() const {
    TweenEngine* e = Engine();
    return e && !(e->hot_[slot_].flags & kKilled) && !e->TargetDead(slot_);
}
bool TweenHandle::IsPlaying() const { return IsActive() && !(Engine()->hot_[slot_].flags & kPaused); }

// ---- engine: storage ------------------------------------------------------------------------

TweenEngine::TweenEngine(const Clock& clock) : clock_(clock) {
    auto& engines = Engines();
    // Takes over the index of a destroyed engine if there is one. Old handles with that index
    // still fail, because generations are shared by all engines.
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
    table_.assign(64, 0);
}

// Handles to this engine resolve to null from now on. Tweens still running are dropped without
// OnComplete or OnKill.
TweenEngine::~TweenEngine() { Engines()[index_] = nullptr; }

// Chunks stay where they are once made, so a Slot reference survives new tweens. One into hot_ may
// not, since that vector can reallocate.
Slot& TweenEngine::SlotAt(uint32_t slot) const { return chunks_[slot >> kChunkBits][slot & (kChunk - 1)]; }
Access& TweenEngine::AccessOf(uint32_t slot) { return SlotAt(slot).access; }

bool TweenEngine::Valid(uint32_t slot, uint32_t gen) const { return slot < gen_.size() && gen_[slot] == gen && gen != 0; }

bool TweenEngine::TargetDead(uint32_t slot) const {
    const uint32_t t = hot_[slot].target;
    return t != 0 && targets_[t - 1].life.expired();
}

// Reuses a freed slot or appends one, and leaves the access empty: the caller has to Emplace one
// before the tween can step. The end values are copied here, so end may point to the caller's
// stack.
uint32_t TweenEngine::Allocate(const Object* target, int n, const float* end, float duration) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = uint32_t(hot_.size());
        if ((slot & (kChunk - 1)) == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunk));
        hot_.push_back({});
        gen_.push_back(0);
    }
    gen_[slot] = NextGeneration();
    Hot& h = hot_[slot];
    h = Hot{};
    h.n = uint8_t(std::clamp(n, 1, 4));
    for (int i = 0; i < h.n; ++i) h.change[i] = end[i];
    h.duration = std::max(0.0f, duration);
    h.loops = 1;
    h.ease = uint8_t(Ease::OutQuad);
    h.idHash = HashId({});
    Cold& c = SlotAt(slot).cold;
    c.seq = ++seq_;
    // The sweep may put such a tween into the other clock's list, whose step can still come in
    // this frame; kFresh and bornFrame hold it back there.
    if (depth_ > 0) {
        h.flags |= kFresh;
        c.bornFrame = clock_.frameCount;
    }
    scaled_.push_back(slot);
    Attach(slot, target);
    return slot;
}

TweenHandle TweenEngine::Finish(uint32_t slot) { return TweenHandle(index_, slot, gen_[slot]); }

template <class A, class... Args>
TweenHandle TweenEngine::MakeWith(const Object* target, int n, const float* end, float duration, Args&&... args) {
    const uint32_t slot = Allocate(target, n, end, duration);
    AccessOf(slot).Emplace<A>(std::forward<Args>(args)...);
    return Finish(slot);
}

TweenHandle TweenEngine::Make(const Object* target, int n, std::function<void(float*)> get,
                              std::function<void(const float*)> set, const float* end, float duration) {
    return MakeWith<FnsN>(target, n, end, duration, std::move(get), std::move(set));
}

// Sweep calls this as the tween leaves its step list. Clearing the functions releases what they
// captured, and generation 0 makes old handles stale before the slot is reused.
void TweenEngine::Free(uint32_t slot) {
    Detach(slot);
    Slot& s = SlotAt(slot);
    s.access.Reset();
    s.cold.onUpdate = nullptr;
    s.cold.onComplete = nullptr;
    s.cold.onKill = nullptr;
    s.cold.curve = nullptr;
    s.cold.id.clear();
    hot_[slot].flags = kKilled;
    gen_[slot] = 0;
    free_.push_back(slot);
}

// ---- engine: targets ------------------------------------------------------------------------

namespace {
// Aligned addresses share their low bits, the very ones the table mask keeps; the mixing brings
// high bits down to them.
size_t HashPointer(const Object* p) {
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(p));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return size_t(x);
}
}  // namespace

// Probes onwards from the hash for the record of this address. Cells hold record + 1, or 0 for
// empty, and MapTarget leaves at least half of them empty, so the loop ends. The record found may
// belong to a dead object, so callers test its life.
uint32_t TweenEngine::FindTarget(const Object* target) const {
    const size_t mask = table_.size() - 1;
    for (size_t i = HashPointer(target) & mask;; i = (i + 1) & mask) {
        const uint32_t e = table_[i];
        if (e == 0) return kNone;
        if (targets_[e - 1].object == target) return e - 1;
    }
}

void TweenEngine::MapTarget(uint32_t rec) {
    // With 64 cells the 33rd target gives 33 * 2 = 66 > 64 and doubles the table. Entries are
    // placed anew because the wider mask changes their cells.
    if ((mapped_ + 1) * 2 > table_.size()) {  // keep the table at most half full
        std::vector<uint32_t> old(table_.size() * 2, 0);
        old.swap(table_);
        const size_t mask = table_.size() - 1;
        for (uint32_t e : old)
            if (e != 0) {
                size_t i = HashPointer(targets_[e - 1].object) & mask;
                while (table_[i] != 0) i = (i + 1) & mask;
                table_[i] = e;
            }
    }
    const size_t mask = table_.size() - 1;
    size_t i = HashPointer(targets_[rec].object) & mask;
    while (table_[i] != 0) i = (i + 1) & mask;
    table_[i] = rec + 1;
    targets_[rec].mapped = true;
    ++mapped_;
}

// rec must be mapped and its object still set: the search starts from the address and stops only
// at the record. Detach therefore clears object afterwards.
void TweenEngine::UnmapTarget(uint32_t rec) {
    const size_t mask = table_.size() - 1;
    size_t i = HashPointer(targets_[rec].object) & mask;
    while (table_[i] != rec + 1) i = (i + 1) & mask;
    // Backward-shift deletion keeps every probe run unbroken.
    for (size_t j = (i + 1) & mask; table_[j] != 0; j = (j + 1) & mask) {
        const size_t home = HashPointer(targets_[table_[j] - 1].object) & mask;
        // Fills the hole i only with an entry whose home is not past the hole. With i = 5 and j =
        // 7, home 5 gives 2 >= 2 and moves; home 6 gives 1 >= 2 and stays, since a search from 6
        // would not look at cell 5.
        if (((j - home) & mask) >= ((j - i) & mask)) {
            table_[i] = table_[j];
            i = j;
        }
    }
    table_[i] = 0;
    targets_[rec].mapped = false;
    --mapped_;
}

void TweenEngine::Attach(uint32_t slot, const Object* target) {
    hot_[slot].target = 0;
    if (!target) return;
    uint32_t rec = FindTarget(target);
    if (rec != kNone && targets_[rec].life.expired()) {
        // Another object lived here before: its tweens are dead; this one starts its own list.
        UnmapTarget(rec);
        // The old record keeps its count and links until its last tween is detached; only the
        // table entry goes now.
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
    Target& t = targets_[rec];
    Cold& c = SlotAt(slot).cold;
    c.prev = t.tail;
    c.next = kNone;
    if (t.tail != kNone) SlotAt(t.tail).cold.next = slot;
    else t.head = slot;
    t.tail = slot;
    ++t.count;
    hot_[slot].target = rec + 1;
}

void TweenEngine::Detach(uint32_t slot) {
    const uint32_t ref = hot_[slot].target;
    if (ref == 0) return;
    hot_[slot].target = 0;
    Target& t = targets_[ref - 1];
    Cold& c = SlotAt(slot).cold;
    if (c.prev != kNone) SlotAt(c.prev).cold.next = c.next;
    else t.head = c.next;
    if (c.next != kNone) SlotAt(c.next).cold.prev = c.prev;
    else t.tail = c.prev;
    c.prev = c.next = kNone;
    if (--t.count == 0) {
        // Already unmapped if a new object took over the address; a search for it in the table
        // would then not end.
        if (t.mapped) UnmapTarget(ref - 1);
        t.object = nullptr;
        t.life.reset();
        freeTargets_.push_back(ref - 1);
    }
}

// ---- engine: running ------------------------------------------------------------------------

void TweenEngine::Capture(uint32_t slot) {
    float got[4] = {};
    AccessOf(slot).Get(got);
    // Fetched after Get, because a getter that makes a tween can move hot_.
    Hot& h = hot_[slot];
    for (int i = 0; i < h.n; ++i) {
        h.start[i] = got[i];
        if (!(h.flags & kRelative)) h.change[i] = h.change[i] - got[i];
    }
    h.flags |= kStarted;
}

// Sets the value at `position` seconds past the delay.
void TweenEngine::Apply(uint32_t slot, double position) {
    const Hot& h = hot_[slot];
    float out[4];
    int loop = 0;
    float local = 1;
    if (h.duration > 0) {
        // Finds the loop and the place in it: duration 2 and 3 loops at position 5 give loop 2,
        // rest 1 and local 0.5.
        double total = h.loops < 0 ? position : std::min(position, double(h.duration) * h.loops);
        loop = int(total / h.duration);
        double rest = total - double(loop) * h.duration;
        // At position 6 of 6 the division gives loop 3, one too many. It becomes the end of loop
        // 2, so the tween stops on its last value and not on a fresh start.
        if (h.loops >= 0 && loop >= h.loops) {
            loop = h.loops - 1;
            rest = h.duration;
        }
        local = float(rest / h.duration);
    } else if (h.loops > 0) {
        loop = h.loops - 1;
    }
    const LoopType type = h.Loop();
    const bool backwards = type == LoopType::Yoyo && (loop % 2 == 1);
    // Mirrored before easing, so the way back retraces the same curve. Two Yoyo loops therefore
    // end on the start value.
    const float t = backwards ? 1 - local : local;
    // Only the input of a custom curve is clamped; a result outside 0..1 overshoots as the Back
    // eases do.
    const float e = (h.flags & kCurve) ? SlotAt(slot).cold.curve(std::clamp(t, 0.0f, 1.0f)) : Evaluate(Ease(h.ease), t);
    const float repeat = type == LoopType::Incremental ? float(loop) : 0.0f;
    for (int i = 0; i < h.n; ++i) {
        // Incremental starts a loop where the one before ended: start 0, change 10 and loop 2 give
        // a base of 20 and an end of 30.
        const float base = h.start[i] + (type == LoopType::Incremental ? h.change[i] * repeat : 0.0f);
        out[i] = base + h.change[i] * e;
    }
    AccessOf(slot).Set(out);
}

// Sets the flag before running callbacks, so one that kills the same tween again returns at the
// top. With complete, the value is set and OnUpdate, OnComplete and OnKill follow in that order;
// without it only OnKill runs.
void TweenEngine::KillTween(uint32_t slot, bool complete) {
    if (hot_[slot].flags & kKilled) return;
    hot_[slot].flags |= kKilled;
    dirty_ = true;
    if (TargetDead(slot)) return;  // its object is gone: nothing of it may run any more
    if (complete) {
        if (!(hot_[slot].flags & kStarted)) Capture(slot);
        const Hot& h = hot_[slot];
        Apply(slot, h.loops < 0 ? h.duration : h.Total());
        if (hot_[slot].flags & kOnUpdate) SlotAt(slot).cold.onUpdate();
        if (hot_[slot].flags & kOnComplete) SlotAt(slot).cold.onComplete();
    }
    if (hot_[slot].flags & kOnKill) SlotAt(slot).cold.onKill();
}

void TweenEngine::SetRealTime(uint32_t slot, bool realTime) {
    Hot& h = hot_[slot];
    if (bool(h.flags & kRealTime) == realTime) return;
    const bool killed = h.flags & kKilled;
    h.flags = uint16_t(realTime ? (h.flags | kRealTime) : (h.flags & ~kRealTime));
    if (killed) return;  // swept out of its list as it is
    if (depth_ > 0) {
        // A list may be being walked: the tween changes lists at the sweep.
        if (!(h.flags & kMoving)) {
            h.flags |= kMoving;
            moves_.push_back(slot);
        }
        dirty_ = true;
        return;
    }
    std::vector<uint32_t>& from = realTime ? scaled_ : real_;
    std::vector<uint32_t>& to = realTime ? real_ : scaled_;
    for (size_t i = from.size(); i-- > 0;)
        if (from[i] == slot) {
            from.erase(from.begin() + long(i));
            break;
        }
    // Into creation order (usually at the end: a tween is set up right after it is made).
    const uint64_t seq = SlotAt(slot).cold.seq;
    size_t at = to.size();
    while (at > 0 && SlotAt(to[at - 1]).cold.seq > seq) --at;
    to.insert(to.begin() + long(at), slot);
}

// Must not run while a step walks the lists, as it erases from them and frees slots; Step and
// KillAll check depth_ for that. Killed and moving tweens are taken out first, then the moving
// ones get their new place.
void TweenEngine::Sweep() {
    dirty_ = false;
    for (bool realTime : {false, true}) {
        std::vector<uint32_t>& list = realTime ? real_ : scaled_;
        std::erase_if(list, [&](uint32_t slot) {
            const uint16_t f = hot_[slot].flags;
            // Comes before the killed test: a tween both moving and killed is freed in the loop
            // over moves_, and freeing it here too would put its slot on free_ twice.
            if (f & kMoving) return true;
            if (f & kKilled) {
                Free(slot);
                return true;
            }
            return false;
        });
    }
    for (uint32_t slot : moves_) {
        Hot& h = hot_[slot];
        if (!(h.flags & kMoving)) continue;
        h.flags &= uint16_t(~kMoving);
        if (h.flags & kKilled) {
            Free(slot);
            continue;
        }
        std::vector<uint32_t>& to = (h.flags & kRealTime) ? real_ : scaled_;
        const uint64_t seq = SlotAt(slot).cold.seq;
        size_t at = to.size();
        while (at > 0 && SlotAt(to[at - 1]).cold.seq > seq) --at;
        to.insert(to.begin() + long(at), slot);
    }
    moves_.clear();
}

// Advances the tweens of one clock. Callbacks can append to the list and so reallocate it, which
// an index survives and an iterator would not.
void TweenEngine::Step(bool realTime) {
    const double dt = realTime ? clock_.unscaledDeltaTime : clock_.deltaTime;
    const std::vector<uint32_t>& list = realTime ? real_ : scaled_;
    const uint16_t clockFlag = realTime ? kRealTime : 0;
    ++depth_;
    const size_t count = list.size();  // tweens made meanwhile wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        const uint32_t slot = list[i];
        Hot* h = &hot_[slot];
        // One comparison for four rules: not killed, not paused, not moving, and on this clock.
        if ((h->flags & (kKilled | kPaused | kRealTime | kMoving)) != clockFlag) continue;
        if (h->flags & kFresh) {
            if (SlotAt(slot).cold.bornFrame == clock_.frameCount) continue;
            h->flags &= uint16_t(~kFresh);
        }
        // A tween whose object is gone ends without callbacks, as they might use that object.
        if (h->target != 0 && targets_[h->target - 1].life.expired()) {
            h->flags |= kKilled;
            dirty_ = true;
            continue;
        }
        h->elapsed += dt;
        // Time past the delay is kept: a delay of 0.1 with a dt of 0.25 starts at position 0.15.
        if (h->elapsed < h->delay) continue;
        if (!(h->flags & kStarted)) {
            Capture(slot);
            h = &hot_[slot];
        }
        const double position = h->elapsed - h->delay;
        const double total = h->Total();
        const bool done = position >= total;
        Apply(slot, done ? total : position);
        if (hot_[slot].flags & kOnUpdate && !TargetDead(slot)) SlotAt(slot).cold.onUpdate();
        // If the setter or OnUpdate killed the tween, that kill has dealt with the callbacks
        // itself, and they must not run again here.
        if (done && !(hot_[slot].flags & kKilled)) {
            hot_[slot].flags |= kKilled;
            dirty_ = true;
            if (!TargetDead(slot)) {
                if (hot_[slot].flags & kOnComplete) SlotAt(slot).cold.onComplete();
                if (hot_[slot].flags & kOnKill && !TargetDead(slot)) SlotAt(slot).cold.onKill();
            }
        }
    }
    // A callback may start a nested step. Only the outermost one sweeps, since the outer walks
    // still index the lists.
    if (--depth_ == 0 && dirty_) Sweep();
}

// ---- engine: by target and by id ------------------------------------------------------------

// Kills the snapshot scratch_[base..] (oldest first) whose tweens still match; callbacks may
// make or kill tweens meanwhile, and nested kills stack their own snapshots above this one.
template <class Pred>
int TweenEngine::KillGathered(size_t base, bool complete, Pred stillMatches) {
    const size_t end = scratch_.size();
    std::sort(scratch_.begin() + long(base), scratch_.end(), [](const Gathered& a, const Gathered& b) { return a.seq < b.seq; });
    int n = 0;
    for (size_t k = base; k < end; ++k) {
        // A copy, since a nested kill can grow scratch_ and move its contents.
        const Gathered g = scratch_[k];
        if (k > base && scratch_[k - 1].slot == g.slot && scratch_[k - 1].gen == g.gen) continue;
        // Callbacks of earlier entries may have freed, killed or changed this one. The result
        // counts only what this call kills.
        if (!Valid(g.slot, g.gen) || (hot_[g.slot].flags & kKilled) || TargetDead(g.slot) || !stillMatches(g.slot)) continue;
        KillTween(g.slot, complete);
        ++n;
    }
    scratch_.resize(base);
    return n;
}

// Follows the target's own list, so the cost depends on its tweens and not on all slots. The list
// is copied first because callbacks may relink it. A null or dead target gives 0.
int TweenEngine::Kill(const Object* target, bool complete) {
    if (!target) return 0;
    const uint32_t rec = FindTarget(target);
    if (rec == kNone || targets_[rec].life.expired()) return 0;
    const size_t base = scratch_.size();
    for (uint32_t s = targets_[rec].head; s != kNone; s = SlotAt(s).cold.next)
        if (!(hot_[s].flags & kKilled)) scratch_.push_back({SlotAt(s).cold.seq, s, gen_[s]});
    return KillGathered(base, complete, [&](uint32_t s) { return hot_[s].target == rec + 1; });
}

// Scans all slots, since there is no table of ids. The string is compared again between callbacks,
// so it must live until the call returns.
int TweenEngine::Kill(const std::string& id, bool complete) {
    const uint32_t hash = HashId(id);
    const size_t base = scratch_.size();
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0 && !(hot_[s].flags & kKilled) && hot_[s].idHash == hash && SlotAt(s).cold.id == id)
            scratch_.push_back({SlotAt(s).cold.seq, s, gen_[s]});
    return KillGathered(base, complete, [&](uint32_t s) { return SlotAt(s).cold.id == id; });
}

// Stops everything where it stands: unlike Kill, it sets no end value and runs no OnKill.
void TweenEngine::KillAll() {
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0) hot_[s].flags |= kKilled;
    dirty_ = true;
    if (depth_ == 0) Sweep();  // a step in progress sweeps them out itself
}

// Counts the matching tweens, whether paused already or not. Paused time is not made up later,
// since Step skips these tweens before it adds to elapsed.
int TweenEngine::Pause(const std::string& id) {
    const uint32_t hash = HashId(id);
    int n = 0;
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0 && !(hot_[s].flags & kKilled) && hot_[s].idHash == hash && SlotAt(s).cold.id == id) {
            hot_[s].flags |= kPaused;
            ++n;
        }
    return n;
}
int TweenEngine::Play(const std::string& id) {
    const uint32_t hash = HashId(id);
    int n = 0;
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0 && !(hot_[s].flags & kKilled) && hot_[s].idHash == hash && SlotAt(s).cold.id == id) {
            hot_[s].flags &= uint16_t(~kPaused);
            ++n;
        }
    return n;
}
bool TweenEngine::Exists(const std::string& id) const {
    const uint32_t hash = HashId(id);
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0 && !(hot_[s].flags & kKilled) && hot_[s].idHash == hash && !TargetDead(s) &&
            SlotAt(s).cold.id == id)
            return true;
    return false;
}
// A tween still in its delay counts as playing.
bool TweenEngine::IsPlaying(const std::string& id) const {
    const uint32_t hash = HashId(id);
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0 && !(hot_[s].flags & (kKilled | kPaused)) && hot_[s].idHash == hash && !TargetDead(s) &&
            SlotAt(s).cold.id == id)
            return true;
    return false;
}
// Counted by scan, because hot_ also holds free slots and the step lists hold killed tweens that
// wait for the sweep.
int TweenEngine::Count() const {
    int n = 0;
    for (uint32_t s = 0; s < hot_.size(); ++s)
        if (gen_[s] != 0 && !(hot_[s].flags & kKilled) && !TargetDead(s)) ++n;
    return n;
}

// ---- static entry points ----------------------------------------------------------------------

namespace Tweens {

// With a null target the tween runs until it ends or is killed, and get and set must stay callable
// that long.
TweenHandle Float(const Object* target, std::function<float()> get, std::function<void(float)> set, float end,
                  float duration) {
    return W().tweens.MakeWith<Fns1>(target, 1, &end, duration, std::move(get), std::move(set));
}

TweenHandle Vector(const Object* target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end,
                   float duration) {
    const float e[3] = {end.x, end.y, end.z};
    return W().tweens.MakeWith<Fns3>(target, 3, e, duration, std::move(get), std::move(set));
}

TweenHandle Vector2(const Object* target, std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end,
                    float duration) {
    const float e[2] = {end.x, end.y};
    return W().tweens.MakeWith<Fns2>(target, 2, e, duration, std::move(get), std::move(set));
}

TweenHandle Colour(const Object* target, std::function<Color()> get, std::function<void(Color)> set, Color end,
                   float duration) {
    const float e[4] = {end.r, end.g, end.b, end.a};
    return W().tweens.MakeWith<FnsColour>(target, 4, e, duration, std::move(get), std::move(set));
}

namespace {
// A single axis passes one component out of e: MoveY to 5 builds {0, 5, 0} and hands over &e[1],
// so the zeros go unread. The node doubles as the target, which ends the tween with it.
TweenHandle World3(Node* n, int axis, Vec3 end, float d) {
    const float e[3] = {end.x, end.y, end.z};
    return W().tweens.MakeWith<NodeWorld>(n, axis < 0 ? 3 : 1, axis < 0 ? e : &e[axis], d, n, axis);
}
TweenHandle Local3(Node* n, Vec3 Node::*member, int axis, Vec3 end, float d) {
    const float e[3] = {end.x, end.y, end.z};
    return W().tweens.MakeWith<NodeLocal>(n, axis < 0 ? 3 : 1, axis < 0 ? e : &e[axis], d, n, member, axis);
}
}  // namespace

// World space: steps go through SetPosition, while the Local versions write the node's field
// directly.
TweenHandle Move(Node* n, Vec3 end, float d) { return World3(n, -1, end, d); }
TweenHandle MoveX(Node* n, float end, float d) { return World3(n, 0, {end, 0, 0}, d); }
TweenHandle MoveY(Node* n, float end, float d) { return World3(n, 1, {0, end, 0}, d); }
TweenHandle LocalMove(Node* n, Vec3 end, float d) { return Local3(n, &Node::localPosition, -1, end, d); }
TweenHandle LocalMoveX(Node* n, float end, float d) { return Local3(n, &Node::localPosition, 0, {end, 0, 0}, d); }
TweenHandle LocalMoveY(Node* n, float end, float d) { return Local3(n, &Node::localPosition, 1, {0, end, 0}, d); }
TweenHandle LocalMoveZ(Node* n, float end, float d) { return Local3(n, &Node::localPosition, 2, {0, 0, end}, d); }
// Angles are eased as plain numbers without wrapping: 350 to 10 turns back by 340, not on by 20.
TweenHandle LocalRotate(Node* n, Vec3 end, float d) { return Local3(n, &Node::localEulerAngles, -1, end, d); }
// Several can run on one node and add up: 90 and 45 leave it 135 further. Two LocalRotate tweens
// would overwrite each other.
TweenHandle LocalRotateAdd(Node* n, Vec3 delta, float d) {
    const float e[3] = {delta.x, delta.y, delta.z};
    return W().tweens.MakeWith<NodeRotateAdd>(n, 3, e, d, n, Vec3{});
}
TweenHandle Scale(Node* n, Vec3 end, float d) { return Local3(n, &Node::localScale, -1, end, d); }
TweenHandle Scale(Node* n, float end, float d) { return Scale(n, Vec3{end, end, end}, d); }

int Kill(const Object* target, bool complete) { return W().tweens.Kill(target, complete); }
int Kill(const std::string& id, bool complete) { return W().tweens.Kill(id, complete); }
int Pause(const std::string& id) { return W().tweens.Pause(id); }
int Play(const std::string& id) { return W().tweens.Play(id); }
bool Exists(const std::string& id) { return W().tweens.Exists(id); }
bool IsPlaying(const std::string& id) { return W().tweens.IsPlaying(id); }

}  // namespace Tweens
}  // namespace vt
