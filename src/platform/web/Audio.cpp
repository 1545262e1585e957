#include "platform/web/Audio.h"

#include <emscripten.h>

#include <cstring>
#include <string_view>

#include "platform/audio/AudioClip.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/PendingClip.h"

namespace {
vt::web::Audio* gAudio = nullptr;
}

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_audio_fill(float* out, int frames) {
    if (gAudio) gAudio->Fill(out, frames);
    else std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
}

// A clip from the worker: `frames` samples at `samples`, copied here.
extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_clip_ready(const char* name, const float* samples, int frames, int rate) {
    if (gAudio) ClipReady(*gAudio, name, samples, frames, rate);  // found by its argument
}

// The worker could not start: from now on the game makes each effect when it first plays it.
extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_synth_failed() { vt::PendingClip::SetMadeElsewhere(false); }

EM_JS(int, vt_web_has_audio, (), { return (window.AudioContext || window.webkitAudioContext) ? 1 : 0; });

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
    // Opened after the player's first touch, the context must not wait for a second one.
    var unlocked = ctx.state === 'running' || !!(navigator.userActivation && navigator.userActivation.hasBeenActive);
    if (unlocked && !document.hidden && ctx.state !== 'running') ctx.resume();
    var resume = function() {
        unlocked = true;
        if (!document.hidden && ctx.state !== 'running') ctx.resume();
    };
    ['pointerup', 'touchend', 'mousedown', 'keydown'].forEach(function(type) {
        window.addEventListener(type, resume, {capture: true, passive: true});
    });
    // Out of sight, out of hearing: the music stops where it is and goes on when the page is back.
    document.addEventListener('visibilitychange', function() {
        if (document.hidden) ctx.suspend();
        else if (unlocked) ctx.resume();
    });
    Module.vtAudio = ctx;
    return 1;
});

EM_JS(int, vt_web_synth_start, (), {
    var worker;
    try { worker = new Worker('synth.js'); } catch (e) { return 0; }
    var failed = function(why) {
        console.warn('vantrel: the sound maker did not start (' + why + '); effects are made as they first play');
        worker.terminate();
        _vt_web_synth_failed();
    };
    worker.onerror = function(e) { e.preventDefault(); failed(e.message || 'no synth.js'); };
    worker.onmessage = function(e) {
        var m = e.data;
        if (m.done) { worker.terminate(); return; }
        var nameBytes = lengthBytesUTF8(m.name) + 1, name = _malloc(nameBytes);
        stringToUTF8(m.name, name, nameBytes);
        var p = _malloc(m.samples.length * 4);
        HEAPF32.set(m.samples, p >> 2);
        _vt_web_clip_ready(name, p, m.samples.length, m.rate);
        _free(p);
        _free(name);
    };
    return 1;
});

namespace vt::web {

void ClipReady(Audio& audio, const char* name, const float* samples, int frames, int rate) {
    for (const auto& pending : audio.clips_) {
        if (pending->Name() != std::string_view(name)) continue;
        pending->Provide({name, std::vector<float>(samples, samples + frames), rate});
        return;
    }
}

void Audio::StartMaker(Mixer& mixer, std::vector<std::shared_ptr<PendingClip>> clips) {
    mixer_ = &mixer;
    clips_ = std::move(clips);
    gAudio = this;
    // Without Web Audio nothing is ever heard: nothing is made either.
    if (vt_web_has_audio() && vt_web_synth_start()) PendingClip::SetMadeElsewhere(true);
}

bool Audio::OpenOutput() {
    if (!mixer_ || vt_web_audio_open(kAudioSampleRate) == 0) return false;
    // The output is there, only waiting for the first gesture: what is made now is heard then.
    mixer_->SetOutputOpen(true);
    open_ = true;
    return true;
}

void Audio::Rebind(Mixer& mixer) {
    mixer_ = &mixer;
    if (open_) mixer.SetOutputOpen(true);
}

Audio::~Audio() {
    if (gAudio == this) gAudio = nullptr;
}

void Audio::Fill(float* out, int frames) {
    if (mixer_ && !muted_) mixer_->Mix(out, frames);
    else std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
}

}  // namespace vt::web
