#include "platform/web/Audio.h"

#include <emscripten.h>

#include <cstring>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"

namespace {
vt::web::Audio* gAudio = nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_audio_fill(float* out, int frames) {
    if (gAudio) gAudio->Fill(out, frames);
    else std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
}

// 2048 frames (46 ms) per callback: short enough for a hit to sound with the break, long
// enough that a busy frame on a slow phone does not starve the output.
EM_JS(int, vt_web_audio_open, (int sampleRate), {
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    var ctx;
    try { ctx = new AC({sampleRate: sampleRate}); } catch (e) { ctx = new AC(); }
    var frames = 2048;
    var node = ctx.createScriptProcessor(frames, 0, 2);
    var ptr = _malloc(frames * 8);
    node.onaudioprocess = function(ev) {
        var out = ev.outputBuffer, n = out.length;
        _vt_web_audio_fill(ptr, n);
        var mixed = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 2 * n);
        var l = out.getChannelData(0), r = out.getChannelData(1);
        for (var i = 0; i < n; i++) { l[i] = mixed[2 * i]; r[i] = mixed[2 * i + 1]; }
    };
    node.connect(ctx.destination);
    var resume = function() {
        if (ctx.state !== 'running') ctx.resume();
    };
    ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function(type) {
        window.addEventListener(type, resume, {capture: true, passive: true});
    });
    Module.vtAudio = ctx;
    return 1;
});

namespace vt::web {

bool Audio::Open(Mixer& mixer) {
    mixer_ = &mixer;
    gAudio = this;
    return vt_web_audio_open(kAudioSampleRate) != 0;
}

Audio::~Audio() {
    if (gAudio == this) gAudio = nullptr;
}

void Audio::Fill(float* out, int frames) {
    if (mixer_) mixer_->Mix(out, frames);
    else std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
}

}  // namespace vt::web
