/*
 * Measures the synthesis functions numerically instead of comparing stored audio. Tests generate a
 * buffer, pass it through a filter, envelope or effect where one is under test, and check level by
 * peak or RMS and pitch by counting sign changes. The tolerances leave room for rounding and for
 * windows that cut a cycle short.
 */
#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vt::Synth {
namespace {

// Counts sign changes between neighbours in [from, to), with zero counted as positive. A steady
// tone crosses twice per cycle, so hz * seconds * 2 is the expected count. The default end is
// clamped to the buffer size.
int ZeroCrossings(const Buffer& b, size_t from = 0, size_t to = SIZE_MAX) {
    int n = 0;
    to = std::min(to, b.size());
    for (size_t i = from + 1; i < to; ++i) n += (b[i - 1] < 0) != (b[i] < 0);
    return n;
}

// RMS gain of a filter on a steady sine, skipping the start-up transient.
float GainAt(void (*filter)(Buffer&, float), float cutoff, float hz) {
    Buffer b = Tone(Wave::Sine, hz, 0.5f);
    // Both measurements skip the same 4410 samples, a tenth of a second at 44100 Hz, so the ratio
    // compares equal stretches.
    float before = Rms(Buffer(b.begin() + 4410, b.end()));
    filter(b, cutoff);
    return Rms(Buffer(b.begin() + 4410, b.end())) / before;
}

TEST(AudioSynth, OscillatorsHaveTheirPitchLevelAndRange) {
    struct Case {
        Wave wave;
        float rms;
    };
    // Full-scale RMS values: 1/sqrt(2) for a sine, 1/sqrt(3) for a triangle or saw, and 1 for a
    // square.
    const Case cases[] = {{Wave::Sine, 0.7071f}, {Wave::Triangle, 0.5774f}, {Wave::Saw, 0.5774f}, {Wave::Square, 1.0f}};
    for (const auto& c : cases) {
        Buffer b = Tone(c.wave, 441.0f, 1.0f);
        SCOPED_TRACE(static_cast<int>(c.wave));
        EXPECT_LE(Peak(b), 1.05f);  // polyBLEP may round the edges, never blow up
        EXPECT_NEAR(Rms(b), c.rms, 0.03f);
        // 441 cycles in one second, two crossings each, give 882.
        EXPECT_NEAR(ZeroCrossings(b), 882, 3);
    }
}

TEST(AudioSynth, NoiseIsRepeatableBySeed) {
    Buffer a = Noise(0.1f, 42), b = Noise(0.1f, 42), c = Noise(0.1f, 43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_LE(Peak(a), 1.0f);
    // Samples spread evenly over -1 to 1 have an RMS of 1/sqrt(3), about 0.577.
    EXPECT_NEAR(Rms(a), 0.577f, 0.03f);
}

TEST(AudioSynth, SweepGlidesBetweenItsEnds) {
    Buffer b = Sweep(Wave::Sine, 200.0f, 2000.0f, 1.0f);
    int early = ZeroCrossings(b, 0, Frames(0.05f));
    int late = ZeroCrossings(b, b.size() - Frames(0.05f));
    // A tenfold rise at a constant ratio multiplies the pitch by 10^0.05, about 1.12, in 0.05 s,
    // so the window averages about 1.06 times its starting pitch: roughly 21 crossings.
    EXPECT_NEAR(early, 2 * 200 * 0.05f * 1.06f, 3);  // ~6% rise over the first window
    EXPECT_NEAR(late, 2 * 2000 * 0.05f * 0.94f, 10);
}

TEST(AudioSynth, FmWithoutIndexIsAPlainSineAndWithItIsBrighter) {
    Buffer plain = Fm(440.0f, 1.4f, 0.0f, 0.2f);
    Buffer sine = Tone(Wave::Sine, 440.0f, 0.2f);
    for (size_t i = 0; i < plain.size(); i += 97) ASSERT_NEAR(plain[i], sine[i], 1e-3f);
    EXPECT_GT(ZeroCrossings(Fm(440.0f, 3.5f, 5.0f, 0.2f)), ZeroCrossings(plain) * 2);
}

TEST(AudioSynth, FiltersPassTheirBandAndCutTheRest) {
    struct Case {
        const char* name;
        void (*filter)(Buffer&, float);
        float cutoff, hz, minGain, maxGain;
    };
    // Lambdas without captures convert to plain function pointers, which lets these filters share
    // the table's two-argument signature.
    auto band = [](Buffer& b, float hz) { BandPass(b, hz, 2.0f); };
    auto low2 = [](Buffer& b, float hz) { LowPass2(b, hz); };
    auto high2 = [](Buffer& b, float hz) { HighPass2(b, hz); };
    const Case cases[] = {
        {"low pass, below", LowPass, 1000, 100, 0.95f, 1.01f},
        {"low pass, above", LowPass, 1000, 10000, 0.0f, 0.15f},
        {"high pass, below", HighPass, 1000, 100, 0.0f, 0.15f},
        {"high pass, above", HighPass, 1000, 10000, 0.95f, 1.05f},
        {"low pass 2, above", low2, 1000, 10000, 0.0f, 0.02f},
        {"high pass 2, below", high2, 1000, 100, 0.0f, 0.02f},
        {"band pass, centre", band, 1000, 1000, 0.95f, 1.05f},
        {"band pass, below", band, 1000, 150, 0.0f, 0.1f},
        {"band pass, above", band, 1000, 7000, 0.0f, 0.1f},
    };
    for (const auto& c : cases) {
        float g = GainAt(c.filter, c.cutoff, c.hz);
        EXPECT_GE(g, c.minGain) << c.name;
        EXPECT_LE(g, c.maxGain) << c.name;
    }
}

TEST(AudioSynth, AdsrShapesANote) {
    Buffer b(Frames(1.0f), 1.0f);
    // Attack ends at 0.1 s and decay at 0.2 s, the level holds at 0.5 until the note ends at 0.5
    // s, and the release reaches zero at 0.7 s.
    ApplyAdsr(b, {0.1f, 0.1f, 0.5f, 0.2f}, 0.5f);
    EXPECT_NEAR(b[Frames(0.05f)], 0.5f, 0.01f);  // half way up
    EXPECT_NEAR(b[Frames(0.1f)], 1.0f, 0.01f);   // top
    EXPECT_NEAR(b[Frames(0.3f)], 0.5f, 0.01f);   // sustain
    EXPECT_LT(b[Frames(0.69f)], 0.01f);          // nearly released
    EXPECT_EQ(b[Frames(0.71f)], 0.0f);           // gone
    float maxStep = 0;
    for (size_t i = 1; i < b.size(); ++i) maxStep = std::max(maxStep, std::fabs(b[i] - b[i - 1]));
    EXPECT_LT(maxStep, 0.001f);  // no corner sharp enough to click
}

TEST(AudioSynth, DecaysReachMinus60DbAtT60) {
    Buffer d(Frames(0.6f), 1.0f);
    ApplyDecay(d, 0.0f, 0.5f);
    // -60 dB is an amplitude of 0.001, since 20 * log10(0.001) = -60.
    EXPECT_NEAR(20 * std::log10(d[Frames(0.5f)]), -60.0f, 0.5f);
    // The peak of the one cycle that starts at t60 (a window before it would peak higher).
    Buffer p = Partial(1000.0f, 0.5f, 0.6f);
    float late = Peak(Buffer(p.begin() + Frames(0.5f), p.begin() + Frames(0.501f)));
    EXPECT_NEAR(20 * std::log10(late), -60.0f, 0.5f);
    EXPECT_NEAR(ZeroCrossings(p, 0, Frames(0.1f)), 200, 2);
}

TEST(AudioSynth, EchoRepeatsAndReverbRingsOn) {
    Buffer click(100, 0.0f);
    click[0] = 1.0f;
    Buffer e = click;
    Echo(e, 0.1f, 0.5f, 1.0f, 0.5f);
    // The buffer grows by the tail length, so repeats have room after the 100 input samples.
    EXPECT_EQ(e.size(), 100u + Frames(0.5f));
    EXPECT_EQ(e[Frames(0.1f) - 1], 0.0f);
    EXPECT_GT(Peak(Buffer(e.begin() + Frames(0.1f), e.begin() + Frames(0.1f) + 10)), 0.3f);  // first repeat
    EXPECT_GT(Peak(Buffer(e.begin() + Frames(0.2f), e.begin() + Frames(0.2f) + 10)), 0.1f);  // fed back

    Buffer r = Noise(0.1f, 3);
    Reverb(r, 0.8f, 0.5f, 0.5f, 1.0f);
    // The noise stops at 0.1 s, so whatever sounds at 0.5 s comes from the reverb.
    EXPECT_GT(RmsDb(Buffer(r.begin() + Frames(0.5f), r.begin() + Frames(0.6f))), -40.0f);
    EXPECT_LT(Peak(r), 2.0f);
}

TEST(AudioSynth, FoldLoopAddsTheTailOntoTheStart) {
    Buffer b = {1, 2, 3, 4, 10, 20, 30, 40, 100};
    // The tail is longer than the loop and wraps twice: index 0 collects 1 + 10 + 100 = 111, index
    // 1 collects 2 + 20 = 22.
    FoldLoop(b, 4);
    EXPECT_EQ(b, (Buffer{111, 22, 33, 44}));
}

TEST(AudioSynth, NormalisationHitsItsTargets) {
    Buffer b = Tone(Wave::Saw, 220.0f, 0.5f);
    Normalize(b, 0.5f);
    EXPECT_NEAR(Peak(b), 0.5f, 1e-6f);

    Buffer spiky = Noise(1.0f, 9);
    for (size_t i = 0; i < spiky.size(); i += 1000) spiky[i] = 20.0f;  // peaks far above the body
    // One gain cannot meet both limits: bringing the RMS to -14 dB, about 0.2, would still leave
    // the spikes near 4.6, so the peaks have to be held down separately.
    NormalizeRms(spiky, -14.0f, 0.9f);
    EXPECT_NEAR(RmsDb(spiky), -14.0f, 0.5f);
    EXPECT_LE(Peak(spiky), 0.9f);
}

}  // namespace
}  // namespace vt::Synth
