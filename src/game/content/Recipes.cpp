#include "game/content/Recipes.h"

#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace Vantrel::Recipes {
using namespace vt;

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

// Loudness as a listener hears it: the RMS of the 20 ms windows within 30 dB of the
// loudest, so a long quiet tail does not make an effect count as soft.
float ActiveRmsDb(const Buffer& b) {
    const int w = Frames(0.02f);
    std::vector<double> power;
    for (size_t i = 0; i + w <= b.size(); i += w) {
        double sum = 0;
        for (int k = 0; k < w; ++k) sum += double(b[i + k]) * b[i + k];
        power.push_back(sum / w);
    }
    if (power.empty()) return RmsDb(b);
    const double floor = *std::max_element(power.begin(), power.end()) * 1e-3;
    double sum = 0;
    int n = 0;
    for (double pw : power)
        if (pw >= floor) sum += pw, ++n;
    return sum > 0 ? 10.0f * static_cast<float>(std::log10(sum / n)) : -INFINITY;
}

// Brings an effect to `activeRmsDb` of sounding loudness; the few peaks that would then
// pass `maxPeak` (the first milliseconds of a crack) are rounded off, not clipped.
void Master(Buffer& b, float activeRmsDb, float maxPeak = 0.89f) {
    const float full = RmsDb(b), active = ActiveRmsDb(b);
    if (std::isfinite(full) && std::isfinite(active)) NormalizeRms(b, activeRmsDb - (active - full), maxPeak);
}

// ------------------------------------------------------------------ glass

struct Pane {
    float modeHz;     // lowest ringing mode of the pane
    float shatterHz;  // centre of the bright noise band
    float ringT60;    // how long the pieces ring
    int shards;       // tinkles of falling pieces
    float length;     // seconds before the room tail
    float crackle;    // density of the granular burst
    float weight;     // how much low knock the ball's hit has
};

constexpr std::array<Pane, kGlassBreakVariants> kPanes = {{
    {2300.0f, 5000.0f, 0.22f, 18, 0.85f, 1.0f, 0.30f},  // the everyday pane
    {1750.0f, 3900.0f, 0.28f, 24, 1.00f, 1.3f, 0.42f},  // a larger, fuller pane
    {3000.0f, 6400.0f, 0.16f, 13, 0.70f, 0.8f, 0.22f},  // a small crisp one
    {2050.0f, 5400.0f, 0.24f, 30, 1.10f, 1.1f, 0.30f},  // a long scatter of shards
}};

// Ratios of a clamped plate's first modes: inharmonic, which is what reads as glass.
constexpr std::array<float, 10> kPlateModes = {1.0f, 1.594f, 2.136f, 2.296f, 2.653f,
                                               2.918f, 3.156f, 3.501f, 3.600f, 4.060f};

// Loudness of the effects over their sounding part: the glass, heard hundreds of times a
// run, sits a little under the rarer loss and colour change.
constexpr float kGlassRmsDb = -17.0f;
constexpr float kLossRmsDb = -15.0f;
constexpr float kColorChangeRmsDb = -16.0f;
constexpr float kClickRmsDb = -16.0f;  // short, so it needs the level to be heard over the music

}  // namespace

