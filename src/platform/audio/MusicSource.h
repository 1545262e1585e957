// The scene's music: a component that starts its clip looping on the world's music voice
// when it is created and stops it when destroyed. Muting belongs to whoever owns the sound
// switch; a mute set before the music starts holds.
#pragma once
#include "platform/Scene.h"
#include "platform/audio/AudioClip.h"

namespace vt {

class MusicSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1.0f;

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace vt
