/*
 * Renders and shapes mono float buffers. Generators return a new buffer sized through Frames(),
 * envelopes, filters and effects rewrite one in place, and AddNote, AddPartial and MixInto sum
 * into a bus that grows on demand. Phase, noise and filter state start fresh in each free
 * function, so equal arguments give equal samples and a sound has to be processed whole, not in
 * pieces. For a loop, echo and reverb go before FoldLoop, because it can only wrap a tail that
 * already exists.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vt::Synth {

// Each 12 notes double the frequency: note 81 gives 440 * 2^1 = 880 Hz, note 57 gives 220 Hz.
float MidiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

// ------------------------------------------------------------------ oscillators

namespace {

constexpr float kTwoPi = 2.0f * kPi;
// Just under Nyquist. It holds the phase step below half a cycle, so one subtraction is enough to
// wrap the phase and the two PolyBlep windows cannot overlap.
constexpr float kNyquistGuard = 0.49f * kRate;

// The polyBLEP residual that rounds a unit step at phase 0 over one sample each side.
inline float PolyBlep(float t, float dt) {
    // Just after the edge: -1 at t = 0, easing to 0 at t = dt. A saw starting its cycle at -1 is
    // thereby lifted to 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    // Just before the edge: rises from 0 to +1 as t nears 1, pulling the top of a saw down to the
    // same midpoint.
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// One sample of `wave` at phase t in [0, 1) advancing by dt per sample.
inline float WaveAt(Wave wave, float t, float dt, Rng& rng) {
    switch (wave) {
        case Wave::Sine: return std::sin(kTwoPi * t);
        case Wave::Triangle: {
            // The quarter-cycle shift lines the triangle up with the sine: t = 0.25 gives u = 0.5
            // and the peak 1, t = 0.75 gives u = 0 and the trough -1.
            float u = t + 0.25f;
            if (u >= 1.0f) u -= 1.0f;
            return 1.0f - 4.0f * std::fabs(u - 0.5f);  // 0 at t = 0, rising, like the sine
        }
        case Wave::Saw: return 2.0f * t - 1.0f - PolyBlep(t, dt);
        case Wave::Square: {
            // u is the phase seen from the falling edge, so the same residual serves both edges:
            // added at the rise (t = 0), subtracted at the fall (t = 0.5).
            float u = t + 0.5f;
            if (u >= 1.0f) u -= 1.0f;
            return (t < 0.5f ? 1.0f : -1.0f) + PolyBlep(t, dt) - PolyBlep(u, dt);
        }
        case Wave::Noise: return rng.Signed();
    }
    return 0.0f;
}

// The shared oscillator loop. freqAt is asked once per sample, in order, and the phase is
// accumulated rather than computed from time, so a changing frequency bends the pitch without a
// jump in the waveform.
template <class FreqAt>
Buffer Oscillate(Wave wave, int frames, uint32_t seed, float phase, FreqAt freqAt) {
    Buffer out(std::max(frames, 0));
    Rng rng(seed);
    // Brings any phase into one cycle, so -0.25 starts at 0.75.
    float t = phase - std::floor(phase);
    for (int i = 0; i < frames; ++i) {
        // A negative frequency counts as 0 and freezes the phase.
        float dt = std::clamp(freqAt(i), 0.0f, kNyquistGuard) / kRate;
        out[i] = WaveAt(wave, t, std::max(dt, 1e-7f), rng);
        t += dt;
        if (t >= 1.0f) t -= 1.0f;
    }
    return out;
}

}  // namespace

Buffer Tone(Wave wave, float hz, float seconds, uint32_t seed, float phase) {
    // With a t60 this long the decay is negligible and a steady sine remains. Partial returns
    // silence for a frequency out of range, where the saw below clamps it.
    if (wave == Wave::Sine) return Partial(hz, 1e9f, seconds, phase);  // the phasor is exact and cheaper
    if (wave == Wave::Saw) {
        // The pad renders millions of these: a tight loop with the correction only at the edge.
        Buffer out(Frames(seconds));
        const float dt = std::clamp(hz, 1.0f, kNyquistGuard) / kRate;
        float t = phase - std::floor(phase);
        for (float& v : out) {
            v = 2.0f * t - 1.0f;
            // Same windows as inside PolyBlep, which would return 0 elsewhere; testing here saves
            // the call for the other samples.
            if (t < dt || t > 1.0f - dt) v -= PolyBlep(t, dt);
            t += dt;
            if (t >= 1.0f) t -= 1.0f;
        }
        return out;
    }
    return Oscillate(wave, Frames(seconds), seed, phase, [hz](int) { return hz; });
}

Buffer Sweep(Wave wave, float fromHz, float toHz, float seconds, bool exponential, uint32_t seed) {
    int n = Frames(seconds);
    // Dividing by n - 1 puts the last sample exactly on toHz; the minimum of 1 avoids a division
    // by zero for a one-sample sweep.
    float span = static_cast<float>(std::max(n - 1, 1));
    // The logarithm needs both ends positive; otherwise the glide falls back to linear. Halfway
    // from 200 to 800 Hz the exponential glide is at 400 Hz, the linear one at 500 Hz.
    if (exponential && fromHz > 0 && toHz > 0) {
        float logRatio = std::log(toHz / fromHz);
        return Oscillate(wave, n, seed, 0, [=](int i) { return fromHz * std::exp(logRatio * i / span); });
    }
    return Oscillate(wave, n, seed, 0, [=](int i) { return fromHz + (toHz - fromHz) * i / span; });
}

Buffer Oscillator(Wave wave, const Buffer& hzPerSample, uint32_t seed) {
    return Oscillate(wave, static_cast<int>(hzPerSample.size()), seed, 0, [&](int i) { return hzPerSample[i]; });
}

Buffer Partial(float hz, float t60, float seconds, float phase) {
    Buffer out(Frames(seconds));
    // Out of range stays silent but keeps its full length, so the size a caller counts on does not
    // change.
    if (hz <= 0 || hz >= kNyquistGuard) return out;
    const double w = 2.0 * 3.141592653589793 * hz / kRate;
    // 6.907755 is ln 1000, the 60 dB fall in amplitude: after t60 * kRate samples the product of
    // all r is 0.001.
    const double r = std::exp(-6.907755 / (std::max(t60, 1e-4f) * kRate));
    const double c = r * std::cos(w), s = r * std::sin(w);
    double re = std::cos(2.0 * 3.141592653589793 * phase), im = std::sin(2.0 * 3.141592653589793 * phase);
    for (float& v : out) {
        v = static_cast<float>(im);
        // One rotation by w and shrink by r. The old re is still needed for im, hence the
        // temporary.
        double nre = re * c - im * s;
        im = re * s + im * c;
        re = nre;
    }
    return out;
}

Buffer Noise(float seconds, uint32_t seed) {
    Buffer out(Frames(seconds));
    Rng rng(seed);
    for (float& s : out) s = rng.Signed();
    return out;
}

Buffer Fm(float carrierHz, float ratio, float index, float seconds, float indexDecay) {
    Buffer out(Frames(seconds));
    double pc = 0, pm = 0;
    const double dc = carrierHz / kRate, dm = carrierHz * ratio / kRate;
    // After indexDecay seconds the index is down to 1/e, about 37 %.
    const float fall = indexDecay > 0 ? std::exp(-1.0f / (indexDecay * kRate)) : 1.0f;
    float idx = index;
    for (float& s : out) {
        s = std::sin(kTwoPi * static_cast<float>(pc) + idx * std::sin(kTwoPi * static_cast<float>(pm)));
        pc += dc;
        pm += dm;
        // Wrapping every sample keeps the phases small, so the cast to float above loses no
        // precision as the sound goes on.
        pc -= std::floor(pc);
        pm -= std::floor(pm);
        idx *= fall;
    }
    return out;
}

// ------------------------------------------------------------------ envelopes

Buffer Envelope(const Adsr& env, float gateSeconds) {
    // At least one frame per segment keeps the divisions below valid. Even a zero attack therefore
    // starts with one sample at 0.
    const int na = std::max(Frames(env.attack), 1), nd = std::max(Frames(env.decay), 1);
    const int nr = std::max(Frames(env.release), 1), ng = std::max(Frames(gateSeconds), 0);
    const float sus = std::clamp(env.sustain, 0.0f, 1.0f);
    // The level at frame i as if the key were never let go. With sustain 0.7, the middle of the
    // decay gives 1 - 0.3 * 0.5 = 0.85.
    auto held = [&](int i) {
        if (i < na) return static_cast<float>(i) / na;
        if (i < na + nd) return 1.0f - (1.0f - sus) * static_cast<float>(i - na) / nd;
        return sus;
    };
    Buffer out(ng + nr);
    for (int i = 0; i < ng; ++i) out[i] = held(i);
    // Release: a squared ramp from the level at note-off, so the note ends with zero slope.
    const float atGate = held(ng);
    for (int j = 0; j < nr; ++j) {
        float x = 1.0f - static_cast<float>(j) / nr;
        out[ng + j] = atGate * x * x;
    }
    return out;
}

void ApplyAdsr(Buffer& buf, const Adsr& env, float gateSeconds) {
    const Buffer e = Envelope(env, gateSeconds);
    const size_t n = std::min(buf.size(), e.size());
    for (size_t i = 0; i < n; ++i) buf[i] *= e[i];
    std::fill(buf.begin() + n, buf.end(), 0.0f);
}

void ApplyDecay(Buffer& buf, float attack, float t60) {
    const int na = Frames(attack);
    const float fall = std::exp(-6.9078f / (std::max(t60, 1e-4f) * kRate));
    float level = 1.0f;
    for (size_t i = 0; i < buf.size(); ++i) {
        // The fall is held back until the attack is over, so t60 counts from the peak. With no
        // attack this branch is never taken and na = 0 never divides.
        if (static_cast<int>(i) < na) {
            buf[i] *= static_cast<float>(i) / na;
        } else {
            buf[i] *= level;
            level *= fall;
        }
    }
}

void FadeIn(Buffer& buf, float seconds) {
    int n = std::min<int>(Frames(seconds), static_cast<int>(buf.size()));
    for (int i = 0; i < n; ++i) buf[i] *= static_cast<float>(i) / n;
}

void FadeOut(Buffer& buf, float seconds) {
    int size = static_cast<int>(buf.size());
    int n = std::min(Frames(seconds), size);
    // Walks back from the last sample, which becomes exactly 0. A fade longer than the buffer is
    // shortened to fit by the min above.
    for (int i = 0; i < n; ++i) buf[size - 1 - i] *= static_cast<float>(i) / n;
}

// ------------------------------------------------------------------ filters

void OnePole::SetLowPass(float hz) {
    // The tangent prewarps the cutoff so that it lands on hz despite the bilinear mapping. It
    // grows without bound towards Nyquist, hence the clamp.
    const float g = std::tan(kPi * std::clamp(hz, 1.0f, kNyquistGuard) / kRate);
    g_ = g / (1.0f + g);
    highPass_ = false;
}

void OnePole::SetHighPass(float hz) {
    // Both modes share one coefficient; Process gets the high pass by subtracting the low pass
    // from the input.
    SetLowPass(hz);
    highPass_ = true;
}

void Svf::Set(float hz, float q) {
    // Only coefficients change here. The integrator states stay, which lets LowPassSweep retune in
    // the middle of a signal.
    g_ = std::tan(kPi * std::clamp(hz, 10.0f, kNyquistGuard) / kRate);
    k_ = 1.0f / std::max(q, 0.05f);
    // Solves the feedback loop in closed form, so Process needs no unit delay inside it.
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

float Svf::Process(float x, Mode mode) {
    // v1 is the band output and v2 the low output. Each integrator then moves to twice its output
    // minus its old state, the trapezoidal rule.
    float v3 = x - ic2_;
    float v1 = a1_ * ic1_ + a2_ * v3;
    float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    switch (mode) {
        case Mode::Low: return v2;
        case Mode::Band: return k_ * v1;  // unity at the centre
        // What remains after low and band are taken out, so the three outputs add up to the input.
        case Mode::High: return x - k_ * v1 - v2;
    }
    return v2;
}

namespace {

void RunSvf(Buffer& buf, float hz, float q, Svf::Mode mode) {
    Svf f;
    f.Set(hz, q);
    for (float& s : buf) s = f.Process(s, mode);
}

}  // namespace

void LowPass(Buffer& buf, float hz) {
    OnePole f;
    f.SetLowPass(hz);
    for (float& s : buf) s = f.Process(s);
}

void HighPass(Buffer& buf, float hz) {
    OnePole f;
    f.SetHighPass(hz);
    for (float& s : buf) s = f.Process(s);
}

void LowPass2(Buffer& buf, float hz, float q) { RunSvf(buf, hz, q, Svf::Mode::Low); }
void HighPass2(Buffer& buf, float hz, float q) { RunSvf(buf, hz, q, Svf::Mode::High); }
void BandPass(Buffer& buf, float hz, float q) { RunSvf(buf, hz, q, Svf::Mode::Band); }

void LowPassSweep(Buffer& buf, float fromHz, float toHz, float q) {
    Svf f;
    const float span = static_cast<float>(std::max<size_t>(buf.size(), 2) - 1);
    const float logRatio = std::log(std::max(toHz, 1.0f) / std::max(fromHz, 1.0f));
    for (size_t i = 0; i < buf.size(); ++i) {
        // i = 0 tunes the filter before its first sample; after that each setting is held for 16
        // samples.
        if (i % 16 == 0) f.Set(fromHz * std::exp(logRatio * i / span), q);  // retune cheaply
        buf[i] = f.Process(buf[i], Svf::Mode::Low);
    }
}

// ------------------------------------------------------------------ effects

void Echo(Buffer& buf, float delaySeconds, float feedback, float wet, float tail) {
    // At least one frame, so w[i - d] is already computed when the loop below reads it.
    const int d = std::max(Frames(delaySeconds), 1);
    buf.resize(buf.size() + Frames(tail), 0.0f);
    const size_t n = buf.size();
    // Below 1, or the repeats would never die away.
    feedback = std::clamp(feedback, 0.0f, 0.95f);
    Buffer w(n, 0.0f);  // the delayed path, before mixing
    OnePole tone;
    tone.SetLowPass(5000.0f);
    // The low pass sits inside the loop, so each repeat is filtered once more than the one before.
    // With feedback 0.5 the repeats at d, 2d and 3d come at 1, 0.5 and 0.25, before filtering. buf
    // must stay dry until this loop is done, or the wet signal would be fed back too.
    for (size_t i = d; i < n; ++i) w[i] = tone.Process(buf[i - d] + feedback * w[i - d]);
    for (size_t i = 0; i < n; ++i) buf[i] += wet * w[i];
}

void Reverb(Buffer& buf, float size, float damping, float wet, float tail) {
    // Freeverb's mutually prime delay lengths at 44.1 kHz.
    static constexpr std::array<int, 8> kComb = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllpass = {556, 441, 341, 225};
    constexpr float kAllpassGain = 0.5f;
    buf.resize(buf.size() + Frames(tail), 0.0f);
    const size_t n = buf.size();
    // Size 0 gives 0.70 and size 1 gives 0.98, always short of 1 so that the combs decay.
    const float fb = 0.70f + 0.28f * std::clamp(size, 0.0f, 1.0f);
    const float damp = 0.45f * std::clamp(damping, 0.0f, 1.0f);
    // White noise in comes out at about its own level.
    const float inGain = std::sqrt(1.0f - fb * fb) / std::sqrt(static_cast<float>(kComb.size()));

    // All combs advance together, sample by sample: their feedback loops are independent,
    // so the processor overlaps them instead of waiting on one loop at a time.
    constexpr int kCombs = static_cast<int>(kComb.size());
    std::array<Buffer, kCombs> lines;
    std::array<float*, kCombs> line;
    std::array<int, kCombs> idx{};
    std::array<float, kCombs> store{};
    for (int c = 0; c < kCombs; ++c) {
        lines[c].assign(kComb[c], 0.0f);
        line[c] = lines[c].data();
    }
    Buffer rev(n, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const float in = buf[i] * inGain;
        float sum = 0;
        for (int c = 0; c < kCombs; ++c) {
            float out = line[c][idx[c]];
            // A low pass in the feedback path with unity gain at DC: each trip round the line
            // takes more from the highs than from the lows.
            store[c] = out * (1.0f - damp) + store[c] * damp;
            // The slot is read before it is overwritten, so out is the value stored kComb[c]
            // samples ago.
            line[c][idx[c]] = in + store[c] * fb;
            if (++idx[c] == kComb[c]) idx[c] = 0;
            sum += out;
        }
        rev[i] = sum;
    }
    Buffer ap;
    for (int len : kAllpass) {
        // The stages run in series on rev, each starting from a cleared line.
        ap.assign(len, 0.0f);
        int k = 0;
        // A true Schroeder allpass (flat magnitude): Freeverb's cheaper form lifts some
        // frequencies by up to 4.4 dB per stage, which made the tail ring metallic and
        // far louder than the dry signal.
        for (size_t i = 0; i < n; ++i) {
            // A single impulse of 1 comes out as -0.5 at once, then 0.75, 0.375 and so on every
            // len samples. Their squares add up to 1, so the stage spreads the energy without
            // changing it.
            const float delayed = ap[k];
            const float w = rev[i] + kAllpassGain * delayed;
            rev[i] = delayed - kAllpassGain * w;
            ap[k] = w;
            if (++k == len) k = 0;
        }
    }
    for (size_t i = 0; i < n; ++i) buf[i] += wet * rev[i];
}

// ------------------------------------------------------------------ levels and assembly

void AddNote(Buffer& dst, int offset, Wave wave, float hz, const Buffer& envelope, float gain, float phase,
             uint32_t seed) {
    if (offset < 0 || envelope.empty()) return;
    const size_t n = envelope.size();
    if (dst.size() < offset + n) dst.resize(offset + n, 0.0f);
    // Taken only after the resize, which may move the storage.
    float* d = dst.data() + offset;
    const float* e = envelope.data();
    if (wave == Wave::Sine) {
        const double w = 2.0 * 3.141592653589793 * std::clamp(hz, 0.0f, kNyquistGuard) / kRate;
        const double c = std::cos(w), s = std::sin(w);
        double re = std::cos(2.0 * 3.141592653589793 * phase), im = std::sin(2.0 * 3.141592653589793 * phase);
        for (size_t i = 0; i < n; ++i) {
            d[i] += gain * e[i] * static_cast<float>(im);
            double nre = re * c - im * s;
            im = re * s + im * c;
            re = nre;
        }
        return;
    }
    const float dt = std::clamp(hz, 1.0f, kNyquistGuard) / kRate;
    if (wave == Wave::Saw) {
        // A 32-bit phase that wraps by itself: no carried float dependency per sample.
        constexpr float kToUnit = 1.0f / 4294967296.0f;
        // Cycles per sample scaled to 2^32, so unsigned overflow is the phase wrap: a dt of 0.25
        // adds 2^30 and is back at the start after four samples.
        const uint32_t inc = static_cast<uint32_t>(static_cast<double>(dt) * 4294967296.0);
        uint32_t ph = static_cast<uint32_t>((phase - std::floor(phase)) * 4294967296.0);
        for (size_t i = 0; i < n; ++i, ph += inc) {
            float t = ph * kToUnit;
            float v = 2.0f * t - 1.0f;
            if (t < dt || t > 1.0f - dt) v -= PolyBlep(t, dt);
            d[i] += gain * e[i] * v;
        }
        return;
    }
    float t = phase - std::floor(phase);
    Rng rng(seed);
    for (size_t i = 0; i < n; ++i) {
        d[i] += gain * e[i] * WaveAt(wave, t, dt, rng);
        t += dt;
        if (t >= 1.0f) t -= 1.0f;
    }
}

void AddPartial(Buffer& dst, int offset, float hz, float t60, float gain, float phase, float attack) {
    if (offset < 0 || hz <= 0 || hz >= kNyquistGuard) return;
    // The mode is cut at its t60, where about a thousandth of its gain is left.
    const int n = Frames(std::max(t60, 1e-4f));
    const int na = std::min(Frames(attack), n);
    if (dst.size() < static_cast<size_t>(offset + n)) dst.resize(offset + n, 0.0f);
    float* d = dst.data() + offset;
    const double w = 2.0 * 3.141592653589793 * hz / kRate;
    const double r = std::exp(-6.907755 / (std::max(t60, 1e-4f) * kRate));
    const double c = r * std::cos(w), s = r * std::sin(w);
    // The gain goes into the starting vector, so the loop needs no multiplication for it.
    double re = gain * std::cos(2.0 * 3.141592653589793 * phase), im = gain * std::sin(2.0 * 3.141592653589793 * phase);
    for (int i = 0; i < n; ++i) {
        float v = static_cast<float>(im);
        // The ramp scales only the output. The phasor decays from the first sample, so the attack
        // does not delay the fall.
        d[i] += i < na ? v * static_cast<float>(i) / na : v;
        double nre = re * c - im * s;
        im = re * s + im * c;
        re = nre;
    }
}

void MixInto(Buffer& dst, const Buffer& src, float gain, int offset) {
    if (offset < 0 || src.empty()) return;
    if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
    float* d = dst.data() + offset;
    for (size_t i = 0; i < src.size(); ++i) d[i] += gain * src[i];
}

void Gain(Buffer& buf, float gain) {
    for (float& s : buf) s *= gain;
}

float Peak(const Buffer& buf) {
    float p = 0;
    for (float s : buf) p = std::max(p, std::fabs(s));
    return p;
}

float Rms(const Buffer& buf) {
    if (buf.empty()) return 0;
    double sum = 0;
    // Summed in double, since a float total would lose small squares over a long buffer.
    for (float s : buf) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / buf.size()));
}

float RmsDb(const Buffer& buf) {
    float r = Rms(buf);
    return r > 0 ? 20.0f * std::log10(r) : -INFINITY;
}

void Normalize(Buffer& buf, float peak) {
    float p = Peak(buf);
    if (p > 0) Gain(buf, peak / p);
}

void NormalizeRms(Buffer& buf, float rmsDb, float maxPeak) {
    const float target = DbToGain(rmsDb);
    // Samples up to the knee pass unchanged. With maxPeak 0.95 the knee is 0.57 and the room 0.38,
    // so 0.95 becomes 0.57 + 0.38 * tanh(1), about 0.86.
    const float knee = 0.6f * maxPeak, room = maxPeak - knee;
    // Rounding the peaks lowers the RMS, so the gain is applied again, up to three times. The last
    // pass ends with the saturator: the peak limit holds even if the level stays a little under
    // the target.
    for (int pass = 0; pass < 3; ++pass) {
        float r = Rms(buf);
        if (r <= 0) return;
        Gain(buf, target / r);
        if (Peak(buf) <= maxPeak) return;
        for (float& s : buf) {
            float a = std::fabs(s);
            // The curve has slope 1 at the knee, so it joins the straight part without a corner.
            if (a > knee) s = std::copysign(knee + room * std::tanh((a - knee) / room), s);
        }
    }
}

void FoldLoop(Buffer& buf, int frames) {
    if (frames <= 0) {
        buf.clear();
        return;
    }
    // The modulo wraps tails longer than the loop: with 100 frames, sample 250 lands on 50. Reads
    // stay at or past the end and writes before it, so nothing is added twice.
    for (size_t i = frames; i < buf.size(); ++i) buf[(i - frames) % frames] += buf[i];
    // A buffer shorter than the loop is padded with silence to the exact length.
    buf.resize(frames, 0.0f);
}

void Saturate(Buffer& buf, float drive) {
    if (drive <= 0) return;
    // Dividing by drive restores unity gain for small signals and sets the ceiling at 1 / drive,
    // so drive 2 keeps the output within 0.5.
    for (float& s : buf) s = std::tanh(drive * s) / drive;
}

AudioClip MakeClip(std::string name, Buffer samples) {
    AudioClip clip;
    clip.name = std::move(name);
    clip.samples = std::move(samples);
    clip.sampleRate = kAudioSampleRate;
    return clip;
}

}  // namespace vt::Synth
