/*
 * Makes a clip on a worker, on the calling thread, or takes it from Provide, and keeps the first
 * result in clip_. The mutex guards started_, clip_ and the future; started_ lets Start launch the
 * work once. TryGet and Get move a worker's result from the future into clip_, from where later
 * calls are served.
 */
#include "platform/audio/PendingClip.h"
#include "platform/core/Function.h"

#include <atomic>
#include <chrono>

namespace vt {

namespace {
std::atomic<bool> gElsewhere{false};
}  // namespace

void PendingClip::SetMadeElsewhere(bool elsewhere) { gElsewhere.store(elsewhere); }
bool PendingClip::MadeElsewhere() { return gElsewhere.load(); }

bool PendingClip::Provide(AudioClip made) {
    if (made.name.empty()) made.name = name_;
    AudioClipPtr shared = ShareClip(std::move(made));
    std::lock_guard lock(mutex_);
    if (clip_) return false;
#if VANTREL_THREADS
    if (future_.valid()) return false;  // a worker of our own is making it
#endif
    // Marks the clip as started so that a later Start does not make it a second time.
    started_ = true;
    clip_ = std::move(shared);
    return true;
}

PendingClip::PendingClip(std::string name, vt::Function<AudioClip()> make)
    : name_(std::move(name)), make_(std::move(make)) {
    standIn_ = ShareClip({name_, std::vector<float>(1, 0.0f), kAudioSampleRate});
}

PendingClip::~PendingClip() {
#if VANTREL_THREADS
    if (future_.valid()) future_.wait();  // the worker uses make_
#endif
}

bool PendingClip::Started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void PendingClip::Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    if (gElsewhere.load()) return;
#if VANTREL_THREADS
    future_ = std::async(std::launch::async, [this] {
        AudioClip made = make_();
        if (made.name.empty()) made.name = name_;
        return ShareClip(std::move(made));
    });
#else
    AudioClip made = make_();
    if (made.name.empty()) made.name = name_;
    clip_ = ShareClip(std::move(made));
#endif
}

AudioClipPtr PendingClip::TryGet() {
    std::lock_guard lock(mutex_);
#if VANTREL_THREADS
    // A zero timeout only polls. get() empties the future, so the result must be kept in clip_ for
    // later calls.
    if (!clip_ && future_.valid() && future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        clip_ = future_.get();
#endif
    return clip_;
}

AudioClipPtr PendingClip::Get() {
    // Start takes and releases the mutex itself, so it has to run before Get locks it.
    Start();
    std::lock_guard lock(mutex_);
#if VANTREL_THREADS
    if (!clip_ && future_.valid()) clip_ = future_.get();
#endif
    if (!clip_) {
        // Made elsewhere and not here yet: the caller needs it now.
        AudioClip made = make_();
        if (made.name.empty()) made.name = name_;
        clip_ = ShareClip(std::move(made));
    }
    return clip_;
}

}  // namespace vt
