// The software mixer: a fixed set of effect voices, one looping music voice, a master
// volume and a limiter, rendered to interleaved stereo floats that never leave [-1, 1].
// The game thread starts and stops clips; one other thread (the device callback) calls
// Mix. Both meet under one small mutex. Without a device, Mix/Render/Advance run offline.
#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Function.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vt {

class Mixer;

// One audio source. It has a clip of its own (Play/Stop, optionally looping, as the music
// uses) and any number of overlapping one-shots on top, all under the voice's volume.
class Voice {
public:
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Volume and mute apply at once to everything the voice plays, one-shots included.
    // Changes are ramped over a few milliseconds by the mixer, so they never click.
    void SetVolume(float volume);
    float Volume() const { return volume_.load(std::memory_order_relaxed); }
    void SetMute(bool muted);
    bool Muted() const { return muted_.load(std::memory_order_relaxed); }

    // Starts `clip` once, overlapping whatever the voice is already playing; volumeScale
    // multiplies the voice's volume for this shot only. The oldest shot is dropped when
    // more than kMaxOneShots would overlap. A null or empty clip is ignored.
    void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
    // Replaces the voice's own clip and starts it from the beginning.
    void Play(AudioClipPtr clip, bool loop);
    // Replaces the voice's own clip without announcing a start (the clip it stands in for
    // was announced): plays from the beginning, looping as before.
    void Swap(AudioClipPtr clip);
    // Stops the voice's own clip and every one-shot on it.
    void Stop();

    bool IsPlaying() const;     // anything still sounding (own clip or one-shots)
    int OneShotCount() const;   // one-shots still sounding
    int Position() const;       // frame of the own clip that plays next (0 when none)
    AudioClipPtr Clip() const;  // the own clip, or null

    static constexpr int kMaxOneShots = 8;

private:
    friend class Mixer;
    Voice(Mixer& mixer) : mixer_(mixer) {}

    struct Playing {
        AudioClipPtr clip;
        int position = 0;
        float gain = 1.0f;
    };

    Mixer& mixer_;
    std::atomic<float> volume_{1.0f};
    std::atomic<bool> muted_{false};
    // Guarded by the mixer's mutex.
    std::vector<Playing> shots_;
    Playing own_;
    bool loop_ = false;
    // Audio-thread state: the gain actually applied, ramping towards the target.
    float appliedGain_ = 0.0f;
    bool wasSounding_ = false;
};

class Mixer {
public:
    explicit Mixer(int voices);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int VoiceCount() const { return static_cast<int>(voices_.size()); }
    Voice& GetVoice(int index);  // index in [0, VoiceCount()); anything else throws
    Voice& Music() { return *music_; }

    // Shorthands that read like the game's calls.
    void PlayOneShot(int voice, AudioClipPtr clip, float volumeScale = 1.0f) {
        GetVoice(voice).PlayOneShot(std::move(clip), volumeScale);
    }
    void PlayMusic(AudioClipPtr clip) { music_->Play(std::move(clip), true); }
    void StopMusic() { music_->Stop(); }
    void StopAll();

    // Whether an audio device is pulling from this mixer: without one nothing is heard, and
    // what only makes sound (the music's synthesis) need not be made. The device sets it.
    void SetOutputOpen(bool open) { outputOpen_.store(open, std::memory_order_relaxed); }
    bool OutputOpen() const { return outputOpen_.load(std::memory_order_relaxed); }

    void SetMasterVolume(float volume);
    float MasterVolume() const { return master_.load(std::memory_order_relaxed); }
    void SetMasterMute(bool muted) { masterMuted_.store(muted, std::memory_order_relaxed); }
    bool MasterMuted() const { return masterMuted_.load(std::memory_order_relaxed); }

    // Renders `frames` interleaved stereo frames (L, R, L, R, ...) and advances playback.
    // Called by the device thread, or directly when running offline.
    void Mix(float* stereoOut, int frames);
    // Offline helpers: Render returns the interleaved output; Advance throws it away.
    std::vector<float> Render(int frames);
    void Advance(int frames);
    // Frames mixed so far, readable from any thread.
    int64_t FramesMixed() const { return framesMixed_.load(std::memory_order_relaxed); }

    // Called on the thread that started the clip (the game thread), once per clip that
    // starts on a voice, after the start has taken effect: the trace logs it.
    vt::Function<void(const std::string& clipName)> onClipStarted;

private:
    friend class Voice;
    static constexpr int kChunk = 512;

    void Started(const AudioClip& clip);
    void MixChunk(float* stereoOut, int frames);
    void MixVoice(Voice& voice, float* acc, int frames);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::unique_ptr<Voice> music_;
    std::atomic<float> master_{1.0f};
    std::atomic<bool> masterMuted_{false};
    std::atomic<bool> outputOpen_{false};
    std::atomic<int64_t> framesMixed_{0};
    // Audio-thread state.
    float masterApplied_ = 1.0f;
    bool masterWasSounding_ = false;
    float limiterGain_ = 1.0f;
    std::array<float, kChunk> acc_{};
    std::array<float, kChunk> gain_{};
};

}  // namespace vt
