// Timed sequences as C++20 coroutines, and delayed calls by name. A component starts a
// sequence, which runs at once up to its first wait and then resumes once per frame when
// its wait is over (scaled seconds, real seconds, or a condition checked once per frame).
#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Function.h"
#include "platform/core/Pool.h"
#include "platform/scene/Object.h"

namespace vt {

class Component;
class Clock;

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct WaitState {
        enum Kind { None, Scaled, Real, Until, NextFrame } kind = None;
        double until = 0;
        vt::Function<bool()> predicate;
        int64_t frame = 0;  // frame in which the wait began: never resumed in that same frame
    };

    struct promise_type {
        WaitState wait;
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; }
        // Frames come from the pool, every one that fits in a block of kFrameBytes from the
        // same blocks, so that the frames reserved ahead (Scheduler::ClaimSequences) serve any
        // sequence and a frame given back serves the next of any kind.
        static constexpr std::size_t kFrameBytes = 256;
        static std::size_t BlockBytes(std::size_t bytes) { return bytes <= kFrameBytes ? kFrameBytes : bytes; }
        static void* operator new(std::size_t bytes) { return PoolAllocate(BlockBytes(bytes)); }
        static void operator delete(void* frame, std::size_t bytes) noexcept { PoolRelease(frame, BlockBytes(bytes)); }
    };

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    ~Sequence();
    Handle Release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    Handle h_ = nullptr;
};

// Awaitables. Seconds are scaled game seconds unless the name says otherwise.
// The constructors let callers write Wait(s) on compilers without C++20's parenthesised
// aggregate initialisation (the browser build's clang).
struct Wait {
    explicit Wait(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitReal {
    explicit WaitReal(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    explicit WaitUntil(vt::Function<bool()> p) : predicate(std::move(p)) {}
    vt::Function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// Runs every sequence and delayed call of the world. Owned by the World.
class Scheduler {
public:
    explicit Scheduler(const Clock& clock) : clock_(clock) {}
    ~Scheduler();

    void Start(Component* owner, Sequence sequence);
    void StopAll(const Component* owner);
    int RunningCount(const Component* owner) const;

    void Invoke(Component* owner, std::string name, double delay, vt::Function<void()> fn);
    void CancelInvoke(const Component* owner, const std::string& name);
    void CancelAllInvokes(const Component* owner);
    bool IsInvoking(const Component* owner, const std::string& name) const;
    // Room for `sequences` running sequences and `calls` delayed calls beyond those under way.
    void Reserve(size_t sequences, size_t calls);
    // Room for `count` sequences running at once besides those claimed before: their frames,
    // their entries and the run's copy of the list. For a component that runs sequences, as the
    // scene is built (each claims for itself: the claims add up).
    void ClaimSequences(size_t count);

    // Resumes what is due. Called once per frame after the components' updates.
    void Run();
    void Clear();

private:
    struct Running {
        Sequence::Handle handle;
        const Component* owner;
        std::weak_ptr<char> life;
        bool cancelled = false;
        bool running = false;
    };
    struct Delayed {
        const Component* owner;
        std::weak_ptr<char> life;
        std::string name;
        double due;
        int64_t frame;
        vt::Function<void()> fn;
        bool cancelled = false;
    };
    bool Due(const Sequence::WaitState& w) const;
    void Resume(const std::shared_ptr<Running>& r);

    const Clock& clock_;
    std::vector<std::shared_ptr<Running>> sequences_;
    std::vector<std::shared_ptr<Delayed>> delayed_;
    // Run's snapshots of the two lists, kept from frame to frame (no allocation once grown).
    std::vector<std::shared_ptr<Running>> sequencesRun_;
    std::vector<std::shared_ptr<Delayed>> delayedRun_;
    size_t sequencesRoom_ = 0, callsRoom_ = 0;  // what those are to hold from the next run
    size_t claimed_ = 0;  // sequences claimed (ClaimSequences)
    void TakeRunRoom();
    int runDepth_ = 0;
};

}  // namespace vt
