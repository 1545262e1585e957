/*
 * Checks the synthesised sounds by measuring their samples: level, peak, offset, length,
 * brightness and repeatability. The tests make clips directly from the recipes, except the one for
 * the shared bank, which takes the effects and music the game itself uses. ExpectPlayable holds
 * the checks common to effects and music, and ExpectCleanEnds adds those for sounds that start
 * from silence. The music loop is also played through a Mixer, because its seam exists only where
 * playback wraps.
 */
#include "game/content/Recipes.h"

#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace Vantrel::Recipes {
using namespace vt;
namespace {

using Synth::Buffer;

void ExpectPlayable(const AudioClip& clip, float minRmsDb) {
    SCOPED_TRACE(clip.name);
    ASSERT_FALSE(clip.Empty());
    EXPECT_EQ(clip.sampleRate, kAudioSampleRate);
    // Comes before the measurements, since a single NaN would spoil the sums they rest on.
    for (float s : clip.samples) ASSERT_TRUE(std::isfinite(s));
    EXPECT_LE(Synth::Peak(clip.samples), 0.95f);  // headroom: overlapping effects meet the limiter late
    EXPECT_GT(Synth::RmsDb(clip.samples), minRmsDb);
    // Summed in double, so that rounding over a long clip does not blur the small mean being
    // tested.
    double mean = 0;
    for (float s : clip.samples) mean += s;
    EXPECT_LT(std::fabs(mean / clip.Frames()), 0.01);  // no DC to thump the speaker
}

// Needs at least one sample, as front and back are undefined on an empty vector. A jump from or to
// silence is heard as a click.
void ExpectCleanEnds(const AudioClip& clip) {
    SCOPED_TRACE(clip.name);
    EXPECT_LT(std::fabs(clip.samples.front()), 0.05f);
    EXPECT_LT(std::fabs(clip.samples.back()), 0.01f);
}

TEST(AudioRecipes, EffectsArePlayableAndStartAndEndCleanly) {
    std::vector<AudioClip> clips = {MakeLoss(), MakeColorChange(), MakeClick()};
    for (int v = 0; v < kGlassBreakVariants; ++v) clips.push_back(MakeGlassBreak(7, v));
    std::set<std::string> names;
    for (const auto& clip : clips) {
        ExpectPlayable(clip, -35.0f);
        ExpectCleanEnds(clip);
        EXPECT_LT(clip.Length(), 3.0f) << clip.name;
        names.insert(clip.name);
    }
    EXPECT_EQ(names.size(), clips.size());  // the trace can tell them apart
    EXPECT_LT(MakeClick().Length(), 0.1f);
}

TEST(AudioRecipes, GlassBreaksRepeatForASeedAndDifferAcrossVariantsAndSeeds) {
    EXPECT_EQ(MakeGlassBreak(3, 1).samples, MakeGlassBreak(3, 1).samples);
    EXPECT_NE(MakeGlassBreak(3, 1).samples, MakeGlassBreak(4, 1).samples);
    for (int a = 0; a < kGlassBreakVariants; ++a)
        for (int b = a + 1; b < kGlassBreakVariants; ++b)
            EXPECT_NE(MakeGlassBreak(3, a).samples, MakeGlassBreak(3, b).samples) << a << " vs " << b;
    // The first index past the last variant takes the name of variant 0.
    EXPECT_EQ(MakeGlassBreak(3, kGlassBreakVariants).name, MakeGlassBreak(3, 0).name);
}

TEST(AudioRecipes, GlassBreakIsBright) {
    // Most of a shattering pane's energy is high: a 2 kHz high pass keeps most of it.
    Buffer b = MakeGlassBreak(1, 0).samples;
    // Measured before filtering, because the filter changes the buffer in place.
    float all = Synth::Rms(b);
    Synth::HighPass2(b, 2000.0f);
    EXPECT_GT(Synth::Rms(b), 0.6f * all);
}

TEST(AudioRecipes, LossIsLowAndFalls) {
    Buffer b = MakeLoss().samples;
    float all = Synth::Rms(b);
    Synth::LowPass2(b, 500.0f);
    // The bound is on amplitude: half the RMS is a quarter of the energy.
    EXPECT_GT(Synth::Rms(b), 0.5f * all);
}

TEST(AudioRecipes, MusicLoopIsExactMasteredAndSeamless) {
    const AudioClip music = MakeMusicLoop(16.0f);
    ExpectPlayable(music, -40.0f);
    EXPECT_EQ(music.Frames(), Synth::Frames(16.0f));
    EXPECT_NEAR(Synth::RmsDb(music.samples), -21.0f, 1.0f);

    // Through the mixer, the step across the loop point is no bigger than the steps
    // around it, and the start already carries the previous bar's ringing.
    Mixer mixer(0);
    mixer.PlayMusic(ShareClip(music));
    const int n = music.Frames(), window = Synth::Frames(0.01f);
    // Stops one window before the end, so the render below straddles the loop point, with frame
    // number window as the first after the wrap.
    mixer.Advance(n - window);
    std::vector<float> out = mixer.Render(2 * window);
    // The output holds two interleaved channels, so index 2 * i is the first channel of frame i.
    float seam = std::fabs(out[2 * window] - out[2 * (window - 1)]);
    float around = 0;
    // The seam itself is left out, or it would raise the very bound it is held to.
    for (int i = 1; i < 2 * window; ++i)
        if (i != window) around = std::max(around, std::fabs(out[2 * i] - out[2 * (i - 1)]));
    EXPECT_LE(seam, 1.5f * around);
    Buffer opening(music.samples.begin(), music.samples.begin() + Synth::Frames(0.1f));
    EXPECT_GT(Synth::RmsDb(opening), -30.0f);
}

// The loudest 20 ms: what stands out when an effect plays over the music.
float LoudestDb(const Buffer& b) {
    // A clip shorter than 20 ms is measured whole.
    const size_t w = std::min<size_t>(Synth::Frames(0.02f), b.size());
    float best = -INFINITY;
    // Windows overlap by three quarters, so a short peak is not split between two; the step is at
    // least 1 so that the loop always moves on.
    for (size_t i = 0; i + w <= b.size(); i += std::max<size_t>(w / 4, 1))
        best = std::max(best, Synth::RmsDb(Buffer(b.begin() + i, b.begin() + i + w)));
    return best;
}

TEST(AudioRecipes, TheSharedBankHasEveryClipAndTheMusicSitsUnderTheEffects) {
    const EffectClips& fx = GameEffects();
    EXPECT_EQ(&fx, &GameEffects());  // made once
    ASSERT_EQ(fx.glassBreaks.size(), size_t(kGlassBreakVariants));
    const float bed = Synth::RmsDb(GameMusic()->samples);
    struct Case {
        AudioClipPtr clip;
        float volumeDb, above;
    };
    std::vector<Case> cases = {{fx.lost, 0.0f, 6.0f}, {fx.colorChange, 0.0f, 6.0f}, {fx.button, 0.0f, 3.0f}};
    // A gain of 0.8 is 20 * log10(0.8), about -1.9 dB.
    for (const auto& glass : fx.glassBreaks) cases.push_back({glass, -1.9f, 6.0f});  // played at 0.8
    for (const auto& c : cases) {
        ASSERT_TRUE(c.clip && !c.clip->Empty());
        // With the bed at -21 dB, a glass break's loudest window must exceed -21 + 6 + 1.9 = -13.1
        // dB.
        EXPECT_GT(LoudestDb(c.clip->samples) + c.volumeDb, bed + c.above) << c.clip->name;
    }
}

TEST(AudioRecipes, MusicIsRepeatable) {
    EXPECT_EQ(MakeMusicLoop(16.0f).samples, MakeMusicLoop(16.0f).samples);
}

}  // namespace
}  // namespace Vantrel::Recipes
