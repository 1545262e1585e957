// The page's sound maker, run in a Web Worker beside the game: it synthesises every clip of the
// game, the first a player hears first, and posts each one to the page as soon as it is made
// (a Float32Array moved, not copied), so that the page's own thread never spends a long task on
// sound. The page hands each clip to the game under its name.
#include <emscripten.h>

#include "game/content/Recipes.h"

EM_JS(void, vt_synth_post, (const char* name, const float* samples, int frames, int rate), {
    var copy = new Float32Array(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames));
    self.postMessage({name: UTF8ToString(name), samples: copy, rate: rate}, [copy.buffer]);
});

// The page ends the worker then: its memory goes with it.
EM_JS(void, vt_synth_done, (), { self.postMessage({done: true}); });

int main() {
    for (const auto& pending : Vantrel::Recipes::GameClipsAudibleFirst()) {
        vt::AudioClipPtr clip = pending->Get();
        vt_synth_post(pending->Name().c_str(), clip->samples.data(), clip->Frames(), clip->sampleRate);
    }
    vt_synth_done();
    return 0;
}
