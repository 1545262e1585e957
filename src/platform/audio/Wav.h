// Writes clips and mixes to 16-bit PCM WAV files, for listening to what the synth makes
// and for capturing a headless run's sound. Writing only: the game never reads audio files.
#pragma once
#include "platform/audio/AudioClip.h"

#include <string>

namespace vt {

// `samples` holds `frames` frames of `channels` interleaved floats; values outside [-1, 1]
// are clamped. On failure returns false and, when `error` is given, a one-line reason.
bool WriteWav(const std::string& path, const float* samples, int frames, int channels, int sampleRate,
              std::string* error = nullptr);
bool WriteWav(const std::string& path, const AudioClip& clip, std::string* error = nullptr);

}  // namespace vt
