/*
 * Drives coroutines and named delayed calls from the game's clocks. An awaitable records in the
 * coroutine's promise what it waits for; Run compares that record with the clock once per frame
 * and resumes what is due. Start takes the coroutine handle out of its Sequence, and from then on
 * the scheduler destroys the frame. Entries are shared between the lists and the snapshots that
 * Run walks, so a callback may start, stop or cancel others during a walk: it sets flags, and the
 * walk checks them.
 */
#include "platform/time/Sequence.h"
#include "platform/core/Function.h"

#include <algorithm>

#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

namespace vt {

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        // The coroutine held until now has no other owner, so it goes before its handle is
        // overwritten.
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Sequence::~Sequence() {
    if (h_) h_.destroy();
}

static void SetWait(Sequence::Handle h, Sequence::WaitState w) {
    // Due compares this stamp with the current frame: a wait begun in frame 10 can end in frame 11
    // at the earliest, even a Wait of 0 seconds.
    w.frame = W().clock.frameCount;
    h.promise().wait = std::move(w);
}

void Wait::await_suspend(Sequence::Handle h) const {
    // The deadline is absolute: waiting 0.5 at time 10 gives 10.5.
    SetWait(h, {Sequence::WaitState::Scaled, W().clock.time + seconds, {}, 0});
}
void WaitReal::await_suspend(Sequence::Handle h) const {
    SetWait(h, {Sequence::WaitState::Real, W().clock.realtimeSinceStartup + seconds, {}, 0});
}
void WaitUntil::await_suspend(Sequence::Handle h) const {
    // The predicate is copied because this method is const; the promise's copy is the one Due
    // calls.
    SetWait(h, {Sequence::WaitState::Until, 0, predicate, 0});
}
void NextFrame::await_suspend(Sequence::Handle h) const { SetWait(h, {Sequence::WaitState::NextFrame, 0, {}, 0}); }

// ---- Scheduler --------------------------------------------------------------------------------

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& r : sequences_)
        if (r->handle && !r->running) {
            r->handle.destroy();
            // A run's snapshot may still share this entry, and it skips entries with a null
            // handle.
            r->handle = nullptr;
        }
    sequences_.clear();
    delayed_.clear();
}

void Scheduler::Start(Component* owner, Sequence sequence) {
    auto r = std::allocate_shared<Running>(PoolAllocator<Running>());
    r->handle = sequence.Release();
    // An empty Sequence leaves no entry behind.
    if (!r->handle) return;
    r->owner = owner;
    r->life = owner->Life();
    // Listed before its first stretch runs, so that StopAll and RunningCount find it from inside
    // that stretch.
    sequences_.push_back(r);
    Resume(r);  // runs at once up to its first wait
}

void Scheduler::Resume(const std::shared_ptr<Running>& r) {
    r->running = true;
    r->handle.resume();
    r->running = false;
    // The coroutine always suspends at its end, so a finished frame still exists and must be
    // destroyed here. A StopAll from inside the sequence only set the flag and left the frame to
    // this line.
    if (r->cancelled || r->handle.done()) {
        r->handle.destroy();
        r->handle = nullptr;
        r->cancelled = true;
    }
}

void Scheduler::StopAll(const Component* owner) {
    for (auto& r : sequences_) {
        if (r->owner != owner || r->cancelled) continue;
        r->cancelled = true;
        // A sequence stopping itself is destroyed once it has suspended.
        if (!r->running && r->handle) {
            r->handle.destroy();
            r->handle = nullptr;
        }
    }
    // An entry that is still running stays listed; Run erases it after it has suspended.
    std::erase_if(sequences_, [](auto& r) { return r->cancelled && !r->running; });
}

int Scheduler::RunningCount(const Component* owner) const {
    return int(std::count_if(sequences_.begin(), sequences_.end(),
                             [&](auto& r) { return r->owner == owner && !r->cancelled; }));
}

bool Scheduler::Due(const Sequence::WaitState& w) const {
    if (w.frame >= clock_.frameCount) return false;
    switch (w.kind) {
        // The small slack absorbs rounding in the summed times, which could otherwise cost one
        // more frame.
        case Sequence::WaitState::Scaled: return clock_.time >= w.until - 1e-9;
        case Sequence::WaitState::Real: return clock_.realtimeSinceStartup >= w.until - 1e-9;
        case Sequence::WaitState::Until: return w.predicate();
        case Sequence::WaitState::NextFrame:
        case Sequence::WaitState::None: return true;
    }
    return true;
}

