#include "platform/audio/MusicSource.h"

#include "platform/scene/World.h"

namespace vt {

bool MusicSource::MayMake() const {
    if (!makeWithoutOutput && !world().audio.OutputOpen()) return false;
    // Without threads the clip is made on this thread: not before the first frame is out.
    return PendingClip::kThreaded || world().clock.frameCount > 1;
}

void MusicSource::Awake() {
    Voice& music = world().audio.Music();
    music.SetVolume(volume);
    if (clip || !pending) {
        music.Play(clip, true);
        return;
    }
    if (AudioClipPtr made = pending->TryGet()) {
        clip = made;
        music.Play(clip, true);
        return;
    }
    music.Play(pending->StandIn(), true);
    waiting_ = true;
    if (MayMake()) pending->Start();
}

void MusicSource::Update() {
    if (!waiting_) return;
    if (!pending->Started()) {
        if (MayMake()) pending->Start();
        return;
    }
    AudioClipPtr made = pending->TryGet();
    if (!made) return;
    waiting_ = false;
    clip = made;
    Voice& music = world().audio.Music();
    if (music.Clip() == pending->StandIn()) music.Swap(clip);
}

void MusicSource::OnDestroy() {
    Voice& music = world().audio.Music();
    AudioClipPtr playing = music.Clip();
    // Clips are compared by pointer, so a different clip put on the voice since then plays on.
    if (playing && (playing == clip || (pending && playing == pending->StandIn()))) music.Stop();
}

}  // namespace vt
