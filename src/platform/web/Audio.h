// Sound through Web Audio, fed by the game's own mixer. Browsers only let a page make sound
// after a user gesture, so the page resumes the audio context on the first touch, click or
// key; until then the mixer is simply not pulled. Without threads, the pull happens on the
// page's thread, in a script processor's callback. The clips are synthesised by a worker
// (synth.js) and handed in as they come, the first a player hears first. A hidden page is
// silent: its context is suspended until the page shows again.
#pragma once
#include <memory>
#include <vector>

namespace vt {
class Mixer;
class PendingClip;
}

namespace vt::web {

class Audio {
public:
    // Starts the clip maker, which makes the game's clips in the order given (the worker's own
    // list is the same); each one it hands back fills the pending clip of that name.
    void StartMaker(Mixer& mixer, std::vector<std::shared_ptr<PendingClip>> clips);
    // Then, in a task of its own (each of the two costs a slow phone tens of milliseconds):
    // sets up the audio graph, silent until the first gesture. False when the browser has no
    // Web Audio: the game then runs silent.
    bool OpenOutput();
    // Another world's mixer takes over the output (the page changed its game between frames);
    // the old one is not pulled again.
    void Rebind(Mixer& mixer);
    ~Audio();
    // Called from the script processor with `frames` stereo frames to fill at `out`.
    void Fill(float* out, int frames);
    // Silence while the game is covered (turned sideways, played in another tab): the mixer
    // is not pulled, so the music goes on from where it stopped.
    void SetMuted(bool muted) { muted_ = muted; }

private:
    friend void ClipReady(Audio&, const char* name, const float* samples, int frames, int rate);

    Mixer* mixer_ = nullptr;
    bool open_ = false;
    std::vector<std::shared_ptr<PendingClip>> clips_;
    bool muted_ = false;
};

}  // namespace vt::web
