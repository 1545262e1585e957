#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace vt {
namespace {

AudioClipPtr Constant(const std::string& name, float value, int frames) {
    return ShareClip({name, std::vector<float>(frames, value), kAudioSampleRate});
}

AudioClipPtr Ramp(const std::string& name, int frames) {
    AudioClip clip{name, {}, kAudioSampleRate};
    for (int i = 0; i < frames; ++i) clip.samples.push_back(0.5f * i / frames - 0.25f);
    return ShareClip(std::move(clip));
}

float PeakOf(const std::vector<float>& out, size_t from = 0) {
    float p = 0;
    for (size_t i = from; i < out.size(); ++i) p = std::max(p, std::fabs(out[i]));
    return p;
}

TEST(AudioMixer, SumsVoicesIntoBothChannels) {
    Mixer mixer(2);
    mixer.PlayOneShot(0, Constant("a", 0.2f, 1000));
    mixer.PlayOneShot(1, Constant("b", 0.3f, 600));
    auto out = mixer.Render(1200);
    for (int i = 0; i < 1200; ++i) {
        float expected = (i < 600 ? 0.5f : 0.0f) + (i >= 600 && i < 1000 ? 0.2f : 0.0f);
        ASSERT_NEAR(out[2 * i], expected, 1e-6f) << "frame " << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
    }
}

TEST(AudioMixer, OverlappingLoudVoicesStayInsideUnitRange) {
    Mixer mixer(8);
    AudioClip square{"loud", {}, kAudioSampleRate};
    for (int i = 0; i < 20000; ++i) square.samples.push_back((i / 50) % 2 ? 1.0f : -1.0f);
    auto clip = ShareClip(square);
    mixer.SetMasterVolume(3.0f);
    for (int v = 0; v < 8; ++v) {
        mixer.GetVoice(v).SetVolume(2.0f);
        for (int k = 0; k < Voice::kMaxOneShots; ++k) mixer.PlayOneShot(v, clip);
    }
    auto out = mixer.Render(20000);
    for (float s : out) ASSERT_TRUE(std::isfinite(s) && s >= -1.0f && s <= 1.0f) << s;
    EXPECT_LE(PeakOf(out), 0.9f + 1e-5f);  // held at the limiter's knee: nothing is clipped
    EXPECT_GT(PeakOf(out), 0.85f);         // limited, not squashed to nothing
}

TEST(AudioMixer, OneShotsOnOneVoiceOverlapAndEndWithTheirClip) {
    Mixer mixer(1);
    auto clip = Constant("shot", 0.25f, 1000);
    mixer.PlayOneShot(0, clip);
    mixer.Advance(400);
    mixer.PlayOneShot(0, clip);  // the first one keeps playing underneath
    EXPECT_EQ(mixer.GetVoice(0).OneShotCount(), 2);
    auto out = mixer.Render(1001);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);              // both
    EXPECT_NEAR(out[2 * 599], 0.5f, 1e-6f);        // the first ends after frame 999 overall
    EXPECT_NEAR(out[2 * 600], 0.25f, 1e-6f);       // only the second
    EXPECT_NEAR(out[2 * 999], 0.25f, 1e-6f);       // the second's last frame (1399 overall)
    EXPECT_NEAR(out[2 * 1000], 0.0f, 1e-6f);       // both done
    EXPECT_FALSE(mixer.GetVoice(0).IsPlaying());
    EXPECT_EQ(PeakOf(mixer.Render(512)), 0.0f);
}

TEST(AudioMixer, TooManyOneShotsDropTheOldest) {
    Mixer mixer(1);
    for (int i = 0; i <= Voice::kMaxOneShots; ++i) {
        mixer.PlayOneShot(0, Constant("s", 0.01f, 100 + 100 * i));
        mixer.Advance(1);
    }
    EXPECT_EQ(mixer.GetVoice(0).OneShotCount(), Voice::kMaxOneShots);
    // The first (and shortest, 100 frames) went; had any other gone, it would end by now.
    mixer.Advance(150);
    EXPECT_EQ(mixer.GetVoice(0).OneShotCount(), Voice::kMaxOneShots);
}

TEST(AudioMixer, MutesAndZeroVolumesAreSilent) {
    struct Case {
        const char* name;
        void (*setUp)(Mixer&);
    };
    const Case cases[] = {
        {"voices muted", [](Mixer& m) { m.GetVoice(0).SetMute(true), m.Music().SetMute(true); }},
        {"voice volumes 0", [](Mixer& m) { m.GetVoice(0).SetVolume(0), m.Music().SetVolume(0); }},
        {"master muted", [](Mixer& m) { m.SetMasterMute(true); }},
        {"master volume 0", [](Mixer& m) { m.SetMasterVolume(0); }},
    };
    for (const auto& c : cases) {
        Mixer mixer(1);
        c.setUp(mixer);
        mixer.PlayOneShot(0, Constant("x", 0.8f, 4000));
        mixer.PlayMusic(Constant("music", 0.8f, 4000));
        EXPECT_EQ(PeakOf(mixer.Render(3000)), 0.0f) << c.name;
    }
}

