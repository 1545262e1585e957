// A clip made when it is first wanted rather than when it is named: the music loop takes a few
// hundred milliseconds to synthesise, so the game names it at start-up, plays a silent stand-in
// under its name, and swaps in the real samples once they exist. Made on a worker thread where
// the build has threads (VANTREL_THREADS, the default), else at once on the thread that starts it
// - unless a front end makes the clips elsewhere (a browser's worker) and hands them in.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/core/Function.h"

#if VANTREL_THREADS
#include <future>
#endif

namespace vt {

class PendingClip {
public:
    PendingClip(std::string name, vt::Function<AudioClip()> make);
    ~PendingClip();
    PendingClip(const PendingClip&) = delete;
    PendingClip& operator=(const PendingClip&) = delete;

    const std::string& Name() const { return name_; }
    // True once Start (or Get) has been called.
    bool Started() const;
    // Begins making the clip; no effect once started.
    void Start();
    // The clip once it is made, else null. Never waits.
    AudioClipPtr TryGet();
    // The clip, made now (or waited for) if need be.
    AudioClipPtr Get();
    // A silent one-frame clip under the same name, standing in until the clip is made.
    const AudioClipPtr& StandIn() const { return standIn_; }
    // Whether this build makes clips on a worker thread.
    static constexpr bool kThreaded = VANTREL_THREADS != 0;

    // For a front end that makes the clips somewhere else and hands them in with Provide: from
    // then on Start only marks a clip as wanted, and TryGet waits for what is provided. Get
    // still makes a clip at once when nothing came yet (a sound the player is owed now).
    static void SetMadeElsewhere(bool elsewhere);
    static bool MadeElsewhere();
    // The clip as made elsewhere; ignored once this one has a clip. False when ignored.
    bool Provide(AudioClip made);

private:
    std::string name_;
    vt::Function<AudioClip()> make_;
    AudioClipPtr standIn_;
    mutable std::mutex mutex_;
    bool started_ = false;
    AudioClipPtr clip_;
#if VANTREL_THREADS
    std::future<AudioClipPtr> future_;
#endif
};

}  // namespace vt
