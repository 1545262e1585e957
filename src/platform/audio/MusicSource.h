// The scene's music: a component that starts its clip looping on the world's music voice
// when it is created and stops it when destroyed. Muting belongs to whoever owns the sound
// switch; a mute set before the music starts holds.
//
// The clip may be given made (`clip`) or pending (`pending`): a pending clip starts at once
// under its name (a silent stand-in, so the trace and the voice read as they would), is
// synthesised in the background only while an audio device is open (or when `makeWithoutOutput`
// asks for it, as tests do), and is swapped in, from its start, once it is made.
#pragma once
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/PendingClip.h"
#include "platform/scene/Scene.h"

namespace vt {

class MusicSource : public Component {
public:
    AudioClipPtr clip;
    std::shared_ptr<PendingClip> pending;
    float volume = 1.0f;
    bool makeWithoutOutput = false;

    // True while a pending clip has not been swapped in yet.
    bool Waiting() const { return waiting_; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool MayMake() const;
    bool waiting_ = false;
};

}  // namespace vt
