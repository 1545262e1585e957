// The game's sounds, made from the synth: glass breaks, the loss, the palette change,
// the button click and the music loop. Each recipe is deterministic (same arguments,
// same samples) and peaks under 1. The effects are mastered by the loudness of their
// sounding part (glass -17, loss -15, colour change -16, click -16 dBFS RMS) and the music
// to -21 dBFS RMS, so that at volume 1 everywhere the music sits under every effect.
#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/audio/PendingClip.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vantrel::Recipes {
using vt::AudioClip;
using vt::AudioClipPtr;
using vt::PendingClip;

// Distinct glass-break characters; other variant numbers wrap onto these.
inline constexpr int kGlassBreakVariants = 4;

// A pane shattering: a sharp crack, a bright granular burst of shards, the ringing of
// the pane's inharmonic modes and a few late tinkles. The variant picks the pane
// (size, brightness, shard count); the seed scatters the details. Named "glass_break_<v>".
AudioClip MakeGlassBreak(uint32_t seed, int variant);
// The run is lost: a low thud under a falling three-step tone. Named "lost".
AudioClip MakeLoss();
// The palette changes: a rising shimmering chime arpeggio. Named "color_change".
AudioClip MakeColorChange();
// A button: short and soft. Named "button".
AudioClip MakeClick();
// A light loop of soft pad, bass, a bell arpeggio and a shaker, with a soft kick and snap
// in its second half; exactly `seconds` long and seamless at the loop point. Whole passes
// of its eight-bar progression fill the length at the tempo nearest 110 BPM (32 s: two
// passes at 120 BPM). Named "music".
AudioClip MakeMusicLoop(float seconds = 32.0f);

// The game's clips, made on first use and shared from then on: every world and scene in
// the process plays the same immutable samples, and synthesis is paid once.
struct EffectClips {
    std::vector<AudioClipPtr> glassBreaks;  // one per variant
    AudioClipPtr lost, colorChange, button;
};
const EffectClips& GameEffects();
// The same clips, named at once and synthesised when first wanted (see PendingClip): a game
// without an audio device plays their silent stand-ins under the same names.
struct PendingEffects {
    std::vector<std::shared_ptr<PendingClip>> glassBreaks;  // one per variant
    std::shared_ptr<PendingClip> lost, colorChange, button;
    std::vector<std::shared_ptr<PendingClip>> All() const;
};
const PendingEffects& GameEffectsPending();
// The music loop, named at once and synthesised when first wanted (see PendingClip); shared
// by every world in the process.
const std::shared_ptr<PendingClip>& GameMusicPending();
// The made music loop (synthesised now, or waited for, if need be).
const AudioClipPtr& GameMusic();
// Every pending clip above in the order a player first hears them: the button, the breaks,
// the loss, the palette change, then the music. What a maker elsewhere works through.
std::vector<std::shared_ptr<PendingClip>> GameClipsAudibleFirst();

}  // namespace Vantrel::Recipes