void Scheduler::Reserve(size_t moreSequences, size_t moreCalls) {
    const size_t sequences = sequences_.size() + moreSequences, calls = delayed_.size() + moreCalls;
    // A run may be walking its snapshots now (a level generated from a delayed call): they
    // take their room at the start of the next one.
    if (sequences_.capacity() < sequences) sequences_.reserve(sequences);
    if (delayed_.capacity() < calls) delayed_.reserve(calls);
    sequencesRoom_ = std::max(sequencesRoom_, sequences);
    callsRoom_ = std::max(callsRoom_, calls);
    PoolReserve(SharedBlockBytes<Running>(), moreSequences);
    PoolReserve(SharedBlockBytes<Delayed>(), moreCalls);
    if (runDepth_ == 0) TakeRunRoom();  // nothing walks the snapshots now
}

void Scheduler::ClaimSequences(size_t count) {
    claimed_ += count;
    // With 4 sequences listed and claims of 3 and 2, this makes room for 9.
    if (sequences_.capacity() < sequences_.size() + claimed_) sequences_.reserve(sequences_.size() + claimed_);
    sequencesRoom_ = std::max(sequencesRoom_, sequences_.capacity());
    PoolAdd(Sequence::promise_type::kFrameBytes, count);
    PoolAdd(SharedBlockBytes<Running>(), count);
    if (runDepth_ == 0) TakeRunRoom();
}

void Scheduler::TakeRunRoom() {
    // Growing a snapshot while Run iterates over it would invalidate its iterators, so callers
    // come here only when no walk is under way.
    if (sequencesRun_.capacity() < sequencesRoom_) sequencesRun_.reserve(sequencesRoom_);
    if (delayedRun_.capacity() < callsRoom_) delayedRun_.reserve(callsRoom_);
    sequencesRoom_ = callsRoom_ = 0;
}

void Scheduler::Invoke(Component* owner, std::string name, double delay, vt::Function<void()> fn) {
    auto d = std::allocate_shared<Delayed>(PoolAllocator<Delayed>());
    d->owner = owner;
    d->life = owner->Life();
    d->name = std::move(name);
    d->due = clock_.time + delay;
    // Keeps a call with no delay from running in the frame that made it.
    d->frame = clock_.frameCount;
    d->fn = std::move(fn);
    delayed_.push_back(d);
}

void Scheduler::CancelInvoke(const Component* owner, const std::string& name) {
    // Marks only: the entry may also be in a running snapshot, and Run erases it at its end.
    for (auto& d : delayed_)
        if (d->owner == owner && d->name == name) d->cancelled = true;
}

void Scheduler::CancelAllInvokes(const Component* owner) {
    for (auto& d : delayed_)
        if (d->owner == owner) d->cancelled = true;
}

bool Scheduler::IsInvoking(const Component* owner, const std::string& name) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](auto& d) {
        return d->owner == owner && d->name == name && !d->cancelled && !d->life.expired();
    });
}

void Scheduler::Run() {
    // The snapshots live in buffers kept from frame to frame; a nested Run (a callback that
    // runs the scheduler) takes its own.
    std::vector<std::shared_ptr<Running>> ownSeqs;
    std::vector<std::shared_ptr<Delayed>> ownCalls;
    const bool outer = runDepth_++ == 0;
    if (outer) TakeRunRoom();
    struct Done {
        Scheduler& s;
        bool outer;
        ~Done() {
            --s.runDepth_;
            if (outer) {  // the snapshots' references go when the run ends, as they always have
                s.delayedRun_.clear();
                s.sequencesRun_.clear();
            }
        }
    } done{*this, outer};
    // Sequences in the order they were started; those started now wait for the next frame.
    auto& seqs = outer ? sequencesRun_ : ownSeqs;
    seqs.assign(sequences_.begin(), sequences_.end());
    for (auto& r : seqs) {
        if (r->cancelled || !r->handle) continue;
        // Checked before Due, so that a predicate is not called once its owner is gone.
        if (r->life.expired()) {
            r->cancelled = true;
            r->handle.destroy();
            r->handle = nullptr;
            continue;
        }
        if (Due(r->handle.promise().wait)) Resume(r);
    }
    // In a nested Run, the sequence that called it is still running and must keep its entry.
    std::erase_if(sequences_, [](auto& r) { return r->cancelled && !r->running; });

    auto& calls = outer ? delayedRun_ : ownCalls;
    // Taken after the sequences have run, so calls they cancelled or added are seen; the new ones
    // are held back by their frame stamp.
    calls.assign(delayed_.begin(), delayed_.end());
    for (auto& d : calls) {
        if (d->cancelled || d->life.expired()) { d->cancelled = true; continue; }
        if (d->frame < clock_.frameCount && clock_.time >= d->due - 1e-9) {
            // Marked before the call, so a nested Run cannot call it twice, and the function may
            // schedule itself again under the same name.
            d->cancelled = true;
            d->fn();
        }
    }
    std::erase_if(delayed_, [](auto& d) { return d->cancelled; });
}

}  // namespace vt