AudioClip MakeGlassBreak(uint32_t seed, int variant) {
    const int v = ((variant % kGlassBreakVariants) + kGlassBreakVariants) % kGlassBreakVariants;
    const Pane& p = kPanes[v];
    Rng rng(seed * 0x9E3779B1u ^ static_cast<uint32_t>(v + 1) * 0x85EBCA77u);
    auto jitter = [&](float x, float amount) { return x * (1.0f + rng.Range(-amount, amount)); };

    Buffer out(Frames(p.length), 0.0f);

    // The hit: a few milliseconds of bright crack, and a short falling knock for weight.
    MixInto(out, Tick(rng.Next(), 0.015f, 0.014f, 1500.0f), 0.8f);
    {
        Buffer knock = Sweep(Wave::Sine, jitter(190.0f, 0.08f), 80.0f, 0.12f);
        ApplyDecay(knock, 0.001f, 0.09f);
        MixInto(out, knock, p.weight);
    }

    // The shatter: noise in a bright band, a body band and the air above, chopped into
    // tiny bursts that crowd the first hundred milliseconds and thin out after.
    {
        const float seconds = 0.55f * p.length;
        Buffer noise = Noise(seconds, rng.Next());
        Buffer bands = noise;
        BandPass(bands, jitter(p.shatterHz, 0.08f), 0.9f);
        Buffer body = noise;
        BandPass(body, jitter(p.shatterHz * 0.5f, 0.1f), 1.2f);
        Buffer air = noise;
        HighPass2(air, 8000.0f);
        MixInto(bands, body, 0.35f);
        MixInto(bands, air, 0.45f);

        Buffer grains(bands.size(), 0.15f);
        const int count = static_cast<int>(90 * p.crackle);
        for (int g = 0; g < count; ++g) {
            int start = Frames(-std::log(1.0f - 0.999f * rng.Unit()) * 0.09f);
            float amp = rng.Range(0.3f, 1.0f) * (g < 12 ? 1.3f : 1.0f);
            float fall = std::exp(-6.9078f / (rng.Range(0.004f, 0.02f) * kRate));
            for (size_t i = start; i < grains.size() && amp > 1e-3f; ++i, amp *= fall) grains[i] += amp;
        }
        for (size_t i = 0; i < bands.size(); ++i) bands[i] *= grains[i];
        ApplyDecay(bands, 0.0008f, 0.42f * p.length);
        FadeOut(bands, 0.02f);
        MixInto(out, bands, 0.5f);
    }

    // The pieces ring briefly in the pane's modes, the higher ones fading sooner.
    const float f0 = jitter(p.modeHz, 0.06f);
    for (size_t k = 0; k < kPlateModes.size(); ++k) {
        float hz = f0 * kPlateModes[k] * (1.0f + rng.Range(-0.012f, 0.012f));
        if (hz > 15000.0f) break;
        float t60 = p.ringT60 * rng.Range(0.6f, 1.3f) / (1.0f + 0.15f * k);
        float amp = rng.Range(0.5f, 1.0f) / (1.0f + 0.25f * k);
        MixInto(out, Ping(hz, t60, amp, rng.Unit()), 0.12f, Frames(rng.Range(0.0f, 0.004f)));
    }

    // Shards landing: small bright two-mode pings, crowded early and thinning out, softer
    // as they come later; some bounce once.
    for (int j = 0; j < p.shards; ++j) {
        float frac = (j + rng.Range(0.0f, 1.0f)) / p.shards;
        float t = 0.02f + std::pow(frac, 1.8f) * (p.length - 0.18f);
        float amp = (1.0f - 0.6f * frac) * rng.Range(0.45f, 1.0f);
        float hz = rng.Range(2800.0f, 9000.0f);
        float t60 = rng.Range(0.03f, 0.09f);
        Buffer shard = Ping(hz, t60, 1.0f, rng.Unit());
        float upper = hz * rng.Range(2.6f, 2.9f);
        if (upper < 15000.0f) MixInto(shard, Ping(upper, t60 * 0.6f, 0.4f, rng.Unit()));
        MixInto(shard, Tick(rng.Next(), 0.003f, 0.003f, 5000.0f), 0.3f);
        MixInto(out, shard, 0.3f * amp, Frames(t));
        if (rng.Unit() < 0.35f) MixInto(out, shard, 0.12f * amp, Frames(t + rng.Range(0.02f, 0.05f)));
    }

    HighPass(out, 100.0f);
    Reverb(out, 0.35f, 0.45f, 0.22f, 0.25f);
    FadeOut(out, 0.05f);
    Master(out, kGlassRmsDb);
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
    Master(out, kLossRmsDb);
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
    Master(out, kColorChangeRmsDb);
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
    Master(out, kClickRmsDb);
    return MakeClip("button", std::move(out));
}

// ------------------------------------------------------------------ music

namespace {

struct Chord {
    int bass;                // MIDI note of the bass
    std::array<int, 4> pad;  // the pad's voicing, low to high
};

// Eight bars in C major, one chord a bar: Cmaj9, Am7, Fmaj7, G6, Cmaj7/E, Am7, Dm7, Gsus4
// (which leads back to C at the loop point).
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
// The shaker's sixteenths: accents on the off-beats drive it along without weight.
constexpr std::array<float, 16> kShaker = {0.35f, 0.15f, 0.8f, 0.2f, 0.35f, 0.15f, 0.8f, 0.25f,
                                           0.35f, 0.15f, 0.8f, 0.2f, 0.35f, 0.15f, 0.8f, 0.3f};

// The tempo the loop aims at: lively enough for an arcade run, calm enough to play for hours.
constexpr float kTargetBpm = 110.0f;
// The music sits well under the effects, so a break is always heard over it.
constexpr float kMusicRmsDb = -21.0f;

void MatchRms(Buffer& buf, float db) {
    float r = Rms(buf);
    if (r > 0) Gain(buf, DbToGain(db) / r);
}

// A soft kick: a sine that falls from 110 to 50 Hz in a few tens of milliseconds.
Buffer Kick() {
    Buffer b = Sweep(Wave::Sine, 110.0f, 50.0f, 0.25f);
    ApplyDecay(b, 0.002f, 0.22f);
    FadeOut(b, 0.02f);
    return b;
}

// A brushed snap for the backbeat: a band of noise over a short low tone.
Buffer Snap(uint32_t seed) {
    Buffer b = Noise(0.18f, seed);
    BandPass(b, 1800.0f, 0.8f);
    ApplyDecay(b, 0.001f, 0.14f);
    Buffer tone = Sweep(Wave::Sine, 240.0f, 180.0f, 0.08f);
    ApplyDecay(tone, 0.001f, 0.07f);
    MixInto(b, tone, 0.25f);
    FadeOut(b, 0.01f);
    return b;
}

// One grain of the shaker.
Buffer Shake(uint32_t seed) {
    Buffer b = Noise(0.05f, seed);
    HighPass2(b, 6500.0f);
    ApplyDecay(b, 0.003f, 0.04f);
    FadeOut(b, 0.005f);
    return b;
}

}  // namespace

