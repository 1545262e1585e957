#include "platform/audio/Recipes.h"

#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace vt::Recipes {

using namespace Synth;

namespace {

// A struck mode with a tiny attack and tail fade, so it never clicks on or off.
Buffer Ping(float hz, float t60, float amp, float phase = 0) {
    float seconds = std::min(t60 * 1.05f, 4.0f);
    Buffer b = Partial(hz, t60, seconds, phase);
    FadeIn(b, 0.0015f);
    FadeOut(b, std::min(0.01f, seconds * 0.2f));
    Gain(b, amp);
    return b;
}

// A burst of noise that falls away in `t60`, filtered into a band.
Buffer Tick(uint32_t seed, float seconds, float t60, float highPassHz) {
    Buffer b = Noise(seconds, seed);
    HighPass2(b, highPassHz);
    ApplyDecay(b, 0.0003f, t60);
    return b;
}

// ------------------------------------------------------------------ glass

struct Pane {
    float modeHz;     // lowest ringing mode of the pane
    float shatterHz;  // centre of the bright noise band
    float ringT60;    // how long the pane rings
    int shards;       // late tinkles
    float length;     // seconds before the room tail
    float crackle;    // density of the granular burst
};

constexpr std::array<Pane, kGlassBreakVariants> kPanes = {{
    {2300.0f, 4800.0f, 0.30f, 5, 0.80f, 1.0f},  // the everyday pane
    {1750.0f, 3800.0f, 0.40f, 7, 0.95f, 1.2f},  // a larger, fuller pane
    {3000.0f, 6200.0f, 0.22f, 4, 0.65f, 0.8f},  // a small crisp one
    {2050.0f, 5200.0f, 0.34f, 9, 1.05f, 1.1f},  // a long scatter of shards
}};

// Ratios of a clamped plate's first modes: inharmonic, which is what reads as glass.
constexpr std::array<float, 10> kPlateModes = {1.0f, 1.594f, 2.136f, 2.296f, 2.653f,
                                               2.918f, 3.156f, 3.501f, 3.600f, 4.060f};

}  // namespace

AudioClip MakeGlassBreak(uint32_t seed, int variant) {
    const int v = ((variant % kGlassBreakVariants) + kGlassBreakVariants) % kGlassBreakVariants;
    const Pane& p = kPanes[v];
    Rng rng(seed * 0x9E3779B1u ^ static_cast<uint32_t>(v + 1) * 0x85EBCA77u);
    auto jitter = [&](float x, float amount) { return x * (1.0f + rng.Range(-amount, amount)); };

    Buffer out(Frames(p.length), 0.0f);

    // The crack: a few milliseconds of bright noise, and the soft knock of the ball for weight.
    MixInto(out, Tick(rng.Next(), 0.012f, 0.012f, 1800.0f), 0.9f);
    MixInto(out, Ping(jitter(170.0f, 0.1f), 0.07f, 1.0f), 0.35f);

    // The shatter: noise in a bright band, a body band and the air above, chopped into
    // many tiny bursts that crowd the first tens of milliseconds and thin out after.
    {
        const float seconds = 0.45f * p.length / 0.8f;
        Buffer noise = Noise(seconds, rng.Next());
        Buffer bands = noise;
        BandPass(bands, jitter(p.shatterHz, 0.08f), 1.1f);
        Buffer body = noise;
        BandPass(body, jitter(p.shatterHz * 0.45f, 0.1f), 1.4f);
        Buffer air = noise;
        HighPass2(air, 7000.0f);
        MixInto(bands, body, 0.4f);
        MixInto(bands, air, 0.5f);

        Buffer grains(bands.size(), 0.25f);
        const int count = static_cast<int>(40 * p.crackle);
        for (int g = 0; g < count; ++g) {
            int start = Frames(-std::log(1.0f - 0.999f * rng.Unit()) * 0.07f);
            float amp = rng.Range(0.4f, 1.0f);
            float fall = std::exp(-6.9078f / (rng.Range(0.003f, 0.012f) * kRate));
            for (size_t i = start; i < grains.size() && amp > 1e-3f; ++i, amp *= fall) grains[i] += amp;
        }
        for (size_t i = 0; i < bands.size(); ++i) bands[i] *= grains[i];
        ApplyDecay(bands, 0.0005f, p.ringT60 * 0.9f);
        MixInto(out, bands, 0.55f);
    }

    // The pane rings in its modes, the higher ones fading sooner.
    const float f0 = jitter(p.modeHz, 0.06f);
    for (size_t k = 0; k < kPlateModes.size(); ++k) {
        float hz = f0 * kPlateModes[k] * (1.0f + rng.Range(-0.012f, 0.012f));
        if (hz > 16000.0f) break;
        float t60 = p.ringT60 * rng.Range(0.6f, 1.3f) / (1.0f + 0.12f * k);
        float amp = rng.Range(0.5f, 1.0f) / (1.0f + 0.25f * k);
        MixInto(out, Ping(hz, t60, amp, rng.Unit()), 0.22f, Frames(rng.Range(0.0f, 0.004f)));
    }

    // Shards landing: small bright two-mode pings, softer as they come later; some bounce.
    for (int j = 0; j < p.shards; ++j) {
        float frac = (j + rng.Range(0.1f, 0.9f)) / p.shards;
        float t = 0.06f + std::pow(frac, 1.4f) * (p.length - 0.22f);
        float amp = (1.0f - 0.55f * frac) * rng.Range(0.5f, 1.0f);
        float hz = rng.Range(3200.0f, 8500.0f);
        float t60 = rng.Range(0.04f, 0.11f);
        Buffer shard = Ping(hz, t60, 1.0f, rng.Unit());
        MixInto(shard, Ping(hz * 2.756f * (1.0f + rng.Range(-0.01f, 0.01f)), t60 * 0.6f, 0.45f, rng.Unit()));
        MixInto(shard, Tick(rng.Next(), 0.003f, 0.003f, 5000.0f), 0.25f);
        MixInto(out, shard, 0.28f * amp, Frames(t));
        if (rng.Unit() < 0.4f) MixInto(out, shard, 0.12f * amp, Frames(t + rng.Range(0.025f, 0.06f)));
    }

    HighPass(out, 90.0f);
    Reverb(out, 0.3f, 0.35f, 0.14f, 0.2f);
    FadeOut(out, 0.05f);
    Normalize(out, 0.9f);
    return MakeClip("glass_break_" + std::to_string(v), std::move(out));
}

