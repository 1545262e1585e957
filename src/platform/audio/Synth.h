// Procedural synthesis: the building blocks the game's sounds are made from. Mono float
// buffers at kAudioSampleRate; oscillators, envelopes, filters, FM, echo and reverb, and
// the level tools (peak, RMS, normalisation). Everything is deterministic: noise takes
// a seed, so the same recipe always renders the same samples.
#pragma once
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vt::Synth {

using Buffer = std::vector<float>;

constexpr float kRate = static_cast<float>(kAudioSampleRate);
constexpr float kPi = 3.14159265358979f;

inline int Frames(float seconds) { return seconds > 0 ? static_cast<int>(seconds * kRate + 0.5f) : 0; }
inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
float MidiToHz(float note);  // 69 = A4 = 440 Hz

// A small fast generator (xorshift32) so noise and recipes never depend on the platform.
class Rng {
public:
    explicit Rng(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {
        if (state_ == 0) state_ = 0x1234567u;
        for (int i = 0; i < 4; ++i) Next();
    }
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float Unit() { return (Next() >> 8) * (1.0f / 16777216.0f); }       // [0, 1)
    float Signed() { return Unit() * 2.0f - 1.0f; }                     // [-1, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    int Int(int lo, int hi) { return lo + static_cast<int>(Unit() * (hi - lo + 1)); }  // [lo, hi]

private:
    uint32_t state_;
};

// ------------------------------------------------------------------ oscillators

enum class Wave { Sine, Triangle, Saw, Square, Noise };

// A tone of constant frequency. Saw and square are band-limited (polyBLEP), so high
// notes do not alias; `seed` only matters for Noise. `phase` is in cycles [0, 1).
Buffer Tone(Wave wave, float hz, float seconds, uint32_t seed = 1, float phase = 0);
// A tone whose frequency glides from `fromHz` to `toHz`, exponentially (musical) or linearly.
Buffer Sweep(Wave wave, float fromHz, float toHz, float seconds, bool exponential = true, uint32_t seed = 1);
// The general oscillator: one frequency (Hz) per output sample, for vibrato and glides.
Buffer Oscillator(Wave wave, const Buffer& hzPerSample, uint32_t seed = 1);
// One mode of a struck object: a sine that starts at `phase` (cycles) and falls by 60 dB
// in `t60` seconds. Exact and cheap (a rotating phasor), so bells and glass can use dozens.
Buffer Partial(float hz, float t60, float seconds, float phase = 0);
// White noise in [-1, 1).
Buffer Noise(float seconds, uint32_t seed);
// Two-operator FM: a sine carrier modulated by a sine at carrierHz * ratio. The index
// (peak phase deviation in radians) decays exponentially with time constant `indexDecay`
// seconds; 0 keeps it constant. Ratios off the integers give bell-like inharmonic tones.
Buffer Fm(float carrierHz, float ratio, float index, float seconds, float indexDecay = 0);

// ------------------------------------------------------------------ envelopes

struct Adsr {
    float attack = 0.01f;   // seconds to reach 1
    float decay = 0.1f;     // seconds to fall to sustain
    float sustain = 0.7f;   // level while held
    float release = 0.2f;   // seconds to fall from the level at note-off to 0
};
// Multiplies `buf` by the envelope of a note held for `gateSeconds`; past the release
// everything is 0. Segments are linear in amplitude except the release, which is shaped
// so that it ends smoothly.
void ApplyAdsr(Buffer& buf, const Adsr& env, float gateSeconds);
// A percussive envelope: a linear attack, then an exponential fall that reaches -60 dB
// after `t60` seconds.
void ApplyDecay(Buffer& buf, float attack, float t60);
// The envelope itself, gateSeconds + release long, for rendering many notes alike.
Buffer Envelope(const Adsr& env, float gateSeconds);
void FadeIn(Buffer& buf, float seconds);
void FadeOut(Buffer& buf, float seconds);

// ------------------------------------------------------------------ filters

// One-pole low/high pass (6 dB/octave): cheap smoothing and tilt. Trapezoidal, like the
// state-variable filter below, so the high pass stays flat up to Nyquist (a forward-Euler
// pole lost most of a decibel at the top) and the low pass has its zero there.
class OnePole {
public:
    void SetLowPass(float hz);
    void SetHighPass(float hz);
    float Process(float x) {
        const float v = (x - s_) * g_;
        const float lp = v + s_;
        s_ = lp + v;
        return highPass_ ? x - lp : lp;
    }
    void Reset() { s_ = 0; }

private:
    float g_ = 1.0f, s_ = 0.0f;  // g_ = G / (1 + G) of the prewarped cutoff
    bool highPass_ = false;
};

// Trapezoidal (TPT) state-variable filter: stable at any cutoff,
// cheap to retune per sample, with low, band and high outputs at once.
class Svf {
public:
    enum class Mode { Low, Band, High };
    void Set(float hz, float q);
    float Process(float x, Mode mode);
    void Reset() { ic1_ = ic2_ = 0; }

private:
    float g_ = 0, k_ = 1, a1_ = 1, a2_ = 0, a3_ = 0;
    float ic1_ = 0, ic2_ = 0;
};

void LowPass(Buffer& buf, float hz);               // one-pole
void HighPass(Buffer& buf, float hz);              // one-pole
void LowPass2(Buffer& buf, float hz, float q = 0.707f);  // 12 dB/octave, resonant
void HighPass2(Buffer& buf, float hz, float q = 0.707f);
// Resonant band-pass with unity gain at the centre: higher q rings narrower and longer.
void BandPass(Buffer& buf, float hz, float q);
// A low-pass whose cutoff glides exponentially from `fromHz` to `toHz` over the buffer.
void LowPassSweep(Buffer& buf, float fromHz, float toHz, float q = 0.707f);

// ------------------------------------------------------------------ effects

// Feedback echo: delays of `delaySeconds` fed back by `feedback` (< 1), each repeat
// darkened by a low pass; mixed under the dry signal at `wet`. The buffer grows by `tail`.
void Echo(Buffer& buf, float delaySeconds, float feedback, float wet, float tail = 0);
// A small Schroeder/Freeverb-style room: parallel damped combs into series allpasses.
// `size` in [0, 1] sets the decay, `damping` in [0, 1] darkens the tail, `wet` mixes it.
// The buffer grows by `tail` seconds so the reverb can ring out.
void Reverb(Buffer& buf, float size, float damping, float wet, float tail = 0);

// ------------------------------------------------------------------ levels and assembly

// Adds `src` times `gain` into `dst` starting at frame `offset`, growing `dst` as needed.
void MixInto(Buffer& dst, const Buffer& src, float gain = 1.0f, int offset = 0);
void Gain(Buffer& buf, float gain);
float Peak(const Buffer& buf);
float Rms(const Buffer& buf);
float RmsDb(const Buffer& buf);  // dBFS; -inf for silence
// Scales so the peak is `peak` (silence is left alone).
void Normalize(Buffer& buf, float peak = 0.9f);
// Scales to an RMS level in dBFS; when that would push the peak over `maxPeak`, a soft
// saturator rounds the peaks off instead of clipping them.
void NormalizeRms(Buffer& buf, float rmsDb, float maxPeak = 0.95f);
// Renders a note straight into a bus: `wave` at `hz` times `envelope` times `gain`, added
// from frame `offset` on (dst grows as needed). The music renders hundreds of these.
void AddNote(Buffer& dst, int offset, Wave wave, float hz, const Buffer& envelope, float gain, float phase = 0,
             uint32_t seed = 1);
// Adds a struck mode (see Partial) from `offset`, with a short linear attack so it does
// not click, until it has faded by 60 dB.
void AddPartial(Buffer& dst, int offset, float hz, float t60, float gain, float phase = 0, float attack = 0.0015f);
// Makes a loop of `frames` frames seamless: whatever rang past the end (tails of notes,
// echo, reverb) is added back onto the beginning, as the next repeat would hear it.
void FoldLoop(Buffer& buf, int frames);
// A tanh saturator with unity gain for small signals.
void Saturate(Buffer& buf, float drive);

AudioClip MakeClip(std::string name, Buffer samples);

}  // namespace vt::Synth
