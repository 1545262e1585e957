/*
 * Checks that an opened audio device keeps pulling frames from a Mixer until it is closed, and
 * that a failed open leaves one warning line and a mixer that still renders. Each test sets the
 * SDL driver through the environment before opening the device, because the choice has to be in
 * place by then.
 */
#include "platform/sdl/AudioDevice.h"

#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace vt {
namespace {

// Picks SDL's audio driver for one test and puts the previous choice back.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv("SDL_AUDIODRIVER")) previous_ = old, had_ = true;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        // An unset variable is removed again rather than set to an empty string, which is a
        // different state.
        if (had_) setenv("SDL_AUDIODRIVER", previous_.c_str(), 1);
        else unsetenv("SDL_AUDIODRIVER");
    }

private:
    std::string previous_;
    bool had_ = false;
};

TEST(AudioSdl, DevicePullsFromTheMixerUntilClosed) {
    AudioDriver driver("dummy");
    Mixer mixer(1);
    AudioDevice audio;
    ASSERT_TRUE(audio.Open(mixer));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls because the frames are mixed outside this loop; the deadline turns a stalled device
    // into a failure instead of a hang.
    while (mixer.FramesMixed() < 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(mixer.FramesMixed(), 4096);
    audio.Close();
    EXPECT_FALSE(audio.IsOpen());
    const auto after = mixer.FramesMixed();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(mixer.FramesMixed(), after);
}

TEST(AudioSdl, MissingDeviceMeansSilentNotFatal) {
    AudioDriver driver("no-such-driver");
    Mixer mixer(1);
    AudioDevice audio;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio.Open(mixer));
    std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_NE(warning.find("running silent"), std::string::npos);
    EXPECT_EQ(warning.find('\n'), warning.size() - 1);  // one line
    mixer.PlayOneShot(0, ShareClip({"c", std::vector<float>(10, 0.5f), kAudioSampleRate}));
    EXPECT_GT(mixer.Render(10)[0], 0.0f);  // the mixer runs offline all the same
}

}  // namespace
}  // namespace vt