TEST(AudioMixer, MutingMidClipFadesQuicklyWithoutAClick) {
    Mixer mixer(1);
    mixer.PlayOneShot(0, Constant("x", 0.8f, 44100));
    mixer.Advance(1000);
    mixer.GetVoice(0).SetMute(true);
    auto out = mixer.Render(2000);
    float maxStep = 0;
    for (size_t i = 2; i < out.size(); i += 2) maxStep = std::max(maxStep, std::fabs(out[i] - out[i - 2]));
    EXPECT_LT(maxStep, 0.01f);                   // ramped, not cut
    EXPECT_EQ(PeakOf(out, 2 * 600), 0.0f);       // and silent within a few milliseconds
    EXPECT_TRUE(mixer.GetVoice(0).IsPlaying());  // a muted source still plays on
}

TEST(AudioMixer, MusicLoopsSeamlesslyAndKeepsTimeWhileMuted) {
    Mixer mixer(0);
    const int n = 700;
    auto clip = Ramp("music", n);
    mixer.PlayMusic(clip);
    auto out = mixer.Render(3 * n);
    for (int i = 0; i < 3 * n; ++i) ASSERT_FLOAT_EQ(out[2 * i], clip->samples[i % n]) << "frame " << i;

    mixer.Music().SetMute(true);
    mixer.Advance(250);
    EXPECT_EQ(mixer.Music().Position(), 250);
    mixer.Music().SetMute(false);
    out = mixer.Render(2000);
    // After the unmute ramp, the loop is exactly where it would have been.
    for (int i = 600; i < 2000; ++i) ASSERT_FLOAT_EQ(out[2 * i], clip->samples[(250 + i) % n]) << "frame " << i;

    mixer.StopMusic();
    EXPECT_FALSE(mixer.Music().IsPlaying());
    EXPECT_EQ(PeakOf(mixer.Render(100)), 0.0f);
}

TEST(AudioMixer, ReportsEachClipStartOnceOnTheCallingThread) {
    Mixer mixer(2);
    std::vector<std::string> started;
    const auto caller = std::this_thread::get_id();
    bool otherThread = false;
    mixer.onClipStarted = [&](const std::string& name) {
        started.push_back(name);
        otherThread = otherThread || std::this_thread::get_id() != caller;
    };
    mixer.PlayOneShot(0, Constant("break", 0.1f, 100));
    mixer.PlayOneShot(1, Constant("lost", 0.1f, 100));
    mixer.PlayOneShot(0, nullptr);                       // nothing to start
    mixer.PlayOneShot(0, Constant("empty", 0.1f, 0));    // nothing to start
    mixer.PlayMusic(Constant("music", 0.1f, 100));
    mixer.Advance(1000);                                 // mixing and looping start nothing new
    EXPECT_EQ(started, (std::vector<std::string>{"break", "lost", "music"}));
    EXPECT_FALSE(otherThread);
}

TEST(AudioMixer, GameThreadPlaysWhileDeviceThreadMixes) {
    Mixer mixer(4);
    auto clip = Constant("c", 0.9f, 300);
    std::atomic<bool> done{false};
    std::atomic<bool> outOfRange{false};
    std::thread device([&] {
        std::vector<float> buf(2 * 256);
        while (!done) {
            mixer.Mix(buf.data(), 256);
            for (float s : buf) outOfRange = outOfRange || !(s >= -1.0f && s <= 1.0f);
        }
    });
    // The game thread only starts once the device is really pulling; otherwise a slow
    // thread start lets the whole loop finish before a single mix and nothing is tested.
    while (mixer.FramesMixed() == 0) std::this_thread::yield();
    const int64_t before = mixer.FramesMixed();
    for (int i = 0; i < 5000; ++i) {
        mixer.GetVoice(i % 4).SetVolume(0.5f + (i % 3));
        mixer.PlayOneShot(i % 4, clip);
        if (i % 97 == 0) mixer.GetVoice(i % 4).Stop();
        if (i % 500 == 0) mixer.PlayMusic(clip);
    }
    // And the device mixes on after the loop, so some mixes surely met the loop's state.
    while (mixer.FramesMixed() < before + 4 * 256) std::this_thread::yield();
    done = true;
    device.join();
    EXPECT_FALSE(outOfRange);
}

TEST(AudioMixer, RejectsAVoiceThatDoesNotExist) {
    Mixer mixer(3);
    EXPECT_THROW(mixer.GetVoice(3), std::out_of_range);
    EXPECT_THROW(mixer.GetVoice(-1), std::out_of_range);
}

}  // namespace
}  // namespace vt