// ------------------------------------------------------------------ loss

AudioClip MakeLoss() {
    Buffer out;

    // The thud: a falling sine, saturated so small speakers still hear its harmonics,
    // a dark noise thump and a faint tap on top for definition.
    Buffer body = Sweep(Wave::Sine, 130.0f, 45.0f, 0.5f);
    ApplyDecay(body, 0.002f, 0.45f);
    Saturate(body, 2.5f);
    MixInto(out, body, 0.9f);
    Buffer thump = Noise(0.15f, 7);
    LowPass2(thump, 350.0f, 0.8f);
    ApplyDecay(thump, 0.001f, 0.12f);
    Normalize(thump, 1.0f);
    MixInto(out, thump, 0.45f);
    MixInto(out, Tick(9, 0.01f, 0.008f, 2500.0f), 0.12f);

    // The falling tone: G4, E-flat 4, C4, each step a quick glide, the last one held
    // with a widening vibrato, darkening as it goes.
    constexpr std::array<float, 3> kSteps = {67.0f, 63.0f, 60.0f};
    constexpr float kStep = 0.22f, kGlide = 0.04f, kGate = 0.95f;
    Buffer hz(Frames(kGate + 0.4f));
    for (size_t i = 0; i < hz.size(); ++i) {
        float t = i / kRate;
        int s = std::min(static_cast<int>(t / kStep), 2);
        float into = t - s * kStep;
        float note = kSteps[s];
        if (s > 0 && into < kGlide) note = kSteps[s - 1] + (note - kSteps[s - 1]) * (into / kGlide);
        float depth = s == 2 ? 0.007f * std::min(into / 0.4f, 1.0f) : 0.0f;
        hz[i] = MidiToHz(note) * (1.0f + depth * std::sin(2.0f * kPi * 5.5f * t));
    }
    Buffer tone = Oscillator(Wave::Triangle, hz);
    Gain(tone, 0.8f);
    MixInto(tone, Oscillator(Wave::Square, hz), 0.35f);
    Buffer sub = hz;
    for (float& f : sub) f *= 0.5f;
    MixInto(tone, Oscillator(Wave::Sine, sub), 0.4f);
    LowPassSweep(tone, 2600.0f, 700.0f, 0.9f);
    ApplyAdsr(tone, {0.015f, 0.25f, 0.75f, 0.35f}, kGate);
    MixInto(out, tone, 0.38f, Frames(0.10f));

    Echo(out, 0.16f, 0.25f, 0.18f, 0.3f);
    Reverb(out, 0.45f, 0.5f, 0.15f, 0.4f);
    HighPass(out, 30.0f);
    FadeOut(out, 0.08f);
    Normalize(out, 0.9f);
    return MakeClip("lost", std::move(out));
}

