// A named mono clip of float samples in [-1, 1], the unit every voice of the mixer plays.
// Clips are immutable once handed to the mixer: it shares them with the audio thread
// through shared_ptr<const AudioClip>, so a clip outlives any voice still playing it.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace vt {

// The one rate of the whole audio path: clips, mixer and device.
inline constexpr int kAudioSampleRate = 44100;

struct AudioClip {
    std::string name;
    std::vector<float> samples;
    int sampleRate = kAudioSampleRate;

    int Frames() const { return static_cast<int>(samples.size()); }
    float Length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
    bool Empty() const { return samples.empty(); }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

inline AudioClipPtr ShareClip(AudioClip clip) { return std::make_shared<const AudioClip>(std::move(clip)); }

}  // namespace vt
