// A reference software rasteriser for draw lists: bilinear sampling (nearest for textures
// that are not smooth), alpha and additive blending with the same equations as the SDL
// backend. Slow but exact enough for tests, thumbnails and a fallback without SDL.
#pragma once
#include "platform/render/DrawList.h"
#include "platform/render/Image.h"
#include "platform/render/Texture.h"

namespace vt {

// Draws `list` over `target`'s current pixels. Commands whose texture the lookup cannot
// resolve are skipped; kNoTexture is plain white.
void RasteriseDrawList(const DrawList& list, Image& target, const TextureLookup& lookup = TextureLookup(&Textures::Find));

}  // namespace vt