// ------------------------------------------------------------------ colour change

AudioClip MakeColorChange() {
    Buffer out;

    // A quick rising C major seventh of soft bells; a slightly detuned twin on each note
    // beats against it, which is the shimmer.
    constexpr std::array<int, 6> kNotes = {72, 76, 79, 83, 84, 88};
    for (size_t j = 0; j < kNotes.size(); ++j) {
        float f = MidiToHz(static_cast<float>(kNotes[j]));
        Buffer bell = Ping(f, 1.1f, 1.0f);
        MixInto(bell, Ping(f * 1.0035f, 1.0f, 0.5f, 0.3f));
        MixInto(bell, Ping(f * 2.0f, 0.55f, 0.3f));
        MixInto(bell, Ping(f * 3.0f, 0.3f, 0.12f));
        MixInto(bell, Ping(f * 4.2f, 0.18f, 0.1f));
        float amp = 0.8f + 0.2f * j / (kNotes.size() - 1);
        MixInto(out, bell, 0.22f * amp, Frames(0.055f * j));
    }

    // Sparkle: a high fluttering band of noise that swells with the arpeggio.
    Buffer sparkle = Noise(0.9f, 21);
    BandPass(sparkle, 9000.0f, 2.5f);
    for (size_t i = 0; i < sparkle.size(); ++i) sparkle[i] *= 0.5f + 0.5f * std::sin(2.0f * kPi * 22.0f * i / kRate);
    ApplyAdsr(sparkle, {0.3f, 0.2f, 0.6f, 0.4f}, 0.45f);
    MixInto(out, sparkle, 0.12f, Frames(0.02f));

    Echo(out, 0.12f, 0.35f, 0.3f, 0.5f);
    Reverb(out, 0.65f, 0.4f, 0.3f, 0.6f);
    HighPass(out, 200.0f);
    FadeOut(out, 0.1f);
    Normalize(out, 0.9f);
    return MakeClip("color_change", std::move(out));
}

// ------------------------------------------------------------------ click

AudioClip MakeClick() {
    Buffer out = Ping(2100.0f, 0.012f, 1.0f);
    MixInto(out, Ping(950.0f, 0.03f, 0.6f));
    Buffer tick = Noise(0.004f, 5);
    LowPass2(tick, 6000.0f);
    ApplyDecay(tick, 0.0f, 0.004f);
    MixInto(out, tick, 0.35f);
    out.resize(Frames(0.06f), 0.0f);
    HighPass(out, 250.0f);
    FadeOut(out, 0.01f);
    Normalize(out, 0.5f);  // soft: a button should not compete with the game
    return MakeClip("button", std::move(out));
}

// ------------------------------------------------------------------ music

namespace {

struct Chord {
    int bass;                // MIDI note of the bass
    std::array<int, 4> pad;  // the pad's voicing, low to high
};

// Eight bars in C major: Cmaj9, Am7, Fmaj7, G6, Cmaj7/E, Am7, Dm7, Gsus4 (back to C).
// Every other bar on its own (Cmaj9, Fmaj7, Cmaj7/E, Dm7) also loops, for short loops.
constexpr std::array<Chord, 8> kProgression = {{
    {48, {64, 67, 71, 74}},
    {45, {60, 64, 67, 69}},
    {41, {60, 64, 65, 69}},
    {43, {62, 64, 67, 71}},
    {40, {60, 64, 67, 71}},
    {45, {60, 64, 67, 72}},
    {38, {60, 62, 65, 69}},
    {43, {60, 62, 67, 72}},
}};

// Which eighths of a two-bar phrase the arpeggio plays, and how strongly.
constexpr std::array<float, 16> kArpRhythm = {1.0f, 0.0f, 0.7f, 0.8f, 0.9f, 0.0f, 0.65f, 0.0f,
                                              0.95f, 0.0f, 0.7f, 0.75f, 0.85f, 0.0f, 0.6f, 0.7f};
constexpr std::array<int, 8> kArpPattern = {0, 1, 2, 3, 4, 3, 2, 1};

void MatchRms(Buffer& buf, float db) {
    float r = Rms(buf);
    if (r > 0) Gain(buf, DbToGain(db) / r);
}

}  // namespace

