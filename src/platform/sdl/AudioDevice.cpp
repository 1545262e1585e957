#include "platform/sdl/AudioDevice.h"

#include "platform/audio/Mixer.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace vt {

bool AudioDevice::Open(Mixer& mixer) {
    Close();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "warning: no audio (%s); running silent\n", SDL_GetError());
            return false;
        }
        ownsSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // ~12 ms: short enough that a break sounds with the hit
    want.callback = &AudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the mixer
    // always renders exactly the format it was built for.
    mixer_ = &mixer;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        std::fprintf(stderr, "warning: no audio device (%s); running silent\n", SDL_GetError());
        mixer_ = nullptr;
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        return false;
    }
    mixer.SetOutputOpen(true);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);  // waits for a callback in flight
        device_ = 0;
    }
    if (mixer_) mixer_->SetOutputOpen(false);
    mixer_ = nullptr;
    if (ownsSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
    }
}

void AudioDevice::Callback(void* user, unsigned char* stream, int bytes) {
    auto* self = static_cast<AudioDevice*>(user);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    if (self->mixer_) self->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
    else std::memset(stream, 0, bytes);
}

}  // namespace vt
