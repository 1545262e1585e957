#include "platform/audio/MusicSource.h"

#include "platform/World.h"

namespace vt {

void MusicSource::Awake() {
    Voice& music = world().audio.Music();
    music.SetVolume(volume);
    music.Play(clip, true);
}

void MusicSource::OnDestroy() {
    Voice& music = world().audio.Music();
    if (music.Clip() == clip) music.Stop();
}

}  // namespace vt
