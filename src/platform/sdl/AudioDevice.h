// The desktop audio device: opens SDL's default output (44.1 kHz stereo float) and has
// its callback pull from a Mixer. Without a device (CI, headless) Open warns in one line
// and returns false, and the game simply runs silent; the mixer works the same either way.
// The desktop game opens it on its world's mixer and closes it before the world goes:
//     vt::AudioDevice audio;  audio.Open(world.audio);  ...  audio.Close();
#pragma once

namespace vt {

class Mixer;

class AudioDevice {
public:
    AudioDevice() = default;
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;
    ~AudioDevice() { Close(); }

    // Starts pulling from `mixer`, which must outlive Close. Reopening closes first.
    bool Open(Mixer& mixer);
    void Close();
    bool IsOpen() const { return device_ != 0; }

private:
    static void Callback(void* user, unsigned char* stream, int bytes);

    unsigned device_ = 0;
    bool ownsSubsystem_ = false;
    Mixer* mixer_ = nullptr;
};

}  // namespace vt