AudioClip MakeMusicLoop(float seconds) {
    seconds = std::clamp(seconds, 4.0f, 120.0f);
    const int loopFrames = Frames(seconds);
    // Whole passes of the progression, as many as bring the tempo nearest the target.
    const float barsAtTarget = seconds * kTargetBpm / 240.0f;
    const int passes = std::max(1, static_cast<int>(std::lround(barsAtTarget / kProgression.size())));
    const int bars = passes * static_cast<int>(kProgression.size());
    const float bar = seconds / bars;
    const float beat = bar / 4.0f, eighth = bar / 8.0f, sixteenth = bar / 16.0f;
    const int total = loopFrames + Frames(5.0f);  // room for releases, echoes and the reverb
    Rng rng(0x5EED);

    Buffer pad(total, 0.0f), bass(total, 0.0f), arp(total, 0.0f), drums(total, 0.0f), shaker(total, 0.0f);
    const Buffer padEnv = Envelope({std::min(0.6f, bar * 0.3f), bar * 0.5f, 0.85f, bar * 0.8f}, bar);
    const Buffer bassEnv = Envelope({0.01f, beat * 0.8f, 0.55f, beat * 0.25f}, beat * 1.6f);
    const Buffer pickupEnv = Envelope({0.01f, beat * 0.3f, 0.4f, beat * 0.2f}, beat * 0.4f);
    const Buffer kick = Kick();
    std::array<Buffer, 4> snaps, shakes;
    for (uint32_t i = 0; i < 4; ++i) snaps[i] = Snap(101 + i), shakes[i] = Shake(201 + i);

    for (int b = 0; b < bars; ++b) {
        const Chord& chord = kProgression[static_cast<size_t>(b) % kProgression.size()];
        const int start = Frames(b * bar);
        // From the second pass on (or the second half of a single one) the beat comes in.
        const bool full = passes > 1 ? b >= static_cast<int>(kProgression.size()) : b >= bars / 2;

        // Pad: two detuned saws per note, swelling in as the previous chord releases.
        for (int note : chord.pad) {
            float f = MidiToHz(static_cast<float>(note));
            for (float cents : {-7.0f, 7.0f})
                AddNote(pad, start, Wave::Saw, f * std::exp2(cents / 1200.0f), padEnv, 1.0f, rng.Unit());
        }

        // Bass: the root on beats 1 and 3, the fifth instead on the second half of odd bars,
        // and in the full half an octave pickup before beat 3.
        for (int half = 0; half < 2; ++half) {
            int note = chord.bass + ((b % 2 == 1 && half == 1) ? 7 : 0);
            float f = MidiToHz(static_cast<float>(note));
            int at = start + Frames(half * 2.0f * beat);
            AddNote(bass, at, Wave::Sine, f, bassEnv, 1.0f);
            AddNote(bass, at, Wave::Triangle, f, bassEnv, 0.35f);
            AddNote(bass, at, Wave::Sine, 2.0f * f, bassEnv, 0.2f);
        }
        if (full) {
            float f = MidiToHz(static_cast<float>(chord.bass + 12));
            AddNote(bass, start + Frames(1.5f * beat), Wave::Sine, f, pickupEnv, 0.5f);
            AddNote(bass, start + Frames(1.5f * beat), Wave::Triangle, f, pickupEnv, 0.2f);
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
            AddPartial(arp, at, f, 1.2f, g);
            AddPartial(arp, at, 2.0f * f, 0.45f, 0.25f * g);
            AddPartial(arp, at, 3.0f * f, 0.2f, 0.08f * g);
            AddPartial(arp, at, 4.0f * f, 0.1f, 0.04f * g);
        }

        // Percussion: the shaker throughout, kick and snap in the full half.
        for (int k = 0; k < 16; ++k) {
            float g = kShaker[size_t(k)] * rng.Range(0.8f, 1.0f);
            MixInto(shaker, shakes[rng.Next() % 4], g, start + Frames(k * sixteenth));
        }
        if (full) {
            MixInto(drums, kick, 1.0f, start);
            MixInto(drums, kick, 0.8f, start + Frames(2.0f * beat));
            if (b % 2 == 1) MixInto(drums, kick, 0.45f, start + Frames(3.5f * beat));
            MixInto(drums, snaps[rng.Next() % 4], 0.55f, start + Frames(beat));
            MixInto(drums, snaps[rng.Next() % 4], 0.55f, start + Frames(3.0f * beat));
        }
    }
    for (Buffer* bus : {&pad, &bass, &arp, &drums, &shaker}) bus->resize(total, 0.0f);

    // The pad's filter opens and closes twice per loop, so the tail matches the start.
    {
        Svf f;
        for (int i = 0; i < total; ++i) {
            if (i % 32 == 0) {
                float phase = static_cast<float>(i % loopFrames) / loopFrames;
                f.Set(1200.0f * std::exp2(0.6f * std::sin(2.0f * kPi * 2.0f * phase)), 0.7f);
            }
            pad[i] = f.Process(pad[i], Svf::Mode::Low);
        }
        LowPass(pad, 4500.0f);
    }
    LowPass(bass, 700.0f);
    LowPass(arp, 7000.0f);

    MatchRms(pad, -19.0f);
    MatchRms(bass, -20.0f);
    MatchRms(arp, -21.0f);
    MatchRms(drums, -26.0f);
    MatchRms(shaker, -31.0f);
    Echo(arp, 3.0f * eighth / 2.0f, 0.35f, 0.3f);  // a dotted-eighth echo

    Buffer mix = pad;
    MixInto(mix, arp);
    MixInto(mix, shaker);
    MixInto(mix, drums, 0.35f);  // a touch of room on the snap and kick
    Reverb(mix, 0.8f, 0.5f, 0.35f);
    mix.resize(total, 0.0f);
    MixInto(mix, drums, 0.65f);
    MixInto(mix, bass);
    HighPass(mix, 35.0f);

    // Every stage above is linear, so folding the tail back gives exactly what a listener
    // hears on the second and later times round: the loop point has no seam.
    FoldLoop(mix, loopFrames);
    NormalizeRms(mix, kMusicRmsDb, 0.9f);
    return MakeClip("music", std::move(mix));
}

