// The game's sounds, made from the synth: glass breaks, the loss, the palette change,
// the button click and the music loop. Each recipe is deterministic (same arguments,
// same samples) and peaks under 1; effects are mastered near -1 dBFS peak, the music
// near -14 dBFS RMS, so the mixer's volumes are what sets the balance.
#pragma once
#include "platform/audio/AudioClip.h"

#include <cstdint>

namespace vt::Recipes {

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
// A calm loop of soft pad, simple bass and a light arpeggio, exactly `seconds` long
// (16 to 32 s suit it; the tempo follows the length) and seamless at the loop point.
// Named "music".
AudioClip MakeMusicLoop(float seconds = 24.0f);

}  // namespace vt::Recipes