AudioClip MakeMusicLoop(float seconds) {
    seconds = std::clamp(seconds, 4.0f, 120.0f);
    const int loopFrames = Frames(seconds);
    const int bars = std::max(4, static_cast<int>(std::lround(seconds / 3.0f / 4.0f)) * 4);
    const float bar = seconds / bars;
    const float beat = bar / 4.0f, eighth = bar / 8.0f;
    const int total = loopFrames + Frames(5.0f);  // room for releases, echoes and the reverb
    Rng rng(0x5EED);

    Buffer pad(total, 0.0f), bass(total, 0.0f), arp(total, 0.0f);
    auto chordAt = [&](int b) -> const Chord& {
        return kProgression[(static_cast<size_t>(b) * kProgression.size() / bars) % kProgression.size()];
    };

    const Buffer padEnv = Envelope({1.0f, 1.0f, 0.85f, 1.6f}, bar);
    const Buffer bassEnv = Envelope({0.02f, 0.4f, 0.55f, 0.25f}, beat * 1.8f);
    for (int b = 0; b < bars; ++b) {
        const Chord& chord = chordAt(b);
        const int start = Frames(b * bar);

        // Pad: two detuned saws per note, swelling in as the previous chord releases.
        for (int note : chord.pad) {
            float f = MidiToHz(static_cast<float>(note));
            for (float cents : {-7.0f, 7.0f})
                AddNote(pad, start, Wave::Saw, f * std::exp2(cents / 1200.0f), padEnv, 1.0f, rng.Unit());
        }

        // Bass: the root on beats 1 and 3, the fifth instead on the second half of odd bars.
        for (int half = 0; half < 2; ++half) {
            int note = chord.bass + ((b % 2 == 1 && half == 1) ? 7 : 0);
            float f = MidiToHz(static_cast<float>(note));
            int at = start + Frames(half * 2.0f * beat);
            AddNote(bass, at, Wave::Sine, f, bassEnv, 1.0f);
            AddNote(bass, at, Wave::Triangle, f, bassEnv, 0.35f);
            AddNote(bass, at, Wave::Sine, 2.0f * f, bassEnv, 0.2f);
        }

        // Arpeggio: soft bell-like plucks an octave above the pad.
        for (int e = 0; e < 8; ++e) {
            float velocity = kArpRhythm[(b % 2) * 8 + e];
            if (velocity <= 0) continue;
            int idx = kArpPattern[e];
            int note = idx < 4 ? chord.pad[idx] + 12 : chord.pad[0] + 24;
            float f = MidiToHz(static_cast<float>(note));
            float g = velocity * rng.Range(0.9f, 1.0f);
            int at = start + Frames(e * eighth);
            AddPartial(arp, at, f, 1.4f, g);
            AddPartial(arp, at, 2.0f * f, 0.5f, 0.2f * g);
            AddPartial(arp, at, 3.0f * f, 0.25f, 0.06f * g);
        }
    }
    for (Buffer* bus : {&pad, &bass, &arp}) bus->resize(total, 0.0f);

    // The pad's filter opens and closes twice per loop, so the tail matches the start.
    {
        Svf f;
        for (int i = 0; i < total; ++i) {
            if (i % 32 == 0) {
                float phase = static_cast<float>(i % loopFrames) / loopFrames;
                f.Set(1100.0f * std::exp2(0.5f * std::sin(2.0f * kPi * 2.0f * phase)), 0.7f);
            }
            pad[i] = f.Process(pad[i], Svf::Mode::Low);
        }
        LowPass(pad, 4000.0f);
    }
    LowPass(bass, 700.0f);
    LowPass(arp, 5000.0f);

    MatchRms(pad, -18.0f);
    MatchRms(bass, -20.0f);
    MatchRms(arp, -23.0f);
    Echo(arp, 3.0f * eighth / 2.0f, 0.35f, 0.35f);  // a dotted-eighth echo

    Buffer mix = pad;
    MixInto(mix, arp);
    Reverb(mix, 0.82f, 0.5f, 0.4f);
    mix.resize(total, 0.0f);
    MixInto(mix, bass);
    HighPass(mix, 35.0f);

    // Every stage above is linear, so folding the tail back gives exactly what a listener
    // hears on the second and later times round: the loop point has no seam.
    FoldLoop(mix, loopFrames);
    NormalizeRms(mix, -14.0f, 0.9f);
    return MakeClip("music", std::move(mix));
}

}  // namespace vt::Recipes