// ------------------------------------------------------------------ the shared bank

std::vector<std::shared_ptr<PendingClip>> PendingEffects::All() const {
    std::vector<std::shared_ptr<PendingClip>> all = glassBreaks;
    for (const auto& p : {lost, colorChange, button}) all.push_back(p);
    return all;
}

const PendingEffects& GameEffectsPending() {
    static const PendingEffects effects = [] {
        PendingEffects e;
        for (int v = 0; v < kGlassBreakVariants; ++v)
            e.glassBreaks.push_back(std::make_shared<PendingClip>("glass_break_" + std::to_string(v),
                                                                  [v] { return MakeGlassBreak(1, v); }));
        e.lost = std::make_shared<PendingClip>("lost", [] { return MakeLoss(); });
        e.colorChange = std::make_shared<PendingClip>("color_change", [] { return MakeColorChange(); });
        e.button = std::make_shared<PendingClip>("button", [] { return MakeClick(); });
        return e;
    }();
    return effects;
}

const EffectClips& GameEffects() {
    static const EffectClips clips = [] {
        const PendingEffects& p = GameEffectsPending();
        for (const auto& clip : p.All()) clip->Start();  // all at once, where there are threads
        EffectClips c;
        for (const auto& g : p.glassBreaks) c.glassBreaks.push_back(g->Get());
        c.lost = p.lost->Get();
        c.colorChange = p.colorChange->Get();
        c.button = p.button->Get();
        return c;
    }();
    return clips;
}

const std::shared_ptr<PendingClip>& GameMusicPending() {
    // A worker still synthesising when the program ends is waited for as this goes.
    static const std::shared_ptr<PendingClip> music = std::make_shared<PendingClip>("music", [] { return MakeMusicLoop(); });
    return music;
}

std::vector<std::shared_ptr<PendingClip>> GameClipsAudibleFirst() {
    const PendingEffects& e = GameEffectsPending();
    std::vector<std::shared_ptr<PendingClip>> all{e.button};
    all.insert(all.end(), e.glassBreaks.begin(), e.glassBreaks.end());
    for (const auto& p : {e.lost, e.colorChange, GameMusicPending()}) all.push_back(p);
    return all;
}

const AudioClipPtr& GameMusic() {
    static const AudioClipPtr music = GameMusicPending()->Get();
    return music;
}

}  // namespace Vantrel::Recipes
