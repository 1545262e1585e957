/*
 * Sums the voices' clips in chunks of at most 512 frames and writes the mono result to both stereo
 * channels. Control calls change a voice's clips under the mixer's mutex, which Mix holds for its
 * whole request; volumes and mutes travel through relaxed atomics and are read once per chunk.
 * MixChunk clears the accumulator, has MixVoice add the effect voices and the music to it, then
 * applies master gain, limiter and soft clipper. Applied gains and the limiter's gain carry over
 * between chunks, so chunk borders leave no step in the sound.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vt {

namespace {

// Gain changes slew at most this much per frame: a full 0..1 step takes ~6 ms.
constexpr float kGainSlew = 1.0f / 256.0f;

// The limiter holds the sum at kLimit: its gain drops at once to what the loudest sample
// needs, so no overshoot reaches the clipper (a 1 ms attack let a perfect burst of a dozen
// breaks soft-clip for several milliseconds), and it recovers over 150 ms. The soft clipper
// above the same knee stays as the last guard that keeps everything inside [-1, 1].
constexpr float kLimit = 0.9f;
// Share of the remaining gap that the limiter closes per frame: 0.150 s is 6615 frames, giving
// about 0.00015, so after 150 ms some 37% of the gap is left.
const float kRelease = 1.0f - std::exp(-1.0f / (0.150f * kAudioSampleRate));

float SoftClip(float x) {
    float a = std::fabs(x);
    if (a <= kLimit) return x;
    constexpr float room = 1.0f - kLimit;
    // tanh has slope 1 at zero, so the curve leaves the straight part without a corner: an input
    // of 1.0 gives 0.9 + 0.1 * tanh(1), about 0.976. The min guards against rounding past 1.
    float y = std::min(kLimit + room * std::tanh((a - kLimit) / room), 1.0f);
    return x < 0 ? -y : y;
}

// NaN, infinities and negatives become 0. There is no upper bound: a volume above 1 amplifies, and
// the limiter deals with the sum.
float SafeVolume(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------- Voice

void Voice::SetVolume(float volume) { volume_.store(SafeVolume(volume), std::memory_order_relaxed); }
void Voice::SetMute(bool muted) { muted_.store(muted, std::memory_order_relaxed); }

void Voice::PlayOneShot(AudioClipPtr clip, float volumeScale) {
    if (!clip || clip->Empty()) return;
    {
        std::lock_guard lock(mixer_.mutex_);
        // Shots stay in the order they started, so the front is the oldest. Dropping it first also
        // keeps the vector within its reserved capacity, so the push does not allocate under the
        // lock.
        if (static_cast<int>(shots_.size()) >= kMaxOneShots) shots_.erase(shots_.begin());
        shots_.push_back({clip, 0, SafeVolume(volumeScale)});
    }
    // Called after the lock is released: the mutex is not recursive, so a handler that asked a
    // voice IsPlaying() would otherwise deadlock.
    mixer_.Started(*clip);
}

void Voice::Play(AudioClipPtr clip, bool loop) {
    if (!clip || clip->Empty()) {
        Stop();
        return;
    }
    AudioClipPtr previous;
    {
        std::lock_guard lock(mixer_.mutex_);
        previous = std::move(own_.clip);  // released outside the lock
        own_ = {clip, 0, 1.0f};
        loop_ = loop;
    }
    mixer_.Started(*clip);
}

void Voice::Swap(AudioClipPtr clip) {
    // Unlike Play, a null or empty clip leaves the current one playing.
    if (!clip || clip->Empty()) return;
    AudioClipPtr previous;
    {
        std::lock_guard lock(mixer_.mutex_);
        previous = std::move(own_.clip);  // released outside the lock
        own_ = {std::move(clip), 0, 1.0f};
    }
}

void Voice::Stop() {
    std::vector<Playing> shots;
    AudioClipPtr own;
    {
        std::lock_guard lock(mixer_.mutex_);
        shots.swap(shots_);
        // The swap left shots_ with the local vector's empty storage, so the reserve made at
        // construction has to be repeated.
        shots_.reserve(kMaxOneShots);
        own = std::move(own_.clip);
        own_ = {};
    }
}

bool Voice::IsPlaying() const {
    std::lock_guard lock(mixer_.mutex_);
    return own_.clip != nullptr || !shots_.empty();
}

int Voice::OneShotCount() const {
    std::lock_guard lock(mixer_.mutex_);
    return static_cast<int>(shots_.size());
}

int Voice::Position() const {
    std::lock_guard lock(mixer_.mutex_);
    return own_.clip ? own_.position : 0;
}

AudioClipPtr Voice::Clip() const {
    std::lock_guard lock(mixer_.mutex_);
    return own_.clip;
}

// ---------------------------------------------------------------------------- Mixer

Mixer::Mixer(int voices) {
    if (voices < 0) throw std::invalid_argument("Mixer: negative voice count");
    voices_.reserve(voices);
    for (int i = 0; i < voices; ++i) {
        // Voice's constructor is private and open to Mixer as a friend; std::make_unique could not
        // call it.
        voices_.push_back(std::unique_ptr<Voice>(new Voice(*this)));
        voices_.back()->shots_.reserve(Voice::kMaxOneShots);
    }
    music_.reset(new Voice(*this));
    music_->shots_.reserve(Voice::kMaxOneShots);
}

Voice& Mixer::GetVoice(int index) {
    if (index < 0 || index >= VoiceCount())
        throw std::out_of_range("Mixer: no voice " + std::to_string(index));
    return *voices_[index];
}

void Mixer::StopAll() {
    for (auto& v : voices_) v->Stop();
    music_->Stop();
}

void Mixer::SetMasterVolume(float volume) { master_.store(SafeVolume(volume), std::memory_order_relaxed); }

void Mixer::Started(const AudioClip& clip) {
    if (onClipStarted) onClipStarted(clip.name);
}

void Mixer::Mix(float* stereoOut, int frames) {
    if (!stereoOut || frames <= 0) return;
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        int n = std::min(frames, kChunk);
        MixChunk(stereoOut, n);
        stereoOut += 2 * n;
        frames -= n;
    }
}

std::vector<float> Mixer::Render(int frames) {
    // A negative count gives an empty buffer, and Mix then returns without touching it.
    std::vector<float> out(2 * static_cast<size_t>(std::max(frames, 0)));
    Mix(out.data(), frames);
    return out;
}

void Mixer::Advance(int frames) {
    std::array<float, 2 * kChunk> scratch;
    while (frames > 0) {
        int n = std::min(frames, kChunk);
        Mix(scratch.data(), n);
        frames -= n;
    }
}

void Mixer::MixVoice(Voice& voice, float* acc, int frames) {
    // Taken before mixing, so a voice whose last clip ends inside this chunk still counts as
    // sounding for it.
    bool sounding = voice.own_.clip != nullptr || !voice.shots_.empty();
    float target = voice.Muted() ? 0.0f : voice.Volume();
    // A voice that was silent has nothing to click against: it starts at its target.
    if (!voice.wasSounding_) voice.appliedGain_ = target;
    voice.wasSounding_ = sounding;
    if (!sounding) return;

    float g = voice.appliedGain_;
    // The ramp is worked out once per frame and shared by the own clip and all shots, so they
    // follow the same gain.
    for (int i = 0; i < frames; ++i) {
        g += std::clamp(target - g, -kGainSlew, kGainSlew);
        gain_[i] = g;
    }
    voice.appliedGain_ = g;

    auto& own = voice.own_;
    if (own.clip) {
        const float* s = own.clip->samples.data();
        const int len = own.clip->Frames();
        int i = 0;
        while (i < frames && own.clip) {
            // A looping clip may wrap inside a chunk: with 700 frames, the second 512-frame chunk
            // takes the last 188, then 324 from the start. Play and Swap refuse empty clips, so n
            // is at least 1 and the loop ends.
            int n = std::min(frames - i, len - own.position);
            for (int k = 0; k < n; ++k) acc[i + k] += s[own.position + k] * gain_[i + k];
            i += n;
            own.position += n;
            if (own.position >= len) {
                if (voice.loop_) own.position = 0;
                else own = {};
            }
        }
    }

    auto& shots = voice.shots_;
    for (size_t j = 0; j < shots.size();) {
        auto& shot = shots[j];
        const float* s = shot.clip->samples.data();
        int n = std::min(frames, shot.clip->Frames() - shot.position);
        for (int k = 0; k < n; ++k) acc[k] += s[shot.position + k] * shot.gain * gain_[k];
        shot.position += n;
        // Erasing moves the next shot into slot j, so j advances only when the shot stays.
        if (shot.position >= shot.clip->Frames()) shots.erase(shots.begin() + j);
        else ++j;
    }
}

void Mixer::MixChunk(float* out, int frames) {
    float* acc = acc_.data();
    std::fill(acc, acc + frames, 0.0f);
    bool sounding = false;
    for (auto& v : voices_) {
        MixVoice(*v, acc, frames);
        sounding = sounding || v->wasSounding_;
    }
    MixVoice(*music_, acc, frames);
    sounding = sounding || music_->wasSounding_;

    float target = MasterMuted() ? 0.0f : MasterVolume();
    if (!masterWasSounding_) masterApplied_ = target;
    masterWasSounding_ = sounding;
    float m = masterApplied_;
    float g = limiterGain_;
    for (int i = 0; i < frames; ++i) {
        m += std::clamp(target - m, -kGainSlew, kGainSlew);
        float x = acc[i] * m;
        // An infinite sample would drive the limiter's gain to 0 and come out as infinity times 0,
        // a NaN; it plays as silence instead.
        if (!std::isfinite(x)) x = 0.0f;
        float a = std::fabs(x);
        float want = a > kLimit ? kLimit / a : 1.0f;
        // A sample of 1.8 wants a gain of 0.5; g falls there at once and the output is 0.9.
        // Quieter samples then let g creep back towards 1.
        g = want < g ? want : g + (want - g) * kRelease;
        float y = SoftClip(x * g);
        out[2 * i] = y;
        out[2 * i + 1] = y;
    }
    masterApplied_ = m;
    limiterGain_ = g;
    framesMixed_.fetch_add(frames, std::memory_order_relaxed);
}

}  // namespace vt
